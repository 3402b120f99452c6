#include <gtest/gtest.h>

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

}  // namespace
