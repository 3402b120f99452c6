// The gradient nodes: corner samples, clamping to premultiplied values, the
// uniform fill, placement under rotation and a singular placement, and the
// node in a graph against its rendering written out directly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CapturedStderr.h"
#include "GradientLibrary.h"
#include "GradientNodes.h"
#include "IntRect.h"
#include "QORNodeGradientOp.h"
#include "QORPixmap.h"

namespace {

using RGBA = std::array<int, 4>;

// All four are opaque, so a sample inside a gradient built only from them has full alpha, and an
// alpha of 0 can only mean a pixel the square does not cover.
const QORColour kWhite(1.0, 1.0, 1.0, 1.0, false);
const QORColour kBlack(0.0, 0.0, 0.0, 1.0, false);
const QORColour kRed(1.0, 0.0, 0.0, 1.0, false);
const QORColour kBlue(0.0, 0.0, 1.0, 1.0, false);

// Raster pixel (x, y), y up, of a pixmap over r.
RGBA at(const QORPixmap& p, const IntRect& r, int x, int y) {
    // Rows are stored from the top down while y points up, so y is flipped. Over a rectangle from
    // -360 to 360, pixel (-360, 359) is row 0, column 0 and (359, -360) is row 719, column 719.
    // Nothing is range-checked: the pixel must lie inside r, and r must be the rectangle the
    // pixmap was rendered over.
    RGBA v{};
    const int row = r.max_y() - 1 - y;
    const int col = x - r.min_x();
    for (int i = 0; i < 4; ++i) {
        if (p.bits_per_sample() == 16) {
            uint16_t s;
            // A 16-bit pixel takes 8 bytes, 2 for each channel. memcpy reads the sample from the
            // byte pointer without alignment or aliasing trouble.
            std::memcpy(&s, p.row(row) + 8 * col + 2 * i, 2);
            v[static_cast<size_t>(i)] = s;
        } else {
            v[static_cast<size_t>(i)] = p.row(row)[4 * col + i];
        }
    }
    return v;
}

// Copies the whole buffer, so two pictures compare in one expectation and the copy outlives its
// pixmap.
std::vector<unsigned char> bytes(const QORPixmap& p) {
    return std::vector<unsigned char>(p.data(), p.data() + p.data_size());
}

// Counter-clockwise or not makes no difference to the tests here, which compare against the same
// matrix or look only at a symmetric outline.
Matrix44 rotation(double degrees) {
    Matrix33 r;
    r.set_rotation_about(degrees * std::numbers::pi / 180.0, Vector2(0.0, 0.0));
    return Matrix44(r);
}

// The unscaled gradient square is 720 pixels wide, so s = 0.1 gives 72 pixels and s = 0.01 gives
// 7.2.
Matrix44 scale(double s) {
    Matrix44 m;
    m.set_scale(Vector2(s, s));
    return m;
}

// The expected values show that channels are truncated, not rounded. Half of 255 is 127.5 and
// gives 127. At the bilinear centre green comes from the white corner alone, 255 / 4 = 63.75, and
// gives 63, while red and blue each come from two corners and give 127.
TEST(GradientRender, CornerAndEdgeSamples) {
    const IntRect square(360, -360, -360, 360);
    const struct {
        const char* what;
        QORColour nw, ne, sw, se;
        int x, y;
        RGBA want;
    } cases[] = {
        {"north-west sample is exactly north-west", kWhite, kWhite, kBlack, kBlack, -360, 359, {255, 255, 255, 255}},
        {"bottom row reaches south", kWhite, kWhite, kBlack, kBlack, 0, -360, {0, 0, 0, 255}},
        {"mid-height grey", kWhite, kWhite, kBlack, kBlack, 0, 0, {127, 127, 127, 255}},
        {"west edge of a horizontal blend", kRed, kBlue, kRed, kBlue, -360, 0, {255, 0, 0, 255}},
        {"east edge of a horizontal blend", kRed, kBlue, kRed, kBlue, 359, 0, {0, 0, 255, 255}},
        {"colour above alpha held to alpha", QORColour(1.0, 0.0, 0.0, 0.5, false), kBlack, kBlack, kBlack, -360, 359,
         {127, 0, 0, 127}},
        {"bilinear centre", kRed, kBlue, kBlack, kWhite, 0, 0, {127, 63, 127, 255}},
    };
    for (const auto& c : cases) {
        // render takes the corners in the order north-west, north-east, south-west, south-east;
        // every corner array in these tests depends on it.
        const QORColour corners[4] = {c.nw, c.ne, c.sw, c.se};
        std::unique_ptr<QORPixmap> p(QORNodeGradientOp::render(corners, Matrix44(), square, false, nullptr));
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(at(*p, square, c.x, c.y), c.want) << c.what;
    }
}

TEST(GradientRender, NearlyPairedCornersGiveThePairedPicture) {
    const IntRect r(36, -36, -36, 36);
    const QORColour near_blue(0.0, 1e-6, 1.0, 1.0, false);
    const QORColour paired[4] = {kRed, kBlue, kRed, kBlue};
    const QORColour nearly[4] = {kRed, kBlue, kRed, near_blue};
    // The near colour must count as different, or both calls would get equal corners and the
    // comparison would prove nothing. Its green of 1e-6 is about 0.00026 of an 8-bit step, too
    // little to show in the picture.
    ASSERT_NE(near_blue, kBlue);
    std::unique_ptr<QORPixmap> a(QORNodeGradientOp::render(paired, scale(0.1), r, false, nullptr));
    std::unique_ptr<QORPixmap> b(QORNodeGradientOp::render(nearly, scale(0.1), r, false, nullptr));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(bytes(*a), bytes(*b));
}

TEST(GradientRender, UniformFillsTheWholeRectangleOtherwiseOutsideIsClear) {
    // The square is 7.2 pixels wide here, the rectangle 20.
    const IntRect r(10, -10, -10, 10);
    for (bool uniform : {true, false}) {
        // Changing only the south-east corner is enough to make the fill non-uniform.
        const QORColour red[4] = {kRed, kRed, kRed, uniform ? kRed : kBlue};
        std::unique_ptr<QORPixmap> p(QORNodeGradientOp::render(red, scale(0.01), r, false, nullptr));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(at(*p, r, -10, 9), uniform ? (RGBA{255, 0, 0, 255}) : (RGBA{0, 0, 0, 0})) << uniform;
        EXPECT_EQ(at(*p, r, 9, -10), uniform ? (RGBA{255, 0, 0, 255}) : (RGBA{0, 0, 0, 0})) << uniform;
        EXPECT_EQ(at(*p, r, 0, 0)[3], 255) << uniform;
    }
}

TEST(GradientRender, RotatedPlacementLeavesCornersClear) {
    const QORColour corners[4] = {kWhite, kWhite, kBlack, kBlack};
    // The 72-pixel square turned by 45 degrees reaches 36 * sqrt(2), about 50.9 pixels, along each
    // axis. The rectangle of 51 therefore just holds it, and the rectangle's corner pixels lie
    // well outside its slanted edges.
    const Matrix44 m = multiply(scale(0.1), rotation(45.0));
    for (bool sixteen : {false, true}) {
        const IntRect r(51, -51, -51, 51);
        std::unique_ptr<QORPixmap> p(QORNodeGradientOp::render(corners, m, r, sixteen, nullptr));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->bits_per_sample(), sixteen ? 16 : 8);
        for (const auto& [x, y] : {std::pair{-51, 50}, {50, 50}, {-51, -51}, {50, -51}})
            EXPECT_EQ(at(*p, r, x, y), (RGBA{0, 0, 0, 0})) << x << "," << y;
        EXPECT_EQ(at(*p, r, 0, 0)[3], sixteen ? 65535 : 255);
    }
}

TEST(GradientRender, SingularPlacementGivesClearPixmap) {
    const QORColour corners[4] = {kWhite, kWhite, kBlack, kBlack};
    const IntRect r(4, 0, 0, 4);
    std::unique_ptr<QORPixmap> p;
    // The captured error output is dropped, so this test does not check for a message, only for
    // the pixmap. A pixmap declared outside the lambda survives the call.
    stderr_of([&] { p.reset(QORNodeGradientOp::render(corners, scale(0.0), r, false, nullptr)); });
    ASSERT_NE(p, nullptr);
    // Every byte is zero, alpha included, and the pixmap still exists instead of being null.
    EXPECT_EQ(bytes(*p), std::vector<unsigned char>(p->data_size(), 0));
}

// The node as the output of a graph, asked for the raster rectangle through m.
std::unique_ptr<QORPixmap> evaluate(CNode* node, const Matrix44& m, const IntRect& asked, IntRect* region) {
    // Graph and evaluation are local to each call, so concurrent callers share neither. No caller
    // uses the node again after passing it in.
    CNodeGraph g;
    g.add_node(node);
    g.set_output_node(node);
    CNodeEvaluation e(kDataImage, node, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return nullptr;
    // The request has to be set before prepare, which works from it, and generate follows prepare.
    // The region is read back afterwards because it can be smaller than the rectangle asked for.
    // When the output is not image data, null is returned earlier and *region is left as it was.
    d->set_transform(1, false, false, 0, m, BoundIntRect(asked));
    e.prepare();
    e.generate(nullptr);
    *region = d->region().rect();
    // The image is taken out of the data because the evaluation that holds the data ends with this
    // function.
    return std::unique_ptr<QORPixmap>(d->take_image());
}

TEST(GradientNodes, NodeOutputIsItsRenderingOfTheDefaultCorners) {
    gradient_plugin_start_up();
    const struct {
        CNodeDescriptor* type;
        const char* menu;
        QORColour corners[4];
    } cases[] = {
        {QORNodeGradient2::node_descriptor(), "2-way Gradient", {kWhite, kWhite, kBlack, kBlack}},
        {QORNodeGradient4::node_descriptor(), "4-way Gradient", {kWhite, kWhite, kBlack, kBlack}},
    };
    const Matrix44 m = multiply(scale(0.1), rotation(30.0));
    for (const auto& c : cases) {
        ASSERT_NE(c.type, nullptr) << c.menu;
        EXPECT_STREQ(c.type->menu_name().c_str(), c.menu);
        // Starts at 1 so that the check for 0 below fails if make_node leaves it unwritten.
        unsigned char result = 1;
        CNode* node = c.type->make_node(nullptr, &result);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(result, 0);
        IntRect region;
        std::unique_ptr<QORPixmap> got = evaluate(node, m, IntRect(100, -100, -100, 100), &region);
        // Half of 72 pixels is 36, and at 30 degrees the bounds reach 36 * (cos 30 + sin 30),
        // about 49.2, which is widened to 50 whole pixels.
        ASSERT_NE(got, nullptr) << c.menu;
        // The placed square's bounds, not the larger request.
        EXPECT_EQ(region, IntRect(50, -50, -50, 50)) << c.menu;
        // Rendering over the returned region, not the requested rectangle, gives both buffers the
        // same size and pixel positions, so they can be compared byte by byte.
        std::unique_ptr<QORPixmap> want(QORNodeGradientOp::render(c.corners, m, region, false, nullptr));
        EXPECT_EQ(bytes(*got), bytes(*want)) << c.menu;
    }
}

}  // namespace

namespace {

// Gradients evaluated on several threads at once, the first of them possibly
// starting the plug-in, give what one evaluation alone gives.
TEST(GradientNodeThreads, ConcurrentEvaluationsMatchOneEvaluation) {
    const Matrix44 m = multiply(scale(0.05), rotation(20.0));
    auto render = [&](int k) {
        // Even k uses the 2-way node and odd k the 4-way node, so six renders run three of each
        // side by side.
        CNodeDescriptor* type = k % 2 == 0 ? QORNodeGradient2::node_descriptor() : QORNodeGradient4::node_descriptor();
        IntRect region;
        std::unique_ptr<QORPixmap> p = evaluate(type->make_node(nullptr, nullptr), m, IntRect(30, -30, -30, 30), &region);
        return p != nullptr ? bytes(*p) : std::vector<unsigned char>();
    };
    constexpr int kRenders = 6;
    // Sized before any thread starts: each thread writes only its own element and the vector never
    // reallocates, so no lock is needed. The joins come before the first read.
    std::vector<std::vector<unsigned char>> got(kRenders);
    std::vector<std::thread> threads;
    for (int k = 0; k < kRenders; ++k) threads.emplace_back([&, k] { got[static_cast<size_t>(k)] = render(k); });
    for (auto& t : threads) t.join();
    for (int k = 0; k < kRenders; ++k) {
        // A failed render yields an empty vector, and two failures would compare equal, so
        // emptiness is checked separately. The reference render(k) then runs on this thread alone,
        // after all the others have ended.
        EXPECT_FALSE(got[static_cast<size_t>(k)].empty()) << k;
        EXPECT_EQ(got[static_cast<size_t>(k)], render(k)) << k;
    }
}

}  // namespace
