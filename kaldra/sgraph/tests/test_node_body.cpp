#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "CanvasRedrawQueue.h"
#include "CanvasScreen.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GraphicCanvasGDIPainter_WIN32.h"
#include "QORFont.h"
#include "RecordingPainter.h"
#include "SgraphTestSupport.h"
#include "TestCanvas.h"

using namespace testsupport;
using sgtest::Scene;

namespace {

std::string colour_line(double r, double g, double b) { return RecordingPainter::line("colour", {r, g, b}); }

// The device rectangles filled in one colour.
int fills_in(const std::vector<std::string>& calls, const std::string& colour) {
    int n = 0;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i] != colour) continue;
        for (std::size_t j = i + 1; j < calls.size() && calls[j].rfind("colour", 0) != 0; ++j)
            n += calls[j].rfind("fill", 0) == 0;
    }
    return n;
}

}  // namespace

// Box sizes decide where automatic layout puts nodes, and scenes store
// those positions: these are kept values at the pinned fonts and 96 dpi.
TEST(NodeGlyphBody, BoxSizesOfAFixedSetOfNodes) {
    struct Case {
        const char* kind;
        const char* name;
        int inputs, outputs;
        double x, y;  // the node's extents, 2 added
    };
    const Case cases[] = {
        {"filter", "Filter", 0, 0, 45, 18},
        {"filter", "Filter", 1, 1, 47, 18},
        {"filter", "a longer node name that wraps", 1, 1, 47, 94},
        {"mix", "Mix", 2, 1, 52, 18},
        {"mix", "m", 3, 1, 77, 34},
        {"mix", "m", 6, 2, 152, 34},
        {"blank", "", 0, 0, 45, 18},
        {"source", "Source", 0, 4, 100, 18},
    };
    Scene s;
    for (const Case& c : cases) {
        NodeGlyph* g = nullptr;
        const std::string kind = c.kind;
        if (kind == "filter") g = s.add<TestFilter>(c.name, {}, c.inputs, c.outputs);
        else if (kind == "mix") g = s.add<TestMix>(c.name, {}, c.inputs, c.outputs);
        else if (kind == "source") g = s.add<TestSource>(c.name, {}, c.inputs, c.outputs);
        else g = s.add<sgtest::TestBlank>(c.name, {}, c.inputs, c.outputs);
        EXPECT_EQ(g->node()->get_height(), c.x) << c.kind << " " << c.name << " " << c.inputs << "/" << c.outputs;
        EXPECT_EQ(g->node()->get_width(), c.y) << c.kind << " " << c.name << " " << c.inputs << "/" << c.outputs;
        // Laying out again changes nothing: a wrapped name wraps within the
        // box's settled width from the first layout on.
        g->relayout();
        EXPECT_EQ(g->node()->get_height(), c.x) << c.name;
        EXPECT_EQ(g->node()->get_width(), c.y) << c.name;
    }
}

TEST(NodeGlyphBody, WidthRules) {
    Scene s;
    // No channels and an empty title: the minimum.
    EXPECT_EQ(s.add<sgtest::TestBlank>("")->body()->x_extent(), 45.0);
    // A name equal to the class menu name shows no line under the title.
    NodeGlyphBody* plain = s.add<TestFilter>("Filter")->body();
    EXPECT_DOUBLE_EQ(plain->y_extent(), plain->title_height());
    EXPECT_EQ(plain->label_height(), 0.0);
    NodeGlyphBody* named = s.add<TestFilter>("some name")->body();
    EXPECT_GT(named->y_extent(), named->title_height());
    // A macro's name widens its box to fit on one line; other names wrap.
    const char* long_name = "a macro name far wider than the box";
    NodeGlyphBody* macro = s.add<sgtest::CNodeUniversalMacro>(long_name)->body();
    EXPECT_GE(macro->x_extent(), NodeGlyphBody::label_font().inq_string_width(long_name, &s.canvas) + 6 * macro->margin());
    EXPECT_DOUBLE_EQ(macro->label_height(), NodeGlyphBody::label_font().inq_height(&s.canvas) + 2 * macro->margin());
    NodeGlyphBody* wrapped = s.add<TestFilter>(long_name)->body();
    EXPECT_EQ(wrapped->x_extent(), 47 - 2);
    EXPECT_GT(wrapped->label_height(), 2 * NodeGlyphBody::label_font().inq_height(&s.canvas));
    // Channel weights: 15 a connection on an input taking several, never below 25.
    NodeGlyph* mix = s.add<TestMix>("mix");
    const CNodeChannel& in = *mix->node()->input_channel(0);
    EXPECT_EQ(mix->body()->channel_weight(in), 25.0);
}

TEST(NodeGlyphBody, ResizeKeepsTheOppositeEdgeAndTheMinimum) {
    Scene s;
    NodeGlyph* g = s.add<TestFilter>("Filter", {100, 0});
    NodeGlyphBody& b = *g->body();
    const double x0 = b.x_extent();
    const double high_edge = 100 + x0 / 2;
    b.set_resize_mode(1);  // the low-x edge follows the pointer
    b.resize_to(100 - x0 / 2 - 40);
    EXPECT_DOUBLE_EQ(b.x_extent(), x0 + 40);
    EXPECT_DOUBLE_EQ(g->position().x + b.x_extent() / 2, high_edge);
    b.resize_to(high_edge - 5);  // below the minimum: unchanged
    EXPECT_DOUBLE_EQ(b.x_extent(), x0 + 40);
    EXPECT_DOUBLE_EQ(g->position().x + b.x_extent() / 2, high_edge);
    // Handles lie within the pick radius of either edge, inside the box's y extent.
    EXPECT_EQ(b.resize_handle_at({-b.x_extent() / 2 + 1, 0}), 1);
    EXPECT_EQ(b.resize_handle_at({b.x_extent() / 2 - 1, 0}), 2);
    EXPECT_EQ(b.resize_handle_at({0, 0}), 0);
    EXPECT_EQ(b.resize_handle_at({b.x_extent() / 2, b.y_extent()}), 0);
}

TEST(NodeGlyphBody, LevelsOfDetailAndChannelColours) {
    Scene s;
    NodeGlyph* g = s.add<TestMix>("mix");
    g->node()->input_channel(0)->set_marked(true);
    RecordingPainter& p = s.canvas.painter();
    const std::string second = colour_line(15 / 255.0, 15 / 255.0, 15 / 255.0);
    const std::string marked = colour_line(15 / 255.0, 79 / 255.0, 1.0);
    struct Case {
        int level;
        bool channels, text;
    };
    for (const Case c : {Case{1, true, true}, Case{2, true, false}, Case{3, false, false}}) {
        s.manager.level = c.level;
        g->relayout();
        p.calls.clear();
        g->draw(s.canvas.inq_world_rect());
        EXPECT_EQ(fills_in(p.calls, marked) == 1, c.channels) << c.level;
        EXPECT_EQ(fills_in(p.calls, second) == 1, c.channels) << c.level;
        EXPECT_EQ(!p.calls_of("text").empty() || !p.calls_of("string").empty(), c.text) << c.level;
    }
}

// The title and label fonts, face 0 at 8 points, are made with the first body
// and kept: the bodies after it, and those of a later scene once the first
// scene's are gone, make none and get the same two.
TEST(NodeGlyphBody, FontsAreSharedByAllBodies) {
    const QORFont* title = nullptr;
    const QORFont* label = nullptr;
    for (int scene = 0; scene < 2; ++scene) {
        SCOPED_TRACE(scene == 0 ? "first scene" : "later scene");
        Scene s;
        std::vector<NodeGlyph*> glyphs{s.add<TestFilter>("first")};
        EXPECT_EQ(NodeGlyphBody::fonts_made(), 2) << "made with the first body";
        for (int i = 1; i < 50; ++i) glyphs.push_back(s.add<TestFilter>("f", {i * 60.0, 0}));
        RecordingPainter& p = s.canvas.painter();
        p.calls.clear();
        for (NodeGlyph* g : glyphs) g->draw(s.canvas.inq_world_rect());
        EXPECT_FALSE(p.calls_of("text").empty() && p.calls_of("string").empty()) << "the bodies drew their texts";
        EXPECT_EQ(NodeGlyphBody::fonts_made(), 2);
        if (scene == 0) {
            title = &NodeGlyphBody::title_font();
            label = &NodeGlyphBody::label_font();
        }
        EXPECT_EQ(&NodeGlyphBody::title_font(), title);
        EXPECT_EQ(&NodeGlyphBody::label_font(), label);
    }
    EXPECT_NE(title, label);
    for (const QORFont* f : {title, label}) {
        EXPECT_EQ(f->face_number(), 0);
        EXPECT_EQ(f->point_size(), 8.0);
    }
}

namespace {
struct NoScreen : CanvasScreen {
    void present(const QImage&, const QRect&) override {}
};
}  // namespace

// Box frames are four fills in place of a stroked outline: on the screen's
// raster canvas they must set exactly the outline's pixels, at the canvas's
// edges and partly off it too.
TEST(NodeGlyphBody, FrameFillsSetTheStrokedOutlinesPixels) {
    TestCanvas canvas{100, 80};
    NoScreen screen;
    GraphicCanvasGDIDelegate_WIN32 delegate{&canvas, &screen};
    auto& painter = *static_cast<GraphicCanvasGDIPainter_WIN32*>(delegate.inq_painter(false));
    struct Case {
        double x, y, w, h;
    };
    const Case cases[] = {{10, 10, 20, 15}, {0, 0, 99, 79}, {0, 1, 100, 79}, {-5, -4, 12, 12}, {90, 70, 20, 20},
                          {40, 30, 1, 1},   {30, 20, 2, 3}, {50, 50, 0, 5},   {20, 60, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        QImage pictures[2];
        for (int framed = 0; framed < 2; ++framed) {
            ASSERT_TRUE(delegate.is_ready());
            delegate.back().fill(Qt::white);
            painter.set_colour(0.5, 0.0, 0.25);
            if (framed) NodeGlyphBody::frame_box(painter, QORRectangle(c.y, c.x, c.y + c.h, c.x + c.w));
            else painter.device_stroke_rectangle(c.x, c.y, c.w, c.h);
            pictures[framed] = delegate.back().copy();
        }
        EXPECT_EQ(pictures[1], pictures[0]);
    }
}
