#include "CoverageMasks.h"

#include "ProgramError.h"

namespace {
constexpr const char* kSource = "kaldra_plugins/vector/render/aaimager/src/CoverageMasks";

// Built once (thread-safe static initialisation), read-only afterwards.
struct Tables {
    CoverageMask amask[7][17][17];
    uint8_t range[8][8];
    CoverageMask expansion[256];

    Tables() {
        for (int kind = 0; kind < 7; ++kind)
            for (int i = 0; i <= 16; ++i)
                for (int j = 0; j <= 16; ++j) amask[kind][i][j] = half_plane(kind, i, j);
        amask[0][0][0] = 0;
        amask[2][16][0] = kFullMask;
        amask[5][16][0] = 0;
        amask[6][16][16] = kFullMask;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                uint8_t b = 0;
                for (int k = j; k <= i; ++k) b = static_cast<uint8_t>(b | (1u << k));
                range[j][i] = b;
            }
        for (int v = 0; v < 256; ++v) {
            CoverageMask m = 0;
            for (int k = 0; k < 8; ++k)
                if (v & (1 << k)) m |= CoverageMask{0xFF} << (8 * k);
            expansion[v] = m;
        }
    }

    static CoverageMask half_plane(int kind, int i, int j) {
        double a = 0, b = 0, c0 = 0;
        switch (kind) {
            case 0: a = -j; b = -i; c0 = i * j; break;
            case 1: a = -16; b = j - i; c0 = 16 * i; break;
            case 2: a = -j; b = 16 - i; c0 = i * j; break;
            case 3: a = i - j; b = 16; c0 = -16 * i; break;
            case 4: a = i - j; b = -16; c0 = 16 * j; break;
            case 5: a = i - 16; b = j; c0 = -i * j; break;
            default: a = i - 16; b = j - 16; c0 = 256 - i * j; break;
        }
        CoverageMask m = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const double x = 2 * c + 0.5, y = 2 * r + 0.5;
                if (a * x + b * y + c0 >= 0) m |= CoverageMask{1} << (8 * r + 7 - c);
            }
        return m;
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

namespace coverage_tables {
const CoverageMask (&amask)[7][17][17] = tables().amask;

CoverageMask mask_error() {
    program_error_stream(kSource, 66) << "Mask error\n";
    return 0;
}
}  // namespace coverage_tables

uint8_t subline_range(int first, int last) {
    if (first < 0) first = 0;
    if (last > 7) last = 7;
    if (first > 7 || last < 0) return 0;
    return tables().range[first][last];
}

uint8_t subline_mask(const EdgeCell& cell) {
    switch (cell.kind) {
        case 0:
        case 2: {
            const int r = (cell.exit - 16) >> 5;
            return r < 0 ? 0 : subline_range(0, r);
        }
        case 1:
            return 255;
        case 3:
        case 4: {
            const int r0 = (cell.entry + 16) >> 5, r1 = (cell.exit - 16) >> 5;
            if (r0 >= 8 || r1 < 0) return 0;
            return subline_range(r0, r1);
        }
        case 5:
        case 6: {
            const int r0 = (cell.entry + 16) >> 5;
            return r0 >= 8 ? 0 : subline_range(r0, 7);
        }
        default:
            program_error_stream(kSource, 100) << "Mask error\n";
            return 0;
    }
}

CoverageMask row_expansion(uint8_t v) { return tables().expansion[v]; }
