// How vector levels get files and texts from the user and import files that
// are not vector level files. One service is installed at a time; without a
// user interface the default one asks nothing and imports files through the
// PostScript interpreter.
#pragma once
#include "QORString.h"

class FrameSet;
class PaintList;
class QORStringSet;

class VectorImportService {
public:
    virtual ~VectorImportService() = default;
    // Fills the set with the chosen files; whether any were chosen.
    virtual bool choose_files(QORStringSet& files) = 0;
    // Lets the user type a text and choose its font and size.
    virtual void ask_text(QORString& text, QORString& font, int& size, int flag) = 0;
    // Imports one file into the drawing; an error message, empty on success.
    virtual QORString import_file(const char* path, FrameSet& curves, PaintList& paint) = 0;
    // Imports a PostScript program held in memory, named name in messages;
    // by default through the PostScript interpreter, with no file written.
    virtual QORString import_program(const char* program, const char* name, FrameSet& curves, PaintList& paint);

    // The installed service; the default one when none was installed.
    static VectorImportService& installed();
    // Installs a service (not owned; null puts the default back); the previous one.
    static VectorImportService* install(VectorImportService* service);
};

class DefaultVectorImportService : public VectorImportService {
public:
    bool choose_files(QORStringSet&) override { return false; }
    void ask_text(QORString&, QORString&, int&, int) override {}
    // EPS and other PostScript files, through the installed interpreter.
    QORString import_file(const char* path, FrameSet& curves, PaintList& paint) override;
};
