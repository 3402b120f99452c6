// Imports an EPS or other PostScript program into a drawing: runs it through
// the installed interpreter, in its restricted mode, with an EpsImportDevice
// as the client's device. DOS EPS files are read through their PostScript
// section in place.
#pragma once
#include <sstream>
#include <string>

#include "PsInterpreter.h"

class FrameSet;
class PaintList;

class EpsImporter {
public:
    EpsImporter(FrameSet* curves, PaintList* paint);
    // Runs the file: an error text, empty on success. A missing or unreadable
    // file and a DOS EPS header pointing outside the file are errors too.
    std::string import_file(const char* path);
    // Runs a program held in memory, named name in error texts.
    std::string import_text(const std::string& program, const std::string& name);
    // The alerts the program raised; each was answered with its declining choice.
    std::string alert_log() const { return alerts_.str(); }

private:
    std::string run(PsInput& input);

    PsClient client_;
    std::ostringstream alerts_;
};

// The default import service's answer for a file: empty on success, else the
// text to show the user.
std::string eps_import_message(const char* path, FrameSet& curves, PaintList& paint);
// The same for a program held in memory, named name in the message.
std::string eps_import_program_message(const std::string& program, const std::string& name, FrameSet& curves,
                                       PaintList& paint);
