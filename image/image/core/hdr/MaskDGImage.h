// MaskDGImage: a 1-bit matte (image kind 5, pixel type DG_BITMASK1) owning its
// bits: rows top first, ceil(width / 8) bytes each, most significant bit
// first. It is drawn (set bits as ink) or used with matte_at; it is never
// composited.
#pragma once
#include <vector>

#include "DGEngineImage.h"

class PixmapDGImage;

class MaskDGImage : public DGEngineImage {
public:
    // Every bit set (all_set) or clear.
    MaskDGImage(int width, int height, bool all_set);
    // The other mask's bits, inverted when asked.
    MaskDGImage(const MaskDGImage& other, bool invert);
    // A bit for every pixel of the image whose last byte is 255 (opaque_only) or
    // not 0. An invalid image gives an invalid mask.
    MaskDGImage(PixmapDGImage& image, bool opaque_only);
    ~MaskDGImage() override;

    QORObject* copy() const override;
    bool owns_pixels() const override { return true; }

    // Byte-wise AND, OR and AND NOT with a mask of the same size; a mask of
    // another size changes nothing.
    void intersect(const MaskDGImage& other);
    void unite(const MaskDGImage& other);
    void subtract(const MaskDGImage& other);

    // Outside the mask bit_at answers 0 and set_bit does nothing.
    int bit_at(int x, int row) const;
    void set_bit(int x, int row);
    int row_bytes() const { return row_bytes_; }
    unsigned char* bits() { return bits_.data(); }
    const unsigned char* bits() const { return bits_.data(); }

    int drawAt(int x, int y, DGBitmap& dst) override;
    int drawIn(double x, double y, double w, double h, DGBitmap& dst) override;
    int drawAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst) override;
    int set_source_rect(int x, int y, int w, int h) override;
    // A mask is not transformed or composited: these answer 0.
    int drawTransformed(const Matrix33& m, DGBitmap& dst) override;
    int compositeAt(int x, int y, DGBitmap& dst, bool replace = false) override;
    int compositeIn(double x, double y, double w, double h, DGBitmap& dst, bool replace = false) override;
    int compositeAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst,
                        bool replace = false) override;
    int compositeTransformed(const Matrix33& m, DGBitmap& dst, bool replace = false) override;
    // The pixel engine's matteAt with this mask as the matte.
    int matte_at(int x, int y, DGBitmap& dst, bool invert = false);

private:
    // Allocates the bits (value in every byte) for a width x height mask; false
    // when the size cannot be held.
    bool allocate(int width, int height, unsigned char value);
    // Makes the DGImage over the bits and the descriptor.
    void finish();
    // No DGImage: every call answers 0.
    void finish_invalid();
    void set_mask_descriptor();
    template <class F>
    void combine(const MaskDGImage& other, F f);

    int mask_width_ = 0;
    int mask_height_ = 0;
    int row_bytes_ = 0;
    std::vector<unsigned char> bits_;
};
