// The area loops of the direct operation engines (solid colours, tint masks,
// bit masks, 8-bit RGB and RGBA sources): each walks the destination area row
// by row from its cursor and hands a row, with a fetch that addresses the source
// pixel of each destination pixel, to a per-row rule inlined into it. Placed
// forms read the source rows from its cursor, scaled forms through the column
// and row tables, affine forms by 16.16 stepping and projective forms through
// the inverted matrix, each picking the pixel the generic path would.
#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DGImage.h"
#include "DGOpEngine.h"
#include "DGSampling.h"
#include "Matrix.h"

static_assert(std::endian::native == std::endian::little, "pixel words are read as little-endian");

namespace dg_direct {

inline uint32_t load32(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
inline void store32(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

// Byte orders of a 32-bit pixel word (R in the low byte for DG_RGBA8).
inline uint32_t swap_red_blue(uint32_t w) { return (w & 0xFF00FF00u) | ((w & 0xFFu) << 16) | ((w >> 16) & 0xFFu); }
inline uint32_t reverse_bytes(uint32_t w) { return __builtin_bswap32(w); }

// A destination the engines can write: direct access and an area in memory.
inline bool writable(const DGImageRecord& dst) { return !(dst.flags & DG_NO_DIRECT_ACCESS) && dst.cursor && dst.data; }

// Fetches: f(j) is the source pixel of destination pixel j of the row, or null
// to leave it (only when may_skip).
template <int BPP>
struct RowFetch {
    static constexpr bool may_skip = false;
    const uint8_t* row;
    const uint8_t* operator()(int j) const { return row + static_cast<intptr_t>(j) * BPP; }
};

template <int BPP>
struct ColumnFetch {
    static constexpr bool may_skip = false;
    const uint8_t* row;
    const int* columns;
    const uint8_t* operator()(int j) const { return row + static_cast<intptr_t>(columns[j]) * BPP; }
};

// Affine stepping along one destination row. Test: some corner maps outside, so
// each position is checked against the source.
template <int BPP, bool Test>
struct AffineFetch {
    static constexpr bool may_skip = Test;
    const DGPixelAccess* source;
    int64_t u, v, du, dv;
    int width, height;
    const uint8_t* operator()(int j) const {
        const int64_t uu = u + j * du, vv = v + j * dv;
        if constexpr (Test)
            if (!dg_position_inside(uu, vv, width, height)) return nullptr;
        return source->row_address(static_cast<int>(vv >> 16)) + (uu >> 16) * BPP;
    }
};

// The same for a source without pixels (a solid colour): `pixel` where the
// position lies inside the source.
template <bool Test>
struct SolidAffineFetch {
    static constexpr bool may_skip = Test;
    const uint8_t* pixel;
    int64_t u, v, du, dv;
    int width, height;
    const uint8_t* operator()(int j) const {
        if constexpr (Test)
            if (!dg_position_inside(u + j * du, v + j * dv, width, height)) return nullptr;
        return pixel;
    }
};

// Nearest pixel of the projective map, as the generic projective path picks it.
template <int BPP>
struct ProjectiveFetch {
    static constexpr bool may_skip = true;
    const DGPixelAccess* source;
    const double* n;  // the inverse, row-major
    double y;
    int x_start, width, height;
    const uint8_t* operator()(int j) const {
        const double x = static_cast<double>(x_start) + j;
        const double wp = 1.0 / (x * n[6] + y * n[7] + n[8]);
        if (!(wp >= 1e-6)) return nullptr;
        const double X = wp * (x * n[0] + y * n[1] + n[2]), Y = wp * (x * n[3] + y * n[4] + n[5]);
        if (!std::isfinite(X) || !std::isfinite(Y)) return nullptr;
        const double col = std::trunc(X + 0.5), row = std::trunc(Y + 0.5);
        if (col < 0 || col >= width || row < 0 || row >= height) return nullptr;
        return source->row_address(height - 1 - static_cast<int>(row)) + static_cast<intptr_t>(col) * BPP;
    }
};

// Row(i, destination row, n, fetch) for each of the area's rows from the top.
template <int SBPP, class Row>
void placed(DGOpEngine& e, DGImageRecord& dst, Row&& row) {
    const DGImageRecord& s = e.source_record();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    if (!s.cursor) return;
    uint8_t* d = dst.cursor;
    const uint8_t* sp = s.cursor;
    for (int i = 0; i < ch; ++i, d += dst.bytes_per_row, sp += s.bytes_per_row) row(i, d, cw, RowFetch<SBPP>{sp});
}

// The column and row tables of the generic scaled draw (nearest source pixel to
// each destination pixel centre), both kept inside the source rectangle.
struct ScaledTables {
    std::vector<int> columns, rows;
    bool make(DGImage& src, double x, double y, double w, double h) {
        const int cw = src.clipped_width(), ch = src.clipped_height();
        const int sx = src.source_x(), sy = src.source_y();
        const int sw = std::min(src.source_width(), src.width() - sx);
        const int sh = std::min(src.source_height(), src.height() - sy);
        if (sw <= 0 || sh <= 0 || cw <= 0 || ch <= 0) return false;
        const DGScaledSetup s = dg_scaled_setup(x, y, w, h, sw, sh);
        columns = dg_scaled_columns(s, src.placement_x(), cw, sx, sx + sw - 1);
        rows = dg_scaled_rows(s, src.placement_y(), ch, sy, sy + sh - 1);
        return true;
    }
};

template <int SBPP, class Row>
void scaled(DGOpEngine& e, DGImageRecord& dst, double x, double y, double w, double h, Row&& row) {
    const DGImageRecord& s = e.source_record();
    ScaledTables t;
    if (!s.data || !t.make(e.image(), x, y, w, h)) return;
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    uint8_t* d = dst.cursor;
    for (int i = 0; i < ch; ++i, d += dst.bytes_per_row)
        row(i, d, cw,
            ColumnFetch<SBPP>{s.data + static_cast<intptr_t>(t.rows[static_cast<size_t>(i)]) * s.bytes_per_row,
                              t.columns.data()});
}

// The 16.16 set-up of the area for the corners p[0..5]; invalid for a map
// without an inverse (nothing is drawn).
inline DGAffineSetup affine_setup(DGOpEngine& e, const DGImageRecord& dst, const double* p) {
    return dg_affine_setup(p[0], p[1], p[2], p[3], p[4], p[5], e.image().width(), e.image().height(), dst.x_start,
                           dst.y_start, e.image().clipped_width(), e.image().clipped_height());
}

template <int SBPP, class Row>
void affine(DGOpEngine& e, DGImageRecord& dst, const double* p, Row&& row) {
    const DGAffineSetup s = affine_setup(e, dst, p);
    if (!s.valid) return;
    e.prepare();
    if (!e.has_row_table()) return;
    const int W = e.image().width(), H = e.image().height();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    uint8_t* d = dst.cursor;
    for (int i = 0; i < ch; ++i, d += dst.bytes_per_row) {
        const int64_t u = s.u + i * s.dur, v = s.v + i * s.dvr;
        if (s.all_inside) row(i, d, cw, AffineFetch<SBPP, false>{&e, u, v, s.du, s.dv, W, H});
        else row(i, d, cw, AffineFetch<SBPP, true>{&e, u, v, s.du, s.dv, W, H});
    }
}

// Affine drawing of a source without pixels: `pixel` stands for every source pixel.
template <class Row>
void solid_affine(DGOpEngine& e, DGImageRecord& dst, const double* p, const uint8_t* pixel, Row&& row) {
    const DGAffineSetup s = affine_setup(e, dst, p);
    if (!s.valid) return;
    const int W = e.image().width(), H = e.image().height();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    uint8_t* d = dst.cursor;
    for (int i = 0; i < ch; ++i, d += dst.bytes_per_row) {
        const int64_t u = s.u + i * s.dur, v = s.v + i * s.dvr;
        if (s.all_inside) row(i, d, cw, SolidAffineFetch<false>{pixel, u, v, s.du, s.dv, W, H});
        else row(i, d, cw, SolidAffineFetch<true>{pixel, u, v, s.du, s.dv, W, H});
    }
}

// The projective map of the generic path for an unfiltered destination; a
// singular matrix draws nothing.
template <int SBPP, class Row>
void projective(DGOpEngine& e, DGImageRecord& dst, const Matrix33& m, Row&& row) {
    const int W = e.image().width(), H = e.image().height();
    if (W <= 0 || H <= 0) return;
    Matrix33 inverse = m;
    if (!inverse.invert()) return;
    e.prepare();
    if (!e.has_row_table()) return;
    double n[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) n[r * 3 + c] = inverse.at(r, c);
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    uint8_t* d = dst.cursor;
    for (int i = 0; i < ch; ++i, d += dst.bytes_per_row) {
        const double y = static_cast<double>(dst.y_start) + ch - 1 - i;
        row(i, d, cw, ProjectiveFetch<SBPP>{&e, n, y, dst.x_start, W, H});
    }
}

enum Mode { kDraw = 0, kOver = 1, kPut = 2 };

template <class F>
constexpr bool may_skip() {
    return F::may_skip;
}

// A row of 4-byte destination pixels: conv(s) is the destination word of a
// source pixel, its alpha at byte AlphaByte. kOver leaves alpha 0, writes alpha
// 255 and otherwise sets each byte to s + T[a][d]; kPut writes where alpha is
// not 0.
template <int Mode, int AlphaByte, class Conv, class Fetch>
inline void row4(uint8_t* d, int n, const Conv& conv, const Fetch& f, const uint8_t* product) {
    int j = 0;
    if constexpr (Mode == kDraw && !may_skip<Fetch>()) {
        // Blocks of a fixed count, which the compiler turns into vector code.
        for (; j + 8 <= n; j += 8) {
            uint32_t w[8];
            for (int k = 0; k < 8; ++k) w[k] = conv(f(j + k));
            std::memcpy(d + 4 * static_cast<intptr_t>(j), w, sizeof w);
        }
    }
    for (; j < n; ++j) {
        const uint8_t* s = f(j);
        if constexpr (may_skip<Fetch>())
            if (!s) continue;
        const uint32_t w = conv(s);
        uint8_t* q = d + 4 * static_cast<intptr_t>(j);
        if constexpr (Mode == kDraw) {
            store32(q, w);
        } else {
            const uint32_t a = (w >> (8 * AlphaByte)) & 255u;
            if (a == 0) continue;
            if (Mode == kPut || a == 255) {
                store32(q, w);
                continue;
            }
            const uint8_t* T = product + (a << 8);
            q[0] = static_cast<uint8_t>((w & 255u) + T[q[0]]);
            q[1] = static_cast<uint8_t>(((w >> 8) & 255u) + T[q[1]]);
            q[2] = static_cast<uint8_t>(((w >> 16) & 255u) + T[q[2]]);
            q[3] = static_cast<uint8_t>((w >> 24) + T[q[3]]);
        }
    }
}

}  // namespace dg_direct
