/*
 * Writes a file so that the old contents survive until the new ones are complete. Output for a
 * regular file goes through a buffer into a temporary file in the same folder, and close renames
 * that over the target. Devices and pipes are written in place, and an already open stdio stream
 * is passed through without being owned. The first failure stops further writes and makes close
 * remove the temporary file instead of renaming it. discard drops the replacement on purpose.
 */
#include "FileSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "FileUtils.h"

namespace {

// The folder part of a path ("." when it has none) and its last component.
void split_path(const std::string& path, std::string& folder, std::string& leaf) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        leaf = path;
    } else {
        // "/a" splits into "/" and "a", and "d/a" into "d" and "a". A path ending in a slash gives
        // an empty leaf, which open_replacement refuses.
        folder = slash == 0 ? "/" : path.substr(0, slash);
        leaf = path.substr(slash + 1);
    }
}

// Creates a new file beside the target under a name nobody can predict; the
// permissions follow the umask like those of a plainly created file.
int create_unique(const std::string& folder, const std::string& leaf, std::string& made) {
    static std::atomic<unsigned> counter{0};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id separates processes and the counter separates calls within one, even when
        // the clock reads the same.
        unsigned long long seed =
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<unsigned long long>(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
        std::string suffix;
        for (int i = 0; i < 8; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The high bits are used because the low bits of such a multiplicative generator
            // repeat after short periods.
            suffix += digits[(seed >> 33) % 36];
        }
        made = folder + "/." + leaf + "." + suffix + ".tmp";
        // O_EXCL makes creation fail if the name exists, so another file is never opened or
        // truncated by chance.
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name clash is worth another attempt. Other errors, such as a missing folder,
        // would just repeat.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

// A mode of -1 asks for no particular permissions, so a new file keeps what the umask gave it.
FileSink::FileSink(const char* path) : FileSink(path, -1) {}

FileSink::FileSink(const char* path, int new_file_mode)
    : ByteSink(path), buffer_(new (std::nothrow) char[kBufferSize]) {
    if (!buffer_) {
        fail(ENOMEM);
        return;
    }
    if (path == nullptr || *path == '\0') {
        fail(ENOENT);
        return;
    }
    open_replacement(path, new_file_mode);
}

FileSink::FileSink(const char* name, std::FILE* open_stream) : ByteSink(name), stream_(open_stream) {
    if (!stream_) fail(EBADF);
}

FileSink::~FileSink() { close(); }

bool FileSink::open_replacement(const char* path, int new_file_mode) {
    std::string target = path;
    struct stat st {};
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        // Save through the link: the file it names is the one replaced.
        if (char* real = ::realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // st is filled again, now for the resolved target. Its type picks the way of writing and its
    // mode is carried over below.
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or pipe cannot be replaced: write it in place. Opened
        // without waiting: a FIFO nobody reads fails (ENXIO) instead of hanging.
        do {
            fd_ = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            fail(errno);
            return false;
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        // Non-blocking mode was wanted only for the open. Left on, a slow reader would make later
        // writes fail with EAGAIN.
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        return true;
    }
    std::string folder, leaf;
    split_path(target, folder, leaf);
    if (leaf.empty()) {
        fail(EISDIR);
        return false;
    }
    std::string temp;
    fd_ = create_unique(folder, leaf, temp);
    if (fd_ < 0) {
        fail(errno);
        return false;
    }
    temp_path_ = temp.c_str();
    final_path_ = target.c_str();
    if (exists) {
        // Replacing must not change the permissions: the mask drops the file type, so 0100644
        // gives 0644. It is applied in close, just before the rename.
        final_mode_ = static_cast<int>(st.st_mode & 07777);
    } else if (new_file_mode >= 0) {
        // At once: never more open than asked, not even before the rename.
        final_mode_ = new_file_mode;
        if (::fchmod(fd_, static_cast<mode_t>(new_file_mode)) != 0) fail(errno);
    }
    return true;
}

bool FileSink::flush_buffer() {
    const char* p = buffer_.get();
    int left = buffered_;
    while (left > 0) {
        // The system may accept only part of the data, so the loop advances by what was written,
        // and file_pos_ follows each piece.
        const ssize_t put = ::write(fd_, p, static_cast<size_t>(left));
        if (put < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            break;
        }
        p += put;
        left -= static_cast<int>(put);
        file_pos_ += put;
    }
    // After a failure the unwritten rest is dropped too. error_ is set by then, so write takes
    // nothing more.
    buffered_ = 0;
    return left == 0;
}

void FileSink::put(char c) {
    if (fd_ >= 0 && error_ == 0 && buffered_ < kBufferSize) {
        buffer_[buffered_++] = c;
        return;
    }
    // Streams, errors, a closed sink and a full buffer all take the slow path, which sorts them
    // out.
    write(&c, 1);
}

int FileSink::write(const char* data, int n) {
    if (n <= 0 || error_ != 0) return 0;
    if (closed_ || !is_open()) {
        fail(EBADF);
        return 0;
    }
    if (stream_) {
        const size_t put = std::fwrite(data, 1, static_cast<size_t>(n), stream_);
        if (put < static_cast<size_t>(n)) fail(errno ? errno : EIO);
        return static_cast<int>(put);
    }
    int done = 0;
    while (done < n && error_ == 0) {
        // Going direct is allowed only with an empty buffer; otherwise these bytes would overtake
        // the ones still waiting.
        if (buffered_ == 0 && n - done >= kBufferSize) {
            // Large writes go straight to the file.
            const ssize_t put = ::write(fd_, data + done, static_cast<size_t>(n - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                fail(errno);
                break;
            }
            done += static_cast<int>(put);
            file_pos_ += put;
            continue;
        }
        // If put has left the buffer exactly full, k is 0 here; the flush below then makes room
        // for the next pass.
        const int k = std::min(n - done, kBufferSize - buffered_);
        std::memcpy(buffer_.get() + buffered_, data + done, static_cast<size_t>(k));
        buffered_ += k;
        done += k;
        if (buffered_ == kBufferSize && !flush_buffer()) break;
    }
    return done;
}

void FileSink::flush() {
    if (stream_) {
        if (std::fflush(stream_) != 0) fail(errno ? errno : EIO);
        return;
    }
    if (fd_ >= 0 && buffered_ > 0) flush_buffer();
}

int FileSink::tell() {
    if (closed_ || !is_open()) return -1;
    if (stream_) {
        const long pos = std::ftell(stream_);
        return pos < 0 || pos > INT_MAX ? -1 : static_cast<int>(pos);
    }
    // The logical position includes bytes not yet written: 8000 in the file and 50 waiting gives
    // 8050.
    const long long pos = file_pos_ + buffered_;
    return pos > INT_MAX ? -1 : static_cast<int>(pos);
}

int FileSink::seek(int pos) {
    if (closed_ || !is_open()) return -1;
    if (pos < 0) {
        fail(EINVAL);
        return -1;
    }
    if (stream_) {
        if (std::fseek(stream_, pos, SEEK_SET) != 0) {
            fail(errno);
            return -1;
        }
        return 0;
    }
    // Waiting bytes belong at the old position, so they must go out before the offset moves.
    if (buffered_ > 0 && !flush_buffer()) return -1;
    if (::lseek(fd_, pos, SEEK_SET) < 0) {
        fail(errno);
        return -1;
    }
    file_pos_ = pos;
    return 0;
}

void FileSink::remove_replacement() {
    if (!temp_path_.is_empty()) ::unlink(temp_path_.text());
    temp_path_ = QORString();
}

void FileSink::discard() {
    if (closed_) return;
    closed_ = true;
    buffered_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // The stream is flushed but not closed, because it belongs to the caller.
    if (stream_) std::fflush(stream_);
    stream_ = nullptr;
    remove_replacement();
}

// Finishes the save in a fixed order: flush the buffer, set the mode, sync, close, rename. A
// failure at any step before the rename leaves the old file as it was. Later calls return at once,
// so the destructor can follow an explicit close.
void FileSink::close() {
    if (closed_) return;
    if (stream_) {
        flush();
        stream_ = nullptr;
        closed_ = true;
        return;
    }
    if (fd_ < 0) {
        closed_ = true;
        return;
    }
    if (buffered_ > 0 && error_ == 0) flush_buffer();
    const bool replacing = !temp_path_.is_empty();
    const bool flush = UnflushedSaves::flushing();
    if (replacing && error_ == 0) {
        // The new file must be whole on disk before it takes the old one's place.
        if (final_mode_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(final_mode_)) != 0) fail(errno);
        if (flush && error_ == 0 && ::fsync(fd_) != 0) fail(errno);
    }
    // An interrupted close is not taken as a failure, and it is not retried, since the descriptor
    // may already be gone.
    if (::close(fd_) != 0 && errno != EINTR) fail(errno);
    fd_ = -1;
    closed_ = true;
    if (!replacing) return;
    if (error_ != 0) {
        remove_replacement();
        return;
    }
    if (::rename(temp_path_.text(), final_path_.text()) != 0) {
        fail(errno);
        remove_replacement();
        return;
    }
    // The temporary name no longer exists after the rename; clearing it leaves nothing for
    // remove_replacement to unlink.
    temp_path_ = QORString();
    if (!flush) return;
    // Make the rename itself durable.
    std::string folder, leaf;
    // A rename changes the folder, not the file, so the folder needs its own sync. Failure here is
    // not reported, because the new file is already in place.
    split_path(final_path_.c_str(), folder, leaf);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
