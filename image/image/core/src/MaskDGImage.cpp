/*
 * Keeps a mask of one bit per pixel, rows padded to whole bytes and the leftmost pixel in the top
 * bit, and draws it through an engine image laid over the same memory. The constructors run
 * allocate, fill the bits and call finish, or finish_invalid when they cannot. Later changes write
 * into bits_ in place, so the engine image need not be rebuilt. Without an engine image the
 * drawing calls answer 0.
 */
#include "MaskDGImage.h"

#include <cstdint>
#include <new>

#include "PixmapDGImage.h"

namespace {
// The bits of a mask are held in one vector: keep its size well inside memory.
constexpr int64_t kMaxMaskBytes = int64_t(1) << 31;
}  // namespace

MaskDGImage::MaskDGImage(int width, int height, bool all_set) {
    if (allocate(width, height, all_set ? 0xFF : 0x00)) finish();
    else finish_invalid();
}

// The new mask has bits of its own and an engine image over them; an invalid source gives an
// invalid mask.
MaskDGImage::MaskDGImage(const MaskDGImage& other, bool invert) : DGEngineImage() {
    if (other.is_valid() && allocate(other.mask_width_, other.mask_height_, 0)) {
        const unsigned char* from = other.bits_.data();
        unsigned char* to = bits_.data();
        const size_t n = other.bits_.size();
        // Whole bytes are flipped, padding included: at width 10 the 6 unused bits of each row's
        // second byte change as well. bit_at does not reach them, since it checks x against the
        // width.
        if (invert)
            for (size_t i = 0; i < n; ++i) to[i] = static_cast<unsigned char>(~from[i]);
        else
            for (size_t i = 0; i < n; ++i) to[i] = from[i];
        finish();
    } else {
        finish_invalid();
    }
}

MaskDGImage::MaskDGImage(PixmapDGImage& image, bool opaque_only) {
    DGImage* source = image.engine_image();
    if (source == nullptr || !allocate(image.width(), image.height(), 0)) {
        finish_invalid();
        return;
    }
    const DGImageRecord& r = source->record();
    const int bpp = r.bytes_per_pixel;
    // A source without pixel data leaves the bits as allocated, so the mask is finished with all
    // of them clear.
    if (bpp > 0 && r.data != nullptr) {
        // The last byte of each pixel; pixels follow one another from the start.
        const unsigned char* p = r.data + (bpp - 1);
        for (int y = 0; y < mask_height_; ++y) {
            unsigned char* row = bits_.data() + size_t(y) * size_t(row_bytes_);
            for (int x = 0; x < mask_width_; ++x, p += bpp) {
                // A last byte of 254 leaves the bit clear with opaque_only, while without it a
                // value of 1 is enough to set it.
                const bool set = opaque_only ? *p == 255 : *p != 0;
                // Pixel 10 lands in byte 1 under the mask 0x80 >> 2 = 0x20. Only set pixels are
                // written, which relies on allocate having cleared the bits.
                if (set) row[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
            }
        }
    }
    finish();
}

// image_ belongs to the base class and would otherwise be destroyed after bits_, whose memory it
// uses.
MaskDGImage::~MaskDGImage() {
    // The engine image points into the bits.
    image_.reset();
}

bool MaskDGImage::allocate(int width, int height, unsigned char value) {
    if (width < 0 || height < 0) return false;
    // Rounds up to whole bytes, so width 10 gives 2. The 64-bit arithmetic lets the size be
    // compared with the limit before anything is narrowed.
    const int64_t row = (int64_t(width) + 7) / 8;
    const int64_t size = row * height;
    if (size > kMaxMaskBytes) return false;
    try {
        // At least one byte, so that even an empty mask has memory of its own.
        bits_.assign(size_t(size > 0 ? size : 1), value);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The size fields change only once the memory is there, so they do not describe bits that
    // could not be allocated.
    mask_width_ = width;
    mask_height_ = height;
    row_bytes_ = static_cast<int>(row);
    return true;
}

void MaskDGImage::finish() {
    // The engine image is given the vector's own memory, so bits_ must not be resized while that
    // image is alive. If the allocation fails, adopt receives null.
    std::unique_ptr<DGImage> image(new (std::nothrow) DGImage(DG_BITMASK1, bits_.data(), mask_width_, mask_height_));
    adopt(std::move(image));
    set_mask_descriptor();
}

// Leaves size 0 and no engine image, yet the descriptor is still that of a mask.
void MaskDGImage::finish_invalid() {
    bits_.clear();
    mask_width_ = mask_height_ = row_bytes_ = 0;
    adopt(nullptr);
    set_mask_descriptor();
}

void MaskDGImage::set_mask_descriptor() {
    desc_ = QORImageDescriptor(QORImageDescriptor::KIND_MASK, QORImageDescriptor::GREY, 1, false, true);
}

QORObject* MaskDGImage::copy() const { return new (std::nothrow) MaskDGImage(*this, false); }

template <class F>
void MaskDGImage::combine(const MaskDGImage& other, F f) {
    // Masks of different size, or an invalid one, leave this mask unchanged without any report.
    if (!is_valid() || !other.is_valid() || other.mask_width_ != mask_width_ || other.mask_height_ != mask_height_)
        return;
    unsigned char* to = bits_.data();
    const unsigned char* from = other.bits_.data();
    // Equal sizes mean equal row layout, so whole bytes can be combined. The count comes from the
    // dimensions because an empty mask still holds one byte.
    const size_t n = size_t(row_bytes_) * size_t(mask_height_);
    for (size_t i = 0; i < n; ++i) to[i] = f(to[i], from[i]);
}

void MaskDGImage::intersect(const MaskDGImage& other) {
    combine(other, [](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a & b); });
}

void MaskDGImage::unite(const MaskDGImage& other) {
    combine(other, [](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a | b); });
}

void MaskDGImage::subtract(const MaskDGImage& other) {
    // For example, 0xF0 less 0x30 leaves 0xC0.
    combine(other, [](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a & ~b); });
}

// Positions outside the mask read as 0, and set_bit ignores them.
int MaskDGImage::bit_at(int x, int row) const {
    if (x < 0 || row < 0 || x >= mask_width_ || row >= mask_height_) return 0;
    return (bits_[size_t(row) * size_t(row_bytes_) + size_t(x / 8)] & (0x80u >> (x % 8))) ? 1 : 0;
}

void MaskDGImage::set_bit(int x, int row) {
    if (x < 0 || row < 0 || x >= mask_width_ || row >= mask_height_) return;
    bits_[size_t(row) * size_t(row_bytes_) + size_t(x / 8)] |= static_cast<unsigned char>(0x80u >> (x % 8));
}

int MaskDGImage::drawAt(int x, int y, DGBitmap& dst) { return image_ ? image_->drawAt(x, y, dst) : 0; }

int MaskDGImage::drawIn(double x, double y, double w, double h, DGBitmap& dst) {
    return image_ ? image_->drawIn(x, y, w, h, dst) : 0;
}

int MaskDGImage::drawAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst) {
    return image_ ? image_->drawAffine(x0, y0, x1, y1, x2, y2, dst) : 0;
}

int MaskDGImage::set_source_rect(int x, int y, int w, int h) {
    if (!image_) return 0;
    image_->set_source_rect(x, y, w, h);
    return 1;
}

// These forms are not available for masks: they answer 0 and leave dst untouched even when the
// mask is valid.
int MaskDGImage::drawTransformed(const Matrix33&, DGBitmap&) { return 0; }
int MaskDGImage::compositeAt(int, int, DGBitmap&, bool) { return 0; }
int MaskDGImage::compositeIn(double, double, double, double, DGBitmap&, bool) { return 0; }
int MaskDGImage::compositeAffine(double, double, double, double, double, double, DGBitmap&, bool) { return 0; }
int MaskDGImage::compositeTransformed(const Matrix33&, DGBitmap&, bool) { return 0; }

int MaskDGImage::matte_at(int x, int y, DGBitmap& dst, bool invert) {
    return image_ ? image_->matteAt(x, y, dst, invert) : 0;
}
