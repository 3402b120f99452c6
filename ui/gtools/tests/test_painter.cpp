// The painter base: world conveniences, pixel-aligned boxes, point symbols
// and the choice between placing and scaling an image, as call streams.
#include <gtest/gtest.h>

#include "CanvasRedrawQueue.h"
#include "QORColour.h"
#include "QORPixmap.h"
#include "TestCanvas.h"

namespace {
using Calls = std::vector<std::string>;

// Drives the recording painter of a TestCanvas and compares the strings it gathers in `calls`, one
// per device-level operation, with the stream expected. Googletest builds a new fixture for each
// test, but within a test `calls` keeps growing, so steps that compare a fresh stream clear it
// first. The redraw queue is a singleton shared by the tests; TearDown empties it while the
// fixture's canvas still exists.
class Painter : public ::testing::Test {
protected:
    TestCanvas canvas;
    RecordingPainter& p = canvas.painter();
    void TearDown() override { CanvasRedrawQueue::instance().flush(); }
};

TEST_F(Painter, WorldOperationsConvertToDevice) {
    // This view maps world to device as (world - 5) * 2: the point (6, 7) becomes (2, 4), and the
    // fill's origin (0, 0) becomes (-10, -10) with its size doubled to 20 x 20.
    canvas.set_view(5, 5, 2, false);
    p.fill_rectangle(0, 0, 10, 10);
    p.move_to(6, 7);
    p.line_to_point(Vector2(5, 5));
    p.curve_to(Vector2(5, 6), Vector2(6, 5), Vector2(7, 7));
    p.stroke_rectangle_xywh(5, 5, 1, 2);
    p.set_colour(colour_yellow);
    p.set_grey(0.5);
    EXPECT_EQ(p.calls, (Calls{"fill -10 -10 20 20", "move 2 4", "line 0 0", "curve 0 2 2 0 4 4",
                              "stroke_rect 0 0 2 4", "colour 1 1 0", "colour 0.5 0.5 0.5"}));
    EXPECT_DOUBLE_EQ(p.inq_scale(), 2);
    EXPECT_EQ(p.canvas_to_world_point(Vector2(2, 4)).x, 6);
}

TEST_F(Painter, PixelAlignedBoxesAndRectangles) {
    // The box's low corner is 10 - 6 / 2 = 7 on both axes. Being whole, it is moved by half a
    // pixel, x up to 7.5 and y down to 6.5; the fill below moves by only 0.05 in the same
    // directions.
    p.stroke_box_centred(10, 10, 6, 6);
    EXPECT_EQ(p.calls, (Calls{"move 7.5 6.5", "line 13.5 6.5", "line 13.5 12.5", "line 7.5 12.5", "close", "stroke"}));
    p.calls.clear();
    p.fill_box_centred(10, 10, 6, 6);
    p.fill_box_centred(10.5, 10.5, 6, 6);  // corners not whole: no nudge
    EXPECT_EQ(p.calls, (Calls{"fill 7.05 6.95 6 6", "fill 7.5 7.5 6 6"}));
    p.calls.clear();
    // For the same rectangle the outline is shifted, x by 0.5 and y by 1.5 (3 becomes 4.5), while
    // the fill keeps the integer corner and takes the differences 4 x 5 as its size.
    p.stroke_int_rect(IntRect(IntVector2(2, 3), IntVector2(6, 8), 0));
    p.fill_int_rect(IntRect(IntVector2(2, 3), IntVector2(6, 8), 0));
    EXPECT_EQ(p.calls, (Calls{"move 2.5 4.5", "line 6.5 4.5", "line 6.5 9.5", "line 2.5 9.5", "close", "stroke",
                              "fill 2 3 4 5"}));
    p.calls.clear();
    // With this flag set, the rectangle arrives as a closed path instead of a single stroke_rect
    // call. The arguments are x, y, width and height, so the far corner is (1 + 3, 2 + 4) = (4,
    // 6).
    p.stroke_rectangles_as_paths = true;
    p.device_stroke_rectangle(1, 2, 3, 4);
    EXPECT_EQ(p.calls, (Calls{"move 1 2", "line 4 2", "line 4 6", "line 1 6", "close", "stroke"}));
}

TEST_F(Painter, PointSymbols) {
    struct Case {
        char letter;
        double x, y;
        Calls calls;
    } cases[] = {
        {'a', 10, 10, {"arc 10.05 9.95 1.5 0 360", "stroke"}},
        {'b', 10.5, 10.5, {"arc 10.5 10.5 1.5 0 360", "fill_path"}},
        {'f', 10.5, 10.5, {"arc 10.5 10.5 3.5 0 360", "fill_path"}},
        {'g', 10.5, 10.5,
         {"stroke_rect 6.5 7.5 8 8", "move 8.5 9.5", "line 8.5 12.5", "move 9.5 12.5", "line 11.5 12.5",
          "move 12.5 12.5", "line 12.5 10.5", "move 11.5 9.5", "line 9.5 9.5", "stroke"}},
        {'h', 10.5, 10.5, {"stroke_rect 6.5 7.5 8 8", "arc 11 11 2 0 360", "fill_path"}},
        {'p', 10.5, 10.5, {"move 5.5 10.5", "line 5.5 15.5", "line 15.5 10.5", "close", "fill_path"}},
        {'s', 10.5, 10.5, {"move 15.5 10.5", "line 15.5 5.5", "line 5.5 10.5", "close", "stroke"}},
        {'u', 10.5, 10.5, {"stroke_rect 6.5 7.5 8 8", "fill 8.5 9 2 4", "fill 10.5 9 2.5 1.5"}},
        {'v', 10.5, 10.5,
         {"fill 6.5 6.5 8.8 8.8", "move 5.5 10.5", "line 15.5 10.5", "close", "stroke", "move 10.5 5.5",
          "line 10.5 15.5", "close", "stroke"}},
        {'x', 10, 10, {}},
        {'`', 10, 10, {}},
    };
    for (const Case& k : cases) {
        p.calls.clear();
        // Position matters as well as letter: 'a' at the whole point (10, 10) is nudged to (10.05,
        // 9.95), while symbols at 10.5 stay put. 'x' and '`', the character just before 'a' in
        // ASCII, must leave the stream empty.
        p.draw_symbol(k.x, k.y, k.letter);
        EXPECT_EQ(p.calls, k.calls) << k.letter;
    }
}

TEST_F(Painter, ImageInRectPlacesOrScales) {
    struct Case {
        double w, h;
        const char* call;
    } cases[] = {
        {64, 32, "image 10 20 64 32 0"},
        {64.9, 32, "image 10 20 64 32 0"},  // sizes compare truncated
        {65, 32, "image 10 20 65 32 0"},    // scaled through a temporary of the target's size
        {64, 31, "image 10 20 64 31 0"},
    };
    QORPixmap image(64, 32, QORPixmap::RGBA8);
    for (const Case& k : cases) {
        p.calls.clear();
        p.draw_image_in_rect(image, QORRectangle(Vector2(10, 20), k.w, k.h), 0);
        EXPECT_EQ(p.calls, (Calls{k.call})) << k.w << " x " << k.h;
    }
    p.calls.clear();
    // World (0, 0) now falls on device (10, 10). The pixel variant takes device coordinates, so
    // its (1, 2) comes through unchanged.
    canvas.set_view(-10, -10, 1, false);
    p.draw_image_at(image, Vector2(0, 0), 3);
    p.draw_image_at_pixel(image, IntVector2(1, 2), 0);
    p.draw_image_in_world_rect(image, QORRectangle(Vector2(0, 0), Vector2(64, 32)), 0);
    EXPECT_EQ(p.calls, (Calls{"image 10 10 64 32 3", "image 1 2 64 32 0", "image 10 10 64 32 0"}));
}

int temporaries = 0;
// A free function cannot reach the fixture, so the count lives at namespace scope and the test has
// to zero it before installing the observer.
void count_temporary(int, int, std::size_t) { ++temporaries; }

TEST_F(Painter, ImagesOutsideTheViewDrawNothing) {
    QORPixmap image(16, 16, QORPixmap::RGBA8);
    temporaries = 0;
    GraphicCanvasPainter::temporary_observer() = &count_temporary;
    p.draw_image_scaled(500, 500, 32, 32, image, 0);
    // The right edge lies at -50 + 50 = 0, so the image shares a boundary with the view but no
    // area.
    p.draw_image_scaled(-50, 10, 50, 50, image, 0);  // touches the left edge only
    p.draw_image_scaled(10, 10, 0, 50, image, 0);
    const Vector2 far[4] = {{900, 900}, {950, 900}, {950, 850}, {900, 850}};
    p.draw_image_transformed(image, far, 0);
    // The observer is static state that outlives the test, so it is cleared before the checks.
    GraphicCanvasPainter::temporary_observer() = nullptr;
    EXPECT_EQ(temporaries, 0);
    EXPECT_TRUE(p.calls.empty());
}

TEST_F(Painter, PrintingFollowsTheCanvas) {
    int context = 0;
    EXPECT_FALSE(p.is_printing());
    canvas.begin_printing(&context);
    EXPECT_TRUE(p.is_printing());
    // The painter must hand back the very pointer given to begin_printing, so the address is
    // compared and the value of `context` is irrelevant.
    EXPECT_EQ(p.print_context(), &context);
    canvas.end_printing();
    EXPECT_FALSE(p.is_printing());
    EXPECT_EQ(p.print_context(), nullptr);
}
}  // namespace
