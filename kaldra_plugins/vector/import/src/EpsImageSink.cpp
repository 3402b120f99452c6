/*
 * Turns the packed samples of one PostScript image into 8-bit RGB pixels, filled column by column
 * and row by row. data unpacks each byte, high bits first, and put_sample gathers samples until a
 * pixel is complete, so a pixel may span bytes, planes and calls. The pixmap is made on the first
 * data call, and the destructor writes it out when there is a file name.
 */
#include "EpsImageSink.h"

#include <algorithm>
#include <utility>

#include "QORPixmap.h"
#include "QORString.h"
#include "TiffWriter.h"

EpsImageSink::EpsImageSink(int width, int height, int bits_per_sample, int samples_per_pixel, bool keep,
                           std::string file)
    : width_(width), height_(height), bits_(bits_per_sample), samples_(samples_per_pixel), file_(std::move(file)) {
    const bool layout = (samples_ == 1 || samples_ == 3 || samples_ == 4) &&
                        (bits_ == 1 || bits_ == 2 || bits_ == 4 || bits_ == 8);
    // The product is taken in long long, so large sizes cannot overflow before the cap is tested.
    accepted_ = keep && layout && width_ > 0 && height_ > 0 &&
                static_cast<long long>(width_) * height_ <= kMaxPixels;
}

EpsImageSink::~EpsImageSink() {
    // Rows the program never delivered stay black rather than losing the image.
    if (pixmap_ == nullptr || file_.empty()) return;
    TiffWriter writer;
    writer.write_pixmap(QORString(file_.c_str()), pixmap_.get());
}

void EpsImageSink::data(const unsigned char* const* planes, int plane_count, size_t length) {
    if (!accepted_ || planes == nullptr || plane_count <= 0 || row_ >= height_) return;
    if (pixmap_ == nullptr) {
        pixmap_ = std::make_unique<QORPixmap>(width_, height_, 3u, 8, nullptr, false);
        if (pixmap_->data() == nullptr) {
            accepted_ = false;
            pixmap_.reset();
            return;
        }
    }
    const int max = (1 << bits_) - 1;
    const int per_byte = 8 / bits_;
    for (size_t i = 0; i < length && row_ < height_; ++i) {
        for (int p = 0; p < plane_count && row_ < height_; ++p) {
            if (planes[p] == nullptr) return;
            const unsigned byte = planes[p][i];
            const int row_before = row_;
            // Stopping at the row change drops the padding in a row's last byte: with 10 one-bit
            // grey pixels, the second byte gives 2 pixels and its other 6 bits are skipped.
            for (int s = 0; s < per_byte && row_ == row_before; ++s) {
                const int shift = 8 - bits_ * (s + 1);
                // Scales to 0..255: at 2 bits, 0x1B holds 0, 1, 2 and 3, which become 0, 85, 170
                // and 255.
                put_sample(static_cast<int>((byte >> shift) & static_cast<unsigned>(max)) * 255 / max);
            }
        }
    }
}

void EpsImageSink::put_sample(int value) {
    assembly_[filled_++] = static_cast<unsigned char>(value);
    if (filled_ < samples_) return;
    filled_ = 0;
    unsigned char r, g, b;
    if (samples_ == 1) {
        r = g = b = assembly_[0];
    } else if (samples_ == 3) {
        r = assembly_[0];
        g = assembly_[1];
        b = assembly_[2];
    } else {
        // CMYK: ink plus black is capped first, so 100 + 200 counts as 255 and gives 0.
        const int k = assembly_[3];
        r = static_cast<unsigned char>(255 - std::min(255, assembly_[0] + k));
        g = static_cast<unsigned char>(255 - std::min(255, assembly_[1] + k));
        b = static_cast<unsigned char>(255 - std::min(255, assembly_[2] + k));
    }
    unsigned char* px = pixmap_->data() + static_cast<size_t>(row_) * pixmap_->bytes_per_row() +
                        static_cast<size_t>(column_) * 3;
    px[0] = r;
    px[1] = g;
    px[2] = b;
    if (++column_ >= width_) {
        column_ = 0;
        ++row_;
    }
}
