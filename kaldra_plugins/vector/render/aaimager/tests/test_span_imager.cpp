#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ImagerTestSupport.h"
#include "SpanImager.h"

using namespace imager_test;

namespace {

std::vector<int> covered_columns(const Frame& f, int y) {
    std::vector<int> xs;
    for (int x = 0; x < f.width; ++x)
        if (f.at(x, y).alpha) xs.push_back(x);
    return xs;
}

std::vector<int> covered_rows(const Frame& f, int x) {
    std::vector<int> ys;
    for (int y = 0; y < f.height; ++y)
        if (f.at(x, y).alpha) ys.push_back(y);
    return ys;
}

TEST(SpanImager, SpansRoundToPixelCentres) {
    Frame q = render(6, 4, false, true, [](ImagerDriver& d) { d.add_primitive(flat_quad(rect(1.4, 0.2, 3.6, 3.8))); });
    EXPECT_EQ(covered_columns(q, 1), (std::vector<int>{1, 2, 3}));
    Frame tall = render(4, 8, false, true, [](ImagerDriver& d) { d.add_primitive(polygon(rect(1, 2.4, 3, 5.4))); });
    EXPECT_EQ(covered_rows(tall, 1), (std::vector<int>{2, 3, 4}));
    // Crossings left of the image count at once: the row starts inside.
    Frame left = render(6, 2, false, true, [](ImagerDriver& d) { d.add_primitive(polygon(rect(-5, 0, 3, 2))); });
    EXPECT_EQ(covered_columns(left, 0), (std::vector<int>{0, 1, 2}));
}

TEST(SpanImager, FirstSubOutlineIntersectingDrawsNothing) {
    Frame f = render(8, 8, false, true, [](ImagerDriver& d) { d.add_primitive(outline_set({{rect(1, 1, 5, 5), 2}}, false)); });
    EXPECT_EQ(f.alpha_sum(), 0.0);
}

TEST(SpanImager, ShadedQuadRampsAcrossTheRow) {
    const Vector2 c[4] = {Vector2(0, 0), Vector2(8, 0), Vector2(8, 2), Vector2(0, 2)};
    const ColourValue cs[4] = {ColourValue(1, 0, 0), ColourValue(0, 0, 1), ColourValue(0, 0, 1), ColourValue(1, 0, 0)};
    const OpacityValue os[4] = {OpacityValue(1), OpacityValue(1), OpacityValue(1), OpacityValue(1)};
    Frame f = render(8, 2, false, true, [&](ImagerDriver& d) { d.add_primitive(new QuadPrimitive(kShadedQuad, c, cs, os)); });
    EXPECT_EQ(f.at(0, 0).red, 65535);
    for (int x = 1; x < 8; ++x) {
        EXPECT_LT(f.at(x, 0).red, f.at(x - 1, 0).red) << x;
        EXPECT_NEAR(f.at(x, 0).red / 65535.0, 1.0 - x / 8.0, 2e-3) << x;
    }
}

TEST(SpanImager, RenderRowAnswersWhetherAnythingWasStepped) {
    ImagerSettings s(4, 4, 0, 1.0, 1);
    SpanImager im(&s);
    im.add_primitive(polygon(rect(0, 1, 4, 1.6)));  // rows 1 and 2 (the box ends a row below its last)
    std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 4));
    std::vector<bool> stepped;
    for (int y = 0; y < 4; ++y) stepped.push_back(im.render_row(*row));
    EXPECT_EQ(stepped, (std::vector<bool>{false, true, true, false}));
}

class ConstantMatte : public ImagerMatte {
public:
    ConstantMatte(uint8_t v, uint32_t w) : row_(new_pixelrow(1, 1, w, nullptr)) {
        for (uint32_t x = 0; x < w; ++x) row_->pixel(x)[0] = v;
    }
    const QORPixelRow* matte_row(int) const override { return row_.get(); }

private:
    std::unique_ptr<QORPixelRow> row_;
};

// Flat quads over 8-bit rows take the imager's own span loop: the frame must be
// the one the row's own composite makes of the same spans, in painting order,
// whether a span reaches past the image's sides or a matte hides it.
TEST(SpanImager, FlatSpansOverEightBitRowsMatchTheRowsOwnComposite) {
    struct Quad {
        double x0, y0, x1, y1, r, g, b, opacity;
        int matte;  // -1 none, else the matte's value (hidden at 0)
    };
    const int w = 12, h = 5;
    const std::vector<Quad> quads = {
        {1.3, 0.2, 5.7, 3.8, 1, 0, 0, 1, -1},       // opaque, inside
        {-4.2, 1.3, 20.4, 2.2, 0, 1, 0, 0.5, -1},   // half opaque, past both sides, over the first
        {8.2, -1, 12.8, 6, 0, 0, 1, 0.25, -1},      // past the right side and the top and bottom
        {2.2, 0.3, 9.6, 4.7, 1, 1, 1, 1, 0},        // under a matte that hides it
        {0.3, 3.2, 4.4, 4.6, 0.2, 0.6, 0.9, 1, -1}, // the left edge exactly
    };
    ConstantMatte hide(0, w);
    Frame f = render(w, h, false, false, [&](ImagerDriver& d) {
        for (const Quad& q : quads) {
            QuadPrimitive* p = flat_quad(rect(q.x0, q.y0, q.x1, q.y1), ColourValue(q.r, q.g, q.b), q.opacity);
            if (q.matte >= 0) {
                p->matte = &hide;
                p->invert = 0;
            }
            d.add_primitive(p);
        }
    });
    auto centre_round = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    for (int y = 0; y < h; ++y) {
        std::unique_ptr<QORPixelRow> want(new_rgba_pixelrow(1, w));
        want->set_premultiplied(false);
        want->clear();
        for (const Quad& q : quads) {
            if (q.matte >= 0 || y < centre_round(q.y0) || y >= centre_round(q.y1)) continue;
            const int s = std::max(centre_round(q.x0), 0), e = std::min(centre_round(q.x1), w);
            want->composite(uint32_t(s), uint32_t(e), RGBAPixel16::from_doubles(q.r, q.g, q.b, q.opacity));
        }
        for (int x = 0; x < w; ++x)
            EXPECT_TRUE(std::equal(want->pixel(uint32_t(x)), want->pixel(uint32_t(x)) + 4, f.rows[size_t(y)]->pixel(uint32_t(x))))
                << x << "," << y;
    }
}

}  // namespace
