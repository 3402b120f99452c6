/*
 * Pins one colour component each of three entries in the shared glyph colour table: unselected
 * level, selected level and selected node.
 */
#include <gtest/gtest.h>

#include "DWGlyphColours.h"

TEST(DWGlyphColoursTable, EntriesAreTheTable) {
    const DWGlyphColours& c = DWGlyphColours::instance();
    EXPECT_DOUBLE_EQ(c.level_unselected().red(), 0.5);
    EXPECT_DOUBLE_EQ(c.level_selected().blue(), 1.0);
    EXPECT_DOUBLE_EQ(c.node_selected().green(), 0.5);
}
