/*
 * Keeps an image's raster in a file of bare rows without a header and reads or writes it a row at
 * a time. The factories fill the file first and build the object only when that succeeded. The
 * stdio handle is opened on first use and stays in file_ until close_file. Row access seeks to its
 * place, while copy relies on open_file having gone back to the start.
 */
#include "DiskImage.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
// The kind is forced to disk whatever the caller passes, and the factories compute sizes on this
// same form, so they match the descriptor the object will hold.
QORImageDescriptor as_disk(const QORImageDescriptor& d) {
    QORImageDescriptor r(d);
    r.set_kind(QORImageDescriptor::KIND_DISK);
    return r;
}

// An unset or empty TMPDIR falls back to /tmp. The name must end in six X characters, which
// mkstemp replaces.
std::string temporary_template() {
    const char* dir = std::getenv("TMPDIR");
    std::string t = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
    if (t.back() != '/') t += '/';
    return t + "kaldra-disk-image-XXXXXX";
}

bool write_all(FILE* f, const unsigned char* p, long long n) {
    while (n > 0) {
        size_t chunk = static_cast<size_t>(n > (1 << 20) ? (1 << 20) : n);
        if (std::fwrite(p, 1, chunk, f) != chunk) return false;
        p += chunk;
        n -= static_cast<long long>(chunk);
    }
    return true;
}

bool write_zeros(FILE* f, long long n) {
    // The buffer is at most 65536 bytes and is reused: 100000 zeros go out as 65536 and then
    // 34464.
    std::vector<unsigned char> zeros(static_cast<size_t>(n > 65536 ? 65536 : (n > 0 ? n : 1)), 0);
    while (n > 0) {
        size_t chunk = static_cast<size_t>(n > 65536 ? 65536 : n);
        if (std::fwrite(zeros.data(), 1, chunk, f) != chunk) return false;
        n -= static_cast<long long>(chunk);
    }
    return true;
}
}  // namespace

DiskImage::DiskImage(const char* path, int width, int height, const QORImageDescriptor& descriptor,
                     bool owns_file)
    : path_(path != nullptr ? path : ""),
      desc_(as_disk(descriptor)),
      width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      owns_file_(owns_file) {}

DiskImage::~DiskImage() {
    close_file();
    if (owns_file_ && !path_.is_empty()) ::unlink(path_.c_str());
}

DiskImage* DiskImage::create(const char* path, int width, int height, const QORImageDescriptor& descriptor,
                             bool owns_file) {
    if (path == nullptr || *path == '\0') return nullptr;
    // The size is checked before the file is opened, because mode "w" would already have emptied
    // an existing file.
    const long long n = as_disk(descriptor).raster_bytes(width, height);
    if (n < 0) return nullptr;
    FILE* f = std::fopen(path, "w");
    if (f == nullptr) return nullptr;
    bool ok = write_zeros(f, n);
    // fclose flushes what is still buffered, so a full disk may show only here. It stands left of
    // the && so that the file is closed after a failed write too.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return nullptr;
    return new (std::nothrow) DiskImage(path, width, height, descriptor, owns_file);
}

DiskImage* DiskImage::create_temporary(int width, int height, const QORImageDescriptor& descriptor,
                                       const unsigned char* rows) {
    const long long n = as_disk(descriptor).raster_bytes(width, height);
    if (n < 0) return nullptr;
    std::string name = temporary_template();
    // mkstemp creates the file and writes the chosen name into this string, so name is the real
    // path from here on.
    int fd = ::mkstemp(name.data());
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "w");
    if (f == nullptr) {
        ::close(fd);
        ::unlink(name.c_str());
        return nullptr;
    }
    bool ok = rows != nullptr ? write_all(f, rows, n) : write_zeros(f, n);
    ok = (std::fclose(f) == 0) && ok;
    // The image owns the file and its destructor removes it; when no image could be made, the file
    // is removed here instead.
    DiskImage* image = ok ? new (std::nothrow) DiskImage(name.c_str(), width, height, descriptor, true) : nullptr;
    if (image == nullptr) ::unlink(name.c_str());
    return image;
}

QORObject* DiskImage::copy() const {
    const long long n = byte_count();
    if (n < 0) return nullptr;
    // A handle opened only for this copy is closed again, while one that was already open stays
    // open.
    const bool was_open = file_ != nullptr;
    FILE* f = open_file();
    if (f == nullptr) return nullptr;
    std::vector<unsigned char> bytes;
    bool ok = true;
    try {
        bytes.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && (n == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size());
    if (!was_open) close_file();
    if (!ok) return nullptr;
    // The copy is a temporary file of its own, even when the original's file was named by the
    // caller.
    return create_temporary(width_, height_, desc_, bytes.data());
}

bool DiskImage::is_valid() const { return !path_.is_empty() && byte_count() >= 0; }

// Either way the handle stands at byte 0 afterwards. "r+" allows both reading and writing but
// needs the file to exist.
FILE* DiskImage::open_file() const {
    if (file_ != nullptr) {
        std::rewind(file_);
        return file_;
    }
    if (path_.is_empty()) return nullptr;
    file_ = std::fopen(path_.c_str(), "r+");
    return file_;
}

void DiskImage::close_file() const {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

bool DiskImage::read_row(int i, unsigned char* buffer) const {
    const long long r = row_bytes();
    if (buffer == nullptr || i < 0 || i >= height_ || r < 0) return false;
    // Rows of a packed 4-bit raster of odd length do not start on a byte.
    if ((static_cast<long long>(width_) * desc_.channels() * desc_.depth()) % 8 != 0) return false;
    if (file_ == nullptr && open_file() == nullptr) return false;
    if (::fseeko(file_, static_cast<off_t>(r * i), SEEK_SET) != 0) return false;
    return r == 0 || std::fread(buffer, 1, static_cast<size_t>(r), file_) == static_cast<size_t>(r);
}

bool DiskImage::write_row(int i, const unsigned char* buffer) {
    const long long r = row_bytes();
    if (buffer == nullptr || i < 0 || i >= height_ || r < 0) return false;
    // For example, 3 pixels of 3 channels at 4 bits make 36 bits, so row 1 would begin in the
    // middle of a byte and is refused.
    if ((static_cast<long long>(width_) * desc_.channels() * desc_.depth()) % 8 != 0) return false;
    if (file_ == nullptr && open_file() == nullptr) return false;
    // Besides finding the row (row 3 of 300-byte rows starts at byte 900), the seek is what C
    // requires between reading and writing on one update stream.
    if (::fseeko(file_, static_cast<off_t>(r * i), SEEK_SET) != 0) return false;
    if (r != 0 && std::fwrite(buffer, 1, static_cast<size_t>(r), file_) != static_cast<size_t>(r)) return false;
    // Flushing makes a failed write show in this call's answer rather than in some later one.
    return std::fflush(file_) == 0;
}
