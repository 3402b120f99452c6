/*
 * Converts pixmaps between sample widths and channel counts. apply first asks the pixmap for a
 * direct conversion and otherwise goes through PixOp::apply, which runs apply_in_place on a copy.
 * apply_in_place changes the sample width first and the channel count second, and leaves what it
 * cannot do itself to general_conversion. Narrowing from 16 to 8 bits can diffuse the rounding
 * error, and widening from 8 to 16 can add noise; both depend on dither_ and on the pixmap's
 * no_noise flag.
 */
#include "PixOpConvertType.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "PixOpAddNoise16.h"
#include "PixelRowOps.h"
#include "ProgramError.h"
#include "QORPixmap.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpConvertType";

// Copying bytes avoids reading a uint16_t through a pointer that may not be aligned for it.
inline uint16_t load16(const unsigned char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void store16(unsigned char* p, uint16_t v) { std::memcpy(p, &v, 2); }

// The pixmap type for samples and bits, keeping an alpha-first layout.
uint32_t target_type(const QORPixmap& p, uint32_t spp, int bits, bool* ok) {
    const uint32_t t = p.type();
    // type_for is given only a sample count and a width, which cannot express where the alpha
    // lies, so the alpha-first types are matched before it is asked.
    if (spp == 4 && (t == QORPixmap::ABGR8 || t == QORPixmap::ABGR16)) {
        if (bits == 8) { *ok = true; return QORPixmap::ABGR8; }
        if (bits == 16) { *ok = true; return QORPixmap::ABGR16; }
    }
    return QORPixmap::type_for(spp, bits, ok);
}

// A new pixmap of the type with p's geometry, or null when memory runs out.
QORPixmap* new_like(const QORPixmap& p, uint32_t type) {
    auto* q = new (std::nothrow) QORPixmap(p.width(), p.height(), type);
    if (q == nullptr) return nullptr;
    // Null data alone is no failure, as a pixmap of zero size needs no buffer; only null data with
    // a size above zero means the allocation failed.
    if (q->data() == nullptr && q->data_size() != 0) {
        delete q;
        return nullptr;
    }
    q->copy_geometry(p);
    q->set_no_noise(p.no_noise());
    return q;
}

// Index of the alpha sample within a pixel, or -1 without alpha.
int alpha_index(const QORPixmap& p) {
    const uint32_t spp = p.samples_per_pixel();
    // Only pixels of two or four samples carry alpha; it is the last sample unless the type puts
    // it first.
    if (spp != 2 && spp != 4) return -1;
    if (p.type() == QORPixmap::ABGR8 || p.type() == QORPixmap::ABGR16) return 0;
    return static_cast<int>(spp) - 1;
}

// Alpha raised to the largest colour sample of each pixel (16-bit samples).
void raise_alpha16(uint16_t* s, size_t pixels, int spp, int ai) {
    for (size_t i = 0; i < pixels; ++i, s += spp) {
        uint16_t m = s[ai];
        // Diffusion can lift a colour above its alpha, which premultiplied pixels must not have.
        // Colours 300, 500 and 200 with alpha 400 get alpha 500. The alpha sample takes part in
        // the loop itself, which changes nothing.
        for (int c = 0; c < spp; ++c) m = std::max(m, s[c]);
        s[ai] = m;
    }
}
}  // namespace

PixOpConvertType::PixOpConvertType(int samples_per_pixel, int bits_per_sample, bool dither, bool keep_alpha)
    : samples_per_pixel_(samples_per_pixel), bits_per_sample_(bits_per_sample), dither_(dither),
      keep_alpha_(keep_alpha) {}

PixOpConvertType::PixOpConvertType(uint32_t pixmap_type, bool dither, bool keep_alpha)
    : dither_(dither), keep_alpha_(keep_alpha) {
    uint32_t spp = 4;
    int bits = 8;
    // For a type that layout_of does not know, the members keep their defaults; the local values
    // are copied only on success.
    if (QORPixmap::layout_of(pixmap_type, &spp, &bits)) {
        samples_per_pixel_ = static_cast<int>(spp);
        bits_per_sample_ = bits;
    }
}

PixOp* PixOpConvertType::copy() const { return new (std::nothrow) PixOpConvertType(*this); }

// n counts samples in a row, not pixels. Source rows may carry padding, given by src_row_bytes,
// while destination rows are written packed, so dst needs room for rows * n samples. Widths it
// does not handle return false before anything is written.
bool PixOpConvertType::convert_samples(const unsigned char* src, size_t src_row_bytes, int src_bits,
                                       unsigned char* dst, int dst_bits, size_t n, int rows) {
    const size_t dst_row = n * (dst_bits == 16 ? 2 : 1);
    if ((dst_bits != 8 && dst_bits != 16) || rows < 0) return false;
    if (src_bits != 8 && src_bits != 16 && src_bits != 4 && src_bits != 2) return false;
    for (int y = 0; y < rows; ++y) {
        const unsigned char* s = src + size_t(y) * src_row_bytes;
        unsigned char* d = dst + size_t(y) * dst_row;
        // Only 8 and 16 bits can get here, since dst_bits has been checked, so dst_row is also the
        // size of the source samples.
        if (src_bits == dst_bits) {
            std::memcpy(d, s, dst_row);
        } else if (src_bits == 8) {  // to 16
            // The wide routine returns how many samples it has done and the loop finishes the
            // rest. Multiplying by 257 maps 0 to 0 and 255 to 65535, so the full range is kept.
            for (size_t i = pixel_rows::widen_samples_wide(d, s, n); i < n; ++i)
                store16(d + 2 * i, static_cast<uint16_t>(s[i] * 257u));
        } else if (src_bits == 16) {  // to 8
            // The low byte is dropped, not rounded: 0x12FF becomes 0x12. This is the remainder
            // that diffuse_error16 spreads beforehand when dithering is wanted.
            for (size_t i = pixel_rows::narrow_samples_wide(d, s, n); i < n; ++i)
                d[i] = static_cast<unsigned char>(load16(s + 2 * i) >> 8);
        } else if (src_bits == 4) {
            for (size_t i = 0; i < n; ++i) {
                // Even samples sit in the high half of a byte, odd ones in the low half. The
                // factors stretch 15 to 255 (15 * 17) or to 65535 (15 * 4369).
                const unsigned v = (i & 1) ? (s[i >> 1] & 0x0Fu) : (s[i >> 1] >> 4);
                if (dst_bits == 8) d[i] = static_cast<unsigned char>(v * 17u);
                else store16(d + 2 * i, static_cast<uint16_t>(v * 4369u));
            }
        } else {  // 2 bits
            for (size_t i = 0; i < n; ++i) {
                // Four samples share a byte, the first in the top two bits: i = 1 shifts by 4. The
                // factors stretch 3 to 255 (3 * 85) or to 65535 (3 * 21845).
                const unsigned v = (s[i >> 2] >> (6 - 2 * (i & 3))) & 3u;
                if (dst_bits == 8) d[i] = static_cast<unsigned char>(v * 85u);
                else store16(d + 2 * i, static_cast<uint16_t>(v * 21845u));
            }
        }
    }
    return true;
}

namespace {
// Saturates, because an error pushed onto a sample near 0 or 65535 would otherwise wrap to the
// other end of the range.
inline void push(uint16_t& v, int add) {
    const int r = int(v) + add;
    v = static_cast<uint16_t>(r < 0 ? 0 : (r > 65535 ? 65535 : r));
}

// One pixel's error pushed to its neighbours; the channel count is a template
// argument so that the channels unroll. Edge pixels say which neighbours exist.
template <int SPP, bool Left, bool Right, bool Below>
inline void diffuse_pixel(uint16_t* cur, uint16_t* below) {
    for (int c = 0; c < SPP; ++c) {
        // The error is the low byte that narrowing will drop, measured from its middle. A low byte
        // of 200 gives 72, of which 31 go right, 13 below left, 22 below and 4 below right. The
        // sample itself is not changed, as its high byte is already the final value.
        const int e = int(cur[c] & 255u) - 128;
        if constexpr (Right) push(cur[c + SPP], (7 * e) >> 4);
        if constexpr (Below) {
            if constexpr (Left) push(below[c - SPP], (3 * e) >> 4);
            push(below[c], (5 * e) >> 4);
            if constexpr (Right) push(below[c + SPP], e >> 4);
        }
    }
}

template <int SPP, bool Below>
void diffuse_row(uint16_t* cur, uint16_t* below, int width) {
    // A single pixel is both first and last in its row, so it has no neighbour on either side.
    if (width == 1) {
        diffuse_pixel<SPP, false, false, Below>(cur, below);
        return;
    }
    diffuse_pixel<SPP, false, true, Below>(cur, below);
    // The first and last pixels are handled apart, so this loop needs no edge tests.
    for (int x = 1; x + 1 < width; ++x)
        diffuse_pixel<SPP, true, true, Below>(cur + size_t(x) * SPP, below + size_t(x) * SPP);
    const size_t last = size_t(width - 1) * SPP;
    diffuse_pixel<SPP, true, false, Below>(cur + last, below + last);
}

template <int SPP>
void diffuse_rows(uint16_t* s, int width, int height) {
    const size_t row = size_t(width) * SPP;
    // Rows must run from top to bottom and pixels from left to right: a sample's error may be
    // taken only after all earlier neighbours have pushed theirs into it.
    for (int y = 0; y + 1 < height; ++y) diffuse_row<SPP, true>(s + size_t(y) * row, s + size_t(y + 1) * row, width);
    // The last row is passed as its own lower row just to have a valid pointer; with Below false
    // it is never written through.
    diffuse_row<SPP, false>(s + size_t(height - 1) * row, s + size_t(height - 1) * row, width);
}

// Any other channel count: the same rules, channel by channel.
void diffuse_rows_any(uint16_t* s, int width, int height, int spp) {
    const size_t row = size_t(width) * size_t(spp);
    for (int y = 0; y < height; ++y) {
        uint16_t* cur = s + size_t(y) * row;
        // Null marks the last row, which has nothing below to push to.
        uint16_t* below = y + 1 < height ? cur + row : nullptr;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < spp; ++c) {
                const size_t i = size_t(x) * size_t(spp) + size_t(c);
                const int e = int(cur[i] & 255u) - 128;
                // The same channel of the next pixel lies spp samples further on, so errors never
                // cross between channels.
                if (x + 1 < width) push(cur[i + spp], (7 * e) >> 4);
                if (below != nullptr) {
                    if (x > 0) push(below[i - spp], (3 * e) >> 4);
                    push(below[i], (5 * e) >> 4);
                    if (x + 1 < width) push(below[i + spp], e >> 4);
                }
            }
        }
    }
}
}  // namespace

// The samples must be packed, width * spp to a row without padding, and they are modified in
// place.
void PixOpConvertType::diffuse_error16(uint16_t* s, int width, int height, int spp) {
    // The row templates count on at least one row and one column; with a height of 0, height - 1
    // would give an offset far outside the buffer.
    if (width <= 0 || height <= 0 || spp <= 0) return;
    switch (spp) {
        case 1: diffuse_rows<1>(s, width, height); return;
        case 2: diffuse_rows<2>(s, width, height); return;
        case 3: diffuse_rows<3>(s, width, height); return;
        case 4: diffuse_rows<4>(s, width, height); return;
        default: diffuse_rows_any(s, width, height, spp); return;
    }
}

// The two steps each replace the pixels through take_over, so when the second one fails the pixmap
// may already have its new sample width although the result is false.
bool PixOpConvertType::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    const int t = bits_per_sample_;
    const uint32_t tspp = static_cast<uint32_t>(samples_per_pixel_ > 0 ? samples_per_pixel_ : 0);
    bool complete = true;

    // Sample width.
    const int b = pixmap->bits_per_sample();
    if (b != t) {
        const bool supported = (t == 8 || t == 16) && (b == 8 || b == 16 || b == 4 || b == 2);
        bool ok = false;
        const uint32_t spp = pixmap->samples_per_pixel();
        const uint32_t type = supported ? target_type(*pixmap, spp, t, &ok) : 0;
        if (!supported || !ok) {
            program_error_stream(kSource, __LINE__) << "Unsupported conversion from " << b << " to " << t << "bps.\n";
            // The samples keep their old width: adding alpha at the target width
            // would misread them, so only the general conversion is left.
            return general_conversion(pixmap);
        }
        // Samples in a row, not pixels; the same count holds before and after, since this step
        // leaves the number of channels alone.
        const size_t n = size_t(pixmap->width()) * spp;
        // The bits of a row are rounded up to whole bytes: 5 samples of 4 bits need (20 + 7) / 8 =
        // 3 bytes. A shorter row would be read past its end.
        if (pixmap->bytes_per_row() < (n * size_t(b) + 7) / 8) {
            program_error_stream(kSource, __LINE__) << "Program error.\n";
            return false;
        }
        QORPixmap* next = new_like(*pixmap, type);
        if (next == nullptr) return false;
        const unsigned char* src = pixmap->data();
        const bool dither = dither_ && !pixmap->no_noise();
        if (b == 16 && t == 8 && dither) {
            // The pixmap's own packed buffer is diffused where it is (it is freed
            // after the narrowing); borrowed memory, or rows with padding, on a copy.
            const size_t count = n * size_t(pixmap->height());
            std::unique_ptr<uint16_t[]> copy;
            uint16_t* samples = reinterpret_cast<uint16_t*>(pixmap->data());
            if (!pixmap->owns_data() || pixmap->bytes_per_row() != n * 2) {
                copy.reset(new (std::nothrow) uint16_t[count > 0 ? count : 1]);
                if (!copy) {
                    delete next;
                    return false;
                }
                // Copying row by row drops any padding, because diffuse_error16 takes the next row
                // to start right after the last sample.
                for (int y = 0; y < pixmap->height(); ++y)
                    std::memcpy(copy.get() + size_t(y) * n, pixmap->row(y), n * 2);
                samples = copy.get();
            }
            diffuse_error16(samples, pixmap->width(), pixmap->height(), static_cast<int>(spp));
            const int ai = alpha_index(*pixmap);
            // Runs after diffusion, which may have raised colours, and before narrowing. Taking
            // the high byte keeps the order of values, so alpha is still no smaller than any
            // colour at 8 bits.
            if (!keep_alpha_ && ai >= 0)
                raise_alpha16(samples, size_t(pixmap->width()) * size_t(pixmap->height()), static_cast<int>(spp), ai);
            // The samples are packed in both cases by now, so the row size is n * 2 and not the
            // pixmap's own bytes_per_row.
            convert_samples(reinterpret_cast<const unsigned char*>(samples), n * 2, 16, next->data(), 8, n,
                            pixmap->height());
        } else {
            convert_samples(src, pixmap->bytes_per_row(), b, next->data(), t, n, pixmap->height());
        }
        // Has to wait until the samples are converted, as src and perhaps samples point into the
        // pixels being replaced.
        pixmap->take_over(next);
        // b still holds the old width, while the pixmap itself is now 16 bits wide, as
        // PixOpAddNoise16 requires. Widened samples take only 256 distinct values, and the noise
        // spreads them over those between.
        if (b == 8 && t == 16 && dither) {
            PixOpAddNoise16 noise;
            noise.apply_in_place(pixmap);
        }
    }

    // Samples per pixel.
    const uint32_t spp = pixmap->samples_per_pixel();
    if (spp != tspp) {
        const int bits = pixmap->bits_per_sample();
        // Only adding alpha to grey or to three-channel colour is done here; other changes of the
        // channel count go to general_conversion.
        if ((spp == 1 && tspp == 2) || (spp == 3 && tspp == 4)) {
            bool ok = false;
            const uint32_t type = QORPixmap::type_for(tspp, bits, &ok);
            // Samples are copied unchanged below, so they must already have the target width.
            if ((t != 8 && t != 16) || bits != t || !ok) {
                program_error_stream(kSource, __LINE__) << "Program error.\n";
                complete = false;
            } else {
                const size_t bs = bits == 16 ? 2 : 1;
                const size_t in_px = spp * bs, out_px = tspp * bs;
                if (pixmap->bytes_per_row() < in_px * size_t(pixmap->width())) {
                    program_error_stream(kSource, __LINE__) << "Program error.\n";
                    return false;
                }
                QORPixmap* next = new_like(*pixmap, type);
                if (next == nullptr) return false;
                for (int y = 0; y < pixmap->height(); ++y) {
                    const unsigned char* s = pixmap->row(y);
                    unsigned char* d = next->row(y);
                    for (int x = 0; x < pixmap->width(); ++x, s += in_px, d += out_px) {
                        std::memcpy(d, s, in_px);
                        // The new alpha goes behind the copied samples at its full value, so the
                        // image stays opaque.
                        if (bs == 2) store16(d + in_px, 65535);
                        else d[in_px] = 255;
                    }
                }
                pixmap->take_over(next);
            }
        } else {
            complete = false;
        }
    }
    if (complete) return true;
    return general_conversion(pixmap);
}

// Last resort of apply_in_place. The pixmap is replaced only once converted_to has returned a
// result; otherwise it keeps its pixels and an error is reported.
bool PixOpConvertType::general_conversion(QORPixmap* pixmap) const {
    bool ok = false;
    const uint32_t type = samples_per_pixel_ > 0
                              ? QORPixmap::type_for(uint32_t(samples_per_pixel_), bits_per_sample_, &ok)
                              : 0;
    if (ok) {
        if (QORPixmap* next = pixmap->converted_to(type)) {
            // The table makes a pixmap of default geometry; the converted one
            // stays where it was in the scene.
            next->copy_geometry(*pixmap);
            // Carried over by hand, like the geometry, so that later conversions still honour the
            // flag.
            next->set_no_noise(pixmap->no_noise());
            pixmap->take_over(next);
            return true;
        }
    }
    program_error_stream(kSource, __LINE__) << "Unsupported conversion from " << pixmap->samples_per_pixel()
                                            << " to " << samples_per_pixel_ << "spp.\n";
    return false;
}

QORPixmap* PixOpConvertType::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr) return nullptr;
    bool ok = false;
    const uint32_t type = samples_per_pixel_ > 0
                              ? QORPixmap::type_for(uint32_t(samples_per_pixel_), bits_per_sample_, &ok)
                              : 0;
    // The table narrows 16-bit samples by their high bytes alone: a narrowing
    // whose error is to be diffused is done here, the alpha-first layout
    // keeping its own row of the table.
    const bool diffused = dither_ && !pixmap->no_noise() && pixmap->bits_per_sample() == 16 &&
                          bits_per_sample_ == 8 && pixmap->type() != QORPixmap::ABGR16;
    // Falls through to the copying route when the target has no type, when error is to be
    // diffused, or when converted_to returns null. In that route PixOp::apply calls apply_in_place
    // on the copy, so the caller's pixmap is not converted itself.
    if (ok && !diffused) {
        if (QORPixmap* direct = pixmap->converted_to(type)) {
            direct->copy_geometry(*pixmap);
            direct->set_no_noise(pixmap->no_noise());
            return direct;
        }
    }
    return PixOp::apply(pixmap);
}

// Exchanges the first and third byte of each pixel: 10, 20, 30, 40 becomes 30, 20, 10, 40, and a
// second call restores it. A pixmap that is null, cannot be loaded, has short rows or is not four
// 8-bit samples per pixel is left alone without a report.
void swap_red_blue(QORPixmap* pixmap) {
    if (pixmap == nullptr || pixmap->bits_per_sample() != 8 || pixmap->samples_per_pixel() != 4) return;
    if (!pixmap->ensure_loaded() || pixmap->bytes_per_row() < size_t(pixmap->width()) * 4) return;
    for (int y = 0; y < pixmap->height(); ++y) {
        unsigned char* p = pixmap->row(y);
        for (int x = 0; x < pixmap->width(); ++x, p += 4) std::swap(p[0], p[2]);
    }
}
