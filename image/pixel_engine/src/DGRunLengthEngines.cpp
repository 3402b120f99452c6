// Operation engines of the run-length rasters of painted drawings (DG_RUNS_LINE,
// DG_RUNS_FILL) into DG_RGBA8 and DG_BGRA8: placed and scaled draw, composite
// and replace. The colour table is brought into the destination's order once
// per call; runs are then written as runs of 32-bit words (a literal run laid
// over by a vector loop where the SIMD level allows), and the scaled forms
// spread each run over a precomputed span of destination columns.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "DGPixelEngine.h"
#include "DGRegistry.h"
#include "DGRunLength.h"
#include "DGSampling.h"
#include "DGSimdLoops.h"
#include "DGTables.h"
#include "SimdLevel.h"

namespace {

using dg_runs::Colours;

enum Mode { kDraw, kOver, kPut };

// Writes n destination pixels of one colour index by the operation's rule:
// draw writes the colour (0 for transparent); over leaves transparent pixels,
// writes opaque colours and blends the others; put writes every visible colour.
template <int M>
struct Painter {
    const Colours& colours;
    const uint8_t* product;

    void paint(uint8_t* p, int n, uint32_t index) const {
        uint32_t c;
        if (!colours.lookup(index, c)) {
            if constexpr (M == kDraw) dg_runs::fill32(p, n, 0);
            return;
        }
        if constexpr (M == kOver) {
            const uint32_t a = c >> 24;
            if (a != 255) return blend(p, n, c, a);
        }
        dg_runs::fill32(p, n, c);
    }

    void blend(uint8_t* p, int n, uint32_t c, uint32_t a) const {
        const uint8_t* T = product + (a << 8);
        const uint8_t c0 = static_cast<uint8_t>(c), c1 = static_cast<uint8_t>(c >> 8),
                      c2 = static_cast<uint8_t>(c >> 16), c3 = static_cast<uint8_t>(c >> 24);
        for (int i = 0; i < n; ++i, p += 4) {
            p[0] = static_cast<uint8_t>(c0 + T[p[0]]);
            p[1] = static_cast<uint8_t>(c1 + T[p[1]]);
            p[2] = static_cast<uint8_t>(c2 + T[p[2]]);
            p[3] = static_cast<uint8_t>(c3 + T[p[3]]);
        }
    }
};

// The vector loop laying a literal run over pixels by Painter<kOver>'s rule, or
// null where there is none (or none is to be used).
using OverLiteral = int (*)(uint8_t*, const uint32_t*, uint8_t, const uint8_t*, int);
OverLiteral over_literal_loop() {
#if defined(__x86_64__)
    const SimdLevel level = simd_level();
    if (level >= SimdLevel::AVX2) return &dg_simd::over_literal_avx2;
    if (level >= SimdLevel::SSE2) return &dg_simd::over_literal_sse2;
#endif
    return nullptr;
}

template <int Source, bool Bgra>
class RunLengthEngine final : public DGPixelEngine<Source> {
public:
    explicit RunLengthEngine(DGImage& image) : DGPixelEngine<Source>(image) {}

    void drawAt(DGImageRecord& d) override { placed<kDraw>(d); }
    void compositeAt(DGImageRecord& d) override { placed<kOver>(d); }
    void compositeAtReplace(DGImageRecord& d) override { placed<kPut>(d); }
    void drawIn(DGImageRecord& d, double x, double y, double w, double h) override { scaled<kDraw>(d, x, y, w, h); }
    void compositeIn(DGImageRecord& d, double x, double y, double w, double h) override {
        scaled<kOver>(d, x, y, w, h);
    }
    void compositeInReplace(DGImageRecord& d, double x, double y, double w, double h) override {
        scaled<kPut>(d, x, y, w, h);
    }

private:
    static constexpr bool kLine = Source == DG_RUNS_LINE;

    template <int M>
    void placed(DGImageRecord& d) {
        this->wanted_order_ = Bgra;
        const DGImageRecord& s = this->record_;
        DGImage& im = this->image();
        const int x0 = im.placement_x(), y0 = im.placement_y();
        const int x1 = std::min(x0 + im.clipped_width(), s.width);
        const int rows = im.clipped_height();
        if (!d.cursor || x0 < 0 || x1 <= x0 || rows <= 0) return;
        const Colours colours = dg_runs::ordered_colours(s, Bgra);
        const Painter<M> painter{colours, dg_product_table()};
        const size_t size = static_cast<size_t>(std::max<int64_t>(s.size_bytes, 0));
        OverLiteral over_literal = nullptr;
        if constexpr (kLine && M == kOver) over_literal = over_literal_loop();
        for (int j = 0; j < rows; ++j) {
            uint8_t* out = d.cursor + static_cast<intptr_t>(j) * d.bytes_per_row;
            const auto run = [&](int c, int n, uint32_t i) { painter.paint(out + 4 * static_cast<intptr_t>(c - x0), n, i); };
            // A literal word whose colours are all visible goes over at once.
            const auto literal = [&](int c, int n, uint32_t w, const uint8_t* extra, int k0) {
                uint8_t* p = out + 4 * static_cast<intptr_t>(c - x0);
                if (const uint32_t* block = colours.block(w & dg_runs::kLineHighIndexMask)) {
                    over_literal(p, block, k0 == 0 ? static_cast<uint8_t>(w) : extra[k0 - 1], extra + k0, n);
                    return;
                }
                dg_runs::each_of_literal(w, extra, k0, n, [&](int i, uint32_t index) { painter.paint(p + 4 * i, 1, index); });
            };
            size_t offset;
            int reached = x0;
            if (dg_runs::row_stream(s, y0 + j, offset))
                reached = over_literal ? dg_runs::decode_row<kLine>(s.data, size, offset, x0, x1, run, literal)
                                     : dg_runs::decode_row<kLine>(s.data, size, offset, x0, x1, run);
            reached = std::max(reached, x0);
            if (M == kDraw && reached < x1) dg_runs::fill32(out + 4 * static_cast<intptr_t>(reached - x0), x1 - reached, 0);
        }
    }

    // Source column t begins at destination column B(t) = trunc((t + sx / 2) / sx - fx),
    // counted like the placement offset from the rectangle's left; a run over the
    // source columns [t, u) covers the area's columns from B(t) up to B(u) - 1.
    template <int M>
    void scaled(DGImageRecord& d, double x, double y, double w, double h) {
        this->wanted_order_ = Bgra;
        const DGImageRecord& s = this->record_;
        DGImage& im = this->image();
        const int cw = im.clipped_width(), ch = im.clipped_height();
        const int sx = im.source_x(), sy = im.source_y();
        const int sw = std::min(im.source_width(), s.width - sx), sh = std::min(im.source_height(), s.height - sy);
        if (!d.cursor || cw <= 0 || ch <= 0 || sw <= 0 || sh <= 0 || s.width <= 0) return;
        const DGScaledSetup set = dg_scaled_setup(x, y, w, h, sw, sh);
        if (!(set.sx > 0)) return;
        const std::vector<int> rows = dg_scaled_rows(set, im.placement_y(), ch, sy, sy + sh - 1);
        // boundary[t]: B(t) kept inside the area and counted from its left edge.
        const int64_t ox = im.placement_x(), W = s.width;
        std::vector<int> boundary(static_cast<size_t>(W) + 1);
        for (int64_t t = 0; t <= W; ++t) {
            const double b = std::trunc((1 / set.sx) * (static_cast<double>(t) + set.half_x) - set.fx);
            const double inside = std::clamp(b, static_cast<double>(ox), static_cast<double>(ox + cw));  // NaN: none
            boundary[static_cast<size_t>(t)] = inside == inside ? static_cast<int>(inside - static_cast<double>(ox)) : 0;
        }
        // The source columns that reach the area.
        int first = 0;
        while (first < W && boundary[static_cast<size_t>(first) + 1] == 0) ++first;
        int limit = first;
        while (limit < W && boundary[static_cast<size_t>(limit)] < cw) ++limit;
        if (first >= limit) return;
        const Colours colours = dg_runs::ordered_colours(s, Bgra);
        const Painter<M> painter{colours, dg_product_table()};
        const size_t size = static_cast<size_t>(std::max<int64_t>(s.size_bytes, 0));
        const auto spread = [&](uint8_t* out, int t, int n, uint32_t i) {
            const int a = boundary[static_cast<size_t>(t)], b = boundary[static_cast<size_t>(t + n)];
            if (b > a) painter.paint(out + 4 * static_cast<intptr_t>(a), b - a, i);
        };
        for (int j = 0; j < ch; ++j) {
            uint8_t* out = d.cursor + static_cast<intptr_t>(j) * d.bytes_per_row;
            if (M == kDraw && j > 0 && rows[static_cast<size_t>(j)] == rows[static_cast<size_t>(j - 1)]) {
                std::memmove(out, out - d.bytes_per_row, 4 * static_cast<size_t>(cw));
                continue;
            }
            size_t offset;
            int reached = first;
            if (dg_runs::row_stream(s, rows[static_cast<size_t>(j)], offset))
                reached = dg_runs::decode_row<kLine>(s.data, size, offset, first, limit,
                                                     [&](int t, int n, uint32_t i) { spread(out, t, n, i); });
            reached = std::max(reached, first);
            if (M == kDraw && reached < limit) spread(out, reached, limit - reached, 0);  // a broken row: transparent
        }
    }
};

template <int Source, bool Bgra>
DGOpEngine* make_engine(DGImage& image) {
    return new (std::nothrow) RunLengthEngine<Source, Bgra>(image);
}

}  // namespace

void dg_register_run_length_engines() {
    static const DGOpRegistration registrations[] = {
        {&make_engine<DG_RUNS_LINE, false>, DG_RGBA8, DG_RUNS_LINE, 0},
        {&make_engine<DG_RUNS_LINE, true>, DG_BGRA8, DG_RUNS_LINE, 0},
        {&make_engine<DG_RUNS_FILL, false>, DG_RGBA8, DG_RUNS_FILL, 0},
        {&make_engine<DG_RUNS_FILL, true>, DG_BGRA8, DG_RUNS_FILL, 0},
    };
    for (const DGOpRegistration& r : registrations) register_op_engine(r);
}
