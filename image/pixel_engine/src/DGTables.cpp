/*
 * Supplies the lookup tables that replace per-pixel arithmetic: alpha products, luma parts, dither
 * levels, grey words and filter weights. The computed tables are function-local statics, filled on
 * the first call that needs them and then shared read-only, so callers must not free the returned
 * pointers. Both dither tables come from one constructor and differ only in how a value is split
 * into level and remainder. The float and integer filter weights are filled together, and the
 * block weights are a reordering of the integer ones.
 */
#include "DGTables.h"

#include <algorithm>
#include <cmath>

// Holds each value from 0 to 15 once; the comparison is strict, so a remainder of 0 never raises a
// level.
const uint8_t dg_dither_thresholds[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

namespace {

// Row a holds c * (1 - a / 255), rounded, so row 0 returns c unchanged and row 255 is all zero.
// For a = 128 and c = 200 the entry is 100.
struct ProductTable {
    uint8_t t[256 * 256];
    ProductTable() {
        const float k = 0.003921569f;
        for (int a = 0; a < 256; ++a) {
            const double f = 1.0 - static_cast<double>(static_cast<float>(a) * k);
            for (int c = 0; c < 256; ++c) t[a * 256 + c] = static_cast<uint8_t>(static_cast<int>(c * f + 0.5));
        }
    }
};

struct DitherTable {
    uint32_t t[64 * 256];
    // level(v) = Q + 1 when R exceeds the phase's threshold, else Q.
    template <typename Split>
    explicit DitherTable(Split split) {
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                // The 4x4 thresholds repeat to fill the 8x8 phases of the index.
                const unsigned threshold = dg_dither_thresholds[row & 3][col & 3];
                for (int v = 0; v < 256; ++v) {
                    unsigned q, r;
                    split(v, q, r);
                    t[(row * 8 + col) * 256 + v] = r > threshold ? q + 1 : q;
                }
            }
    }
};

// Weights of a sample and its x, y and diagonal neighbours for 128 sub-pixel steps each way, taken
// as the overlap of two unit squares.
struct WeightTables {
    DGFilterWeights f[128 * 128];
    DGIntFilterWeights i[128 * 128];
    WeightTables() {
        auto area = [](double dx, double dy) {
            return std::fabs((std::min(1.0, dx + 1.0) - std::max(0.0, dx)) *
                             (std::min(1.0, dy + 1.0) - std::max(0.0, dy)));
        };
        auto fixed = [](double w) { return static_cast<int32_t>(w * 32768.0 + 0.5); };
        for (int vi = 0; vi < 128; ++vi)
            for (int uj = 0; uj < 128; ++uj) {
                const double a = uj / 128.0 - 0.5, b = vi / 128.0 - 0.5;
                // The neighbour lies on the side the offset leans to, which makes the four weights
                // add up to 1. For uj = 96 and vi = 64, a is 0.25 and b is 0, giving 0.75, 0.25, 0
                // and 0.
                const double nx = uj / 128.0 >= 0.5 ? a - 1.0 : a + 1.0;
                const double ny = vi / 128.0 >= 0.5 ? b - 1.0 : b + 1.0;
                const double s = area(a, b), x = area(nx, b), y = area(a, ny), d = area(nx, ny);
                f[vi * 128 + uj] = {static_cast<float>(s), static_cast<float>(x), static_cast<float>(y),
                                    static_cast<float>(d)};
                // The weights are multiples of 1/16384, so the fixed values are exact and add up
                // to 32768.
                i[vi * 128 + uj] = {fixed(s), fixed(x), fixed(y), fixed(d)};
            }
    }
};

const WeightTables& weight_tables() {
    static const WeightTables tables;
    return tables;
}

}  // namespace

const uint8_t* dg_product_table() {
    static const ProductTable table;
    return table.t;
}

const DGLumaTables& dg_luma_tables() {
    static const DGLumaTables tables = [] {
        DGLumaTables t;
        for (int i = 0; i < 256; ++i) {
            // The three factors add up to 0.9999, so white comes to about 254.97.
            t.red[i] = static_cast<float>(i * 0.2989);
            t.green[i] = static_cast<float>(i * 0.5866);
            t.blue[i] = static_cast<float>(i * 0.1144);
        }
        return t;
    }();
    return tables;
}

const uint32_t* dg_dither_table() {
    static const DitherTable table([](int v, unsigned& q, unsigned& r) {
        q = static_cast<unsigned>(v) >> 3;
        // At v = 100, q is 12 and r is 8, so half of the 16 thresholds give 13. A zero remainder
        // at q = 31 keeps the level within 5 bits.
        r = q < 31 ? 2u * (static_cast<unsigned>(v) & 7u) : 0u;
    });
    return table.t;
}

const uint32_t* dg_scaled_dither_table() {
    static const DitherTable table([](int v, unsigned& q, unsigned& r) {
        const double step = 255.0 / 31.0;
        q = static_cast<unsigned>(v / step);
        // Steps are 255 / 31 wide here, so v = 8 has q = 0 and r = 16, above every threshold, and
        // always gives level 1.
        r = q < 31 ? static_cast<unsigned>(2.0 * v - 2.0 * q * step) : 0u;
    });
    return table.t;
}

const uint32_t* dg_grey_table() {
    struct GreyTable {
        uint32_t t[256];
        GreyTable() {
            for (uint32_t i = 0; i < 256; ++i) t[i] = i | (i << 8) | (i << 16) | 0xFF000000u;
        }
    };
    static const GreyTable table;
    return table.t;
}

const DGFilterWeights* dg_filter_weights() { return weight_tables().f; }
const DGIntFilterWeights* dg_int_filter_weights() { return weight_tables().i; }

// Reorders each entry to top left, top right, bottom left, bottom right. Bits 64 and 64 * 128 of k
// tell whether the neighbours lie right and below; uj = 32, vi = 64 gives 8192, 24576, 0, 0.
const DGIntFilterWeights* dg_int_block_weights() {
    struct Table {
        DGIntFilterWeights t[128 * 128];
        Table() {
            const DGIntFilterWeights* w = dg_int_filter_weights();
            for (int k = 0; k < 128 * 128; ++k) {
                const bool right = (k & 64) != 0, down = (k & (64 * 128)) != 0;
                // The sample's row and its neighbour row, each left to right.
                const int32_t own[2] = {right ? w[k].self : w[k].x, right ? w[k].x : w[k].self};
                const int32_t other[2] = {right ? w[k].y : w[k].diagonal, right ? w[k].diagonal : w[k].y};
                const int32_t* top = down ? own : other;
                const int32_t* bottom = down ? other : own;
                t[k] = {top[0], top[1], bottom[0], bottom[1]};
            }
        }
    };
    static const Table table;
    return table.t;
}

// The second index sets the sign of the first component, and the first index that of the second.
const DGNeighbourSign (&dg_sign_table())[2][2] {
    static const DGNeighbourSign signs[2][2] = {{{-1, -1}, {1, -1}}, {{-1, 1}, {1, 1}}};
    return signs;
}
