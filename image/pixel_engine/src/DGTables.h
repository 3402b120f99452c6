// Shared look-up tables of the pixel engine: the 8-bit product table of the
// "over" blend, the luma tables, the two ordered-dither tables for 5-bit
// channels, the grey-to-RGBA table and the bilinear filter weight and sign
// tables. Each is built once, on first use (thread-safe), and kept until the
// process ends.
#pragma once
#include <cstdint>

// T[a][c] = trunc(c * (1 - a * k) + 0.5), k the single-precision 0.003921569;
// entry a * 256 + c.
const uint8_t* dg_product_table();
inline uint8_t dg_product(const uint8_t* table, int a, int c) { return table[((a & 255) << 8) | (c & 255)]; }

// i * 0.2989, i * 0.5866 and i * 0.1144 as floats.
struct DGLumaTables {
    float red[256];
    float green[256];
    float blue[256];
};
const DGLumaTables& dg_luma_tables();
// trunc(LR[r] + LG[g] + LB[b] + 0.5), summed in double precision.
inline int dg_rounded_grey(const DGLumaTables& t, int r, int g, int b) {
    return static_cast<int>(static_cast<double>(t.red[r & 255]) + t.green[g & 255] + t.blue[b & 255] + 0.5);
}
// trunc(LR[r] + LG[g] + LB[b]) without a rounding term.
inline int dg_plain_grey(const DGLumaTables& t, int r, int g, int b) {
    return static_cast<int>(static_cast<double>(t.red[r & 255]) + t.green[g & 255] + t.blue[b & 255]);
}

// 64 blocks of 256 levels (0 to 31): entry [(q * 8 + p) * 256 + v] is the 5-bit
// level of the 8-bit value v at row phase q and column phase p (phases 4 to 7
// repeat 0 to 3). dg_dither_table steps by 8 (Q = v >> 3); the scaled table by
// 255 / 31.
const uint32_t* dg_dither_table();
const uint32_t* dg_scaled_dither_table();
inline int dg_dither(const uint32_t* table, int row_phase, int column_phase, int v) {
    return static_cast<int>(table[((((row_phase & 3) << 3) | (column_phase & 3)) << 8) | (v & 255)]);
}
// The threshold matrix both tables use, [row phase][column phase].
extern const uint8_t dg_dither_thresholds[4][4];

// Entry i is the DG_RGBA8 pixel word (i, i, i, 255).
const uint32_t* dg_grey_table();

// Bilinear weights at 128 x 128 sub-pixel positions, [v sub][u sub]: the pixel
// holding the sample, its x-neighbour, y-neighbour and diagonal neighbour.
struct DGFilterWeights {
    float self, x, y, diagonal;
};
struct DGIntFilterWeights {
    int32_t self, x, y, diagonal;  // weights x 32768, rounded
};
const DGFilterWeights* dg_filter_weights();         // 16384 entries, [v * 128 + u]
const DGIntFilterWeights* dg_int_filter_weights();  // the same x 32768
// The integer weights in the order of the 2 x 2 block they fall on: top-left,
// top-right, bottom-left, bottom-right, the block's left column being the
// sample's own or the one before it as the neighbour lies right or left (bit 6
// of the u index), its top row likewise (bit 6 of the v index). The same values.
const DGIntFilterWeights* dg_int_block_weights();

// Direction of the neighbours in pixels, [v in the lower half][u in the right half].
struct DGNeighbourSign {
    int32_t dx, dy;
};
const DGNeighbourSign (&dg_sign_table())[2][2];
