// Fills reaching the imager as fill outline primitives, and the converter that
// renders a vector frame into image data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "CDataImage.h"
#include "CDataVector.h"
#include "FillOutlinePrimitive.h"
#include "Imager.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "VectorImageConverter.h"
#include "VectorTestSupport.h"

namespace {

using namespace vector_test;

// Keeps what paint hands it, at the flattening resolution asked for.
class CapturingImager : public Imager {
public:
    // The resolution is held beside the settings and returned as given, so a test can choose how
    // finely curves are flattened without changing the image size.
    CapturingImager(int w, int h, double resolution) : Imager(&settings_), resolution_(resolution) {
        settings_ = ImagerSettings(w, h, 1, 1.0, 0);
    }
    // The imager takes ownership of the primitive, so it can still be examined after the paint
    // call has returned.
    void add_primitive(ImagePrimitive* p) override { kept.emplace_back(p); }
    bool make_scanner(ImagePrimitive&) override { return false; }
    double resolution() const override { return resolution_; }
    // Gives null when the primitive is of another class and throws when the index is past the end,
    // so tests check the count first.
    FillOutlinePrimitive* fill(size_t i) const { return dynamic_cast<FillOutlinePrimitive*>(kept.at(i).get()); }

    std::vector<std::unique_ptr<ImagePrimitive>> kept;

private:
    ImagerSettings settings_;
    double resolution_;
};

// Builds one curve per outline and a single fill over them all. The fill refers to curves in the
// set, and since members are destroyed in reverse order, the fill goes before the set does.
struct Curves {
    FrameSet set;
    std::unique_ptr<Fill> fill;
    Curves(const std::vector<std::vector<Vector2>>& outlines, bool closed) {
        std::vector<SetSquidge*> on;
        for (const auto& o : outlines) on.push_back(polygon_curve(&set, o, closed));
        fill = std::make_unique<Fill>(static_cast<int>(on.size()), on.data(), ColourValue(1, 0, 0), OpacityValue(1));
    }
};

// A piece is one flattened segment. The closed square has four, the open one has three plus a
// closing line, and two squares give eight within one sub-outline.
TEST(FillOutline, CurvesBecomeOnePieceEachSegmentOfOneSubOutline) {
    struct Case {
        const char* name;
        std::vector<std::vector<Vector2>> outlines;
        bool closed;
        size_t pieces;
    };
    const Case cases[] = {
        {"closed square", {square(0, 0, 10)}, true, 4},
        // Three segments and a straight piece back to the start.
        {"open square", {square(0, 0, 10)}, false, 4},
        {"two curves", {square(0, 0, 10), square(2, 2, 4)}, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curves level(c.outlines, c.closed);
        CapturingImager imager(20, 20, 0.125);
        level.fill->image(imager);
        ASSERT_EQ(imager.kept.size(), 1u);
        FillOutlinePrimitive* p = imager.fill(0);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->subs.size(), 1u);
        ASSERT_EQ(p->subs[0].pieces.size(), c.pieces);
        EXPECT_EQ(p->subs[0].composition, 1);
        // Consecutive pieces meet, and the last returns to the first point.
        const auto& pieces = p->subs[0].pieces;
        // With two curves, the end of piece 3 and the start of piece 4 lie on different squares,
        // so consecutive pieces need not meet. The check is kept to single outlines.
        if (c.outlines.size() == 1) {
            for (size_t i = 0; i < pieces.size(); ++i) {
                // The modulo makes the last piece compare with the first: with four pieces, i = 3
                // looks at piece 0.
                const Vector2 end = pieces[i].back(), next = pieces[(i + 1) % pieces.size()].front();
                EXPECT_NEAR(end.x, next.x, 1e-9);
                EXPECT_NEAR(end.y, next.y, 1e-9);
            }
        }
        if (!c.closed) {
            // Two points mean a straight line, which is what closes an open curve.
            EXPECT_EQ(pieces.back().size(), 2u);
        }
    }
}

TEST(FillOutline, OffFillsAddNothingAndWhollyOffImageOnesAreCulled) {
    Curves level({square(0, 0, 10)}, true);
    level.fill->clear_flag(paint_flags::kOn);
    CapturingImager imager(20, 20, 0.125);
    level.fill->image(imager);
    EXPECT_TRUE(imager.kept.empty());
    // The flag is set again because the same fill is used for the shifted cases below.
    level.fill->set_flag(paint_flags::kOn, true);

    struct Case {
        double shift;
        bool culled;
    };
    // The square is ten units wide, so the shifts put it at x -30 to -20, -5 to 5, 5 to 15 and 25
    // to 35. The middle two still reach into the image and must be kept.
    for (const Case& c : {Case{-30, true}, Case{-5, false}, Case{5, false}, Case{25, true}}) {
        SCOPED_TRACE(c.shift);
        CapturingImager at(20, 20, 0.125);
        Matrix33 m;
        m.set_translation(Vector2(c.shift, 0));
        at.set_view_matrix(m);
        level.fill->image(at);
        // Painting adds the primitive in each case; being off the image only shows when is_culled
        // is asked.
        ASSERT_EQ(at.kept.size(), 1u);
        EXPECT_EQ(at.kept[0]->is_culled(at), c.culled);
    }
}

TEST(FillOutline, FinerResolutionFlattensCurvesIntoMorePoints) {
    // A quarter circle of radius 100 as one cubic.
    FrameSet set;
    auto* s = static_cast<FrameSquidge*>(set.new_set_curve());
    const double k = 0.5523 * 100;
    // Each knot takes its position and then its incoming and outgoing handles as absolute points.
    // The segment between the two knots is therefore the cubic (100,0), (100,55.23), (55.23,100),
    // (0,100).
    s->append(s->make_knot(Vector2(100, 0), Vector2(100, -k), Vector2(100, k)));
    s->append(s->make_knot(Vector2(0, 100), Vector2(k, 100), Vector2(-k, 100)));
    set.add_squidge(s);
    SetSquidge* on[] = {s};
    Fill fill(1, on, ColourValue(1, 1, 1), OpacityValue(1));
    size_t points[2] = {0, 0};
    // The smaller value is the finer one, so 0.125 must give more points than 0.5.
    const double resolutions[2] = {0.125, 0.5};
    for (int i = 0; i < 2; ++i) {
        CapturingImager imager(200, 200, resolutions[i]);
        fill.image(imager);
        ASSERT_EQ(imager.kept.size(), 1u);
        points[i] = imager.fill(0)->subs[0].pieces[0].size();
    }
    EXPECT_GT(points[0], points[1]);
    // Even the coarse setting must keep more than the two end points, or the arc would shrink to
    // its chord.
    EXPECT_GT(points[1], 2u);
}

// Stops after the given number of polls.
class StopAfter : public ProgressMonitor {
public:
    explicit StopAfter(int n) : left_(n) {}
    // The count is tested before it is lowered. With 10, the first ten polls return false and the
    // eleventh returns true, which asks the caller to stop.
    bool poll(int) override { return left_-- <= 0; }

private:
    int left_;
};

// Reads the fourth byte of a four-byte pixel, so it fits only pixmaps with 8 bits per sample, not
// the deep ones.
uint8_t alpha8(const QORPixmap& p, int x, int y) { return p.row(y)[x * 4 + 3]; }

// The square's edges lie on pixel borders, so no pixel is partly covered and both modes must give
// the same solid result.
TEST(VectorImageConversion, WholePixelSquareFillsItsPixmapOpaque) {
    auto node = square_level();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Converted c = convert(*node, mode, false);
        ASSERT_FALSE(c.area.is_empty());
        EXPECT_EQ(c.area.rect().min_x(), 0);
        EXPECT_EQ(c.area.rect().max_y(), 10);
        QORPixmap* p = c.image->image();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->width(), 10);
        ASSERT_EQ(p->height(), 10);
        EXPECT_EQ(p->bits_per_sample(), 8);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const unsigned char* px = p->row(y) + x * 4;
                // Opaque red must come out as 255, 0, 0, 255, which also fixes the byte order as
                // red, green, blue, alpha. ASSERT stops at the first wrong pixel and so avoids a
                // hundred failures.
                ASSERT_EQ(px[0], 255) << x << "," << y;
                ASSERT_EQ(px[1], 0);
                ASSERT_EQ(px[2], 0);
                ASSERT_EQ(px[3], 255);
            }
    }
    // The last argument selects the deep form, with four channels of 16 bits each.
    Converted deep = convert(*node, 0, true);
    ASSERT_NE(deep.image->image(), nullptr);
    EXPECT_EQ(deep.image->image()->bits_per_sample(), 16);
    EXPECT_EQ(deep.image->image()->type(), QORPixmap::type_for(4, 16));
}

// A ten-unit square starting at 0.5 runs to 10.5 and so touches eleven pixels each way. Edge
// pixels are covered by 0.5, about 128 of 255, and corners by 0.5 x 0.5 = 0.25, about 64.
TEST(VectorImageConversion, HalfPixelShiftCoversEdgesByHalfAndCornersByQuarter) {
    CNodeVector node;
    node.column()->adopt_frame_count(2);
    key_square(node, 1, square(0.5, 0.5, 10), ColourValue(1, 0, 0));
    Converted aa = convert(node, 0, false);
    QORPixmap* p = aa.image->image();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->width(), 11);
    ASSERT_EQ(p->height(), 11);
    // Premultiplied: alpha 32/64 and 16/64 of full.
    EXPECT_NEAR(alpha8(*p, 0, 0), 64, 1);
    EXPECT_NEAR(alpha8(*p, 10, 10), 64, 1);
    EXPECT_NEAR(alpha8(*p, 5, 0), 128, 1);
    EXPECT_NEAR(alpha8(*p, 0, 5), 128, 1);
    EXPECT_NEAR(alpha8(*p, 10, 5), 128, 1);
    EXPECT_EQ(alpha8(*p, 5, 5), 255);
    // Point-sampled pixels are all or nothing.
    Converted fast = convert(node, 1, false);
    ASSERT_NE(fast.image->image(), nullptr);
    // Row 0 is probed at a corner, along an edge and at the other corner, the places where the
    // smooth mode gave partial values. Which of the two extremes each pixel takes is left open.
    for (int x : {0, 5, 10}) {
        const uint8_t a = alpha8(*fast.image->image(), x, 0);
        EXPECT_TRUE(a == 0 || a == 255) << int(a);
    }
}

TEST(VectorImageConversion, TopLeftOfTheAreaLandsInRowZeroColumnZero) {
    CNodeVector node;
    node.column()->adopt_frame_count(2);
    // A one-pixel square at the top-left corner of a wider, taller level.
    key_square(node, 1, square(0, 0, 20), ColourValue(0, 0, 1), 0.0);
    // This square covers x 0 to 1 and y 19 to 20, the top-left pixel of the 20-unit level. The
    // temporary vector lives until the end of the statement, so its pointer is good for the
    // constructor call.
    node.paint_track()->paint_at(1)->add_paint(new Fill(1, std::vector<SetSquidge*>{polygon_curve(
        node.curves()->frame_set_at(1), square(0, 19, 1))}.data(), ColourValue(0, 1, 0), OpacityValue(1)));
    Converted c = convert(node, 0, false);
    QORPixmap* p = c.image->image();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->row(0)[1], 255);
    EXPECT_EQ(alpha8(*p, 0, 0), 255);
    // The neighbours to the right and below must be clear. The large square thus only sets the
    // size of the area, and a flipped or shifted image would light another pixel.
    EXPECT_EQ(alpha8(*p, 1, 0), 0);
    EXPECT_EQ(alpha8(*p, 0, 1), 0);
}

TEST(VectorImageConversion, EmptyFramesAndAbortedRendersLeaveNoImage) {
    auto node = square_level();
    {
        SCOPED_TRACE("empty drawing");
        CNodeVectorOp op(node.get());
        CDataVector vector;
        CDataImage image;
        // The image starts with an area 100 units wide and high, so the empty region seen below
        // has to come from the conversion.
        image.set_transform(4, false, false, 0, Matrix44(), BoundIntRect(IntRect(IntVector2(-50, -50), IntVector2(50, 50), 0)));
        VectorImageConverter converter(&op);
        // The calls run in the order a conversion needs: the request goes back to the vector data,
        // the op prepares the frame, then the area is settled and last the pixels are made.
        converter.convert_request_data_from(vector, image);
        op.prepare(*node, 4, vector);
        converter.convert_immediate_data_to(vector, image);
        EXPECT_TRUE(image.region().is_empty());
        converter.convert_generated_data_to(vector, image, nullptr);
        EXPECT_EQ(image.image(), nullptr);
    }
    {
        SCOPED_TRACE("aborted after row 10");
        CNodeVector tall;
        tall.column()->adopt_frame_count(2);
        key_square(tall, 1, square(0, 0, 30), ColourValue(1, 1, 1));
        // The square is 30 rows high, so a stop after ten polls falls in the middle of the
        // rendering.
        StopAfter stop(10);
        Converted c = convert(tall, 0, false, &stop);
        // The area is settled before rendering begins, so it survives the stop. Only the pixmap is
        // missing: a half-drawn image must not be handed on.
        EXPECT_FALSE(c.area.is_empty());
        EXPECT_EQ(c.image->image(), nullptr);
    }
}

}  // namespace
