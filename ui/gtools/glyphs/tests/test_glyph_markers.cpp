// The shared point markers: which marker each type gives, and what each one
// asks of the painter.
#include <gtest/gtest.h>

#include "GlyphFakes.h"
#include "GlyphMarker.h"

namespace {
using Calls = std::vector<std::string>;

// Sharing is checked by comparing pointers: types 2 and 6 give one object and 3 and 7 another,
// while 27, 100 and -1 fall back to the marker of type 1. A caller must not take a marker pointer
// as proof of its type.
TEST(GlyphMarker, TypesShareOneMarkerEach) {
    GlyphMarker* filled = glyph_marker_for_type(1);
    EXPECT_EQ(glyph_marker_for_type(2), glyph_marker_for_type(6));
    EXPECT_EQ(glyph_marker_for_type(3), glyph_marker_for_type(7));
    EXPECT_NE(glyph_marker_for_type(2), glyph_marker_for_type(3));
    for (int type : {27, 100, -1}) EXPECT_EQ(glyph_marker_for_type(type), filled) << type;
    EXPECT_NE(glyph_marker_for_type(0), filled);
    EXPECT_NE(glyph_marker_for_type(26), filled);
    // Asked again, the same object.
    EXPECT_EQ(glyph_marker_for_type(26), glyph_marker_for_type(26));
}

// From type 4 on, the sampled letters run as 'a' + (type - 4): 16 gives 'a' + 12 = 'm' and 25
// gives 'v'. Types 2 and 3 stand outside that run and borrow 'c' and 'd'.
TEST(GlyphMarker, SymbolLettersFollowTheTypes) {
    const struct {
        int type;
        char letter;
    } cases[] = {{2, 'c'}, {3, 'd'}, {4, 'a'}, {5, 'b'}, {6, 'c'}, {7, 'd'}, {8, 'e'}, {16, 'm'}, {25, 'v'}};
    for (const auto& c : cases) {
        auto* symbol = dynamic_cast<SymbolGlyphMarker*>(glyph_marker_for_type(c.type));
        // The cast gives null for a marker of another kind, so the test has to stop here before
        // the letter is read.
        ASSERT_NE(symbol, nullptr) << c.type;
        EXPECT_EQ(symbol->letter(), c.letter) << c.type;
    }
}

// The target's centre is (103, 54) and its half side 10, so its corners lie at 93 and 113 by 44
// and 64. Each bracket arm is a third of the side, 20 / 3: 93 + 6.6667 = 99.6667. The cross in the
// middle reaches 4 units each way.
TEST(GlyphMarker, EachKindDrawsThroughThePainter) {
    const struct {
        int type;
        double size;
        Calls calls;
    } cases[] = {
        {0, 5.0, {"stroke_box 3 4 5 5"}},
        {1, 5.0, {"fill_box 3 4 5 5"}},
        {9, 5.0, {"symbol 3 4 f"}},
        // The target is centred on the mapped point (3, 4) + (100, 50).
        {26, 10.0, {"move 99.6667 44", "line 93 44", "line 93 50.6667",
                    "move 93 57.3333", "line 93 64", "line 99.6667 64",
                    "move 113 57.3333", "line 113 64", "line 106.333 64",
                    "move 106.333 44", "line 113 44", "line 113 50.6667",
                    "move 99 54", "line 107 54", "move 103 50", "line 103 58"}},
    };
    Matrix44 m;
    // The shift tells the two ways of drawing apart: boxes and symbols hand the painter the
    // unmapped point 3 4, while the target's lines come out already mapped.
    m.set_translation(Vector2(100, 50));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RecordingGlyphPainter painter(m);
        GlyphMarker* marker = glyph_marker_for_type(c.type);
        marker->draw(&painter, Vector2(3, 4));
        EXPECT_EQ(painter.calls, c.calls);
        EXPECT_EQ(marker->inq_size(), c.size);
    }
}

TEST(GlyphMarker, TargetLeavesTheMiddleThirdOfEverySideOpen) {
    RecordingGlyphPainter painter;
    glyph_marker_for_type(26)->draw(&painter, Vector2(0, 0));
    // Bottom side from x -10 to 10: brackets end at -10 + 20/3 and start at 10 - 20/3.
    EXPECT_EQ(painter.calls[0], "move -3.33333 -10");
    EXPECT_EQ(painter.calls[9], "move 3.33333 -10");
}

// One type of each kind is drawn: stroked box, filled box, symbol and target. There is nothing to
// compare, so the test passes if no draw call uses the null painter.
TEST(GlyphMarker, NoPainterDrawsNothing) {
    for (int type : {0, 1, 4, 26}) glyph_marker_for_type(type)->draw(nullptr, Vector2(0, 0));
}
}  // namespace
