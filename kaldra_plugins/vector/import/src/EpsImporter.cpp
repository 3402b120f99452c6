/*
 * Runs a PostScript program from a file or from memory and reports the outcome as text, empty on
 * success. import_file and import_text each wrap their source in a PsInput and meet in run, which
 * uses the installed interpreter. The two message functions build an importer for one call and
 * wrap its error for the user. Curves and paint made before an error stay in the drawing, as
 * nothing here removes them.
 */
#include "EpsImporter.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "AlertHandler.h"
#include "EpsImportDevice.h"
#include "PostScriptEngine.h"
#include "PsInputs.h"
#include "QORMessage.h"

namespace {
// Null stands for the built-in engine. install returns the pointer it replaces, so passing that
// back restores the earlier state, null included.
std::atomic<PsInterpreter*> g_interpreter{nullptr};

std::string text_of(const QORMessage& m) {
    const char* t = m.text.c_str();
    // Building a std::string from a null pointer is undefined, hence the empty text.
    return t != nullptr ? t : "";
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
}  // namespace

// The language interpreter unless a test installs another.
PsInterpreter* PsInterpreter::installed() {
    PsInterpreter* p = g_interpreter.load();
    return p != nullptr ? p : &PostScriptEngine::instance();
}
PsInterpreter* PsInterpreter::install(PsInterpreter* interpreter) { return g_interpreter.exchange(interpreter); }

// The client owns the device, but the device only points to the curves and paint, which must
// outlive the importer.
EpsImporter::EpsImporter(FrameSet* curves, PaintList* paint)
    : client_(std::make_unique<EpsImportDevice>(curves, paint)) {}

std::string EpsImporter::run(PsInput& input) {
    PsInterpreter* ps = PsInterpreter::installed();
    if (ps == nullptr) return text_of(QORMessage("vector/NoPostscriptInterpreter"));
    // Nobody is there to answer: every question gets its declining choice.
    UnattendedAlertHandler silent(alerts_);
    // Declared after the handler it points to, so it is destroyed first.
    ScopedAlertHandler scope(&silent);
    PsRunOptions options;
    options.restricted = true;
    ps->run(client_, input, options);
    return ps->error_code();
}

std::string EpsImporter::import_text(const std::string& program, const std::string& name) {
    PsStringInput input(program, name);
    return run(input);
}

std::string EpsImporter::import_file(const char* path) {
    if (path == nullptr) return text_of(QORMessage("vector/EpsFileMissing", ""));
    struct stat st{};
    if (::stat(path, &st) != 0) return text_of(QORMessage("vector/EpsFileMissing", path));
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    // fopen can succeed on a directory, so the file type is tested too.
    if (file == nullptr || !S_ISREG(st.st_mode)) return text_of(QORMessage("vector/EpsFileUnreadable", path));
    EpsSection section;
    if (!find_eps_section(file.get(), static_cast<uint64_t>(st.st_size), section))
        return text_of(QORMessage("vector/EpsBadDosHeader", path));
    // The section reads from the open file as the program runs, so file must stay open until run
    // returns.
    PsFileSection input(file.get(), section.offset, section.length, path);
    return run(input);
}

std::string eps_import_message(const char* path, FrameSet& curves, PaintList& paint) {
    EpsImporter importer(&curves, &paint);
    const std::string error = importer.import_file(path);
    if (error.empty()) return error;
    // Failures from before the run, such as a missing file, are wrapped in this message as well.
    return text_of(QORMessage("vector/PostscriptError", path != nullptr ? path : "", error.c_str()));
}

std::string eps_import_program_message(const std::string& program, const std::string& name, FrameSet& curves,
                                       PaintList& paint) {
    EpsImporter importer(&curves, &paint);
    const std::string error = importer.import_text(program, name);
    if (error.empty()) return error;
    return text_of(QORMessage("vector/PostscriptError", name.c_str(), error.c_str()));
}
