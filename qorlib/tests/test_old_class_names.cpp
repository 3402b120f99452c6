/*
 * Checks the table that turns class names found in old data into the names used now. Known old
 * names give their replacement, other names come back unchanged, and rows can be added to a table
 * at run time. Each test builds its own table, so added rows do not reach the others.
 */
#include <gtest/gtest.h>

#include <string>

#include "OldClassNameTable.h"

TEST(OldClassNameTable, EveryRowMapsToItsCurrentName) {
    // Most rows only gain a prefix, but the last ones change the name altogether, so the mapping
    // cannot be replaced by a rule.
    const char* const rows[][2] = {
        {"String", "QORString"},
        {"Rectangle", "QORRectangle"},
        {"OStream", "QOROStream"},
        {"StringArray", "QORStringArray"},
        {"StringPair", "QORStringPair"},
        {"LinkOb", "QORLinkOb"},
        {"LinkedList", "QORLinkedList"},
        {"StringList", "QORStringList"},
        {"IStream", "QORIStream"},
        {"Iterator", "QORIterator"},
        {"Stream", "QORStream"},
        {"StreamErrManager", "QORStreamErrManager"},
        {"StringCoOp", "QORStringCoOp"},
        {"PixmapServer", "QORPixmapServer"},
        {"PixmapWriter", "QORPixmapWriter"},
        {"Pixmap", "QORPixmap"},
        {"PixmapReader", "QORPixmapReader"},
        {"StringShowData", "QORStringShowData"},
        {"StringShow", "QORStringShow"},
        {"StringSet", "QORStringSet"},
        {"StringSetToString", "QORStringSetToString"},
        {"RectangleTool", "QORRectangleTool"},
        {"PixmapDrawableUpdate", "QORPixmapDrawableUpdate"},
        {"StringListBag", "QORStringListBag"},
        {"DrawSeqDrawingInfoList", "ColModDrawingInfoList"},
        {"DrawSeqDrawingInfo", "ColModDrawingInfo"},
        {"Region", "QORRegion"},
        {"ColModColourNames", "PalTemplate"},
        {"InkPaintPrefs", "SLPrefs"},
    };
    OldClassNameTable table;
    for (const auto& row : rows) EXPECT_STREQ(table.current_name(row[0]), row[1]) << row[0];
}

TEST(OldClassNameTable, OtherNamesMapToThemselves) {
    OldClassNameTable table;
    const char* names[] = {"QORString", "string", "Strin", "", "SLPrefs"};
    // Compares pointers, not text: an unknown name must come back as the very pointer passed in.
    // "string" and "Strin" show that case and full length count, and "SLPrefs" that a current name
    // is not mapped again.
    for (const char* name : names) EXPECT_EQ(table.current_name(name), name) << name;
    EXPECT_EQ(table.current_name(nullptr), nullptr);
}

TEST(OldClassNameTable, AddedRowsAndRepeats) {
    OldClassNameTable table;
    table.add_row("Old", "New");
    table.add_row("String", "Other");  // the first row for a name stays
    EXPECT_STREQ(table.current_name("Old"), "New");
    EXPECT_STREQ(table.current_name("String"), "QORString");
    // A row with a null on either side is ignored, so "Y" still maps to itself below.
    table.add_row(nullptr, "X");
    table.add_row("Y", nullptr);
    EXPECT_STREQ(table.current_name("Y"), "Y");
}
