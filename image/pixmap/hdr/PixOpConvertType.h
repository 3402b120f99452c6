// Changes a pixmap's sample width (8, 16, and from 4 or 2 bits) and adds alpha
// channels, in place; other layout changes go through QORPixmap::converted_to. Widening can add noise and narrowing can diffuse the
// error, so that smooth gradients do not band; without keep_alpha, diffusion is
// followed by raising each alpha to its largest colour sample so that
// premultiplied colour stays within alpha.
#pragma once
#include <cstddef>
#include <cstdint>

#include "PixOp.h"

class PixOpConvertType : public PixOp {
public:
    PixOpConvertType(int samples_per_pixel, int bits_per_sample, bool dither, bool keep_alpha);
    // Samples and bits of a pixmap type.
    PixOpConvertType(uint32_t pixmap_type, bool dither, bool keep_alpha);

    PixOp* copy() const override;
    bool apply_in_place(QORPixmap* pixmap) override;
    QORPixmap* apply(QORPixmap* pixmap) override;

    int samples_per_pixel() const { return samples_per_pixel_; }
    int bits_per_sample() const { return bits_per_sample_; }
    bool dither() const { return dither_; }
    bool keep_alpha() const { return keep_alpha_; }

    // Raw sample-width change of rows src_row_bytes apart, samples_per_row
    // samples each, into packed rows of dst_bits (16-bit samples in native
    // order; 4- and 2-bit samples high bits first). Pairs: 8 <-> 16, 4 -> 8/16,
    // 2 -> 8/16 and equal widths of 8 or 16. False for any other pair.
    static bool convert_samples(const unsigned char* src, size_t src_row_bytes, int src_bits, unsigned char* dst,
                                int dst_bits, size_t samples_per_row, int rows);
    // Floyd-Steinberg-like diffusion of the low bytes of 16-bit samples, in
    // place, each channel separately.
    static void diffuse_error16(uint16_t* samples, int width, int height, int samples_per_pixel);

private:
    // The layout change through the pixmap's conversion table (reported and
    // false when there is none).
    bool general_conversion(QORPixmap* pixmap) const;

    int samples_per_pixel_ = 4;
    int bits_per_sample_ = 8;
    bool dither_ = false;
    bool keep_alpha_ = false;
};

// Exchanges the first and third sample of every pixel of an 8-bit pixmap with 4
// samples (RGBA and BGRA into each other), in place; other pixmaps are left alone.
void swap_red_blue(QORPixmap* pixmap);
