#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "ChangeManager.h"
#include "ColourCodes.h"
#include "DrawingRenderer.h"
#include "PaletteLookupTable.h"
#include "QORPixmap.h"
#include "RenderColour.h"
#include "SpanScaler.h"
#include "drawing_fixture.h"

namespace {

constexpr int kInk = 0x101, kRed = 0x102, kBlue = 0x103, kBlend = 0x104, kThick = 0x105, kWhite = 0x106,
              kSoftThick = 0x107;

class Renderer : public ::testing::Test {
protected:
    void SetUp() override {
        models->set(0, system_pal_template());
        models->set(1, &model);
        palette.add_attribute_raw(1, VisualAttribute(QORColour(0.2, 0.4, 0.6)));
        palette.add_attribute_raw(2, VisualAttribute(QORColour(1, 0, 0)));
        palette.add_attribute_raw(3, VisualAttribute(QORColour(0, 0, 1)));
        palette.add_attribute_raw(4, VisualAttribute(0.5f));
        palette.add_attribute_raw(5, VisualAttribute(QORColour(0, 1, 0), 2.0f, 1.0f));
        palette.add_attribute_raw(6, VisualAttribute(QORColour(1, 1, 1)));
        palette.add_attribute_raw(7, VisualAttribute(QORColour(0.4, 0.6, 0.8), 2.0f, 1.0f));
        table.add_palette(&palette, false);
        system.add_attribute_raw(SysTransparent, VisualAttribute(QORColour(0, 0, 0)));
        table.add_palette(&system, false);
    }
    void set_background(const QORColour& c) { system.set_attribute_raw(SysTransparent, VisualAttribute(c)); }
    // A set of n copies of the fixture table.
    PaletteLookupSet* tables(int n = 1) {
        auto* s = new PaletteLookupSet(n, &table, 0, false);
        for (int i = 1; i < n; ++i) s->set(i, &table, false);
        return s;
    }
    static RatioTransform scale(int xn, int xd, int yn = 1, int yd = 1) {
        return RatioTransform(Ratio(xn, xd), Ratio(yn, yd));
    }
    // Renderer row y, as bytes.
    static std::vector<int> pixels(const QORPixmap& p, int y) {
        const std::uint8_t* r = p.data() + static_cast<std::ptrdiff_t>(p.height() - 1 - y) * p.bytes_per_row();
        return std::vector<int>(r, r + p.width() * p.samples_per_pixel());
    }
    // The rows of each drawing rendered at t over area, each into a dw x dh
    // pixmap of the same bytes to start with (byte() for each, taken once).
    template <class Byte>
    std::vector<std::vector<std::vector<int>>> render_each(const std::vector<const DrawingLayers*>& drawings,
                                                           const RatioTransform& t, const IntRect& area, int dw, int dh,
                                                           bool alpha, bool vertical, Byte byte) {
        std::vector<std::uint8_t> start;
        std::vector<std::vector<std::vector<int>>> got(drawings.size());
        for (std::size_t i = 0; i < drawings.size(); ++i) {
            QORPixmap p(dw, dh, alpha ? 4u : 3u, 8, nullptr, false);
            if (!p.data()) p.allocate_data();
            if (i == 0)
                for (std::size_t b = 0; b < p.data_size(); ++b) start.push_back(byte());
            std::memcpy(p.data(), start.data(), start.size());
            {
                DrawingRenderer r(drawings[i], t, area, tables(), &p, false, false, false, vertical, -1, -1, nullptr);
                r.render();
            }
            for (int y = 0; y < dh; ++y) got[i].push_back(pixels(p, y));
        }
        return got;
    }
    // Renderer row y of an 8- or 16-bit pixmap, as samples.
    static std::vector<int> samples(const QORPixmap& p, int y) {
        const std::uint8_t* r = p.data() + static_cast<std::ptrdiff_t>(p.height() - 1 - y) * p.bytes_per_row();
        const int n = p.width() * static_cast<int>(p.samples_per_pixel());
        if (p.bits_per_sample() != 16) return std::vector<int>(r, r + n);
        std::vector<std::uint16_t> v(static_cast<std::size_t>(n));
        std::memcpy(v.data(), r, v.size() * 2);
        return std::vector<int>(v.begin(), v.end());
    }
    // A w x h pixmap of the given depth whose every row holds `row` (8-bit
    // samples, widened × 257 at 16 bits).
    static std::unique_ptr<QORPixmap> filled(int w, int h, unsigned samples, int bits, const std::vector<int>& row) {
        auto p = std::make_unique<QORPixmap>(w, h, samples, bits, nullptr, false);
        if (!p->data()) p->allocate_data();
        for (int y = 0; y < h; ++y) {
            std::uint8_t* r = p->data() + static_cast<std::ptrdiff_t>(y) * p->bytes_per_row();
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (bits == 16) {
                    const auto v = static_cast<std::uint16_t>(row[i] * 257);
                    std::memcpy(r + 2 * i, &v, 2);
                } else {
                    r[i] = static_cast<std::uint8_t>(row[i]);
                }
            }
        }
        return p;
    }
    // Only the line effects into p, as the rendered-drawing cache runs them.
    void line_effects(FixtureDrawing& d, QORPixmap& p) {
        DrawingRenderer r(&d, scale(1, 1), IntRect(p.height(), 0, 0, p.width()), tables(), &p, false, false, false,
                          false, -1, -1, nullptr);
        r.apply_line_effects();
    }
    QORPixmap* render(FixtureDrawing& d, const RatioTransform& t, IntVector2 size, bool alpha, bool clear,
                      int blend_limit = -1, int thick_limit = -1) {
        DrawingRenderer r(&d, t, size, tables(), alpha, clear, true, false, false, blend_limit, thick_limit, nullptr);
        r.render();
        return r.take_pixmap();
    }

    PalTemplate model;
    PalPalette palette{nullptr, &model};
    PalPalette system{nullptr, system_pal_template()};
    PalTemplateTable* models = new PalTemplateTable();
    PaletteLookupTable table{models, true};
};

TEST_F(Renderer, InitialFillAndFirstInk) {
    struct Case {
        const char* name;
        bool alpha, clear;
        QORColour background;
        FixtureRun ink;
        std::vector<int> want;  // row 0
    };
    const Case cases[] = {
        {"clear RGBA", true, true, QORColour(0, 0, 0), {0, 0, kInk, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"opaque ink on RGBA", true, true, QORColour(0, 0, 0), {0, 0, kInk}, {51, 102, 153, 255, 0, 0, 0, 0}},
        {"grey background", false, false, QORColour(0.5), {0, 0, kInk, 0}, {128, 128, 128, 128, 128, 128}},
        {"white over black keeps 254", false, false, QORColour(0, 0, 0), {0, 1, kWhite},
         {254, 254, 254, 254, 254, 254}},
        {"transparent ink", false, false, QORColour(0, 0, 0), {0, 1, SysTransparent}, {0, 0, 0, 0, 0, 0}},
        {"half cover on RGB", false, false, QORColour(0, 0, 0), {0, 0, kWhite, 128},
         {(255 * 128) / 256, (255 * 128) / 256, (255 * 128) / 256, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        set_background(c.background);
        FixtureDrawing d(2, 1);
        d.greys.push_back({{0, {c.ink}}});
        std::unique_ptr<QORPixmap> p(render(d, scale(1, 1), IntVector2(2, 1), c.alpha, c.clear));
        EXPECT_EQ(pixels(*p, 0), c.want) << c.name;
    }
}

TEST_F(Renderer, PartCoverOverPixelsWithAlpha) {
    struct Case {
        FixtureRun under, over;
        std::vector<int> want;
    };
    const Case cases[] = {
        {{0, 0, kWhite, 128, {128}}, {0, 0, kRed, 128, {128}}, {128, 42, 42, 128}},
        {{0, 0, kWhite, 128}, {0, 0, kRed, 128}, {128, 42, 42, 128}},
        {{0, 0, kWhite, 255}, {0, 0, kRed, 0, {128}}, {255, 127, 127, 255}},
    };
    for (const Case& c : cases) {
        FixtureDrawing d(1, 1);
        d.greys.push_back({{0, {c.under, c.over}}});
        std::unique_ptr<QORPixmap> p(render(d, scale(1, 1), IntVector2(1, 1), true, true));
        EXPECT_EQ(pixels(*p, 0), c.want);
    }
}

TEST_F(Renderer, ColouredBackgroundIsPaintedOnlyUnderPaint) {
    set_background(QORColour(0.0, 0.0, 1.0));
    FixtureDrawing d(3, 1);
    d.fills.push_back({{0, {{0, 0, SysTransparent}, {1, 1, kRed}}}});
    auto* p = new QORPixmap(3, 1, 3u, 8, nullptr, false);
    if (!p->data()) p->allocate_data();
    std::memset(p->data(), 7, p->data_size());
    {
        DrawingRenderer r(&d, scale(1, 1), IntRect(1, 0, 0, 3), tables(), p, true, true, false, false, -1, -1, nullptr);
        r.render();
    }
    EXPECT_EQ(pixels(*p, 0), (std::vector<int>{0, 0, 255, 255, 0, 0, 7, 7, 7}));
    delete p;
}

TEST_F(Renderer, RegToInkAroundTheDrawingsOwnInk) {
    // Own ink blue over the pixel; the reg-to layer has Reg Under and Reg
    // Over ink there, drawn in its overridden colours.
    const VisualAttribute reg(QORColour(1, 0, 0));
    table.set_reg_over_under_override(&reg);
    FixtureDrawing d(2, 1);
    d.greys.push_back({{0, {{0, 0, kBlue, 128}, {1, 1, kBlue, 128}}}});
    d.greys.push_back({{0, {{0, 0, SysRegUnder, 255}, {1, 1, SysRegOver, 255}}}});
    DrawingRenderer r(&d, scale(1, 1), IntVector2(2, 1), tables(2), false, false, true, false, false, -1, -1, nullptr);
    r.render();
    std::unique_ptr<QORPixmap> p(r.take_pixmap());
    const std::vector<int> got = pixels(*p, 0);
    // Under: red first, then half blue over it. Over: half blue, then red.
    EXPECT_EQ(got[0], (254 * 128) / 256);
    EXPECT_EQ(got[2], (255 * 128) / 256);
    EXPECT_EQ(got[3], 254);
    EXPECT_EQ(got[5], (255 * 128) / 256 * 1 / 256);
}

TEST_F(Renderer, RegToCoverageUsesTheOwnClampTable) {
    FixtureDrawing d(1, 1);
    d.greys.push_back({});
    d.greys.push_back({{0, {{0, 0, kWhite, 0, {100}}}}});
    d.clamps.push_back(std::vector<std::uint8_t>(256, 255));
    d.clamps.push_back(std::vector<std::uint8_t>(256, 0));
    DrawingRenderer r(&d, scale(1, 1), IntVector2(1, 1), tables(2), false, false, true, false, false, -1, -1, nullptr);
    r.render();
    std::unique_ptr<QORPixmap> p(r.take_pixmap());
    EXPECT_EQ(pixels(*p, 0), (std::vector<int>{254, 254, 254}));
}

TEST_F(Renderer, ConstantAndLiteralRunsTakeCoverageThroughTheClampTable) {
    // Scanned greys (255 paper) through the complemented table: one grey gives
    // the same pixel whether the drawing hands it on as a run or a literal.
    std::vector<std::uint8_t> complement(256);
    for (int g = 0; g < 256; ++g) complement[static_cast<std::size_t>(g)] = static_cast<std::uint8_t>(255 - g);
    for (const int grey : {0, 100, 254}) {
        std::vector<int> got[2];
        for (const bool literal : {false, true}) {
            FixtureDrawing d(1, 1);
            FixtureRun run{0, 0, kRed, grey};
            if (literal) run.greys = {static_cast<std::uint8_t>(grey)};
            d.greys.push_back({{0, {run}}});
            d.clamps.push_back(complement);
            std::unique_ptr<QORPixmap> p(render(d, scale(1, 1), IntVector2(1, 1), true, true));
            got[literal] = pixels(*p, 0);
        }
        EXPECT_EQ(got[0], got[1]) << grey;
        EXPECT_EQ(got[0][3], 255 - grey) << grey;
    }
}

TEST_F(Renderer, BlendLimitLeavesEffectPixelsOut) {
    struct Case {
        int code, limit;
        bool literal;
        bool drawn;
    };
    const Case cases[] = {
        {kBlend, 0, false, true},  {kBlend, 0, true, true},  {kBlend, 3, false, false},
        {kBlend, 3, true, false},  {kThick, 3, false, true}, {kThick, 3, true, false},
    };
    for (const Case& c : cases) {
        FixtureDrawing d(1, 1);
        FixtureRun run{0, 0, c.code};
        if (c.literal) run.greys = {255};
        d.greys.push_back({{0, {run}}});
        std::unique_ptr<QORPixmap> p(render(d, scale(1, 1), IntVector2(1, 1), true, true, c.limit, 0));
        EXPECT_EQ(pixels(*p, 0)[3] != 0, c.drawn) << c.code << " " << c.limit << " " << c.literal;
    }
}

TEST_F(Renderer, ReducingAveragesSourcePixels) {
    FixtureDrawing d(4, 1);
    d.greys.push_back({{0, {{0, 0, kRed}, {1, 1, kBlue}, {2, 3, kWhite}}}});
    std::unique_ptr<QORPixmap> p(render(d, scale(1, 2), IntVector2(2, 1), true, true));
    EXPECT_EQ(pixels(*p, 0), (std::vector<int>{127, 0, 127, 255, 255, 255, 255, 255}));
    // Each group of four literal bytes takes its first three.
    FixtureDrawing lit(8, 1);
    lit.greys.push_back({{0, {{0, 7, kWhite, 0, {255, 255, 255, 0, 255, 0, 0, 255}}}}});
    p.reset(render(lit, scale(1, 4), IntVector2(2, 1), true, true));
    EXPECT_EQ(pixels(*p, 0), (std::vector<int>{255, 255, 255, 255, 85, 85, 85, 85}));
}

// Random rows reduced in x onto pixels of any bytes, against the averaging
// rules worked through directly: each constant run adds its colour over the
// source pixels of each destination pixel, each literal pixel group its first
// pixel and those before its last, then the row's averages go over.
TEST_F(Renderer, ReducedRowsFollowTheAveragingRules) {
    std::mt19937 rng(24);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int codes[] = {kInk, kRed, kBlue, kWhite};
    const std::pair<int, int> scales[] = {{1, 2}, {1, 3}, {2, 5}, {3, 8}, {1, 7}, {5, 6}};
    for (int trial = 0; trial < 400; ++trial) {
        const auto [num, den] = scales[pick(static_cast<int>(std::size(scales)))];
        const int w = 1 + pick(80), dw = std::max(1, w * num / den);
        const bool alpha = trial % 2 == 0;
        FixtureDrawing d(w, 1);
        std::vector<FixtureRun> runs;
        for (int x = pick(3); x < w; x += pick(3)) {
            const int x1 = std::min(w - 1, x + pick(12));
            const int grey = pick(3) == 0 ? 255 : pick(256);
            std::vector<std::uint8_t> greys;
            if (pick(2))
                for (int i = x; i <= x1; ++i)
                    greys.push_back(static_cast<std::uint8_t>(pick(3) == 0 ? 255 : pick(256)));
            runs.push_back({x, x1, codes[pick(4)], grey, greys});
            x = x1 + 1;
        }
        d.greys.push_back({{0, runs}});
        auto* p = new QORPixmap(dw, 1, alpha ? 4u : 3u, 8, nullptr, false);
        if (!p->data()) p->allocate_data();
        for (std::size_t i = 0; i < p->data_size(); ++i)
            p->data()[i] = static_cast<std::uint8_t>(pick(3) == 0 ? 255 : pick(256));
        std::vector<int> want = pixels(*p, 0);

        const RatioTransform t = scale(num, den);
        const IntRect area(1, 0, 0, dw);
        GreySpanScaler s(t, area, IntVector2(w, 1), false, nullptr, nullptr, nullptr, 0, 0, nullptr);
        std::vector<std::array<std::uint32_t, 5>> sums(static_cast<std::size_t>(dw));
        const auto add = [&](int j, const RenderColour& c, int a, std::uint32_t n) {
            const std::array<int, 3> pm = a < 255 ? std::array<int, 3>{c.r * a / 255, c.g * a / 255, c.b * a / 255}
                                                  : std::array<int, 3>{c.r, c.g, c.b};
            auto& e = sums[static_cast<std::size_t>(j)];
            for (int k = 0; k < 3; ++k)
                e[static_cast<std::size_t>(k)] += static_cast<std::uint32_t>(pm[static_cast<std::size_t>(k)]) * n;
            e[3] += static_cast<std::uint32_t>(a) * n;
            e[4] += n;
        };
        for (const FixtureRun& r : runs) {
            const int x0 = std::max<int>(r.x0, s.first_source_x()), x1 = std::min<int>(r.x1, s.source_x_limit() - 1);
            if (x0 > x1) continue;
            const RenderColour c = straight_colour(table, r.code);
            const int d0 = s.dest_start(static_cast<std::uint16_t>(x0)),
                      d1 = s.dest_end(static_cast<std::uint16_t>(x1));
            if (r.greys.empty()) {
                if (r.grey == 0) continue;
                for (int j = d0; j <= d1; ++j) {
                    const int lo = std::max(x0, s.src_start(static_cast<std::uint16_t>(j)));
                    const int hi = std::min(x1, s.src_start(static_cast<std::uint16_t>(j + 1)) - 1);
                    if (hi >= lo) add(j, c, r.grey, static_cast<std::uint32_t>(hi - lo + 1));
                }
                continue;
            }
            const int o = x1 - x0 + 1, m = d1 - d0 + 1;
            for (int j = 0; j < m; ++j) {
                const int first = j * o / m, last = (j + 1) * o / m - 1;
                for (int k = first; k == first || k < last; ++k)
                    add(d0 + j, c, r.greys[static_cast<std::size_t>(x0 - r.x0 + k)], 1);
            }
        }
        const int bpp = alpha ? 4 : 3;
        for (int x = 0; x < dw; ++x) {
            const auto& e = sums[static_cast<std::size_t>(x)];
            if (e[4] == 0) continue;
            int* px = want.data() + x * bpp;
            const int A = static_cast<int>(e[3] / e[4]);
            const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
            if (!alpha) {
                for (int k = 0; k < 3; ++k)
                    px[k] = clamp(static_cast<int>(e[static_cast<std::size_t>(k)] / e[4]) + (px[k] * (256 - A) >> 8));
                continue;
            }
            if (A == 0) continue;
            const int D = px[3], E = clamp(D + A - (A * D >> 8)), M = std::max(D, A);
            for (int k = 0; k < 3; ++k)
                px[k] =
                    clamp(M * ((px[k] * (256 - A) >> 8) + static_cast<int>(e[static_cast<std::size_t>(k)] / e[4])) / E);
            px[3] = M;
        }
        {
            DrawingRenderer r(&d, t, area, tables(), p, false, false, false, false, -1, -1, nullptr);
            r.render();
        }
        ASSERT_EQ(pixels(*p, 0), want) << "trial " << trial << ": " << w << " pixels at " << num << "/" << den;
        delete p;
    }
}

// Hands the renderer its runs through a copy of the pass's scaler, whose x
// mapping the renderer has not laid out: each run maps its pixels itself.
class SelfMappedDrawing : public FixtureDrawing {
public:
    using FixtureDrawing::FixtureDrawing;
    void render_grey(int k, GreySpanScaler& s, int level, const DrawOneBitRLERunArray* mask,
                     bool first) const override {
        GreySpanScaler copy(s);
        FixtureDrawing::render_grey(k, copy, level, mask, first);
    }
};

TEST_F(Renderer, ReducedRunsLookedUpMatchRunsMappedThemselves) {
    std::mt19937 rng(31);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int codes[] = {kInk, kRed, kBlue, kWhite};
    // x and y scales: reductions, a reduction in y only, one past a halving.
    const std::array<int, 4> scales[] = {{1, 3, 1, 3}, {1, 8, 1, 8}, {2, 5, 1, 2}, {3, 8, 3, 8},
                                         {1, 1, 1, 4}, {5, 6, 1, 1}, {1, 2, 2, 1}, {1, 7, 1, 5}};
    for (int trial = 0; trial < 200; ++trial) {
        const auto [xn, xd, yn, yd] = scales[pick(static_cast<int>(std::size(scales)))];
        const int w = 1 + pick(150), h = 1 + pick(12);
        const int dw = std::max(1, w * xn / xd), dh = std::max(1, h * yn / yd);
        FixtureDrawing::Rows rows;
        for (int y = 0; y < h; ++y)
            for (int x = pick(3); x < w; x += pick(3)) {
                const int x1 = std::min(w - 1, x + pick(20));
                std::vector<std::uint8_t> greys;
                if (pick(2))
                    for (int i = x; i <= x1; ++i)
                        greys.push_back(static_cast<std::uint8_t>(pick(3) == 0 ? 255 : pick(256)));
                rows[y].push_back({x, x1, codes[pick(4)], pick(3) == 0 ? 255 : pick(256), greys});
                x = x1 + 1;
            }
        std::vector<std::uint8_t> clamps;
        if (pick(3) == 0)
            for (int g = 0; g < 256; ++g) clamps.push_back(static_cast<std::uint8_t>(pick(256)));
        FixtureDrawing looked_up(w, h);
        SelfMappedDrawing mapped(w, h);
        for (FixtureDrawing* d : {&looked_up, static_cast<FixtureDrawing*>(&mapped)}) {
            d->greys.push_back(rows);
            d->clamps.push_back(clamps);
            d->levels = 1 + pick(3);
        }
        mapped.levels = looked_up.levels;
        const bool alpha = pick(2) == 0, vertical = pick(2) == 0;
        // A part of the pixmap, so that runs fall outside the area's columns too.
        const int ax = pick(dw), ay = pick(dh);
        const IntRect area(ay + 1 + pick(dh - ay), ay, ax, ax + 1 + pick(dw - ax));
        const auto got = render_each({&looked_up, &mapped}, scale(xn, xd, yn, yd), area, dw, dh, alpha, vertical,
                                     [&] { return static_cast<std::uint8_t>(pick(3) == 0 ? 255 : pick(256)); });
        ASSERT_EQ(got[0], got[1]) << "trial " << trial << ": " << w << " x " << h << " at " << xn << "/" << xd
                                  << " by " << yn << "/" << yd << (vertical ? ", accumulating rows" : "");
    }
}

TEST_F(Renderer, RowsHandedOverWholeMatchRunsHandedOverOneByOne) {
    std::mt19937 rng(47);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int codes[] = {kInk, kRed, kBlue, kWhite};
    // Whole scales and reductions; one enlarging in x while reducing in y.
    const std::array<int, 4> scales[] = {{1, 1, 1, 1}, {1, 3, 1, 3}, {1, 8, 1, 8}, {3, 8, 3, 8},
                                         {2, 5, 1, 2}, {1, 1, 1, 4}, {2, 1, 1, 2}};
    for (const auto& [xn, xd, yn, yd] : scales)
        for (int trial = 0; trial < 40; ++trial) {
            // Many short runs, so that most start and end inside a pixel's
            // group; now and then one longer than a group's sums can take.
            const int w = 1 + pick(pick(4) == 0 ? 700 : 120), h = 1 + pick(10);
            const int dw = std::max(1, w * xn / xd), dh = std::max(1, h * yn / yd);
            FixtureDrawing::Rows rows;
            for (int y = 0; y < h; ++y)
                for (int x = pick(3); x < w; x += pick(3)) {
                    const int x1 = std::min(w - 1, x + (pick(40) == 0 ? 300 + pick(200) : pick(4)));
                    std::vector<std::uint8_t> greys;
                    if (pick(2))
                        for (int i = x; i <= x1; ++i)
                            greys.push_back(static_cast<std::uint8_t>(pick(3) == 0 ? 255 : pick(256)));
                    rows[y].push_back({x, x1, codes[pick(4)], pick(3) == 0 ? 255 : pick(256), greys});
                    x = x1 + 1;
                }
            std::vector<std::uint8_t> clamps;
            if (pick(3) == 0)
                for (int g = 0; g < 256; ++g) clamps.push_back(static_cast<std::uint8_t>(pick(256)));
            // Run by run; whole rows; whole rows through a copy of the scaler.
            FixtureDrawing by_run(w, h), whole(w, h);
            SelfMappedDrawing copied(w, h);
            FixtureDrawing* drawings[] = {&by_run, &whole, &copied};
            const int levels = 1 + pick(3);
            for (FixtureDrawing* d : drawings) {
                d->greys.push_back(rows);
                d->clamps.push_back(clamps);
                d->levels = levels;
                d->whole_rows = d != &by_run;
            }
            const bool alpha = pick(2) == 0, vertical = pick(2) == 0;
            const int ax = pick(dw), ay = pick(dh);
            const IntRect area(ay + 1 + pick(dh - ay), ay, ax, ax + 1 + pick(dw - ax));
            const auto got = render_each({drawings[0], drawings[1], drawings[2]}, scale(xn, xd, yn, yd), area, dw, dh,
                                         alpha, vertical,
                                         [&] { return static_cast<std::uint8_t>(pick(3) == 0 ? 255 : pick(256)); });
            for (int i = 1; i < 3; ++i)
                ASSERT_EQ(got[0], got[i]) << (i == 1 ? "whole rows" : "whole rows, copied scaler") << ", trial "
                                          << trial << ": " << w << " x " << h << " at " << xn << "/" << xd
                                          << " by " << yn << "/" << yd << (vertical ? ", accumulating rows" : "");
        }
}

// Rows of one colour whose runs rise left to right take a loop of their
// own, up to the first run that breaks one of its conditions: such rows, and
// rows that break one (another colour from the start or part way along, a
// literal run past a group's sums or in a colour whose literal runs are
// skipped), with runs of every length from one pixel past a group's table
// and most crossing destination pixels, at each reduction, against the same
// runs handed over one by one; odd widths, and areas that clip rows and
// columns. Empty runs among a row's add nothing.
TEST_F(Renderer, RowsOfOneColourMatchRunsHandedOverOneByOne) {
    std::mt19937 rng(53);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Thick lines' literal runs and blend lines' constant runs are left to their effects.
    const int codes[] = {kInk, kRed, kBlue, kWhite, kThick, kBlend};
    const int kinds = static_cast<int>(std::size(codes));
    struct Case {
        int xn, xd, yn, yd;
        int shortest, longest;  // run lengths
        int full = 3;           // one literal byte in full of each
        int rows = 9;           // at most
        int width = 0;          // else odd and at most 641
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1, 16},  {1, 2, 1, 2, 1, 16},  {1, 3, 1, 3, 1, 16},    {1, 8, 1, 8, 1, 16},
        {3, 8, 3, 8, 1, 16},  {1, 2, 1, 2, 15, 40}, {1, 3, 1, 3, 15, 40},   {1, 8, 1, 8, 15, 40},
        {1, 1, 1, 4, 1, 16},  {2, 5, 1, 2, 1, 40},
        // Widening columns, each onto more than one pixel, under rows reduced.
        {2, 1, 1, 2, 1, 16},  {3, 2, 1, 3, 1, 16},  {1, 3, 1, 3, 250, 262}, {1, 8, 1, 8, 250, 262},
        // One pixel for a whole run: a group's sums past sixteen bits.
        {1, 400, 1, 400, 250, 400, 1},
        // Many source rows to a pixel, up to 70: a row's sums are added into
        // by every source row it reduces, far past what one row gives.
        {1, 8, 1, 64, 1, 16, 2, 70}, {1, 8, 1, 64, 1, 16, 1, 64}, {1, 16, 1, 20, 1, 16, 2, 24}, {1, 64, 1, 3, 1, 16, 2, 7},
        {1, 65, 1, 2, 1, 16, 2, 5},
        // Columns and pixels past sixteen signed bits, which the laid-out run ends cannot hold.
        {1, 2, 1, 2, 1, 16, 3, 2, 40001}, {1, 8, 1, 8, 1, 16, 3, 2, 65535},
    };
    for (const Case& c : cases)
        for (int trial = 0; trial < 12; ++trial) {
            const int w = c.width > 0 ? c.width : 2 * (20 + pick(300)) + 1, h = 1 + pick(c.rows);
            const int dw = std::max(1, w * c.xn / c.xd), dh = std::max(1, h * c.yn / c.yd);
            FixtureDrawing::Rows rows;
            for (int y = 0; y < h; ++y) {
                // Most rows in one colour, some of them changing colour part
                // way along; the others' runs in any.
                const int row_pick = pick(kinds), row_code = pick(3) != 0 ? codes[row_pick] : -1;
                const int change_at = row_code >= 0 && pick(4) == 0 ? pick(w) : w;
                for (int x = pick(3); x < w; x += pick(2)) {
                    const int x1 = std::min(w - 1, x + c.shortest - 1 + pick(c.longest - c.shortest + 1));
                    std::vector<std::uint8_t> greys;
                    if (pick(3) != 0)
                        for (int i = x; i <= x1; ++i)
                            greys.push_back(static_cast<std::uint8_t>(pick(c.full) == 0 ? 255 : pick(256)));
                    const int code = row_code < 0   ? codes[pick(kinds)]
                                     : x < change_at ? row_code
                                                     : codes[(row_pick + 1) % kinds];
                    rows[y].push_back({x, x1, code,
                                       pick(3) == 0 ? 255 : pick(256), greys});
                    x = x1 + 1;
                }
            }
            // Run by run and whole rows through the laid-out mapping; run by
            // run through a copy of the scaler, which maps each run itself.
            FixtureDrawing by_run(w, h), whole(w, h), with_empty(w, h);
            SelfMappedDrawing copied(w, h);
            for (FixtureDrawing* d : {&by_run, &whole, static_cast<FixtureDrawing*>(&copied), &with_empty}) {
                d->greys.push_back(rows);
                d->whole_rows = d == &whole || d == &with_empty;
            }
            with_empty.empty_runs = true;
            const bool alpha = trial % 2 == 0, vertical = trial % 4 < 2;
            const bool clipped = trial % 3 == 0;
            const int ax = clipped ? pick(dw) : 0, ay = clipped ? pick(dh) : 0;
            const IntRect area = clipped ? IntRect(ay + 1 + pick(dh - ay), ay, ax, ax + 1 + pick(dw - ax))
                                         : IntRect(dh, 0, 0, dw);
            const auto got = render_each({&by_run, &whole, &copied, &with_empty}, scale(c.xn, c.xd, c.yn, c.yd), area,
                                         dw, dh, alpha, vertical,
                                         [&] { return static_cast<std::uint8_t>(pick(3) == 0 ? 255 : pick(256)); });
            const char* const ways[] = {"", "whole rows", "copied scaler", "whole rows with empty runs"};
            // Drawn straight, an empty run takes the general steps, which do not look for one.
            const int compared = c.xn < c.xd ? 4 : 3;
            for (int i = 1; i < compared; ++i)
                ASSERT_EQ(got[0], got[i]) << ways[i] << ", trial " << trial << ": "
                                          << w << " x " << h << " at " << c.xn << "/" << c.xd << " by " << c.yn << "/"
                                          << c.yd << ", runs of " << c.shortest << " to " << c.longest
                                          << (clipped ? ", clipped" : "") << (vertical ? ", accumulating rows" : "");
        }
}

TEST_F(Renderer, ReducingOnlyInYDoesNotAccumulate) {
    FixtureDrawing d(2, 4);
    DrawingRenderer r(&d, scale(1, 1, 1, 2), IntVector2(2, 2), tables(), true, true, true, false, false, -1, -1,
                      nullptr);
    EXPECT_FALSE(r.accumulating());
    DrawingRenderer v(&d, scale(1, 1, 1, 2), IntVector2(2, 2), tables(), true, true, true, false, true, -1, -1,
                      nullptr);
    EXPECT_TRUE(v.accumulating());
}

TEST_F(Renderer, MipLevelOfTheReduction) {
    FixtureDrawing d(64, 64);
    d.levels = 3;
    d.greys.push_back({});
    std::unique_ptr<QORPixmap> p(render(d, scale(1, 8, 1, 8), IntVector2(8, 8), true, true));
    ASSERT_FALSE(d.rendered_levels.empty());
    EXPECT_EQ(d.rendered_levels.back(), 2);
}

TEST_F(Renderer, VisibleBounds) {
    FixtureDrawing d(10, 10);
    const VisualAttribute clear(QORColour(0, 0, 0, 0.001, false));
    palette.add_attribute_raw(7, clear);
    d.fills.push_back({{1, {{2, 3, kRed}}}, {5, {{6, 6, SysTransparent}}}, {8, {{8, 8, 0x107}}}});
    d.fills.push_back({{3, {{4, 4, kBlend}}}});
    EXPECT_TRUE(DrawingRenderer::visible_bounds(nullptr, &table, false).is_empty());
    EXPECT_EQ(DrawingRenderer::visible_bounds(&d, nullptr, false), IntRect(10, 0, 0, 10));
    EXPECT_EQ(DrawingRenderer::visible_bounds(&d, nullptr, true), IntRect(9, 1, 2, 9));
    // The blend grows by its value; the nearly clear colour does not count.
    EXPECT_EQ(DrawingRenderer::visible_bounds(&d, &table, false), IntRect(6, 1, 2, 7));
    FixtureDrawing bare(4, 3);
    EXPECT_EQ(DrawingRenderer::visible_bounds(&bare, &table, true), IntRect(3, 0, 0, 4));
}

TEST_F(Renderer, BlendLineRampsBetweenItsPaints) {
    FixtureDrawing d(20, 9);
    d.fills.push_back({});
    d.fills.push_back({{4, {{9, 10, kBlend}}}});
    for (int y = 0; y < 9; ++y) d.blend_paint[y] = {{0, 9, kRed}, {10, 19, kBlue}};
    d.resolution_ = 8;  // width 4
    auto* p = new QORPixmap(20, 9, 4u, 8, nullptr, false);
    if (!p->data()) p->allocate_data();
    std::memset(p->data(), 0x5a, p->data_size());
    {
        DrawingRenderer r(&d, scale(1, 1), IntRect(9, 0, 2, 18), tables(), p, false, false, false, false, -1, -1,
                          nullptr);
        ASSERT_TRUE(r.effects_needed());
        r.render();
    }
    const std::vector<int> row = pixels(*p, 4);
    EXPECT_EQ(row[0], 0x5a);  // outside the render area
    EXPECT_EQ(row[19 * 4], 0x5a);
    EXPECT_EQ(row[2 * 4], 255);
    for (int x = 3; x < 18; ++x) {
        EXPECT_LE(row[x * 4], row[(x - 1) * 4]) << x;
        EXPECT_GE(row[x * 4 + 2], row[(x - 1) * 4 + 2]) << x;
    }
    EXPECT_GT(row[9 * 4], 0);
    EXPECT_GT(row[10 * 4 + 2], 0);
    delete p;
}

TEST_F(Renderer, ThickLinesKeepTheirEdgesWhenEnlarged) {
    FixtureDrawing d(4, 1);
    d.fills.push_back({});
    d.fills.push_back({{0, {{1, 1, kThick}}}});
    d.greys.push_back({{0, {{0, 2, kThick, 0, {128, 255, 128}}}}});
    d.resolution_ = 0.5;  // width 1 source pixel, 2 on the destination
    std::unique_ptr<QORPixmap> p(render(d, scale(2, 1), IntVector2(8, 1), true, true, -1, -1));
    const std::vector<int> row = pixels(*p, 0);
    // The enlarged literal run covers pixels 0 to 5; its thickening spreads
    // beyond them instead of being dropped.
    for (int x : {6}) {
        EXPECT_GT(row[x * 4 + 3], 0) << x;
        EXPECT_GT(row[x * 4 + 1], 0) << x;
        EXPECT_EQ(row[x * 4], 0) << x;
    }
}

// Red paint on [0, 10), blue on [10, 20) on every row, a blend line between
// them on row 4; resolution 5 makes the blend 2.5 pixels wide.
FixtureDrawing blend_drawing() {
    FixtureDrawing d(20, 9);
    d.fills.push_back({});
    d.fills.push_back({{4, {{9, 10, kBlend}}}});
    for (int y = 0; y < 9; ++y) d.blend_paint[y] = {{0, 9, kRed}, {10, 19, kBlue}};
    d.resolution_ = 5;
    return d;
}

// One soft thick line (0.4, 0.6, 0.8 thickened 2 pixels, sharpness 1) on row
// 2 of a 12 x 5 drawing: a literal run of coverage over x = 2 .. 7.
FixtureDrawing thick_drawing() {
    FixtureDrawing d(12, 5);
    d.fills.push_back({});
    d.fills.push_back({{2, {{0, 11, kSoftThick}}}});
    d.greys.push_back({{2, {{2, 7, kSoftThick, 0, {60, 200, 255, 255, 100, 30}}}}});
    return d;
}

// Opaque (200, 100, 50), premultiplied half (64, 32, 16, 128) and one clear pixel.
std::vector<int> thick_ground() {
    std::vector<int> row;
    for (int x = 0; x < 12; ++x) {
        const std::array<int, 4> px = x < 6    ? std::array<int, 4>{200, 100, 50, 255}
                                      : x == 7 ? std::array<int, 4>{0, 0, 0, 0}
                                               : std::array<int, 4>{64, 32, 16, 128};
        row.insert(row.end(), px.begin(), px.end());
    }
    return row;
}

TEST_F(Renderer, BlendRowsArePinnedAtEightAndSixteenBits) {
    // Width 2.5: radius 2, side taps round(32768 sin(pi i / 2.5) / (pi i / 2.5))
    // = 13549, 4186, normalised by 32768 + 2 (13549 + 4186) to
    // 2570, 8318, 10990, 8318, 2570. Red's run [0, 10) through the box kernel
    // and the same rows above and below give coverage 21873, 30193, 32766 x 6,
    // 30193, 21873, 10883, 2567 over x = 0 .. 11; blue's is its mirror from 8.
    // Where both meet each channel adds 65535 x ((m x 32768 / l) & 65535) >> 15.
    const std::vector<std::array<int, 4>> mixed16 = {
        {60399, 0, 5133, 65532}, {43761, 0, 21771, 65532}, {21771, 0, 43761, 65532}, {5133, 0, 60399, 65532}};
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        FixtureDrawing d = blend_drawing();
        std::unique_ptr<QORPixmap> p = filled(20, 9, 4, bits, std::vector<int>(80, 0x5a));
        line_effects(d, *p);
        std::vector<int> want;
        const int full = bits == 16 ? 65535 : 255;
        for (int x = 0; x < 20; ++x) {
            std::array<int, 4> px = x < 8 ? std::array<int, 4>{full, 0, 0, full} : std::array<int, 4>{0, 0, full, full};
            if (x >= 8 && x < 12) {
                px = mixed16[static_cast<std::size_t>(x - 8)];
                if (bits == 8)
                    for (int& v : px) v >>= 8;  // the high byte
            }
            want.insert(want.end(), px.begin(), px.end());
        }
        EXPECT_EQ(samples(*p, 4), want);
    }
}

TEST_F(Renderer, ThickRowsArePinnedAtEightAndSixteenBits) {
    // Width 2: radius 2, taps 0, 9176, 14414, 9176, 0; the gain 2 x 2 gives
    // G = 131072, T = 8192. Row 2 alone has ink, so its coverage is the centre
    // tap times the horizontal sums 0, 2159, 10587, 22639, 30786, 27188, 15907,
    // 5293, 1079: 0, 949, 4657, 9958, 13542, 11959, 6997, 2328, 474, and the
    // alpha (255 at h >= T, else ((h G >> 15) & 65535) 255 >> 15) is
    // 0, 29, 144, 255, 255, 255, 217, 72, 14, 0, 0, 0.
    // 8 bits: s = round(c a / 255), then min(255, s + round(d (255 - a) / 255))
    // (s itself over the clear pixel); one rounded division would give
    // 68 at x = 1 (blue), 96 at x = 6 (red), 39 at x = 8 (green).
    const std::vector<int> want8 = {200, 100, 50,  255, 189, 106, 67, 255, 145, 130, 137, 255, 102, 153, 204, 255,
                                    102, 153, 204, 255, 102, 153, 204, 255, 97, 135, 176, 236, 29,  43,  58,  72,
                                    66,  38,  26,  135, 64,  32,  16,  128, 64, 32,  16,  128, 64,  32,  16,  128};
    // 16 bits, every 8-bit value times 257: s = c a / 65535, then
    // min(65535, s + d (65535 - a) / 65535), both truncated.
    const std::vector<int> want16 = {
        51400, 25700, 12850, 65535, 48535, 27248, 17350, 65535, 37177, 33391, 35199, 65535, 26214, 39321, 52428, 65535,
        26214, 39321, 52428, 65535, 26214, 39321, 52428, 65535, 24758, 34686, 45227, 60671, 7401,  11102, 14803, 18504,
        16983, 9930,  6764,  34687, 16448, 8224,  4112,  32896, 16448, 8224,  4112,  32896, 16448, 8224,  4112,  32896};
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        FixtureDrawing d = thick_drawing();
        std::unique_ptr<QORPixmap> p = filled(12, 5, 4, bits, thick_ground());
        line_effects(d, *p);
        EXPECT_EQ(samples(*p, 2), bits == 16 ? want16 : want8);
        EXPECT_EQ(samples(*p, 0), samples(*filled(12, 5, 4, bits, thick_ground()), 0)) << "beyond the kernel";
    }
}

TEST_F(Renderer, LineEffectsAgreeAtEightAndSixteenBits) {
    // Blend lines and a thick line across them, over varied premultiplied paint.
    FixtureDrawing d(20, 9);
    d.fills.push_back({});
    d.fills.push_back({{4, {{9, 10, kBlend}}}, {6, {{0, 19, kSoftThick}}}});
    for (int y = 0; y < 9; ++y) d.blend_paint[y] = {{0, 6, kRed}, {7, 13, SysTransparent}, {14, 19, kBlue}};
    d.greys.push_back({{6, {{0, 19, kSoftThick, 0, {0, 9, 40, 90, 128, 170, 200, 240, 255, 255,
                                                    255, 230, 180, 140, 100, 70, 45, 20, 5, 0}}}},
                       {3, {{3, 15, kSoftThick, 150}}}});
    d.resolution_ = 8;
    std::mt19937 random(7);
    std::vector<int> ground;
    for (int x = 0; x < 20; ++x) {
        const int a = static_cast<int>(random() % 256);
        for (int k = 0; k < 3; ++k) ground.push_back(static_cast<int>(random() % static_cast<unsigned>(a + 1)));
        ground.push_back(a);
    }
    std::unique_ptr<QORPixmap> p8 = filled(20, 9, 4, 8, ground), p16 = filled(20, 9, 4, 16, ground);
    line_effects(d, *p8);
    line_effects(d, *p16);
    int changed = 0;
    for (int y = 0; y < 9; ++y) {
        const std::vector<int> a = samples(*p8, y), b = samples(*p16, y);
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(b[i], a[i] * 257, 257) << "row " << y << " sample " << i;
            changed += a[i] != ground[i];
        }
    }
    EXPECT_GT(changed, 100) << "the effects drew";
}

TEST_F(Renderer, PixmapsTheWritersCannotTakeAreReported) {
    struct Case {
        const char* name;
        unsigned samples;
        int bits;
        bool full_render, thick;  // else only the blend's line effects
        const char* report;
    };
    const Case cases[] = {
        {"whole drawing at 16 bits", 4, 16, true, false, "riredidava\\tprender\\render\\src\\DrawingRenderer("},
        {"blend into 16-bit RGB", 3, 16, false, false, "riredidava\\tprender\\render\\src\\DrawBlend(209): Program error.\n"},
        {"blend into 8-bit grey", 1, 8, false, false, "riredidava\\tprender\\render\\src\\DrawBlend(209): Program error.\n"},
        {"thick line into 8-bit grey and alpha", 2, 8, false, true, "XAPixelRow8("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureDrawing d = c.thick ? thick_drawing() : blend_drawing();
        std::unique_ptr<QORPixmap> p =
            filled(d.width(), d.height(), c.samples, c.bits, std::vector<int>(d.width() * c.samples, 0x33));
        const std::vector<std::uint8_t> before(p->data(), p->data() + p->data_size());
        testing::internal::CaptureStderr();
        {
            DrawingRenderer r(&d, scale(1, 1), IntRect(p->height(), 0, 0, p->width()), tables(), p.get(), false,
                              true, false, false, -1, -1, nullptr);
            if (c.full_render) r.render();
            else r.apply_line_effects();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.report), std::string::npos) << said;
        EXPECT_NE(said.find("Program error.\n"), std::string::npos) << said;
        EXPECT_EQ(std::vector<std::uint8_t>(p->data(), p->data() + p->data_size()), before);
    }
}

TEST_F(Renderer, OwnPixmapIsTakenOver) {
    FixtureDrawing d(2, 2);
    QORPixmap* p = nullptr;
    {
        DrawingRenderer r(&d, scale(1, 1), IntVector2(2, 2), tables(), false, false, true, false, false, -1, -1,
                          nullptr);
        EXPECT_EQ(r.colour_channels(), 3);
        EXPECT_FALSE(r.has_alpha());
        p = r.take_pixmap();
        EXPECT_EQ(r.take_pixmap(), nullptr);
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width(), 2);
    delete p;
}

}  // namespace
