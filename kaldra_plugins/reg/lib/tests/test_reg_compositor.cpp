#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MaskDGImage.h"
#include "ProgressMonitor.h"
#include "QOROrdering.h"
#include "QORPixmap.h"
#include "RegCompositor.h"
#include "SimdLevel.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr int kW = 16, kH = 16;
using Px = std::uint32_t;  // 0xRRGGBBAA, premultiplied
constexpr Px kRed = 0xff0000ff, kBlue = 0x0000ffff, kGreen = 0x00ff00ff, kNone = 0;

// Columns a..b of every row.
struct Cols {
    int a, b;
    bool has(int x) const { return x >= a && x <= b; }
};

// An input whose layers are flat colours over column bands, and whose fill
// layers hold "Reg Over" bands.
class FakeSource : public RegLayerSource {
public:
    std::map<int, std::pair<Cols, Px>> layers;
    std::map<int, Cols> over;  // by fill layer
    std::map<int, Cols> under;
    double h = 0.0, v = 0.0;
    int first_row = 0;  // rows above it stay clear
    std::vector<int> asked;

    void draw(int layer, QORPixmap& canvas) override {
        auto it = layers.find(layer);
        if (it == layers.end()) return;
        QORPixmap src(kW, kH, QORPixmap::RGBA8);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                put(src, x, y, y >= first_row && it->second.first.has(x) ? it->second.second : kNone);
        regcanvas::over(src, canvas);
    }
    bool style_matte(int fill_layer, MatteStyle style, MaskDGImage& out) override {
        asked.push_back(fill_layer);
        const auto& table = style == kRegOver ? over : under;
        auto it = style == kRegPaint ? table.end() : table.find(fill_layer);
        if (it == table.end()) return false;
        for (int y = 0; y < kH; ++y)
            for (int x = it->second.a; x <= it->second.b; ++x) out.set_bit(x, y);
        return true;
    }
    double blur_horizontal() const override { return h; }
    double blur_vertical() const override { return v; }

    static void put(QORPixmap& p, int x, int y, Px c) {
        for (int k = 0; k < 4; ++k) p.row(y)[x * 4 + k] = std::uint8_t(c >> (24 - 8 * k));
    }
};

Px pixel(const QORPixmap& p, int x, int y) {
    const std::uint8_t* s = p.row(y) + x * 4;
    return Px(s[0]) << 24 | Px(s[1]) << 16 | Px(s[2]) << 8 | s[3];
}

// Row 8 of the result, one colour per column.
std::vector<Px> row8(const QORPixmap& p) {
    std::vector<Px> r;
    for (int x = 0; x < kW; ++x) r.push_back(pixel(p, x, 8));
    return r;
}

std::vector<Px> bands(std::initializer_list<std::pair<Cols, Px>> list) {
    std::vector<Px> r(kW, kNone);
    for (const auto& [c, px] : list)
        for (int x = c.a; x <= c.b; ++x) r[size_t(x)] = px;
    return r;
}

QOROrdering order_of(std::initializer_list<int> positions) {
    QOROrdering o(static_cast<int>(positions.size()));
    int to = 0;
    for (int index : positions) o.move(o.position_of(index), to++);
    return o;
}

struct Scene {
    std::vector<FakeSource> src;
    std::vector<RegCompositeInput> in;
    ReggingLinks links;
    explicit Scene(std::initializer_list<int> types) : src(types.size()) {
        for (int t : types) in.push_back({t, true, nullptr});
        for (size_t i = 0; i < in.size(); ++i) in[i].source = &src[i];
    }
    std::unique_ptr<QORPixmap> run(const QOROrdering& o, ProgressMonitor* abort = nullptr) {
        RegCompositor c(kW, kH, 1);
        CaptureStderr();
        std::unique_ptr<QORPixmap> r(c.composite(in, o, links, abort));
        GetCapturedStderr();
        return r;
    }
};

class StopNow : public ProgressMonitor {
public:
    bool poll(int) override { return true; }
};

}  // namespace

TEST(RegCompositor, TheHigherDrawingClaimsTheOverlap) {
    // 0 and 1 drawings registered to drawing 2, whose ink is blue; both claim
    // "Reg Over" bands that overlap on columns 6..9.
    Scene s({kRegInkPaint, kRegInkPaint, kRegInkPaint});
    s.src[0].over[2] = {4, 9};
    s.src[1].over[2] = {6, 11};
    s.src[1].layers[0] = {{6, 11}, kRed};
    s.src[2].layers[1] = {{0, 15}, kBlue};
    s.links.add_link(2, 0);
    s.links.add_link(2, 1);
    s.in[0].composite = false;
    s.in[2].composite = false;
    auto r = s.run(order_of({0, 1, 2}));
    ASSERT_NE(r, nullptr);
    // 1 shows the target only where 0 left it.
    EXPECT_EQ(row8(*r), bands({{{6, 9}, kRed}, {{10, 11}, kBlue}}));
    // With 1 higher it claims the overlap.
    auto swapped = s.run(order_of({1, 0, 2}));
    EXPECT_EQ(row8(*swapped), bands({{{6, 11}, kBlue}}));
}

TEST(RegCompositor, EachTargetUsesTheMatteLayerOfItsRank) {
    // Drawing 0 registered to 1 first and to 2 second: the second link reads
    // fill layer 3 whatever the target's index.
    Scene s({kRegInkPaint, kRegInkPaint, kRegInkPaint});
    s.links.add_link(2, 0);
    s.links.add_link(1, 0);
    s.src[0].over[2] = {0, 3};
    s.src[0].over[3] = {8, 11};
    s.src[1].layers[1] = {{0, 15}, kBlue};
    s.src[2].layers[1] = {{0, 15}, kGreen};
    s.in[1].composite = s.in[2].composite = false;
    auto r = s.run(order_of({0, 1, 2}));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(row8(*r), bands({{{0, 3}, kGreen}, {{8, 11}, kBlue}}));
    EXPECT_EQ(s.src[0].asked, (std::vector<int>{3, 3, 3, 2, 2, 2}));
}

TEST(RegCompositor, LinesAndEffectsAreNeverDrawnThemselves) {
    const struct {
        const char* what;
        std::vector<int> types;
        std::vector<int> order;
        std::vector<Px> want;
    } rows[] = {
            // Background lines only cut the drawing registered to them, along
            // its matte layer (column 5).
            {"lines", {kRegInkPaint, kRegBGLines}, {0, 1}, bands({{{0, 4}, kRed}, {{6, 7}, kRed}})},
            // An effect right above colours the drawing where it is opaque.
            {"fx above", {kRegInkPaint, kRegEffect}, {1, 0}, bands({{{0, 7}, kGreen}})},
            // An effect with no drawing right below does nothing.
            {"fx below", {kRegInkPaint, kRegEffect}, {0, 1}, bands({{{0, 7}, kRed}})},
    };
    for (const auto& r : rows) {
        Scene s({r.types[0], r.types[1]});
        s.src[0].layers[0] = {{0, 7}, kRed};
        s.src[1].layers[0] = {{0, 15}, kGreen};
        s.src[1].layers[1] = {{0, 15}, kGreen};
        if (r.types[1] == kRegBGLines) {
            s.links.add_link(1, 0);
            s.src[0].layers[2] = {{5, 5}, kBlue};
        }
        auto out = s.run(order_of({r.order[0], r.order[1]}));
        ASSERT_NE(out, nullptr) << r.what;
        EXPECT_EQ(row8(*out), r.want) << r.what;
    }
}

TEST(RegCompositor, OverlayTargetKeepsItsOpaquePart) {
    // Overlay 1 is opaque on 0..5 and half covers 6..9; drawing 0 above it
    // claims 0..9 as "Reg Over".
    Scene s({kRegInkPaint, kRegOverlay});
    s.links.add_link(1, 0);
    s.src[0].over[2] = {0, 9};
    s.src[0].layers[0] = {{0, 15}, kRed};
    s.src[0].layers[2] = {{0, 9}, kGreen};
    s.src[1].layers[0] = {{0, 5}, kBlue};
    auto out = s.run(order_of({0, 1}));
    ASSERT_NE(out, nullptr);
    // The drawing's matte layer cuts it where the overlay is opaque, so the
    // overlay shows there; its other "Reg Over" part shows the overlay's
    // (clear) picture over the drawing.
    EXPECT_EQ(row8(*out), bands({{{0, 5}, kBlue}, {{6, 15}, kRed}}));
}

TEST(RegCompositor, RegBlurRunsForHorizontalOrRegisteredVertical) {
    const struct {
        double h, v;
        bool registered, blurred;
    } rows[] = {{0, 0, true, false}, {2, 0, false, true}, {0, 2, false, false}, {0, 2, true, true}};
    for (const auto& r : rows) {
        Scene s({kRegInkPaint, kRegInkPaint});
        s.src[0].layers[0] = {{0, 7}, kRed};
        s.src[0].first_row = 4;
        s.src[0].h = r.h;
        s.src[0].v = r.v;
        s.in[1].composite = false;
        if (r.registered) s.links.add_link(1, 0);
        auto out = s.run(order_of({0, 1}));
        ASSERT_NE(out, nullptr);
        // The band's corner at (7, 4) has edges both ways.
        const bool changed = row8(*out) != bands({{{0, 7}, kRed}}) || pixel(*out, 3, 3) != kNone ||
                             pixel(*out, 3, 4) != kRed;
        EXPECT_EQ(changed, r.blurred) << r.h << "," << r.v << " " << r.registered;
    }
}

TEST(RegCompositor, BadOrderingAndAbortGiveNothing) {
    Scene s({kRegInkPaint, kRegInkPaint});
    s.src[0].layers[0] = {{0, 7}, kRed};
    EXPECT_EQ(s.run(QOROrdering(3)), nullptr);
    StopNow stop;
    EXPECT_EQ(s.run(QOROrdering(2), &stop), nullptr);
    auto plain = s.run(QOROrdering(2));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(row8(*plain), bands({{{0, 7}, kRed}}));
}

// The canvas operations on every lane of their vector rows and the pixels
// after them, against the per-pixel rules, with colour above its alpha too.
TEST(RegCompositor, CanvasOperationsMatchTheirPixelRules) {
    std::mt19937 rng(5);
    const int widths[] = {1, 7, 8, 9, 31, 67};
    const SimdLevel levels[] = {SimdLevel::NONE, simd_machine_level()};
    for (const SimdLevel level : levels) {
        ScopedSimdLevel use(level);
        for (const int w : widths) {
            const int h = 3;
            auto random = [&] {
                auto p = std::make_unique<QORPixmap>(w, h, QORPixmap::RGBA8);
                for (int y = 0; y < h; ++y)
                    for (int i = 0; i < w * 4; ++i) {
                        // Clear, opaque and partial alphas in runs, so that whole
                        // vector blocks of each occur.
                        const int kind = (i / 4 / 9 + y) % 4;
                        const std::uint8_t v = std::uint8_t(rng());
                        p->row(y)[i] = i % 4 != 3 ? v : kind == 0 ? 0 : kind == 1 ? 255 : v;
                    }
                return p;
            };
            auto src = random(), dst = random();
            MaskDGImage matte(w, h, false);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((x / 8 + y) % 3 == 0 || ((x / 8 + y) % 3 == 1 && rng() % 2)) matte.set_bit(x, y);
            std::vector<std::uint8_t> before(dst->row(0), dst->row(0) + w * h * 4);
            const std::uint8_t* s = src->row(0);
            auto check = [&](const char* what, const auto& rule) {
                for (int i = 0; i < w * h * 4; ++i) {
                    const int px = i / 4, c = i % 4;
                    ASSERT_EQ(dst->row(0)[i], rule(px, c)) << what << " w " << w << " pixel " << px << " level "
                                                             << int(level);
                }
                std::copy(before.begin(), before.end(), dst->row(0));
            };
            regcanvas::over(*src, *dst);
            check("over", [&](int px, int c) {
                const unsigned keep = 255u - s[px * 4 + 3];
                return std::uint8_t(keep == 255u ? before[px * 4 + c]
                                                 : std::min(255u, s[px * 4 + c] + (before[px * 4 + c] * keep + 127u) / 255u));
            });
            regcanvas::atop(*src, *dst);
            check("atop", [&](int px, int c) {
                const unsigned da = before[px * 4 + 3], keep = 255u - s[px * 4 + 3];
                return std::uint8_t(c == 3 ? da : std::min(da, (s[px * 4 + c] * da + before[px * 4 + c] * keep + 127u) / 255u));
            });
            for (const bool keep : {true, false}) {
                regcanvas::apply_matte(*dst, matte, keep);
                check("matte", [&](int px, int c) {
                    const bool set = matte.bit_at(px % w, px / w) != 0;
                    return std::uint8_t(set == keep ? before[px * 4 + c] : 0);
                });
                regcanvas::apply_alpha(*dst, *src, keep);
                check("alpha", [&](int px, int c) {
                    const unsigned a = keep ? s[px * 4 + 3] : 255u - s[px * 4 + 3];
                    return std::uint8_t(before[px * 4 + c] * a / 255u);
                });
            }
        }
    }
}
