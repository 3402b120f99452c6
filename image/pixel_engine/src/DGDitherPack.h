// Ordered dithering of 8-bit colour into the 16-bit pixel types: the packings
// of the 5-bit layouts and one row loop (draw, blend or replace) shared by every
// engine that writes them, with the phases the 5-bit pixel engines keep (row
// phase from the destination's y_start plus the row, column phase from its
// x_start stepping back one per pixel, green and blue one and two phases on).
// Use: dg_dither_pack::pack_row<Mode>(DGFixedPack<11, 6, 1>{}, dg_dither_table(), ...)
// with a fetch giving the DG_RGBA8 bytes of each destination pixel.
#pragma once
#include <cstdint>

#include "DGImageRecord.h"

namespace dg_dither_pack {

// Fixed bit positions of the three 5-bit fields (red at RS, green at GS, blue at BS).
template <int RS, int GS, int BS>
struct FixedPack {
    uint32_t pack(uint32_t r, uint32_t g, uint32_t b) const { return (r << RS) | (g << GS) | (b << BS); }
    // Each field shifted left by 3, without filling the low bits.
    void widen(uint32_t w, uint32_t& r, uint32_t& g, uint32_t& b) const {
        r = ((w >> RS) & 31u) << 3;
        g = ((w >> GS) & 31u) << 3;
        b = ((w >> BS) & 31u) << 3;
    }
};

// DG_RGB16_MASKED: positions, masks and expand counts from the destination record.
struct MaskedPack {
    explicit MaskedPack(const DGImageRecord& r)
        : mask{r.red_mask, r.green_mask, r.blue_mask},
          shift{r.red_shift & 31, r.green_shift & 31, r.blue_shift & 31},
          expand{r.red_expand & 31, r.green_expand & 31, r.blue_expand & 31} {}
    uint32_t pack(uint32_t r, uint32_t g, uint32_t b) const {
        return (r << shift[0]) | (g << shift[1]) | (b << shift[2]);
    }
    void widen(uint32_t w, uint32_t& r, uint32_t& g, uint32_t& b) const {
        r = ((w & mask[0]) >> shift[0]) << expand[0];
        g = ((w & mask[1]) >> shift[1]) << expand[1];
        b = ((w & mask[2]) >> shift[2]) << expand[2];
    }
    uint32_t mask[3];
    int shift[3];
    int expand[3];
};

enum Mode { kDraw = 0, kOver = 1, kPut = 2 };

// Whether a fetch may answer null (leave the pixel): true unless the fetch type
// declares `static constexpr bool may_skip = false`.
template <class F>
constexpr bool fetch_may_skip() {
    if constexpr (requires { F::may_skip; }) return F::may_skip;
    else return true;
}

// The four dither blocks of one row phase, indexed by column phase.
struct RowBlocks {
    const uint32_t* at[4];
    RowBlocks(const uint32_t* table, int row_phase) {
        for (int c = 0; c < 4; ++c) at[c] = table + ((((row_phase & 3) << 3) | c) << 8);
    }
    // The packed pixel of (r, g, b) at column phase c.
    template <class Pack>
    uint32_t pixel(const Pack& pack, int c, uint32_t r, uint32_t g, uint32_t b) const {
        return pack.pack(at[c & 3][r & 255], at[(c + 1) & 3][g & 255], at[(c + 2) & 3][b & 255]);
    }
};

// One row of n 16-bit destination pixels from `dst`: fetch(j) gives the R, G, B,
// A bytes (premultiplied) for destination pixel j, or null to leave it. kDraw
// dithers the colour; kPut does so where alpha is not 0; kOver leaves alpha-0
// pixels, dithers alpha-255 ones and otherwise widens the destination, blends
// each channel as s + T[a][d] (T the product table) and dithers the result.
// `table` is one of the dither tables (dg_dither_table, dg_scaled_dither_table).
template <int Mode, class Pack, class Fetch>
inline void pack_row(const Pack& pack, const uint32_t* table, const uint8_t* product, int row_phase,
                     int column_phase, uint8_t* dst, int n, const Fetch& fetch) {
    const RowBlocks blocks(table, row_phase);
    int c = column_phase & 3;
    for (int j = 0; j < n; ++j, c = (c + 3) & 3) {
        const uint8_t* s = fetch(j);
        if constexpr (fetch_may_skip<Fetch>())
            if (!s) continue;
        uint32_t r = s[0], g = s[1], b = s[2];
        uint8_t* q = dst + 2 * static_cast<intptr_t>(j);
        if constexpr (Mode != kDraw) {
            const uint32_t a = s[3];
            if (a == 0) continue;
            if (Mode == kOver && a != 255) {
                uint32_t dr, dg, db;
                pack.widen(static_cast<uint32_t>(q[0] | (q[1] << 8)), dr, dg, db);
                const uint8_t* T = product + (a << 8);
                r += T[dr & 255];
                g += T[dg & 255];
                b += T[db & 255];
            }
        }
        const uint32_t w = blocks.pixel(pack, c, r, g, b);
        q[0] = static_cast<uint8_t>(w);
        q[1] = static_cast<uint8_t>(w >> 8);
    }
}

}  // namespace dg_dither_pack
