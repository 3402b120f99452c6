/*
 * Keeps one scene folder as the process's working directory and opens section files by name in it.
 * Entering a folder resolves its path, creates it if asked, records it as root and changes into
 * it. The failed flag ties the operations together: once it is set, folder and section operations
 * refuse without touching the disk until clear_failed is called. A failure that shows its own
 * alert sets the flag through set_failed; others go through report_failure.
 */
#include "XSheetStoreController.h"

#include "AlertHandler.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "ProgramError.h"
#include "QORFileReference.h"
#include "QORMessage.h"

namespace {
const char* const kSource = "\\kaldra\\xsheet\\store_control\\src\\XSheetStoreController";
// A fixed number rather than __LINE__, so edits above the message do not change its text, which
// the tests compare.
constexpr int kUndefinedModeLine = 241;
}  // namespace

XSheetStoreController::XSheetStoreController() : relative_path_(".") {}

XSheetStoreController& XSheetStoreController::instance() {
    // The object is never deleted, so code that runs during program exit can still reach it.
    static XSheetStoreController* controller = new XSheetStoreController();
    return *controller;
}

bool XSheetStoreController::enter_folder(const QORString& path, int file_mode, int conversion_flag) {
    if (failed_) return false;
    QORFileReference reference;
    reference.set_path(path, conversion_flag != 0);
    // When the conversion yields no local path, the path is used as given.
    const QORString folder = reference.local_path().is_empty() ? path : reference.local_path();
    if (!is_directory(folder)) {
        if (file_mode == 0) {
            report_failure(QORMessage("xsheetsc/FolderNotFound", MessageText(folder)));
            return false;
        }
        if (file_mode == 1) {
            if (!create_folder(folder)) {
                // create_folder has already shown its alert and set the flag, so this call adds no
                // second alert.
                report_failure(QORMessage("xsheetsc/CantCreateFolder", MessageText(folder)));
                return false;
            }
        } else {
            // A wrong mode is a caller's mistake: it goes to the error stream and leaves the
            // failed flag alone.
            program_error_stream(kSource, kUndefinedModeLine) << "Undefined filemode\n";
            return false;
        }
    }
    set_root_path(folder);
    // reset_path reports its own failure, so only the flag tells of it here.
    if (failed_) return false;
    if (change_directory(folder)) return true;
    report_failure(QORMessage("xsheetsc/CantResetPath", MessageText(current_path_)));
    return false;
}

bool XSheetStoreController::create_folder(const QORString& path) {
    if (failed_) return false;
    // The :: is needed because the member of the same name hides the free function.
    if (::file_exists(path)) {
        report_failure(QORMessage("xsheetsc/FolderExists", MessageText(path)));
        return false;
    }
    if (make_directory(path, 0755) != 0) {
        report_failure(QORMessage("xsheetsc/CantCreateFolder", MessageText(path)));
        return false;
    }
    return true;
}

void XSheetStoreController::set_root_path(const QORString& path) {
    root_path_ = path;
    reset_path();
}

void XSheetStoreController::reset_path() {
    // In the failed state set_root_path changes root_path_ alone; the current path and working
    // directory stay as they were.
    if (failed_) return;
    current_path_ = root_path_;
    relative_path_ = ".";
    if (!root_path_.is_empty() && !change_directory(root_path_))
        report_failure(QORMessage("xsheetsc/CantResetPath", MessageText(root_path_)));
}

bool XSheetStoreController::folder_exists(const QORString& path) const {
    return !failed_ && is_directory(path);
}

bool XSheetStoreController::file_exists(const QORString& path) const {
    return !failed_ && ::file_exists(path);
}

QORIStream* XSheetStoreController::open_section(const QORString& name) {
    if (failed_) return nullptr;
    if (!::file_exists(name) || is_directory(name)) {
        report_failure(QORMessage("xsheetsc/CantOpenFile", MessageText(name)));
        return nullptr;
    }
    auto* stream = new HeaderIStream(name.c_str());
    if (stream->error() != 0) {
        // The stream's own alert names the problem; no second one.
        stream->check_error();
        delete stream;
        set_failed();
        return nullptr;
    }
    return stream;
}

bool XSheetStoreController::close_section(QORIStream* stream) {
    // The error is read before the delete. A null stream counts as a failure, and the stream is
    // deleted even when the result is false.
    const bool ok = stream != nullptr && !failed_ && stream->error() == 0;
    delete stream;
    if (!ok) set_failed();
    return ok;
}

void XSheetStoreController::report_failure(const QORMessage& message) {
    if (!failed_) alert2(message, QORMessage("xsheetsc/FileOpFailed"));
    failed_ = true;
}

bool XSheetStoreController::set_failed() {
    if (failed_) return false;
    failed_ = true;
    return true;
}

bool XSheetStoreController::clear_failed() {
    if (!failed_) return false;
    failed_ = false;
    return true;
}
