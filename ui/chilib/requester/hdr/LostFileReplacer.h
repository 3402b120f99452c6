// Asks the user for a file that a scene or level names but that has gone:
// a file requester in the missing file's folder, then whether to look for
// the other lost files where this one was found, or, when cancelled, whether
// to give up the missing file's folder, skip the file alone or stop the load.
#pragma once
#include "FileReplacementResolver.h"
#include "LostFileCheck.h"

class QORStringSet;

// Chooses the file that stands for a lost one: the file requester, or a
// script that tests install with set_lost_file_chooser.
class LostFileChooser {
public:
    virtual ~LostFileChooser();
    // The file chosen, or "" when the user cancelled.
    virtual QORString choose(const QORString& title, const QORString& folder, const QORString& leaf,
                             const QORStringSet& types);
};

// The chooser the replacers ask (not owned); null: the file requester again.
void set_lost_file_chooser(LostFileChooser* chooser);

class LostFileReplacer : public LostFileCheck {
public:
    // The path chosen, or "" when the user cancelled.
    QORString ask_user(const QORString& path, const QORString& prompt) override;
};

// The replacer behind the levels' lost-file questions: earlier answers find
// or give up later files before the user is asked again. During a scene load
// the load's own check answers, so that one answer serves the whole load.
class LostFileReplacementResolver : public FileReplacementResolver {
public:
    QORString replacement_for(const QORString& missing, const QORString& title, bool* cancelled) override;
    LostFileReplacer& replacer() { return replacer_; }

private:
    LostFileReplacer replacer_;
};

// Installs a LostFileReplacementResolver as the program's resolver; from then
// on scene loads ask the user about their lost files.
void install_lost_file_replacer();

// The file check of one scene load: a LostFileReplacer once the program's
// replacer is installed, else a check that asks nobody. The caller owns it.
LostFileCheck* make_interactive_file_checker();
