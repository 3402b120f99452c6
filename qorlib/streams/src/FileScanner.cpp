/*
 * Supplies a scanner with file data: fill reads the next block into the scanner's memory and
 * reposition moves the file offset. A failed open leaves fd_ negative, and the file then behaves
 * as if already at its end.
 */
#include "FileScanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

FileScanner::FileScanner(const QORString& path) : path_(path) {
    if (!path_.is_empty()) {
        do {
            fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
    }
    if (fd_ >= 0) set_buffer_size(kDefaultBufferSize);
}

FileScanner::~FileScanner() {
    if (fd_ >= 0) ::close(fd_);
}

int FileScanner::fill(char* memory) {
    if (fd_ < 0 || memory == nullptr || buffer_size() <= 0) {
        set_at_end(true);
        return 0;
    }
    ssize_t got;
    do {
        got = ::read(fd_, memory, static_cast<size_t>(buffer_size()));
    } while (got < 0 && errno == EINTR);
    // A read error and the real end of the file look the same to the caller: at-end is set and 0
    // returned.
    if (got <= 0) {
        set_at_end(true);
        return 0;
    }
    return static_cast<int>(got);
}

int FileScanner::reposition(int offset, int whence) {
    if (fd_ < 0) return -1;
    const int how = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    // Remember the offset first, since the range of the new one is known only after the move.
    const off_t before = ::lseek(fd_, 0, SEEK_CUR);
    const off_t moved = ::lseek(fd_, static_cast<off_t>(offset), how);
    if (moved < 0) return -1;
    if (moved > INT_MAX) {
        // Past what an int position can name: the file stays where it was.
        if (before >= 0) ::lseek(fd_, before, SEEK_SET);
        return -1;
    }
    // There may be data to read again after a move, so an earlier end is forgotten.
    set_at_end(false);
    return static_cast<int>(moved);
}
