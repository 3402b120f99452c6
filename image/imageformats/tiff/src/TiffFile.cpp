/*
 * Opens and closes one libtiff handle and routes libtiff's messages back to the object that owns
 * it. Both open calls first close any earlier handle, then pass a descriptor to libtiff along with
 * options that carry this object's address. Once libtiff has made a handle it owns that
 * descriptor; until then each failure path must close it here.
 */
#include "TiffFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace {

// libtiff's texts are its own formats; the result is written as data.
std::string format_message(const char* module, const char* format, va_list args, const char* prefix) {
    // Longer texts are cut to 1023 characters.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line;
    if (module) {
        line += module;
        line += ": ";
    }
    line += prefix;
    line += text;
    return line;
}

}  // namespace

TiffFile::TiffFile() = default;

TiffFile::~TiffFile() { close(); }

int TiffFile::on_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* self = static_cast<TiffFile*>(user);
    const std::string line = format_message(module, format, args, "");
    // The old count is tested, so only the first error is kept; later ones are often just its
    // consequences.
    if (self->error_count_++ == 0) self->first_error_ = line;
    std::cerr << line << ".\n";
    return 1;  // handled: libtiff's process-wide handler is not called
}

int TiffFile::on_warning(TIFF*, void*, const char* module, const char* format, va_list args) {
    std::cerr << format_message(module, format, args, "Warning, ") << ".\n";
    return 1;
}

TIFFOpenOptions* TiffFile::make_options() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    // The handlers get this object as their user pointer, so it must stay at its address while the
    // handle is open.
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffFile::on_error, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffFile::on_warning, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibtiffAllocation);
    return options;
}

bool TiffFile::open_for_reading(const QORString& path, int* errno_value) {
    close();
    *errno_value = 0;
    // Non-blocking, so that a FIFO without a writer does not hang the open; a
    // file that is not regular is refused before libtiff sees it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *errno_value = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *errno_value = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    // Non-blocking mode was needed only for the open itself, so libtiff gets an ordinary
    // descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file_size_ = static_cast<uint64_t>(st.st_size);
    TIFFOpenOptions* options = make_options();
    if (!options) {
        ::close(fd);
        *errno_value = ENOMEM;
        return false;
    }
    tif_ = TIFFFdOpenExt(fd, path.c_str(), "r", options);
    // libtiff has copied what it needs from the options, whether or not the open succeeded.
    TIFFOpenOptionsFree(options);
    if (!tif_) {
        ::close(fd);  // libtiff closes the descriptor only once it has a handle
        // The error handler may already have run during the open; its text is more exact and is
        // kept.
        if (first_error_.empty()) first_error_ = "not a TIFF file";
        return false;
    }
    return true;
}

bool TiffFile::open_for_writing(int fd, const QORString& name) {
    close();
    file_size_ = 0;
    // TIFFClose closes the descriptor it was given, so it gets a duplicate and the caller's stays
    // open.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return false;
    TIFFOpenOptions* options = make_options();
    if (!options) {
        ::close(own);
        return false;
    }
    tif_ = TIFFFdOpenExt(own, name.c_str(), "w", options);
    TIFFOpenOptionsFree(options);
    if (!tif_) {
        ::close(own);
        return false;
    }
    return true;
}

bool TiffFile::close() {
    if (!tif_) return true;
    bool ok = true;
    // Only a file open for writing has data to flush. An error counted earlier makes the result
    // false even when this flush succeeds.
    if (TIFFGetMode(tif_) != O_RDONLY) ok = TIFFFlush(tif_) == 1 && error_count_ == 0;
    TIFFClose(tif_);
    tif_ = nullptr;
    return ok;
}
