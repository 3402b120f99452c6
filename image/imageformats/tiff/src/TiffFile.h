// One open libtiff handle with message handlers of its own: libtiff's error and
// warning texts for this file are written to standard error as libtiff's own
// handlers would, and the first error is kept so that a failure can name it.
// Nothing is shared between files or threads. Closed with the object.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "QORString.h"

typedef struct tiff TIFF;
typedef struct TIFFOpenOptions TIFFOpenOptions;

class TiffFile {
public:
    TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    ~TiffFile();

    // Opens a regular file for reading. False with errno_value set when the
    // system refused the file (errno_value 0 when libtiff refused its contents:
    // first_error then says why). Never blocks on a FIFO or device.
    bool open_for_reading(const QORString& path, int* errno_value);
    // Writes through a descriptor the caller keeps (a duplicate is handed to
    // libtiff); name only labels libtiff's messages. Little-endian, as the
    // machine's byte order.
    bool open_for_writing(int fd, const QORString& name);
    // Flushes what is pending; false when libtiff could not write it. The handle
    // is closed either way.
    bool close();

    TIFF* handle() const { return tif_; }
    bool is_open() const { return tif_ != nullptr; }
    // Size of the file opened for reading (0 for writing).
    uint64_t file_size() const { return file_size_; }
    // libtiff's first error text for this file, "" when there was none.
    const std::string& first_error() const { return first_error_; }
    int error_count() const { return error_count_; }

    // Largest single allocation libtiff may make for one file.
    static constexpr int64_t kMaxLibtiffAllocation = int64_t(1) << 30;

private:
    static int on_error(TIFF*, void* user, const char* module, const char* format, va_list args);
    static int on_warning(TIFF*, void* user, const char* module, const char* format, va_list args);
    TIFFOpenOptions* make_options();

    TIFF* tif_ = nullptr;
    uint64_t file_size_ = 0;
    std::string first_error_;
    int error_count_ = 0;
};
