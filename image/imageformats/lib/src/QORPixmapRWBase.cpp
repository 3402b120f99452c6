/*
 * Gives pixmap readers and writers their shared error reporting, progress text and cancel test.
 * Failures given as a code or as an errno value both end in report_error, which keeps the code for
 * later tests and sends one line to the progress monitor, or to standard error without one.
 */
#include "QORPixmapRWBase.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "ProgressMonitor.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(QORPixmapRWBase, "QORObject", -1)

namespace {
// Indexed by error code, so the order must match the numbering of the codes.
const char* const kErrorTexts[] = {
    "No error",        "Access denied",   "IO Error", "Failed to read",
    "File not found",  "Unsupported type", "Failed to write", "No space",
    "Read only file system", "Failed to open stream", "Failed to create NXBitmapImageRep",
};
constexpr int32_t kErrorTextCount = static_cast<int32_t>(sizeof kErrorTexts / sizeof kErrorTexts[0]);
}  // namespace

QORPixmapRWBase::QORPixmapRWBase(QORIStream& in) : QORObject(in) {}

QORPixmapRWBase::~QORPixmapRWBase() = default;

QORString QORPixmapRWBase::error_text(int32_t code) {
    if (code < 0 || code >= kErrorTextCount) return QORString("");
    return QORString(kErrorTexts[code]);
}

// Code 3 for "a.jpg" with the detail "too many scans" reads "a.jpg: Failed to read (too many
// scans)."
void QORPixmapRWBase::report_error(const char* message, int32_t code, const char* detail) {
    error_code_ = code;
    QORString text(message != nullptr ? message : "");
    text += ": ";
    text += error_text(code);
    if (detail != nullptr) {
        text += " (";
        text += detail;
        text += ")";
    }
    text += ".";
    if (progress_ != nullptr) {
        progress_->report(text);
    } else {
        std::cerr << text.c_str() << '\n';
    }
}

// Uses errno as it stands, so call it straight after the failing call, before another can change
// it.
void QORPixmapRWBase::report_system_error(const char* message) { report_system_error(message, errno); }

std::FILE* QORPixmapRWBase::open_for_reading(const char* name) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) report_system_error(name);
    return file;
}

void QORPixmapRWBase::report_system_error(const char* message, int error_number) {
    switch (error_number) {
        case ENOENT: report_error(message, PIXMAP_FILE_NOT_FOUND); break;
        case EIO: report_error(message, PIXMAP_IO_ERROR); break;
        case EACCES: report_error(message, PIXMAP_ACCESS_DENIED); break;
        case ENOSPC: report_error(message, PIXMAP_NO_SPACE); break;
        case EROFS: report_error(message, PIXMAP_READ_ONLY_FS); break;
        // Other system errors share the read failure code, and the system's own text tells them
        // apart.
        default: report_error(message, PIXMAP_READ_FAILED, std::strerror(error_number)); break;
    }
}

bool QORPixmapRWBase::is_cancelled() const { return progress_ != nullptr && progress_->poll(0); }

// Without a monitor the text is dropped, whereas errors then go to standard error.
void QORPixmapRWBase::report_text(const QORString& text) {
    if (progress_ != nullptr) progress_->report(text);
}
