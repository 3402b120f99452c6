// Plain loops the fair peers use where pixman has no fast path: a box average
// and 16-bit premultiplied over, fill and lookup. This file is built -O3 (see
// CMakeLists.txt) and its functions are not inline, so that every benchmark
// gets the same optimised copy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_support.h"

namespace {

// One destination index's source span and the weights of its pixels, in
// 1/256ths of a source pixel.
struct Span {
    // The source index that weights[0] belongs to; weights[k] belongs to first + k.
    int first = 0;
    std::vector<std::uint32_t> weights;
};

// Destination index i covers the source from i * f to (i + 1) * f. With 3 source pixels, 2
// destination pixels and f 1.5, the spans are pixels 0 and 1 with weights 256 and 128, then pixels
// 1 and 2 with 128 and 256. Each span has to start inside the source, or it gets no weights.
std::vector<Span> spans(int source, int dest, double f) {
    std::vector<Span> out(static_cast<std::size_t>(dest));
    for (int i = 0; i < dest; ++i) {
        // The end is held to the source size, so rounding in f cannot make the last span read past
        // the edge.
        const double a = i * f, b = std::min(double(source), (i + 1) * f);
        Span& s = out[static_cast<std::size_t>(i)];
        s.first = static_cast<int>(std::floor(a));
        for (int k = s.first; k < b; ++k) {
            const double cover = std::min(b, k + 1.0) - std::max(a, double(k));
            const auto w = static_cast<std::uint32_t>(std::lround(cover * 256));
            // A sliver that rounds to weight 0 is dropped at the end of a span but kept at its
            // start, since weights[0] must stay in step with first.
            if (w > 0 || s.weights.empty()) s.weights.push_back(w);
        }
    }
    return out;
}

}  // namespace

// Works in two passes for each destination row: the weighted source rows are summed into one
// accumulator row, then each pixel sums its columns from that. Strides are in bytes.
void box_average(const std::uint8_t* src, int sw, int sh, std::ptrdiff_t src_stride, std::uint8_t* dst, int dw, int dh,
                 std::ptrdiff_t dst_stride, int channels, double factor) {
    const std::vector<Span> xs = spans(sw, dw, factor), ys = spans(sh, dh, factor);
    const int row = sw * channels;
    std::vector<std::uint32_t> acc(static_cast<std::size_t>(row));
    for (int y = 0; y < dh; ++y) {
        const Span& sy = ys[static_cast<std::size_t>(y)];
        std::uint32_t wy_total = 0;
        std::fill(acc.begin(), acc.end(), 0u);
        for (std::size_t k = 0; k < sy.weights.size(); ++k) {
            const std::uint8_t* s = src + (sy.first + std::ptrdiff_t(k)) * src_stride;
            const std::uint32_t w = sy.weights[k];
            std::uint32_t* a = acc.data();
            for (int x = 0; x < row; ++x) a[x] += w * s[x];
            wy_total += w;
        }
        std::uint8_t* d = dst + std::ptrdiff_t(y) * dst_stride;
        for (int x = 0; x < dw; ++x) {
            const Span& sx = xs[static_cast<std::size_t>(x)];
            std::uint32_t wx_total = 0;
            for (std::uint32_t w : sx.weights) wx_total += w;
            // Rounded weights need not add up to exactly 256 times the factor, so the division
            // uses their real totals. At factor 2 both totals are 512, and a block of 255s comes
            // back as 255.
            const double scale = 1.0 / (double(wx_total) * wy_total);
            for (int c = 0; c < channels; ++c) {
                // Weights of both axes multiply here: at factor 17 a block of 255s sums to
                // 4,829,675,520, more than 32 bits hold.
                std::uint64_t sum = 0;
                const std::uint32_t* a = acc.data() + std::ptrdiff_t(sx.first) * channels + c;
                for (std::size_t k = 0; k < sx.weights.size(); ++k) sum += std::uint64_t(sx.weights[k]) * a[k * channels];
                d[x * channels + c] = static_cast<std::uint8_t>(double(sum) * scale + 0.5);
            }
        }
    }
}

namespace {
// The channel count is a template argument, so the inner loops have a fixed length. The source
// must hold at least dw * f by dh * f pixels, and f must be at least 1.
template <int Channels>
void box_rows(const std::uint8_t* src, std::ptrdiff_t src_stride, std::uint8_t* dst, int dw, int dh,
              std::ptrdiff_t dst_stride, int f) {
    const int row = dw * f * Channels;
    std::vector<std::uint32_t> acc(static_cast<std::size_t>(row));
    const std::uint32_t area = std::uint32_t(f) * std::uint32_t(f);
    // A division by the area as a multiply and a shift, exact for sums up to 255 * area.
    const std::uint64_t reciprocal = ((std::uint64_t(1) << 32) + area - 1) / area;
    for (int y = 0; y < dh; ++y) {
        const std::uint8_t* s0 = src + std::ptrdiff_t(y) * f * src_stride;
        std::uint32_t* a = acc.data();
        // The first row is assigned, not added, which clears what the previous destination row
        // left behind.
        for (int x = 0; x < row; ++x) a[x] = s0[x];
        for (int k = 1; k < f; ++k) {
            const std::uint8_t* s = s0 + k * src_stride;
            for (int x = 0; x < row; ++x) a[x] += s[x];
        }
        std::uint8_t* d = dst + std::ptrdiff_t(y) * dst_stride;
        for (int x = 0; x < dw; ++x) {
            std::uint32_t sum[Channels];
            // Starting at half the area rounds to nearest. With f 2, the pixels 1, 2, 2, 2 give 2
            // + 7 = 9, and 9 / 4 cuts to 2.
            for (int c = 0; c < Channels; ++c) sum[c] = area / 2;
            const std::uint32_t* p = a + std::ptrdiff_t(x) * f * Channels;
            for (int k = 0; k < f; ++k)
                for (int c = 0; c < Channels; ++c) sum[c] += p[k * Channels + c];
            for (int c = 0; c < Channels; ++c)
                d[x * Channels + c] = static_cast<std::uint8_t>((sum[c] * reciprocal) >> 32);
        }
    }
}
}  // namespace

// Four channels and one channel go to the fixed-length version; other counts take the plain loops,
// which round the same way.
void box_average_integer(const std::uint8_t* src, std::ptrdiff_t src_stride, std::uint8_t* dst, int dw, int dh,
                         std::ptrdiff_t dst_stride, int channels, int f) {
    if (channels == 4) box_rows<4>(src, src_stride, dst, dw, dh, dst_stride, f);
    else if (channels == 1) box_rows<1>(src, src_stride, dst, dw, dh, dst_stride, f);
    else {
        // Any other count of channels, plainly.
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x) {
                    std::uint32_t sum = std::uint32_t(f) * f / 2;
                    for (int j = 0; j < f; ++j)
                        for (int i = 0; i < f; ++i)
                            sum += src[(std::ptrdiff_t(y) * f + j) * src_stride + (std::ptrdiff_t(x) * f + i) * channels + c];
                    dst[y * dst_stride + x * channels + c] = static_cast<std::uint8_t>(sum / (std::uint32_t(f) * f));
                }
    }
}

// n counts 64-bit values, not bytes.
void fill64(std::uint64_t* dst, std::size_t n, std::uint64_t value) { std::fill(dst, dst + n, value); }

namespace {
// a * b / 65535, rounded, for 16-bit a and b.
inline std::uint32_t mul16(std::uint32_t a, std::uint32_t b) {
    // The largest product plus 32768 is 4,294,868,993, which still fits in 32 bits. Adding t >> 16
    // before the final shift turns a division by 65536 into one by 65535, so 65535 times 65535
    // gives 65535 again.
    const std::uint32_t t = a * b + 32768u;
    return (t + (t >> 16)) >> 16;
}
}  // namespace

// Strides count 16-bit elements, not bytes. The source must be premultiplied: with no colour above
// its alpha, the sum cannot pass 65535 and wrap.
void over16_rows(const std::uint16_t* src, std::ptrdiff_t src_stride, std::uint16_t* dst, std::ptrdiff_t dst_stride,
                 int w, int h) {
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* s = src + y * src_stride;
        std::uint16_t* d = dst + y * dst_stride;
        for (int x = 0; x < 4 * w; x += 4) {
            const std::uint32_t rest = 65535u - s[x + 3];
            for (int c = 0; c < 4; ++c) d[x + c] = static_cast<std::uint16_t>(s[x + c] + mul16(d[x + c], rest));
        }
    }
}

// Cuts the tone by the matte, lays it atop the character, then puts the result over the
// destination. The matte's stride is in bytes, the others in 16-bit elements.
void tone_atop_over16_rows(const std::uint16_t* character, std::ptrdiff_t character_stride, const std::uint16_t* tone,
                           std::ptrdiff_t tone_stride, const std::uint8_t* matte, std::ptrdiff_t matte_stride,
                           std::uint16_t* dst, std::ptrdiff_t dst_stride, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* c = character + y * character_stride;
        const std::uint16_t* t = tone + y * tone_stride;
        const std::uint8_t* m = matte + y * matte_stride;
        std::uint16_t* d = dst + y * dst_stride;
        for (int x = 0; x < w; ++x) {
            // Multiplying by 257 widens 8 bits to 16 exactly: 255 becomes 65535 and 128 becomes
            // 32896.
            const std::uint32_t mm = m[x] * 257u;
            std::uint32_t tn[4];
            for (int k = 0; k < 4; ++k) tn[k] = mul16(t[4 * x + k], mm);
            const std::uint32_t ca = c[4 * x + 3], rest = 65535u - tn[3];
            std::uint32_t out[4];
            // Atop keeps the character's alpha, apart from rounding, so the tone shows only where
            // the character is. A fully clear character pixel leaves the destination as it was.
            for (int k = 0; k < 4; ++k) out[k] = mul16(tn[k], ca) + mul16(c[4 * x + k], rest);
            const std::uint32_t under = 65535u - out[3];
            for (int k = 0; k < 4; ++k) d[4 * x + k] = static_cast<std::uint16_t>(out[k] + mul16(d[4 * x + k], under));
        }
    }
}

// Nothing checks the indices, so the table needs an entry for every value that occurs; 65,536
// entries cover them all.
void lookup_rows32(const std::uint16_t* index, std::ptrdiff_t index_stride, const std::uint32_t* table, std::uint32_t* dst,
                   std::ptrdiff_t dst_stride, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* i = index + y * index_stride;
        std::uint32_t* d = dst + y * dst_stride;
        for (int x = 0; x < w; ++x) d[x] = table[i[x]];
    }
}

// The same with 64-bit entries, so one read moves a whole pixel of four 16-bit channels. The
// destination stride counts such pixels.
void lookup_rows64(const std::uint16_t* index, std::ptrdiff_t index_stride, const std::uint64_t* table, std::uint64_t* dst,
                   std::ptrdiff_t dst_stride, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* i = index + y * index_stride;
        std::uint64_t* d = dst + y * dst_stride;
        for (int x = 0; x < w; ++x) d[x] = table[i[x]];
    }
}

// Coverage scales all four channels, alpha included, so the premultiplied colour stays
// premultiplied. Coverage 0 gives a rest of 65535, which leaves the destination unchanged;
// coverage 255 with an opaque colour replaces it.
void solid_over16_rows(const std::uint16_t colour[4], const std::uint8_t* coverage, std::ptrdiff_t coverage_stride,
                       std::uint16_t* dst, std::ptrdiff_t dst_stride, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* m = coverage + y * coverage_stride;
        std::uint16_t* d = dst + y * dst_stride;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t mm = m[x] * 257u;
            std::uint32_t s[4];
            for (int k = 0; k < 4; ++k) s[k] = mul16(colour[k], mm);
            const std::uint32_t rest = 65535u - s[3];
            for (int k = 0; k < 4; ++k) d[4 * x + k] = static_cast<std::uint16_t>(s[k] + mul16(d[4 * x + k], rest));
        }
    }
}
