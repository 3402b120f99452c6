// The loop shapes of the format operation engines: the direct loop over the
// clipped area, the scaled loop through column and row tables, the 16.16 affine
// loop, the projective loop and the smooth (bilinear) affine loops. Each loop
// hands rows to a writer that applies the format pair's pixel rule (draw, over or
// cover), so that every loop is written once and inlined per pair.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DGDitherPack.h"
#include "DGImage.h"
#include "DGOpEngine.h"
#include "DGParallel.h"
#include "DGSampling.h"
#include "DGSimdLoops.h"
#include "DGTables.h"
#include "Matrix.h"
#include "SimdLevel.h"

// Premultiplied over of DG_RGBA8 rows (the format engines' row loop).
void dg_over_row_rgba8(uint8_t* d, const uint8_t* s, int n, bool swap_red_blue);

namespace dg_loops {

enum Mode { kDraw = 0, kOver = 1, kPut = 2 };

// A row of n destination pixels of DBPP bytes, each from a source pixel pointer
// (null: leave the destination pixel).
template <class Rule, int DBPP>
struct PixelWriter {
    // Each pixel depends on its source pixel alone: a row drawn from the same
    // source pixels as another is that row's bytes.
    static constexpr int kBytes = DBPP;
    Rule rule;
    // Drawn where every fetch gives a pixel.
    template <class F>
    void draw_row(uint8_t* dst, int n, const F& fetch) const {
        for (int i = 0; i < n; ++i) rule.draw(dst + static_cast<intptr_t>(i) * DBPP, fetch(i));
    }
    template <int M, class F>
    void row(uint8_t* dst, int /*row_from_top*/, int n, const F& fetch) const {
        for (int i = 0; i < n; ++i) {
            const uint8_t* s = fetch(i);
            if (!s) continue;
            uint8_t* d = dst + static_cast<intptr_t>(i) * DBPP;
            if constexpr (M == kDraw) rule.draw(d, s);
            else if constexpr (M == kOver) rule.over(d, s);
            else rule.put(d, s);
        }
    }
};

// Dithered 16-bit destinations: row phase from the destination start y plus the
// row, column phase reset to the start x at every row.
template <class Pack>
struct DitherWriter {
    Pack pack;
    const uint32_t* table;
    const uint8_t* product;
    int x_start, y_start;
    DitherWriter(const Pack& p, const DGImageRecord& d)
        : pack(p), table(dg_dither_table()), product(dg_product_table()), x_start(d.x_start), y_start(d.y_start) {}
    template <int M, class F>
    void row(uint8_t* dst, int row_from_top, int n, const F& fetch) const {
        dg_dither_pack::pack_row<M>(pack, table, product, (y_start + row_from_top) & 3, x_start & 3, dst, n, fetch);
    }
};

// The direct loop: clipped rows of clipped-width pixels from the two start
// pointers, the first row the top row of the area.
template <int M, int SBPP, class Wr>
void direct(DGOpEngine& e, DGImageRecord& d, const Wr& writer) {
    const DGImageRecord& s = e.source_record();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    if (cw <= 0 || ch <= 0 || !s.cursor || !d.cursor) return;
    const uint8_t* sp = s.cursor;
    uint8_t* dp = d.cursor;
    for (int j = 0; j < ch; ++j, sp += s.bytes_per_row, dp += d.bytes_per_row)
        writer.template row<M>(dp, j, cw, [sp](int i) { return sp + static_cast<intptr_t>(i) * SBPP; });
}

// The byte offset of every clipped column's source pixel and the source
// memory row of every clipped row; false when nothing is to be drawn.
template <int SBPP>
bool scaled_tables(DGOpEngine& e, const DGImageRecord& d, double x, double y, double w, double h,
                   std::vector<int>& columns, std::vector<int>& rows) {
    DGImage& img = e.image();
    const DGImageRecord& s = e.source_record();
    const int cw = img.clipped_width(), ch = img.clipped_height();
    const int sx = img.source_x(), sy = img.source_y();
    const int sw = std::min(img.source_width(), s.width - sx), sh = std::min(img.source_height(), s.height - sy);
    if (cw <= 0 || ch <= 0 || sw <= 0 || sh <= 0 || !s.data || !d.cursor) return false;
    const DGScaledSetup st = dg_scaled_setup(x, y, w, h, sw, sh);
    columns = dg_scaled_columns(st, img.placement_x(), cw, sx, sx + sw - 1);
    rows = dg_scaled_rows(st, img.placement_y(), ch, sy, sy + sh - 1);
    for (int& c : columns) c *= SBPP;
    return true;
}

// The scaled loop: the source column of every clipped column and the source
// memory row of every clipped row, each kept inside the source window.
template <int M, int SBPP, class Wr>
void scaled(DGOpEngine& e, DGImageRecord& d, double x, double y, double w, double h, const Wr& writer) {
    const DGImageRecord& s = e.source_record();
    std::vector<int> columns, rows;
    if (!scaled_tables<SBPP>(e, d, x, y, w, h, columns, rows)) return;
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    const int* col = columns.data();
    uint8_t* dp = d.cursor;
    if constexpr (M == kDraw && requires { Wr::kBytes; }) {
        // Enlarged, rows repeat: a row sampling the source row of the one
        // before is a copy of it.
        const uint8_t* previous = nullptr;
        for (int j = 0; j < ch; ++j, dp += d.bytes_per_row) {
            const int row = rows[static_cast<size_t>(j)];
            if (previous && row == rows[static_cast<size_t>(j) - 1]) {
                std::memcpy(dp, previous, static_cast<size_t>(cw) * Wr::kBytes);
            } else {
                const uint8_t* sr = s.data + static_cast<intptr_t>(row) * s.bytes_per_row;
                writer.draw_row(dp, cw, [sr, col](int i) { return sr + col[i]; });
            }
            previous = dp;
        }
        return;
    }
    for (int j = 0; j < ch; ++j, dp += d.bytes_per_row) {
        const uint8_t* sr = s.data + static_cast<intptr_t>(rows[static_cast<size_t>(j)]) * s.bytes_per_row;
        writer.template row<M>(dp, j, cw, [sr, col](int i) { return sr + col[i]; });
    }
}

// The pixels 0, 2, 4 ... of a row of 4-byte pixels, n of them, into out, four
// at a time from two vectors; never reads past pixel 2 (n - 1). Returns the
// pixels done.
template <int SBPP>
inline int gather_every_other(uint8_t* out, const uint8_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    if constexpr (SBPP == 4) {
        // Reads pixels 2i to 2i + 7: inside while 2i + 7 <= 2 (n - 1).
        for (; i + 5 <= n; i += 4) {
            const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8 * i)));
            const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8 * i + 16)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i),
                             _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
        }
    }
#endif
    return i;
}

// The scaled loop for a row rule that runs over contiguous source pixels
// (over(destination, source, n), a vector row loop): each row's nearest
// samples are gathered into a row of their own, once for a run of rows that
// sample the same source row, and the rule lays that row over the destination.
template <int SBPP, class RowRule>
void scaled_gathered(DGOpEngine& e, DGImageRecord& d, double x, double y, double w, double h, const RowRule& over) {
    const DGImageRecord& s = e.source_record();
    std::vector<int> columns, rows;
    if (!scaled_tables<SBPP>(e, d, x, y, w, h, columns, rows)) return;
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    std::vector<uint8_t> gathered(static_cast<size_t>(cw) * SBPP);
    uint8_t* g = gathered.data();
    const int* col = columns.data();
    // The columns [a, b) a constant step apart (the first and last may be held
    // at the source's edge): one apart need no gathering, two apart (a
    // halving) are gathered by vectors.
    const int a = cw > 2 && col[1] - col[0] != col[2] - col[1] ? 1 : 0;
    const int step = cw > a + 1 ? col[a + 1] - col[a] : 0;
    int b = a + 1;
    while (b < cw && col[b] - col[b - 1] == step) ++b;
    uint8_t* dp = d.cursor;
    for (int j = 0; j < ch; ++j, dp += d.bytes_per_row) {
        const int row = rows[static_cast<size_t>(j)];
        const uint8_t* sr = s.data + static_cast<intptr_t>(row) * s.bytes_per_row;
        if (step == SBPP && a == 0 && b == cw) {
            over(dp, sr + col[0], cw);
            continue;
        }
        if (j == 0 || row != rows[static_cast<size_t>(j) - 1]) {
            const auto copy = [&](int from, int to) {
                for (int i = from; i < to; ++i) std::memcpy(g + static_cast<intptr_t>(i) * SBPP, sr + col[i], SBPP);
            };
            copy(0, a);
            int i = a;
            if (step == SBPP) {
                std::memcpy(g + static_cast<intptr_t>(a) * SBPP, sr + col[a], static_cast<size_t>(b - a) * SBPP);
                i = b;
            } else if (step == 2 * SBPP) {
                i += gather_every_other<SBPP>(g + static_cast<intptr_t>(a) * SBPP, sr + col[a], b - a);
            }
            copy(i, cw);
        }
        over(dp, g, cw);
    }
}

// The 16.16 setup of an affine loop over the clipped area, the engine prepared;
// false when nothing is to be drawn.
inline bool affine_start(DGOpEngine& e, const DGImageRecord& d, const double* p, DGAffineSetup& st) {
    const DGImageRecord& s = e.source_record();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    if (cw <= 0 || ch <= 0 || !s.data || !d.cursor) return false;
    st = dg_affine_setup(p[0], p[1], p[2], p[3], p[4], p[5], s.width, s.height, d.x_start, d.y_start, cw, ch);
    if (!st.valid) return false;
    e.prepare();
    return e.has_row_table();
}

// The 16.16 affine loop with nearest samples of the whole source; samples
// outside it leave the destination pixel.
template <int M, int SBPP, class Wr>
void affine(DGOpEngine& e, DGImageRecord& d, const double* p, const Wr& writer) {
    const DGImageRecord& s = e.source_record();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    DGAffineSetup st;
    if (!affine_start(e, d, p, st)) return;
    const int W = s.width, H = s.height;
    const uint8_t* base = s.data;
    const intptr_t stride = s.bytes_per_row;
    uint8_t* dp = d.cursor;
    for (int j = 0; j < ch; ++j, dp += d.bytes_per_row) {
        const int64_t u0 = st.u + j * st.dur, v0 = st.v + j * st.dvr, du = st.du, dv = st.dv;
        if (st.all_inside) {
            writer.template row<M>(dp, j, cw, [=](int i) {
                const int64_t u = u0 + i * du, v = v0 + i * dv;
                return base + (v >> 16) * stride + (u >> 16) * SBPP;
            });
        } else {
            writer.template row<M>(dp, j, cw, [=](int i) -> const uint8_t* {
                const int64_t u = u0 + i * du, v = v0 + i * dv;
                if (!dg_position_inside(u, v, W, H)) return nullptr;
                return base + (v >> 16) * stride + (u >> 16) * SBPP;
            });
        }
    }
}

// ---- Smooth sampling (8-bit sources) ------------------------------------------------------------

// The bilinear sample of the integer sampler at a position whose four taps all
// lie inside.
template <int C>
inline void smooth_interior(const DGIntFilterWeights* weights, const uint8_t* base, intptr_t stride, int64_t u,
                            int64_t v, uint8_t* out) {
    const DGIntFilterWeights& w = weights[((v >> 9) & 127) * 128 + ((u >> 9) & 127)];
    const intptr_t ox = ((u >> 15) & 1) ? C : -C, oy = ((v >> 15) & 1) ? stride : -stride;
    const uint8_t* q = base + (v >> 16) * stride + (u >> 16) * C;
    for (int c = 0; c < C; ++c)
        out[c] = static_cast<uint8_t>(
            (w.self * q[c] + w.x * q[c + ox] + w.y * q[c + oy] + w.diagonal * q[c + ox + oy]) >> 15);
}

// The bilinear sample of the integer sampler, computed inline where all four taps
// lie inside (by the AVX2 block sum when given its block-order weights, four
// channels), and by the shared sampler (which weights only the taps that exist)
// near the edges. Safe for any position.
template <int C>
inline bool smooth_sample(DGOpEngine& e, const uint8_t* base, intptr_t stride, int W, int H, int64_t u, int64_t v,
                          uint8_t* out, [[maybe_unused]] const DGIntFilterWeights* blocks = nullptr) {
    if (u >= 65536 && v >= 65536 && (u >> 16) < W - 1 && (v >> 16) < H - 1) {
#if defined(__x86_64__)
        if (C == 4 && blocks != nullptr) {
            dg_simd::smooth_sample_rgba8_avx2(out, base, stride, u, v, blocks);
            return true;
        }
#endif
        smooth_interior<C>(dg_int_filter_weights(), base, stride, u, v, out);
        return true;
    }
    return dg_bilinear_sample_8(e, u, v, out);
}

// The interior sample composited over four destination bytes by its alpha.
inline void smooth_composite_interior(const DGIntFilterWeights* weights, const uint8_t* base, intptr_t stride,
                                      int64_t u, int64_t v, uint8_t* dst, const uint8_t* product) {
    uint8_t f[4];
    smooth_interior<4>(weights, base, stride, u, v, f);
    const uint8_t* T = product + (f[3] << 8);
    for (int c = 0; c < 4; ++c) dst[c] = static_cast<uint8_t>(f[c] + T[dst[c]]);
}

// floor(a / b) for b > 0.
inline int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The columns [first, end) of [0, n) where lo <= p + i dp < hi: one interval,
// p being linear in i. Narrows the interval given.
inline void narrow_to(int64_t p, int64_t dp, int64_t lo, int64_t hi, int64_t& first, int64_t& end) {
    if (dp == 0) {
        if (p < lo || p >= hi) end = first;
        return;
    }
    int64_t a, b;
    if (dp > 0) {
        a = -floor_div(p - lo, dp);                       // ceil((lo - p) / dp)
        b = -floor_div(p - hi, dp);                       // ceil((hi - p) / dp)
    } else {
        a = floor_div(p - hi, -dp) + 1;
        b = floor_div(p - lo, -dp) + 1;
    }
    first = std::max(first, a);
    end = std::min(end, b);
    if (end < first) end = first;
}

// The pixels of a row from (u, v) stepping by (du, dv) whose position satisfies
// ulo <= u < uhi and vlo <= v < vhi.
inline void row_span(int64_t u, int64_t du, int64_t v, int64_t dv, int64_t ulo, int64_t uhi, int64_t vlo,
                     int64_t vhi, int n, int& first, int& end) {
    int64_t a = 0, b = n;
    narrow_to(u, du, ulo, uhi, a, b);
    narrow_to(v, dv, vlo, vhi, a, b);
    first = static_cast<int>(a);
    end = static_cast<int>(b);
}

// The 16.16 affine loop of `affine` for a row rule: the nearest samples of a
// row's run inside the source are gathered into a row of their own, and the
// rule lays that run over the destination (samples outside leave the
// destination). The area goes in strips of columns, so that a turned map
// walks a few source rows and pages at a time rather than one a pixel.
template <int SBPP, class RowRule>
void affine_gathered(DGOpEngine& e, DGImageRecord& d, const double* p, const RowRule& over) {
    const DGImageRecord& s = e.source_record();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    DGAffineSetup st;
    if (!affine_start(e, d, p, st)) return;
    const int64_t W = int64_t(s.width) << 16, H = int64_t(s.height) << 16;
    const uint8_t* base = s.data;
    const intptr_t stride = s.bytes_per_row;
    const int64_t du = st.du, dv = st.dv;
    std::vector<int> spans(static_cast<size_t>(ch) * 2);
    for (int j = 0; j < ch; ++j) {
        int first = 0, last = cw;
        if (!st.all_inside) row_span(st.u + j * st.dur, du, st.v + j * st.dvr, dv, 0, W, 0, H, cw, first, last);
        spans[2 * static_cast<size_t>(j)] = first;
        spans[2 * static_cast<size_t>(j) + 1] = last;
    }
    constexpr int kStrip = 64;
    const int strips = (cw + kStrip - 1) / kStrip;
    // Strips write columns of their own, so where the caller allows it they
    // go to several threads, each computing its samples as one pass would.
    constexpr int64_t kLeastPixelsAPart = 256 * 1024;
    const int parts = static_cast<int>(std::clamp<int64_t>(
        std::min<int64_t>(strips, int64_t(cw) * ch / kLeastPixelsAPart), 1, DGParallelResample::threads()));
    auto strips_of = [&](int part) {
        uint8_t g[kStrip * SBPP];
        const int end = std::min(cw, strips * (part + 1) / parts * kStrip);
        for (int x0 = strips * part / parts * kStrip; x0 < end; x0 += kStrip) {
            uint8_t* dp = d.cursor;
            for (int j = 0; j < ch; ++j, dp += d.bytes_per_row) {
                const int first = std::max(x0, spans[2 * static_cast<size_t>(j)]);
                const int last = std::min(x0 + kStrip, spans[2 * static_cast<size_t>(j) + 1]);
                if (first >= last) continue;
                int64_t u = st.u + j * st.dur + first * du, v = st.v + j * st.dvr + first * dv;
                for (int i = first; i < last; ++i, u += du, v += dv)
                    std::memcpy(g + static_cast<intptr_t>(i - first) * SBPP,
                                base + (v >> 16) * stride + (u >> 16) * SBPP, SBPP);
                over(dp + static_cast<intptr_t>(first) * SBPP, g, last - first);
            }
        }
    };
    if (parts == 1)
        strips_of(0);
    else
        DGParallelResample::run(parts, strips_of);
}

// True when the map is a shift by whole pixels (no turn, no scale) whose sample
// points all fall on source pixel centres, where the filter puts its whole
// weight on the one pixel: every smooth sample is then that pixel.
inline bool samples_on_pixel_centres(const DGAffineSetup& st) {
    if (st.du != 65536 || st.dv != 0 || st.dur != 0 || (st.dvr != 65536 && st.dvr != -65536)) return false;
    if ((st.u & 0xFFFF) != 0x8000 || (st.v & 0xFFFF) != 0x8000) return false;
    const int centre = ((st.v >> 9) & 127) * 128 + ((st.u >> 9) & 127);
    const DGIntFilterWeights& w = dg_int_filter_weights()[centre];
    const DGFilterWeights& f = dg_filter_weights()[centre];
    return w.self == 32768 && w.x == 0 && w.y == 0 && w.diagonal == 0 && f.self == 1.0f && f.x == 0.0f &&
           f.y == 0.0f && f.diagonal == 0.0f;
}

// The smooth affine loop for samples on pixel centres: the source rows copied,
// or composited over, straight; pixels off the source stay as they were.
template <int C, bool Over>
void smooth_shift(const DGImageRecord& s, DGImageRecord& d, const DGAffineSetup& st, int cw, int ch) {
    const int64_t first_column = st.u >> 16;
    const int i0 = static_cast<int>(std::clamp<int64_t>(-first_column, 0, cw));
    const int i1 = static_cast<int>(std::clamp<int64_t>(s.width - first_column, 0, cw));
    if (i1 <= i0) return;
    uint8_t* dp = d.cursor;
    for (int j = 0; j < ch; ++j, dp += d.bytes_per_row) {
        const int64_t row = (st.v + j * st.dvr) >> 16;
        if (row < 0 || row >= s.height) continue;
        const uint8_t* sp = s.data + static_cast<intptr_t>(row) * s.bytes_per_row + (first_column + i0) * C;
        uint8_t* q = dp + static_cast<intptr_t>(i0) * C;
        if constexpr (Over && C == 4) dg_over_row_rgba8(q, sp, i1 - i0, false);
        else std::memcpy(q, sp, static_cast<size_t>(i1 - i0) * C);
    }
}

// The smooth affine loop: every destination pixel of the area gets the smooth
// sample at its source position (compositing it when Over), or stays as it was
// where the sample's footprint misses the source. Each row is found once as
// the span where the footprint meets the source and, within it, the span where
// all four taps lie inside, which takes the inline sample (a vector loop for
// drawn RGBA where the processor has AVX2); the rest take the edge rules.
template <int C, bool Over>
void smooth_affine(DGOpEngine& e, DGImageRecord& d, const double* p) {
    static_assert(C == 4 || !Over, "smooth composites are of four channels");
    const DGImageRecord& s = e.source_record();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    if (cw <= 0 || ch <= 0 || !s.data || !d.cursor || s.channels != C || d.bytes_per_pixel != C) return;
    const DGAffineSetup st =
        dg_affine_setup(p[0], p[1], p[2], p[3], p[4], p[5], s.width, s.height, d.x_start, d.y_start, cw, ch);
    if (!st.valid) return;
    e.prepare();
    if (!e.has_row_table()) return;
    if (samples_on_pixel_centres(st)) {
        smooth_shift<C, Over>(s, d, st, cw, ch);
        return;
    }
    e.neighbours();
    const uint8_t* product = dg_product_table();
    const DGIntFilterWeights* weights = dg_int_filter_weights();
    const int64_t W = s.width, H = s.height;
    const uint8_t* base = s.data;
    const intptr_t stride = s.bytes_per_row;
#if defined(__x86_64__)
    const bool wide = C == 4 && simd_level() >= SimdLevel::AVX2;
    const DGIntFilterWeights* blocks = wide ? dg_int_block_weights() : nullptr;
#endif
    uint8_t* dp = d.cursor;
    for (int j = 0; j < ch; ++j, dp += d.bytes_per_row) {
        const int64_t u0 = st.u + j * st.dur, v0 = st.v + j * st.dvr;
        int f0, f1, i0, i1;
        row_span(u0, st.du, v0, st.dv, -65536, (W + 1) << 16, -65536, (H + 1) << 16, cw, f0, f1);
        row_span(u0, st.du, v0, st.dv, 65536, (W - 1) << 16, 65536, (H - 1) << 16, cw, i0, i1);
        if (i0 >= i1) i0 = i1 = f1;
        i0 = std::max(i0, f0);
        i1 = std::min(i1, f1);
        auto edge = [&](int i) {
            const int64_t u = u0 + i * st.du, v = v0 + i * st.dv;
            uint8_t* q = dp + static_cast<intptr_t>(i) * C;
            if constexpr (Over) dg_bilinear_composite_8(e, u, v, q);
            else dg_bilinear_sample_8(e, u, v, q);
        };
        for (int i = f0; i < i0; ++i) edge(i);
        int i = i0;
#if defined(__x86_64__)
        if (wide && i < i1) {
            // A row stepping by one whole source pixel shares one set of weights.
            const bool shift = st.du == 65536 && st.dv == 0;
            const auto sample = [&](uint8_t* out, int from, int n) {
                const int64_t u = u0 + from * st.du, v = v0 + from * st.dv;
                const int done = shift ? dg_simd::smooth_shift_row_rgba8_avx2(out, base, stride, u, v, n) : 0;
                dg_simd::smooth_row_rgba8_avx2(out + 4 * done, base, stride, u + done * st.du, v + done * st.dv,
                                               st.du, st.dv, n - done, blocks);
            };
            if constexpr (Over) {
                // Sampled a batch at a time, then laid over with the row rule,
                // which composites as the interior loop does.
                constexpr int kBatch = 64;
                alignas(32) uint8_t batch[4 * kBatch];
                for (; i < i1; i += kBatch) {
                    const int n = std::min(kBatch, i1 - i);
                    sample(batch, i, n);
                    dg_over_row_rgba8(dp + static_cast<intptr_t>(i) * 4, batch, n, false);
                }
            } else {
                sample(dp + static_cast<intptr_t>(i) * 4, i, i1 - i);
            }
            i = i1;
        }
#endif
        for (; i < i1; ++i) {
            const int64_t u = u0 + i * st.du, v = v0 + i * st.dv;
            uint8_t* q = dp + static_cast<intptr_t>(i) * C;
            if constexpr (Over) smooth_composite_interior(weights, base, stride, u, v, q, product);
            else smooth_interior<C>(weights, base, stride, u, v, q);
        }
        for (int k = std::max(i1, f0); k < f1; ++k) edge(k);
    }
}

// The projective loop of 4-byte pixels: nearest samples, or with Smooth the
// bilinear sample where the source position moved by at most one pixel since
// the previous pixel of the row and a box average of the larger move otherwise.
// A matrix without an inverse draws nothing.
template <bool Smooth>
void projective(DGOpEngine& e, DGImageRecord& d, const Matrix33& m) {
    const DGImageRecord& s = e.source_record();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    if (cw <= 0 || ch <= 0 || !s.data || !d.cursor || s.width <= 0 || s.height <= 0) return;
    Matrix33 n = m;
    if (!n.invert()) return;
    e.prepare();
    if (!e.has_row_table()) return;
    e.neighbours();
    const int W = s.width, H = s.height;
    const double m0 = n.at(0, 0), m1 = n.at(0, 1), m2 = n.at(0, 2), m3 = n.at(1, 0), m4 = n.at(1, 1),
                 m5 = n.at(1, 2), m6 = n.at(2, 0), m7 = n.at(2, 1), m8 = n.at(2, 2);
    const DGIntFilterWeights* blocks = nullptr;
#if defined(__x86_64__)
    if (Smooth && s.channels == 4 && simd_level() >= SimdLevel::AVX2) blocks = dg_int_block_weights();
#endif
    uint8_t* dp = d.cursor;
    for (int j = 0; j < ch; ++j, dp += d.bytes_per_row) {
        const double Y = static_cast<double>(d.y_start) + ch - 1 - j;
        bool have_previous = false;
        double pu = 0.0, pv = 0.0;
        for (int i = 0; i < cw; ++i) {
            const double X = static_cast<double>(d.x_start) + i;
            const double pw = 1.0 / (m6 * X + m7 * Y + m8);
            if (!(pw >= 1e-6)) continue;
            const double u = pw * (m0 * X + m1 * Y + m2), v = pw * (m3 * X + m4 * Y + m5);
            if (!std::isfinite(u) || !std::isfinite(v)) continue;
            uint8_t* q = dp + static_cast<intptr_t>(i) * 4;
            if constexpr (!Smooth) {
                const double col = std::trunc(u + 0.5), row = std::trunc(v + 0.5);
                if (col < 0 || col >= W || row < 0 || row >= H) continue;
                std::memcpy(q, s.data + static_cast<intptr_t>(H - 1 - static_cast<int>(row)) * s.bytes_per_row +
                                   static_cast<intptr_t>(col) * 4,
                            4);
            } else {
                int side = 0;
                // A move under 1.5 either way rounds to at most one pixel.
                if (have_previous && !(std::fabs(u - pu) < 1.5 && std::fabs(v - pv) < 1.5)) {
                    const int mu = std::abs(dg_round(u - pu)), mv = std::abs(dg_round(v - pv));
                    if (mu >= 2 || mv >= 2) side = std::max(mu, mv);
                }
                pu = u;
                pv = v;
                have_previous = true;
                if (side == 0) {
                    // Truncated by the conversion: below 2^52 it truncates as
                    // std::trunc would, and beyond it every double is whole.
                    const double fu = (u + 0.5) * 65536.0, fv = ((H - 1) - v + 0.5) * 65536.0;
                    const double limit = 4503599627370496.0;  // 2^52: far outside, still exact
                    smooth_sample<4>(e, s.data, s.bytes_per_row, W, H, static_cast<int64_t>(std::clamp(fu, -limit, limit)),
                                     static_cast<int64_t>(std::clamp(fv, -limit, limit)), q, blocks);
                } else {
                    dg_box_average_8(e, dg_trunc(u + 0.5), H - 1 - dg_trunc(v + 0.5), side, q);
                }
            }
        }
    }
}

}  // namespace dg_loops
