// An image whose rows live in a file: height rows of width x channels x
// depth / 8 bytes, top row first, no header. Operations and converters open
// the file when they need it and close it afterwards.
#pragma once
#include <cstdio>

#include "QORImage_VBC.h"
#include "QORImageDescriptor.h"
#include "QORString.h"

class DiskImage : public QORImage_VBC {
public:
    // Over an existing file; the descriptor's kind becomes 8. With owns_file the
    // file is removed when the image is deleted.
    DiskImage(const char* path, int width, int height, const QORImageDescriptor& descriptor,
              bool owns_file = false);
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;
    ~DiskImage() override;

    // Creates (or truncates) the file at path with height rows of zero bytes;
    // null when the file cannot be written.
    static DiskImage* create(const char* path, int width, int height, const QORImageDescriptor& descriptor,
                             bool owns_file = false);
    // A new image over a fresh temporary file (mkstemp in $TMPDIR, removed with
    // the image) holding the rows; null when it cannot be written.
    static DiskImage* create_temporary(int width, int height, const QORImageDescriptor& descriptor,
                                       const unsigned char* rows = nullptr);

    // A new disk image over a temporary copy of the file; null on failure.
    QORObject* copy() const override;
    const QORImageDescriptor& image_descriptor() const override { return desc_; }
    bool is_valid() const override;
    int width() const override { return width_; }
    int height() const override { return height_; }

    // With a file open, rewinds it and returns it; otherwise opens the path for
    // reading and updating ("r+") and keeps the handle; null when that fails.
    // The handle is not part of the image's value: both work on a const image.
    FILE* open_file() const;
    void close_file() const;
    FILE* file() const { return file_; }
    const QORString& path() const { return path_; }
    bool owns_file() const { return owns_file_; }
    void set_owns_file(bool owns) { owns_file_ = owns; }
    // Bytes of one row and of the whole file.
    long long row_bytes() const { return desc_.row_bytes(width_); }
    long long byte_count() const { return desc_.raster_bytes(width_, height_); }

    // Row i (0 at the top) read into / written from buffer (row_bytes bytes);
    // false when i is outside the image or the file fails. The file is left open.
    bool read_row(int i, unsigned char* buffer) const;
    bool write_row(int i, const unsigned char* buffer);

private:
    QORString path_;
    mutable FILE* file_ = nullptr;
    QORImageDescriptor desc_;
    int width_ = 0;
    int height_ = 0;
    bool owns_file_ = false;
};
