// Mattes, the power-of-two reduction of DG_RGBA8 and the solid-colour fills.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

#include "DGFormatEngines.h"

#include "DGSimdLoops.h"
#include "SimdLevel.h"

namespace {

// The matte loops walk both rasters with one pair of counters and no further bounds checks, so
// they depend on equal, positive sizes and on pixels that can be addressed directly.
bool same_size(const DGImageRecord& s, const DGImageRecord& d) {
    return s.data && d.data && s.width == d.width && s.height == d.height && s.width > 0 && s.height > 0 &&
           !(s.flags & DG_NO_DIRECT_ACCESS) && !(d.flags & DG_NO_DIRECT_ACCESS);
}

}  // namespace

// Scales the four bytes of each destination pixel by one byte of the matching source pixel, found
// at offset matte_byte. With keep, 255 leaves the pixel alone and 0 clears it; without keep the
// matte is inverted. Rasters that do not fit are left untouched.
void dg_matte_8(const DGImageRecord& s, int matte_byte, DGImageRecord& d, bool keep) {
    if (!same_size(s, d) || d.bytes_per_pixel != 4 || matte_byte >= s.bytes_per_pixel) return;
    const int sp = s.bytes_per_pixel;
    for (int row = 0; row < s.height; ++row) {
        const uint8_t* m = s.data + static_cast<intptr_t>(row) * s.bytes_per_row + matte_byte;
        uint8_t* q = d.data + static_cast<intptr_t>(row) * d.bytes_per_row;
        for (int x = 0; x < s.width; ++x, m += sp, q += 4) {
            // A grey matte's runs that keep everything, eight pixels at a time.
            if (sp == 1) {
                // The run that changes nothing is eight bytes of 255 with keep, and eight of 0
                // without it, since 255 - 0 is again a factor of 255.
                const uint64_t all = keep ? ~uint64_t(0) : 0;
                uint64_t eight;
                while (x + 8 <= s.width && (std::memcpy(&eight, m, 8), eight == all)) x += 8, m += 8, q += 32;
                // The run may end exactly at the row's end, and reading on would take a matte byte
                // beyond it.
                if (x >= s.width) break;
            }
            const uint32_t f = keep ? *m : 255u - *m;
            // A factor of 255 would give back each byte unchanged, so the destination need not be
            // read or written.
            if (f == 255) continue;
            uint32_t pixel;
            std::memcpy(&pixel, q, 4);
            if (pixel == 0) continue;  // clear stays clear
            if (f == 0) {
                std::memset(q, 0, 4);
                continue;
            }
            // The alpha byte is scaled with the colours, and the division rounds down: 200 with a
            // factor of 128 becomes 25600 / 255 = 100.
            for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>(q[c] * f / 255u);
        }
    }
}

// The 16-bit counterpart of dg_matte_8. Here matte_word counts 16-bit words within the source
// pixel, so word 3 needs a pixel of at least 2 * 3 + 2 = 8 bytes.
void dg_matte_16(const DGImageRecord& s, int matte_word, DGImageRecord& d, bool keep) {
    if (!same_size(s, d) || d.bytes_per_pixel != 8 || 2 * matte_word + 2 > s.bytes_per_pixel) return;
    const int sp = s.bytes_per_pixel;
    for (int row = 0; row < s.height; ++row) {
        const uint8_t* m = s.data + static_cast<intptr_t>(row) * s.bytes_per_row + 2 * matte_word;
        uint8_t* q = d.data + static_cast<intptr_t>(row) * d.bytes_per_row;
        for (int x = 0; x < s.width; ++x, m += sp, q += 8) {
            const uint32_t v = static_cast<uint32_t>(dg_load16(m));
            const uint32_t f = keep ? v : 65535u - v;
            // This skip is needed for exactness as well as speed. The shift below divides by
            // 65536, so a full factor would turn 65535 into 65534 instead of keeping it.
            if (f == 65535) continue;
            // The product of two 16-bit values fits in 32 unsigned bits. A value of 40000 with a
            // factor of 32768 gives 20000.
            for (int c = 0; c < 4; ++c) dg_store16(q + 2 * c, static_cast<int>((dg_load16(q + 2 * c) * f) >> 16));
        }
    }
}

namespace {

// Two rows of 2x2 blocks, four channels each summed and shifted right by two
// (lanes of 16 bits hold the sums).
void reduce_pairs_rgba8(const uint8_t* r0, const uint8_t* r1, int pairs, uint8_t* out) {
    // Counts finished blocks. The vector loop returns how many it did, the pointers move on by
    // that many, and the scalar loop completes the rest, or does them all where there is no vector
    // loop.
    int i = 0;
#if defined(__x86_64__)
    if (simd_level() >= SimdLevel::SSE2) {
        i = dg_simd::reduce_pairs_rgba8_sse2(r0, r1, pairs, out);
        r0 += 8 * i;
        r1 += 8 * i;
        out += 4 * i;
    }
#endif
    for (; i < pairs; ++i, r0 += 8, r1 += 8, out += 4) {
        uint32_t a, b, c, e;
        std::memcpy(&a, r0, 4);
        std::memcpy(&b, r0 + 4, 4);
        std::memcpy(&c, r1, 4);
        std::memcpy(&e, r1 + 4, 4);
        // Masking leaves two channels in separate 16-bit lanes, so both are added at once. Four
        // bytes sum to at most 1020, so no lane carries into the next.
        const uint32_t even = (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (e & 0x00FF00FFu);
        const uint32_t odd = ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) +
                             ((e >> 8) & 0x00FF00FFu);
        // The shift moves the two low bits of the upper lane into the top of the lower one, and
        // the mask removes them. The average rounds down: 1, 2, 2, 2 sum to 7 and give 1.
        const uint32_t w = ((even >> 2) & 0x00FF00FFu) | (((odd >> 2) & 0x00FF00FFu) << 8);
        std::memcpy(out, &w, 4);
    }
}

}  // namespace

// Averages blocks of 2^k by 2^k source pixels into destination rows from `first` on. It returns
// false before writing anything when the window, formats or sizes do not suit.
bool dg_reduce_rgba8(DGImage& source, DGImageRecord& d, int k, int first) {
    const DGImageRecord& s = source.record();
    // The reduction reads whole source rows from the top: a window elsewhere
    // would reduce the wrong pixels.
    if (source.source_x() != 0 || source.source_y() != 0 || source.source_width() != s.width) return false;
    if (k < 1 || k > 30 || !s.data || !d.data || s.bytes_per_pixel != 4 || d.bytes_per_pixel != 4) return false;
    if (first < 0 || first >= d.height) return false;
    const int B = 1 << std::min(k, 30);
    // Rounded up, so that the columns left over at the right still get a pixel: a width of 5 with
    // blocks of 2 needs a destination width of 3.
    const int64_t expected = (int64_t(s.width) + B - 1) / B;
    if (d.width != expected) return false;
    // Limits the source rows to those the remaining destination rows can take. This bound also
    // guarantees that the short band at the end still has a row to go to.
    const int64_t wanted = int64_t(d.height - first) * B;
    const int n = static_cast<int>(std::min<int64_t>(source.source_height(), wanted));
    uint8_t* out = d.data + static_cast<intptr_t>(first) * d.bytes_per_row;
    int row = 0;
    for (; row + B <= n; row += B, out += d.bytes_per_row) {
        const uint8_t* band = s.data + static_cast<intptr_t>(row) * s.bytes_per_row;
        if (k == 1) {
            const int pairs = s.width / 2;
            reduce_pairs_rgba8(band, band + s.bytes_per_row, pairs, out);
            // An odd width leaves one source column after the pairs; it is reduced as a band one
            // pixel wide. Each pair takes 8 source bytes and 4 output bytes.
            if (s.width & 1) dg_reduce_band(band + 8 * pairs, 1, s.bytes_per_row, 4, 1, out + 4 * pairs);
        } else {
            dg_reduce_band(band, s.width, s.bytes_per_row, 4, k, out);
        }
    }
    // Fewer than B rows are left, so they are reduced as a band of their actual height.
    // Destination rows below it are not touched.
    if (row < n)
        dg_reduce_short_band(s.data + static_cast<intptr_t>(row) * s.bytes_per_row, s.width, s.bytes_per_row, 4, k,
                             n - row, out);
    return true;
}

static_assert(sizeof(wchar_t) == 4, "wmemset fills 32-bit words");

// On word-aligned memory the C library's wmemset (vector stores, streaming past
// the cache for large areas); otherwise blocks of bytes.
void dg_fill_words(uint8_t* p, int64_t n, uint32_t word) {
    if (n <= 0) return;
    if ((reinterpret_cast<uintptr_t>(p) & 3) == 0) {
        std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(word), static_cast<size_t>(n));
        return;
    }
    // memcpy accepts any address, so blocks of 16 words serve where wmemset's word pointer would
    // be misaligned.
    uint32_t block[16];
    for (uint32_t& w : block) w = word;
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(p + 4 * i, block, sizeof block);
    // Copies the remaining 0 to 15 words: for n = 20, one full block and then 4 words.
    std::memcpy(p + 4 * i, block, static_cast<size_t>(n - i) * 4);
}

namespace {

// ---- 16-bit mattes ---------------------------------------------------------------------------

class OpEngine_1006_1008 final : public DGPixelEngine<DG_GREY16> {
public:
    explicit OpEngine_1006_1008(DGImage& image) : DGPixelEngine(image) {}
    // A grey pixel is a single word, so the matte is word 0.
    void matteAt(DGImageRecord& d, int keep) override { dg_matte_16(record_, 0, d, keep != 0); }
};

class OpEngine_1008_1008 final : public DGPixelEngine<DG_RGBA16> {
public:
    explicit OpEngine_1008_1008(DGImage& image) : DGPixelEngine(image) {}
    // The matte is the fourth word of the DG_RGBA16 pixel, which is why dg_matte_16 takes a word
    // index.
    void matteAt(DGImageRecord& d, int keep) override { dg_matte_16(record_, 3, d, keep != 0); }
};

// ---- Solid-colour fills ------------------------------------------------------------------------

// Fills the clipped area with the colour word in the destination's byte order.
template <int Dst>
class SolidFill : public DGPixelEngine<DG_SOLID> {
public:
    explicit SolidFill(DGImage& image) : DGPixelEngine(image) {}
    // Relies on the caller having clipped first: the size comes from the image's clipped area and
    // the start from the destination's cursor.
    void drawAt(DGImageRecord& d) override {
        const int cw = image().clipped_width(), ch = image().clipped_height();
        if (cw <= 0 || ch <= 0 || !d.cursor || d.bytes_per_pixel != 4) return;
        uint32_t word = colour_;
        // Exchanges bytes 0 and 2 and keeps the other two: 0x11223344 becomes 0x11443322. The next
        // case reverses all four, to 0x44332211. Both are settled at compile time and cost nothing
        // per pixel.
        if constexpr (Dst == DG_BGRA8) word = (word & 0xFF00FF00u) | ((word & 0xFFu) << 16) | ((word >> 16) & 0xFFu);
        if constexpr (Dst == DG_ABGR8_ALT) word = __builtin_bswap32(word);
        uint8_t* dp = d.cursor;
        // When the area spans whole rows without padding, it is one unbroken run: 64 by 10 pixels
        // with 256 bytes per row is a single fill of 640 words.
        if (int64_t(cw) * 4 == d.bytes_per_row) return dg_fill_words(dp, int64_t(cw) * ch, word);  // rows adjoin
        for (int j = 0; j < ch; ++j, dp += d.bytes_per_row) dg_fill_words(dp, cw, word);
    }
};

class OpEngine_1017_1000_Preferred final : public SolidFill<DG_RGBA8> {
public:
    using SolidFill::SolidFill;
};
class OpEngine_1017_1025_Preferred final : public SolidFill<DG_ABGR8_ALT> {
public:
    using SolidFill::SolidFill;
};
class OpEngine_1017_1005_Preferred final : public SolidFill<DG_BGRA8> {
public:
    using SolidFill::SolidFill;
};

template <class E>
DGOpEngine* make(DGImage& image) {
    // A failed allocation gives a null pointer, not an exception. The caller owns the engine
    // returned.
    return new (std::nothrow) E(image);
}

}  // namespace

DGOpEngine* dg_make_engine_1006_1008(DGImage& source) { return make<OpEngine_1006_1008>(source); }
DGOpEngine* dg_make_engine_1008_1008(DGImage& source) { return make<OpEngine_1008_1008>(source); }
DGOpEngine* dg_make_engine_1017_1000(DGImage& source) { return make<OpEngine_1017_1000_Preferred>(source); }
DGOpEngine* dg_make_engine_1017_1025(DGImage& source) { return make<OpEngine_1017_1025_Preferred>(source); }
DGOpEngine* dg_make_engine_1017_1005(DGImage& source) { return make<OpEngine_1017_1005_Preferred>(source); }
