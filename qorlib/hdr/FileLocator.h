// What loaders do about files their data names but that may be missing: they ask
// the current file locator for a path to use (an interactive locator installed by
// the scene loader can ask the user; the default one only reports the file), and
// ask the user questions through LoaderQuestions.
// User-interface thread only.
#pragma once
#include "MessageText.h"
#include "QORObject.h"
#include "QORString.h"

class FileLocator : public QORObject {
public:
    FileLocator() = default;
    ~FileLocator() override;

    // A path to use instead of a missing one, or "". The default prints
    // "*** MISSING FILE : <path>" on standard output and sets *missing (when given).
    virtual QORString locate(const QORString& path, const QORString& prompt, bool* missing);
    // The path to use for a file that may be missing: a copy of the path when the
    // file exists (*missing untouched), else as locate.
    virtual QORString check(const QORString& path, const QORString& prompt, bool* missing);
    // Whether any path was substituted since the locator was installed.
    virtual bool replaced_any();
    // Whether the user chose to stop the load; loaders that walk many files
    // ask after each. The default never stops.
    virtual bool stop_requested();
};

// The installed locator, or the default one when none is.
FileLocator* current_file_locator();
// Installs locator (null: none); it then belongs to the switch, which deletes a
// locator it replaces.
void install_file_locator(FileLocator* locator);
// Deletes the installed locator (never the default one); the default is current again.
void remove_file_locator();

class LoaderQuestions {
public:
    virtual ~LoaderQuestions();
    // True when the user takes the second choice.
    virtual bool ask(const MessageText& message, const MessageText& title, const MessageText& first,
                     const MessageText& second);
    virtual void tell(const MessageText& message, const MessageText& title, const MessageText& button);
};
