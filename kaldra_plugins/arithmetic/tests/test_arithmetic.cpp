// The arithmetic plug-in: its node types, the per-sample combinations against
// a reference table, and the three area rules of its operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArithmeticLibrary.h"
#include "ArithmeticNodes.h"
#include "ArithmeticOps.h"
#include "BuiltinPluginProvider.h"
#include "CNodeDescriptor.h"
#include "IntRect.h"
#include "PixOpImgPair.h"
#include "PixelRows.h"
#include "QORPixmap.h"
#include "SimdLevel.h"
#include "SubColumn.h"

namespace {

// A w x h RGBA pixmap with every sample v.
QORPixmap* flat(int w, int h, int bits, unsigned v) {
    auto* p = new QORPixmap(w, h, bits == 16 ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * 4; ++i) {
            if (bits == 16)
                reinterpret_cast<uint16_t*>(p->row(y))[i] = static_cast<uint16_t>(v);
            else
                p->row(y)[i] = static_cast<uint8_t>(v);
        }
    return p;
}

// Channel c runs from 0 to 3, with alpha at 3. The result is widened to unsigned so both depths
// compare the same way.
unsigned sample(const QORPixmap& p, int x, int y, int c) {
    return p.bits_per_sample() == 16 ? reinterpret_cast<const uint16_t*>(p.row(y))[x * 4 + c] : p.row(y)[x * 4 + c];
}

// Area of pixels [x0, x1) x [y0, y1), y up.
BoundIntRect area(int x0, int y0, int x1, int y1) { return BoundIntRect(IntRect(y1, y0, x0, x1)); }

// Checks the plug-in slot, then the descriptor of each node type, and finally builds a node and
// its operation from that descriptor.
TEST(ArithmeticLibrary, RegistersSevenTwoInputImageNodesInItsSlot) {
    // Asked before start-up, so the slot must have been filled by static initialisation alone.
    EXPECT_NE(BuiltinPluginTable::instance().at(BuiltinPlugin::ImageArithmeticLibrary), nullptr);
    // Has to precede the table below, whose entries read the static descriptors that start-up
    // sets.
    arithmetic_plugin_start_up();
    struct Case {
        CNodeDescriptor* d;
        const char* menu;
    } cases[] = {{QORNodeImgAdd::node_descriptor(), "Add"},      {QORNodeImgDiff::node_descriptor(), "Difference"},
                 {QORNodeImgSub::node_descriptor(), "Subtract"}, {QORNodeImgMul::node_descriptor(), "Multiply"},
                 {QORNodeImgMix::node_descriptor(), "Mix"},      {QORNodeImgMin::node_descriptor(), "Min"},
                 {QORNodeImgMax::node_descriptor(), "Max"}};
    for (const Case& c : cases) {
        ASSERT_NE(c.d, nullptr) << c.menu;
        EXPECT_STREQ(c.d->menu_name().c_str(), c.menu);
        EXPECT_EQ(c.d->category(), 20) << c.menu;
        EXPECT_EQ(c.d->input_count(), 2) << c.menu;
        EXPECT_EQ(c.d->output_count(), 1) << c.menu;
        EXPECT_EQ(c.d->common_type(), 100) << c.menu;
        // Starts at 1 so that the 0 expected below shows that make_node wrote to it.
        unsigned char flag = 1;
        std::unique_ptr<CNode> n(c.d->make_node(nullptr, &flag));
        ASSERT_NE(n, nullptr) << c.menu;
        EXPECT_EQ(flag, 0) << c.menu;
        // Declared after the node, so the operation is destroyed first and its pointer to the node
        // never dangles.
        std::unique_ptr<CNodeOp> op(n->make_op(0));
        // The cast proves the shared base class, through which the three evaluation flags are then
        // read.
        auto* arith = dynamic_cast<QORNodeImgArithOp*>(op.get());
        ASSERT_NE(arith, nullptr) << c.menu;
        EXPECT_TRUE(arith->always_evaluate());
        EXPECT_FALSE(arith->bypassed_when_isolating());
        EXPECT_FALSE(arith->transparent_when_isolating());
    }
}

// Covers the node texts, the default values that reach the operations through the tracks, and the
// input labels.
TEST(ArithmeticLibrary, NodeTextsAndParameters) {
    arithmetic_plugin_start_up();
    QORNodeImgAdd add;
    EXPECT_STREQ(add.description().c_str(), "");
    QORNodeImgDiff diff;
    ASSERT_NE(diff.get_sub_column(1), nullptr);
    ASSERT_NE(diff.get_sub_column(2), nullptr);
    const std::string text = diff.description().c_str();
    // The expected text is built from the tracks' own titles, so the test does not depend on their
    // wording.
    EXPECT_EQ(text, std::string(diff.get_sub_column(1)->title().c_str()) + ", " +
                        diff.get_sub_column(2)->title().c_str());
    QORNodeImgDiffOp diff_op(&diff);
    // Goes through the tracks by id; the values expected are the track defaults, 0 for Low and 1
    // for High.
    diff_op.reset(diff);
    EXPECT_EQ(diff_op.low, 0.0);
    EXPECT_EQ(diff_op.high, 1.0);
    QORNodeImgMix mix;
    QORNodeImgMixOp mix_op(&mix);
    // A value the track does not hold, so the 0.5 below can only come from reset.
    mix_op.ratio = -1;
    mix_op.reset(mix);
    EXPECT_EQ(mix_op.ratio, 0.5);
    QORNodeImgSub sub;
    EXPECT_FALSE(sub.input_channel_label(0).text.is_empty());
    EXPECT_FALSE(sub.input_channel_label(1).text.is_empty());
    // Index 2 lies past the two inputs and takes the empty fallback.
    EXPECT_TRUE(sub.input_channel_label(2).text.is_empty());
    // Add has no labels of its own; it passes the question to DWNode, which answers with an empty
    // text here.
    EXPECT_TRUE(add.input_channel_label(0).text.is_empty());
}

// Each combination on one sample pair, at both depths, against the values
// worked out by hand.
TEST(ArithmeticPixOps, SamplesAgainstReferenceTable) {
    using Make = std::function<PixOp*(QORPixmap*)>;
    const Make add = [](QORPixmap* s) { return new PixOpImgAdd(s); };
    const Make sub = [](QORPixmap* s) { return new PixOpImgSub(s); };
    const Make mul = [](QORPixmap* s) { return new PixOpImgMul(s); };
    const Make mn = [](QORPixmap* s) { return new PixOpImgMin(s); };
    const Make mx = [](QORPixmap* s) { return new PixOpImgMax(s); };
    // Colour and alpha have separate expectations because Subtract keeps the alpha of a: 100 less
    // 200 gives colour 0 but alpha 100. In the other rows the two agree.
    struct Case {
        const char* name;
        Make make;
        int bits;
        unsigned a, b, colour, alpha;
    } cases[] = {
        {"add", add, 8, 200, 100, 255, 255},         {"add", add, 8, 20, 30, 50, 50},
        {"add", add, 16, 60000, 10000, 65535, 65535}, {"sub", sub, 8, 100, 200, 0, 100},
        {"sub", sub, 8, 200, 50, 150, 200},          {"sub", sub, 16, 50000, 20000, 30000, 50000},
        {"mul", mul, 8, 255, 128, 128, 128},         {"mul", mul, 8, 100, 100, 39, 39},
        {"mul", mul, 16, 65535, 32768, 32768, 32768}, {"mul", mul, 16, 1000, 1000, 15, 15},
        {"min", mn, 8, 10, 200, 10, 10},             {"min", mn, 16, 9, 8, 8, 8},
        {"max", mx, 8, 10, 200, 200, 200},           {"max", mx, 16, 9, 8, 9, 9},
    };
    for (const Case& c : cases) {
        // Three pixels make 12 samples a row, which is 12 bytes at 8 bits and 24 at 16. The 8-bit
        // rows therefore run through the scalar rule alone, while the 16-bit ones can also fill
        // one 16-byte step.
        std::unique_ptr<QORPixmap> a(flat(3, 2, c.bits, c.a));
        std::unique_ptr<QORPixmap> b(flat(3, 2, c.bits, c.b));
        std::unique_ptr<PixOp> op(c.make(b.get()));
        std::unique_ptr<PixOp> clone(op->copy());
        // The clone is applied and not the original, so the case also fails if copy loses the
        // operand.
        ASSERT_TRUE(clone->apply_in_place(a.get())) << c.name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(sample(*a, x, y, ch), c.colour) << c.name << " " << c.a;
                EXPECT_EQ(sample(*a, x, y, 3), c.alpha) << c.name << " " << c.a;
            }
        // Only the destination may change, so one sample of the operand is read back.
        EXPECT_EQ(sample(*b, 0, 0, 0), c.b) << "operand unchanged";
    }
}

// Add and Multiply over rows of every width around the 16- and 64-byte steps,
// at every instruction set, each sample pair of a depth's interesting values
// meeting somewhere, against the sample rule: the sum saturates; the 8-bit
// product is the product table's entry, the 16-bit one floor(a * b / 65535).
TEST(ArithmeticPixOps, AddAndMultiplyFollowTheSampleRuleAtEveryWidthAndLevel) {
    // The expected 8-bit products come from the same table that the scalar rule uses, so this test
    // compares the vector forms with the table; the hand-worked values above check the products
    // themselves.
    const uint8_t* product = product_table();
    struct Case {
        const char* name;
        std::function<PixOp*(QORPixmap*)> make;
        std::function<unsigned(int bits, unsigned a, unsigned b)> rule;
    } cases[] = {
        {"add", [](QORPixmap* s) { return new PixOpImgAdd(s); },
         [](int bits, unsigned a, unsigned b) { return std::min(bits == 8 ? 255u : 65535u, a + b); }},
        {"multiply", [](QORPixmap* s) { return new PixOpImgMul(s); },
         [product](int bits, unsigned a, unsigned b) { return bits == 8 ? product[a << 8 | b] : a * b / 65535u; }},
    };
    // Writes one sample at the pixmap's own depth, the counterpart of sample().
    auto set = [](QORPixmap& p, int x, int y, int c, unsigned v) {
        if (p.bits_per_sample() == 8)
            p.row(y)[x * 4 + c] = static_cast<uint8_t>(v);
        else
            reinterpret_cast<uint16_t*>(p.row(y))[x * 4 + c] = static_cast<uint16_t>(v);
    };
    // Fills two images from the generators, combines them, and compares each sample with the rule.
    // The generators are called again for the expectation, because the first image has been
    // overwritten by then; they must therefore depend on their arguments alone.
    auto check = [&](const Case& op, int bits, int w, int h, const std::function<unsigned(size_t)>& first,
                     const std::function<unsigned(size_t, int)>& second) {
        std::unique_ptr<QORPixmap> a(flat(w, h, bits, 0)), b(flat(w, h, bits, 0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    // A running sample index over the whole image, row after row, with four
                    // samples to a pixel.
                    const size_t k = size_t(y) * size_t(w) * 4 + size_t(x * 4 + c);
                    set(*a, x, y, c, first(k));
                    set(*b, x, y, c, second(k, y));
                }
        std::unique_ptr<PixOp> pix_op(op.make(b.get()));
        ASSERT_TRUE(pix_op->apply_in_place(a.get()));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    const size_t k = size_t(y) * size_t(w) * 4 + size_t(x * 4 + c);
                    // A failed ASSERT returns from this lambda only, which stops one comparison
                    // after its first wrong sample while the remaining combinations still run.
                    ASSERT_EQ(sample(*a, x, y, c), op.rule(bits, first(k), second(k, y)))
                        << op.name << " " << bits << " bits, level " << int(simd_level()) << ", width " << w << " at " << x << "," << y << " sample " << c
                        << ": " << first(k) << ", " << second(k, y);
                }
    };
    for (SimdLevel level : {SimdLevel::NONE, SimdLevel::SSE2, SimdLevel::AVX2}) {
        // Holds the level for one pass of the loop; being a scoped object, it ends with the loop
        // body.
        const ScopedSimdLevel at(level);
        for (const Case& op : cases) {
            for (int bits : {8, 16}) {
                // Values at the ends of the range and around its middle, where saturation,
                // rounding and the signed compare of biased lanes would go wrong first.
                const std::vector<unsigned> values = bits == 8
                    ? std::vector<unsigned>{0, 1, 2, 127, 128, 129, 200, 254, 255}
                    : std::vector<unsigned>{0, 1, 255, 256, 32767, 32768, 40000, 65534, 65535};
                const size_t n = values.size();
                // With nine values and nine rows, a column keeps its first value while the second
                // moves on by one per row, so it meets all nine. A row needs at least nine
                // samples, three pixels, to show every first value. Width 17 gives 68 samples: at
                // 8 bits one 64-byte step and a tail of four.
                for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 67})
                    check(op, bits, w, 9, [&](size_t k) { return values[(k % (4 * size_t(w))) % n]; },
                          [&](size_t k, int y) { return values[((k % (4 * size_t(w))) / n + size_t(y)) % n]; });
            }
            // Every 8-bit pair, and a spread of 16-bit ones, in rows with a tail.
            check(op, 8, 4099, 4, [](size_t k) { return unsigned(k >> 8) & 255u; },
                  [](size_t k, int) { return unsigned(k) & 255u; });
            // A row has 4099 * 4 = 16396 samples, which leaves a tail of 12 at 8 bits and of 4 at
            // 16 bits. Four rows give 65584 indices, enough for the 65536 byte pairs of the call
            // above; here the multipliers scatter the 16-bit values instead.
            check(op, 16, 4099, 4, [](size_t k) { return unsigned(k * 40503u) & 65535u; },
                  [](size_t k, int) { return unsigned(k * 2654435761u >> 16) & 65535u; });
        }
    }
}

// An 8-bit destination with a 16-bit operand must be turned down before any sample is written.
TEST(ArithmeticPixOps, MixedDepthsAreRefusedAndChangeNothing) {
    std::unique_ptr<QORPixmap> a(flat(2, 2, 8, 7));
    std::unique_ptr<QORPixmap> b(flat(2, 2, 16, 9));
    PixOpImgAdd op(b.get());
    // Capturing has to begin before the call, or the message would go to the real error stream.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(op.apply_in_place(a.get()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unsupported image type.\n"), std::string::npos);
    // The destination still holds the 7 it was filled with.
    EXPECT_EQ(sample(*a, 1, 1, 0), 7u);
}

// Holds the operations that combine through a member function. Multiply and Subtract are missing
// because their functions are static. The null node is enough here, since combine_images uses only
// its arguments and the operation's parameters.
class ArithmeticRules : public testing::Test {
protected:
    QORNodeImgAddOp add{nullptr};
    QORNodeImgMinOp min{nullptr};
    QORNodeImgMaxOp max{nullptr};
    QORNodeImgMixOp mix{nullptr};
    QORNodeImgDiffOp diff{nullptr};
};

// Shows what each rule does when one of the two images is absent.
TEST_F(ArithmeticRules, OneInputOnItsOwnArea) {
    const BoundIntRect r = area(0, 0, 2, 2);
    std::unique_ptr<QORPixmap> sum(add.combine_images(flat(2, 2, 8, 90), r, nullptr, BoundIntRect()));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->width(), 2);
    EXPECT_EQ(sample(*sum, 1, 1, 3), 90u);
    // With no first image the depth comes from the second, hence 16 bits. Its partner is a clear
    // canvas, so the minimum of 0 and 90 is 0.
    std::unique_ptr<QORPixmap> least(min.combine_images(nullptr, BoundIntRect(), flat(2, 2, 16, 90), r));
    ASSERT_NE(least, nullptr);
    EXPECT_EQ(least->bits_per_sample(), 16);
    EXPECT_EQ(sample(*least, 0, 0, 0), 0u);
    // The clear partner cannot win a maximum, so the single image comes through.
    std::unique_ptr<QORPixmap> most(max.combine_images(flat(2, 2, 8, 90), r, nullptr, BoundIntRect()));
    EXPECT_EQ(sample(*most, 0, 1, 2), 90u);
    EXPECT_EQ(add.combine_images(nullptr, BoundIntRect(), nullptr, BoundIntRect()), nullptr);
    // Multiply needs both images; the one passed in is consumed, so nothing is left to free here.
    EXPECT_EQ(QORNodeImgMulOp::multiply_images(flat(2, 2, 8, 90), r, nullptr, BoundIntRect()), nullptr);
    // Subtract hands the main image itself back, and the unique_ptr takes over that same pixmap.
    std::unique_ptr<QORPixmap> only(QORNodeImgSubOp::subtract_images(flat(2, 2, 8, 90), r, nullptr, BoundIntRect()));
    EXPECT_EQ(sample(*only, 0, 0, 0), 90u);
}

// A (2 x 1 at the bottom left) and B (1 x 2 at the right) meet in no pixel:
// the union is 3 x 2 and each image lands where its area lies, y up.
TEST_F(ArithmeticRules, DifferentAreasMeetOnTheUnion) {
    std::unique_ptr<QORPixmap> r(add.combine_images(flat(2, 1, 8, 10), area(0, 0, 2, 1), flat(1, 2, 8, 20),
                                                    area(2, 0, 3, 2)));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->width(), 3);
    ASSERT_EQ(r->height(), 2);
    // The two zeros at the upper left belong to neither area. The lower image has a top edge of 1
    // against 2 for the union, so it is pasted one row down.
    const unsigned expected[2][3] = {{0, 0, 20}, {10, 10, 20}};  // row 0 is the top
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(sample(*r, x, y, 0), expected[y][x]) << x << "," << y;
}

// The areas share the single pixel from 1 to 2 in both axes, so the result is 1 x 1 and holds 255
// * 128 / 255 = 128.
TEST_F(ArithmeticRules, MultiplyKeepsTheIntersection) {
    std::unique_ptr<QORPixmap> r(QORNodeImgMulOp::multiply_images(flat(2, 2, 8, 255), area(0, 0, 2, 2),
                                                                 flat(2, 2, 8, 128), area(1, 1, 3, 3)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width(), 1);
    EXPECT_EQ(r->height(), 1);
    EXPECT_EQ(sample(*r, 0, 0, 0), 128u);
    // Areas that do not touch give null, and both pixmaps created in the call are freed inside it.
    EXPECT_EQ(QORNodeImgMulOp::multiply_images(flat(1, 1, 8, 1), area(0, 0, 1, 1), flat(1, 1, 8, 1),
                                               area(5, 5, 6, 6)),
              nullptr);
}

// The sub image covers only the top row of the main one: only there is it
// taken away, and alpha stays the main image's.
TEST_F(ArithmeticRules, SubtractOnlyWhereTheSubImageLies) {
    std::unique_ptr<QORPixmap> r(QORNodeImgSubOp::subtract_images(flat(2, 2, 16, 5000), area(0, 0, 2, 2),
                                                                 flat(2, 1, 16, 2000), area(0, 1, 2, 2)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width(), 2);
    EXPECT_EQ(r->height(), 2);
    // Row 0 is the top, where the sub image lies: 5000 - 2000 = 3000.
    EXPECT_EQ(sample(*r, 0, 0, 0), 3000u);
    // The bottom row meets the zeros of the cleared canvas and keeps 5000.
    EXPECT_EQ(sample(*r, 1, 1, 0), 5000u);
    // Alpha stays at 5000 even where colour was taken away.
    EXPECT_EQ(sample(*r, 0, 0, 3), 5000u);
}

TEST_F(ArithmeticRules, MixAndDifferenceParameters) {
    // One shared area for both images, so combine_images works in place without canvases.
    const BoundIntRect r = area(0, 0, 1, 1);
    mix.ratio = 1.0;
    std::unique_ptr<QORPixmap> second(mix.combine_images(flat(1, 1, 8, 10), r, flat(1, 1, 8, 200), r));
    EXPECT_EQ(sample(*second, 0, 0, 0), 200u);
    // Close to zero but not zero: the second image's share is too small to move an 8-bit sample,
    // so 10 remains.
    mix.ratio = 1e-9;
    std::unique_ptr<QORPixmap> first(mix.combine_images(flat(1, 1, 8, 10), r, flat(1, 1, 8, 200), r));
    EXPECT_EQ(sample(*first, 0, 0, 0), 10u);

    // Uses the default thresholds 0 and 1. Equal images keep the colour 120 of the first, but
    // alpha becomes 255 and not 120.
    std::unique_ptr<QORPixmap> same(diff.combine_images(flat(1, 1, 8, 120), r, flat(1, 1, 8, 120), r));
    EXPECT_EQ(sample(*same, 0, 0, 0), 120u);
    EXPECT_EQ(sample(*same, 0, 0, 3), 255u);
    // Low above high: the thresholds become 204 and 51. The first image then comes through with
    // both colour and alpha at 120, although the two images differ.
    diff.low = 0.8;
    diff.high = 0.2;
    std::unique_ptr<QORPixmap> passed(diff.combine_images(flat(1, 1, 8, 120), r, flat(1, 1, 8, 7), r));
    EXPECT_EQ(sample(*passed, 0, 0, 0), 120u);
    EXPECT_EQ(sample(*passed, 0, 0, 3), 120u);
}

}  // namespace
