/*
 * Shrinks an 8- or 16-bit pixmap by a power of two into a new pixmap of the same type, which the
 * caller owns. Each output pixel is the truncated mean of a block of 2^k x 2^k source pixels, and
 * blocks cut off by the right or bottom edge average only the pixels they have. One level goes
 * through a dedicated halving; more levels are done in a single pass, by band kernels at 8 bits
 * and by summing at 16. Sizes come from reduced_size, on which the block loops rely to stay inside
 * the output.
 */
#include "PixOpReduce.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "DGSampling.h"
#include "ProgramError.h"
#include "QORPixmap.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixOpReduce";
// 2^30 covers any raster that fits in memory; more levels give the same 1 x 1 mean.
constexpr int kMaxShift = 30;

// One output row of a halving: `pairs` full 2 x 2 blocks from rows a and b.
// The channel count is a template argument so the loop vectorises.
template <class T, int SPP>
void halve_blocks(const T* a, const T* b, int pairs, T* out) {
    // Four 16-bit samples add up to at most 262140, well within unsigned. The shift truncates: 10,
    // 11, 11 and 11 give 43 >> 2 = 10.
    for (int j = 0; j < pairs; ++j) {
        const T* p = a + 2 * j * SPP;
        const T* q = b + 2 * j * SPP;
        for (int c = 0; c < SPP; ++c)
            out[j * SPP + c] = static_cast<T>(
                (static_cast<unsigned>(p[c]) + p[c + SPP] + q[c] + q[c + SPP]) >> 2);
    }
}

template <class T>
void halve_blocks_any(const T* a, const T* b, int pairs, int spp, T* out) {
    switch (spp) {
        case 1: halve_blocks<T, 1>(a, b, pairs, out); return;
        case 2: halve_blocks<T, 2>(a, b, pairs, out); return;
        case 3: halve_blocks<T, 3>(a, b, pairs, out); return;
        case 4: halve_blocks<T, 4>(a, b, pairs, out); return;
        default: break;
    }
    // Same arithmetic with the channel count known only at run time, for counts the switch does
    // not list.
    for (int j = 0; j < pairs; ++j)
        for (int c = 0; c < spp; ++c) {
            const int i = 2 * j * spp + c;
            out[j * spp + c] = static_cast<T>(
                (static_cast<unsigned>(a[i]) + a[i + spp] + b[i] + b[i + spp]) >> 2);
        }
}

// One level: full blocks average four samples; an odd last column averages its
// two rows, an odd last row its two columns, and an odd corner is copied.
template <class T>
void halve(const unsigned char* src, size_t src_stride, int w, int h, int spp, unsigned char* dst,
           size_t dst_stride) {
    const int pairs = w / 2;
    // Stops before an unpaired last row, which the h & 1 branch handles. With w = 5 and h = 3 this
    // writes one row of two full blocks and an edge pixel.
    for (int y = 0; y + 1 < h; y += 2) {
        const T* a = reinterpret_cast<const T*>(src + size_t(y) * src_stride);
        const T* b = reinterpret_cast<const T*>(src + size_t(y + 1) * src_stride);
        T* out = reinterpret_cast<T*>(dst + size_t(y / 2) * dst_stride);
        halve_blocks_any(a, b, pairs, spp, out);
        if (w & 1) {
            // First sample of the unpaired last column: for w = 5 that is column 4, written to
            // output column 2.
            const int i = 2 * pairs * spp;
            for (int c = 0; c < spp; ++c)
                out[pairs * spp + c] = static_cast<T>((static_cast<unsigned>(a[i + c]) + b[i + c]) >> 1);
        }
    }
    // An odd height leaves one row without a partner, and it becomes output row h / 2, the last
    // one.
    if (h & 1) {
        const T* a = reinterpret_cast<const T*>(src + size_t(h - 1) * src_stride);
        T* out = reinterpret_cast<T*>(dst + size_t(h / 2) * dst_stride);
        for (int j = 0; j < pairs; ++j)
            for (int c = 0; c < spp; ++c)
                out[j * spp + c] =
                    static_cast<T>((static_cast<unsigned>(a[2 * j * spp + c]) + a[(2 * j + 1) * spp + c]) >> 1);
        if (w & 1)
            for (int c = 0; c < spp; ++c) out[pairs * spp + c] = a[2 * pairs * spp + c];
    }
}

// Several levels at once over 2^k x 2^k blocks of 16-bit samples, with the same
// partial-block rules as the 8-bit band kernels of the pixel engine.
void reduce16(const unsigned char* src, size_t src_stride, int w, int h, int spp, int k, unsigned char* dst,
              size_t dst_stride, int ow, int oh) {
    const int64_t B = int64_t(1) << k;
    // One 64-bit sum per output sample, reused for each output row and therefore cleared at the
    // start of it.
    std::vector<uint64_t> sums(size_t(ow) * spp);
    for (int oy = 0; oy < oh; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int64_t y0 = int64_t(oy) * B;
        // Only the last block row can be short: with h = 10 and k = 2 the rows are 4, 4 and 2.
        const int rows = static_cast<int>(std::min<int64_t>(B, h - y0));
        for (int r = 0; r < rows; ++r) {
            const uint16_t* s = reinterpret_cast<const uint16_t*>(src + size_t(y0 + r) * src_stride);
            for (int x = 0; x < w; ++x) {
                // x >> k stays below ow because ow is w / 2^k rounded up.
                uint64_t* acc = &sums[size_t(x >> k) * spp];
                for (int c = 0; c < spp; ++c) acc[c] += s[size_t(x) * spp + c];
            }
        }
        uint16_t* out = reinterpret_cast<uint16_t*>(dst + size_t(oy) * dst_stride);
        for (int ox = 0; ox < ow; ++ox) {
            const int cols = static_cast<int>(std::min<int64_t>(B, w - int64_t(ox) * B));
            for (int c = 0; c < spp; ++c) {
                const uint64_t sum = sums[size_t(ox) * spp + c];
                uint64_t v;
                // Full sides divide by a shift and cut sides by their real length. With k = 2, a
                // block 4 rows high and 2 columns wide, all samples 100, gives (800 >> 2) / 2 =
                // 100. Each pixel of a cut block weighs the same, so 3 columns count a third each,
                // where two halvings would weigh them 1/4, 1/4 and 1/2.
                if (rows == B && cols == B) v = sum >> (2 * k);
                else if (rows == B) v = (sum >> k) / uint64_t(cols);
                else if (cols == B) v = (sum >> k) / uint64_t(rows);
                else v = sum / uint64_t(rows) / uint64_t(cols);
                out[size_t(ox) * spp + c] = static_cast<uint16_t>(v);
            }
        }
    }
}

void reduce8(const unsigned char* src, size_t src_stride, int w, int h, int spp, int k, unsigned char* dst,
             size_t dst_stride, int oh) {
    // kMaxShift keeps this shift within int.
    const int B = 1 << k;
    for (int oy = 0; oy < oh; ++oy) {
        const int64_t y0 = int64_t(oy) * B;
        const int rows = static_cast<int>(std::min<int64_t>(B, h - y0));
        const uint8_t* band = src + size_t(y0) * src_stride;
        uint8_t* out = dst + size_t(oy) * dst_stride;
        // A last band with fewer than B rows needs the kernel that is told the row count, since
        // the other is given only k and would have to assume a full band.
        if (rows == B)
            dg_reduce_band(band, w, static_cast<int>(src_stride), spp, k, out);
        else
            dg_reduce_short_band(band, w, static_cast<int>(src_stride), spp, k, rows, out);
    }
}

}  // namespace

PixOp* PixOpReduce::copy() const { return new (std::nothrow) PixOpReduce(*this); }

int PixOpReduce::reduced_size(int size, int levels) {
    if (size <= 0) return 0;
    // Halving and rounding up each time equals rounding up once at the end: 10 goes to 5 and then
    // 3, as does 10 / 4. A size of 1 stays 1, so a non-empty pixmap never becomes empty.
    for (int i = 0; i < levels && size > 1; ++i) size = (size + 1) / 2;
    return size;
}

QORPixmap* PixOpReduce::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return nullptr;
    const int bits = pixmap->bits_per_sample();
    if (bits != 8 && bits != 16) {
        program_error_stream(kSource, __LINE__) << "Program error: unsupported " << bits
                                                << "bits per sample in tiff.\n";
        return nullptr;
    }
    // Without levels to apply the result is still a separate object, so the caller can own it as
    // in the other cases.
    if (levels_ <= 0) return new (std::nothrow) QORPixmap(*pixmap);

    const int w = std::max(pixmap->width(), 0), h = std::max(pixmap->height(), 0);
    const int k = std::min<int>(levels_, kMaxShift);
    const int ow = reduced_size(w, k), oh = reduced_size(h, k);
    const int spp = static_cast<int>(pixmap->samples_per_pixel());
    if (pixmap->data() == nullptr && w > 0 && h > 0) return nullptr;

    QORPixmap* out = new (std::nothrow) QORPixmap(ow, oh, pixmap->type());
    if (out == nullptr) return nullptr;
    // Missing data is a failure only when there are pixels to store; an empty result is returned
    // as it is.
    if (out->data() == nullptr && ow > 0 && oh > 0) {
        delete out;
        return nullptr;
    }
    const size_t src_stride = pixmap->bytes_per_row(), dst_stride = out->bytes_per_row();
    if (w > 0 && h > 0) {
        // k is at least 1 here, so the multi-level paths below run with k of 2 or more.
        if (k == 1) {
            if (bits == 8)
                halve<uint8_t>(pixmap->data(), src_stride, w, h, spp, out->data(), dst_stride);
            else
                halve<uint16_t>(pixmap->data(), src_stride, w, h, spp, out->data(), dst_stride);
        } else if (bits == 8) {
            reduce8(pixmap->data(), src_stride, w, h, spp, k, out->data(), dst_stride, oh);
        } else {
            reduce16(pixmap->data(), src_stride, w, h, spp, k, out->data(), dst_stride, ow, oh);
        }
    }
    // Each level halves the resolution along with the pixel count, so the image keeps its physical
    // size: 300 dpi after two levels is 75.
    out->set_dpi_and_aspect(std::ldexp(pixmap->dpi(), -levels_), pixmap->pixel_aspect_ratio());
    return out;
}
