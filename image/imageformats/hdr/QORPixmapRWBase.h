// Common base of the image file readers and writers: the code of the latest
// failure with its numbered text, an optional borrowed progress object that
// receives error and warning texts and is polled for cancellation, and the
// helpers through which every format reports a failure.
#pragma once
#include <cstdint>
#include <cstdio>

#include "QORObject.h"
#include "QORString.h"

class ProgressMonitor;

// Codes of QORPixmapRWBase::error_code; error_text gives their texts.
enum QORPixmapErrorCode : int32_t {
    PIXMAP_NO_ERROR = 0,            // "No error"
    PIXMAP_ACCESS_DENIED = 1,       // "Access denied"
    PIXMAP_IO_ERROR = 2,            // "IO Error"
    PIXMAP_READ_FAILED = 3,         // "Failed to read"
    PIXMAP_FILE_NOT_FOUND = 4,      // "File not found"
    PIXMAP_UNSUPPORTED_TYPE = 5,    // "Unsupported type"
    PIXMAP_WRITE_FAILED = 6,        // "Failed to write"
    PIXMAP_NO_SPACE = 7,            // "No space"
    PIXMAP_READ_ONLY_FS = 8,        // "Read only file system"
    PIXMAP_STREAM_OPEN_FAILED = 9,  // "Failed to open stream" (never reported)
    PIXMAP_BITMAP_REP_FAILED = 10,  // "Failed to create NXBitmapImageRep" (never reported)
};

class QORPixmapRWBase : public QORObject {
    QOR_DECLARE_CLASS(QORPixmapRWBase)
public:
    QORPixmapRWBase() = default;
    explicit QORPixmapRWBase(QORIStream& in);
    QORPixmapRWBase(const QORPixmapRWBase&) = default;
    QORPixmapRWBase& operator=(const QORPixmapRWBase&) = default;
    ~QORPixmapRWBase() override;

    int32_t error_code() const { return error_code_; }
    // The table text of a code; "" for a code outside the table.
    static QORString error_text(int32_t code);

    // Stores the code, then sends "<message>: <code text>[ (<detail>)]." to the
    // progress object, or with a line end to standard error. Readers pass their
    // file name as the message. The texts are data, never formats.
    void report_error(const char* message, int32_t code, const char* detail = nullptr);
    // Classifies errno of the call that just failed: ENOENT 4, EIO 2, EACCES 1,
    // ENOSPC 7, EROFS 8, anything else 3 with the system's text as the detail.
    void report_system_error(const char* message);
    // Same, for an errno value the caller kept.
    void report_system_error(const char* message, int error_number);
    // The progress object's cancellation poll; false without one. Row loops
    // stop when it answers true.
    bool is_cancelled() const;
    // A warning text for the progress object; dropped without one.
    void report_text(const QORString& text);

    ProgressMonitor* progress() const { return progress_; }
    void set_progress(ProgressMonitor* progress) { progress_ = progress; }

protected:
    // Formats start each read or write afresh, so that one failure does not
    // poison every later use of the same reader or writer.
    void clear_error() { error_code_ = PIXMAP_NO_ERROR; }
    // For the readers that open their files themselves: the file opened for
    // reading, or null with the system error reported under its name.
    std::FILE* open_for_reading(const char* name);

private:
    int32_t error_code_ = PIXMAP_NO_ERROR;
    ProgressMonitor* progress_ = nullptr;  // borrowed
};
