// The glyph tools driven by Qt mouse and key events through the widget that
// shows a glyph window of 50 glyphs: a click selects, a drag moves the
// selection, arrow keys nudge it, and the window repaints where the glyph
// left and where it went.
#include <gtest/gtest.h>

#include <QTest>

#include "CanvasHostWidget.h"
#include "GlyphToolRig.h"

namespace glyph_tool_events {

constexpr int kColumns = 10, kRows = 5;
constexpr double kStep = 30.0, kSide = 20.0, kMargin = 20.0;
constexpr QRgb kWhitePixel = 0xFFFFFF, kGlyphPixel = 0x3366CC;

struct GlyphToolEvents : ::testing::Test {
    GlyphToolRig rig;
    CanvasHostWidget widget;
    std::vector<StackedGlyph*> glyphs;

    void SetUp() override {
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i)
                glyphs.push_back(rig.add(area(kMargin + i * kStep, kMargin + j * kStep, kSide, kSide)));
        widget.resize(400, 300);
        widget.set_graphic_canvas(&rig.window.canvas);
        rig.window.canvas.set_event_handler(&rig.toolkit);
        rig.window.redraw();
    }
    void TearDown() override {
        rig.window.canvas.set_event_handler(nullptr);
        widget.set_graphic_canvas(nullptr);
    }
    // The widget point over canvas (x, y): device y runs downwards.
    QPoint at(double x, double y) const { return QPoint(int(x), widget.height() - int(y)); }
    static Vector2 centre(const StackedGlyph* g) { return (g->rect.inq_min() + g->rect.inq_max()) * 0.5; }
    QRgb pixel(const Vector2& p) const { return rig.window.at(int(p.x), int(p.y)); }
};

TEST_F(GlyphToolEvents, ClickSelectsDragMovesAndArrowsNudgeWithRepaint) {
    ASSERT_EQ(glyphs.size(), 50u);
    StackedGlyph* g = glyphs[23];
    const Vector2 start = g->rect.inq_min(), from = centre(g);
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, at(from.x, from.y));
    GlyphWindowRig::update();
    EXPECT_EQ(rig.selected(), (std::vector<Glyph*>{g}));

    // Above the grid, into empty space.
    const Vector2 shift(kStep / 2, 100);
    const Vector2 to = from + shift;
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, at(from.x, from.y));
    QTest::mouseMove(&widget, at(from.x + 5, from.y + 3));
    QTest::mouseMove(&widget, at(to.x, to.y));
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, at(to.x, to.y));
    GlyphWindowRig::update();
    EXPECT_DOUBLE_EQ(g->rect.inq_min().x, start.x + shift.x);
    EXPECT_DOUBLE_EQ(g->rect.inq_min().y, start.y + shift.y);
    EXPECT_EQ(pixel(centre(g)), kGlyphPixel) << "drawn where it went";
    EXPECT_EQ(pixel(from), kWhitePixel) << "cleared where it was";
    for (StackedGlyph* other : glyphs) {
        if (other == g) continue;
        EXPECT_EQ(pixel(centre(other)), kGlyphPixel) << "the others stay drawn";
    }
    EXPECT_EQ(rig.selected(), (std::vector<Glyph*>{g}));

    const Vector2 moved = g->rect.inq_min();
    struct Nudge {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double dx, dy;
    };
    const Nudge nudges[] = {{Qt::Key_Left, Qt::NoModifier, -1, 0},
                            {Qt::Key_Right, Qt::NoModifier, 1, 0},
                            {Qt::Key_Up, Qt::ShiftModifier, 0, 5},
                            {Qt::Key_Down, Qt::NoModifier, 0, -1}};
    Vector2 expected = moved;
    for (const Nudge& n : nudges) {
        QTest::keyClick(&widget, n.key, n.modifiers);
        GlyphWindowRig::update();
        expected += Vector2(n.dx, n.dy);
        EXPECT_DOUBLE_EQ(g->rect.inq_min().x, expected.x) << n.key;
        EXPECT_DOUBLE_EQ(g->rect.inq_min().y, expected.y) << n.key;
        EXPECT_EQ(pixel(centre(g)), kGlyphPixel) << n.key;
    }
    // Shift+Up moved it up five: the strip it left at the bottom is cleared.
    EXPECT_EQ(pixel(Vector2(centre(g).x, g->rect.inq_min().y - 2)), kWhitePixel);
    EXPECT_DOUBLE_EQ(glyphs[22]->rect.inq_min().x, kMargin + 2 * kStep) << "the others stay";
}

}  // namespace glyph_tool_events
