/*
 * Reads a file through its own buffer, using a descriptor that it either opened or borrowed from a
 * stdio stream. get and read serve bytes between ready_ and ready_end_ and call refill when none
 * are left. refill sets error_ at the end of the file or on a failed read, and later reads then
 * deliver nothing until a seek clears it. Because the descriptor runs ahead of the caller, tell
 * and seek must allow for the unread bytes.
 */
#include "FileSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>

#include "FileUtils.h"

namespace {

// Reading standard input may wait for the user: show what was written first.
void flush_standard_output() {
    std::cout.flush();
    std::fflush(stdout);
}

}  // namespace

FileSource::FileSource(const char* path, std::FILE* open_stream) : FileSource(path, open_stream, false) {}

FileSource::FileSource(const char* path, RegularFileOnly) : FileSource(path, nullptr, true) {}

FileSource::FileSource(const char* path, std::FILE* open_stream, bool regular_only)
    : name_(path), buffer_(new (std::nothrow) char[kBufferSize]) {
    ready_ = ready_end_ = buffer_.get();
    if (!buffer_) {
        error_ = ENOMEM;
        return;
    }
    if (open_stream) {
        fd_ = fileno(open_stream);
        // The descriptor still belongs to the caller's stream, so the destructor must not close
        // it.
        owns_fd_ = false;
        if (fd_ < 0) error_ = EBADF;
        return;
    }
    if (path == nullptr || *path == '\0') {
        error_ = ENOENT;
        return;
    }
    if (regular_only) {
        fd_ = open_regular_file(QORString(path));
    } else {
        do {
            fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
    }
    if (fd_ < 0) error_ = errno;
}

FileSource::~FileSource() {
    if (fd_ >= 0 && owns_fd_) ::close(fd_);
}

void FileSource::refill() {
    ssize_t got;
    do {
        got = ::read(fd_, buffer_.get(), kBufferSize);
    } while (got < 0 && errno == EINTR);
    // Empty the window first, so that after an error or at the end no old bytes can be served
    // again.
    ready_ = ready_end_ = buffer_.get();
    if (got < 0) {
        error_ = STREAM_BAD_READ_BASIC_OBJECT_ERROR;
    } else if (got == 0) {
        error_ = STREAM_END_OF_FILE_ERROR;
    } else {
        ready_end_ = ready_ + got;
        error_ = 0;
    }
}

void FileSource::get(char& c) {
    if (fd_ == 0) flush_standard_output();
    c = 0;
    if (error_ != 0 || fd_ < 0) return;
    if (ready_ == ready_end_) {
        refill();
        if (error_ != 0) return;
    }
    c = *ready_++;
}

int FileSource::read(char* buffer, int n) {
    if (fd_ == 0) flush_standard_output();
    if (n <= 0) return 0;
    if (error_ != 0 || fd_ < 0) {
        // A source that has already failed hands back zeros, so the caller does not work on
        // uninitialised memory, but the count is still 0.
        std::memset(buffer, 0, static_cast<size_t>(n));
        return 0;
    }
    int done = 0;
    while (done < n) {
        if (ready_ == ready_end_) {
            refill();
            if (error_ != 0) break;
        }
        const int k = std::min(n - done, left());
        std::memcpy(buffer + done, ready_, static_cast<size_t>(k));
        ready_ += k;
        done += k;
    }
    return done;
}

int FileSource::tell() {
    if (fd_ < 0) return -1;
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) return -1;
    // The descriptor stands after everything buffered: at offset 4096 with 96 bytes unread, the
    // caller is at 4000.
    return static_cast<int>(pos - left());
}

int FileSource::seek(int pos) {
    if (fd_ < 0) return 1;
    const int here = tell();
    if (here >= 0) {
        const long long delta = static_cast<long long>(pos) - here;
        const long long offset = (ready_ - buffer_.get()) + delta;
        // Stay in the buffer when the target lies inside it. With bytes 0 to 99 loaded and the
        // caller at 40, seek(10) gives offset 10 and just moves ready_ back by 30; seek(120) would
        // need 80 of the 60 left, so it goes to lseek.
        if (offset >= 0 && left() - delta >= 0) {
            ready_ += delta;
            return 0;
        }
    }
    // The buffered bytes belong to the old place and must be dropped before the descriptor moves.
    // Failure returns 1 here, not -1.
    ready_ = ready_end_ = buffer_.get();
    if (pos < 0 || ::lseek(fd_, pos, SEEK_SET) < 0) {
        error_ = pos < 0 ? EINVAL : errno;
        return 1;
    }
    error_ = 0;
    return 0;
}
