// The exact text the layout writes for its definitions, items and geometry.
#include <gtest/gtest.h>

#include <locale>
#include <sstream>

#include "LayoutBuilder.h"
#include "LayoutCodeWriter.h"

namespace {

// One row of the table: add puts a single item into a fresh builder, and text is the exact output
// for it, final line feed included. The lambdas capture nothing, which lets them convert to the
// plain function pointer.
struct ItemCase {
    const char* what;
    void (*add)(LayoutBuilder&);
    const char* text;
};

// The quote in the second value makes the combo case check escaping as well. The count passed with
// this array must not exceed its two entries.
const QORString kTwo[] = {"A", "B\"C"};

// The written call names the item twice, first bare as the define that stands for its id, then as
// a string. Combos are wrapped in braces so that the strings array is local to each call; two
// combos in one function would otherwise declare it twice. An empty combo keeps the braces but
// passes NULL.
const ItemCase kItemCases[] = {
    {"button", [](LayoutBuilder& b) { b.add_button(1001, "OK_BUTTON", "OK"); },
     "l.add_button( OK_BUTTON, \"OK_BUTTON\",\"OK\");\n"},
    {"bitmap button", [](LayoutBuilder& b) { b.add_bitmap_button(1001, "BMP", "IDB_X"); },
     "l.add_bitmap_button( BMP, \"BMP\",\"IDB_X\");\n"},
    {"radio leader", [](LayoutBuilder& b) { b.add_radiobutton(1082, "EDIT_INT", "Integer", 4); },
     "l.add_radiobutton( EDIT_INT, \"EDIT_INT\",\"Integer\",4);\n"},
    {"radio member writes the leader as a number",
     [](LayoutBuilder& b) { b.add_radiobutton(1083, "EDIT_DBL", "Double", 1082, 1); },
     "l.add_radiobutton( EDIT_DBL, \"EDIT_DBL\",\"Double\",1082,1);\n"},
    {"tick box", [](LayoutBuilder& b) { b.add_tickbox(1, "T", "Is Master"); },
     "l.add_tickbox( T, \"T\",\"Is Master\");\n"},
    {"frame", [](LayoutBuilder& b) { b.add_frame(1, "F", "Group"); }, "l.add_frame( F, \"F\",\"Group\");\n"},
    {"static text", [](LayoutBuilder& b) { b.add_static_text(1, "S", "x"); },
     "l.add_static_text( S, \"S\",\"x\");\n"},
    {"edit", [](LayoutBuilder& b) { b.add_edit_text(1, "E", kEditInteger); }, "l.add_edit_text( E, \"E\",1);\n"},
    {"single list", [](LayoutBuilder& b) { b.add_list(1, "L", true); }, "l.add_list( L, \"L\",1);\n"},
    {"multi list", [](LayoutBuilder& b) { b.add_list(1, "L", false); }, "l.add_list( L, \"L\",0);\n"},
    {"empty combo", [](LayoutBuilder& b) { b.add_combo(1, "C", 0, nullptr); },
     "{\nl.add_combo( C, \"C\",0,NULL);\n}\n"},
    {"combo with values escaped", [](LayoutBuilder& b) { b.add_combo(1, "C", 2, kTwo); },
     "{\nQORString strings[2];\nstrings[0]= \"A\";\nstrings[1]= \"B\\\"C\";\nl.add_combo( C, \"C\",2,strings);\n}\n"},
    {"h slider", [](LayoutBuilder& b) { b.add_h_slider(1, "H"); }, "l.add_h_slider( H, \"H\");\n"},
    {"v slider", [](LayoutBuilder& b) { b.add_v_slider(1, "V"); }, "l.add_v_slider( V, \"V\");\n"},
    {"colour well", [](LayoutBuilder& b) { b.add_color_well(1, "W"); }, "l.add_color_well( W, \"W\");\n"},
    {"gl canvas", [](LayoutBuilder& b) { b.add_graphic_canvas(1, "G", true); },
     "l.add_graphic_canvas( G, \"G\",1);\n"},
    {"glyph canvas", [](LayoutBuilder& b) { b.add_glyph_canvas(1, "G"); }, "l.add_glyph_canvas( G, \"G\");\n"},
    {"label with quote, backslash and line feed",
     [](LayoutBuilder& b) { b.add_button(1, "B", "say \"x\"\\\n"); },
     "l.add_button( B, \"B\",\"say \\\"x\\\"\\\\\\n\");\n"},
};

TEST(LayoutCodeWriter, EachKindWritesItsCall) {
    for (const ItemCase& c : kItemCases) {
        // A new builder for each case keeps the output to one item and lets the rows reuse ids and
        // names such as 1 and "L".
        LayoutBuilder b("Writer");
        c.add(b);
        std::ostringstream out;
        write_layout_items(*b.layout(), out);
        EXPECT_EQ(out.str(), c.text) << c.what;
    }
}

// The input "\x01" "7" is split in two because a hex escape takes in all hex digits that follow
// it. A null pointer is accepted and gives an empty literal.
TEST(LayoutCodeWriter, LiteralsEscapeControlsAndKeepUtf8) {
    EXPECT_EQ(c_string_literal("a\tb\rc"), "\"a\\tb\\rc\"");
    // An octal escape of three digits cannot swallow the digit after it.
    EXPECT_EQ(c_string_literal("\x01" "7"), "\"\\0017\"");
    // The two UTF-8 bytes of the umlaut must come through unchanged, not as octal escapes.
    EXPECT_EQ(c_string_literal("Grün"), "\"Grün\"");
    EXPECT_EQ(c_string_literal(nullptr), "\"\"");
}

TEST(LayoutCodeWriter, DefinesAndGeometry) {
    LayoutBuilder b("Writer");
    b.add_frame(1000, "LIST_FRAME", "Items");
    b.add_list(1001, "LIST", true);
    b.add_button(1002, "CENTRED", "Mid");
    b.add_resizing(1000, 5, 5, 410, 245, -1, HCT_LEFT, VCT_TOP);
    b.add_resizing(1001, 10, 20, 100, 85, 1000, HCT_FILL, VCT_BOTTOM);
    b.add_resizing(1002, 1, 2, 3, 4, -1, HCT_RIGHT, VCT_FILL);
    b.define_initial_size(421, 380);
    // The setters replace modes given above, right by centre for the button and bottom by centre
    // for the list, so the centre names are covered and the writer is seen to use the current
    // modes.
    b.layout()->item_at(2)->set_h_mode(HCT_CENTRE);
    b.layout()->item_at(1)->set_v_mode(VCT_CENTRE);

    std::ostringstream defines, geometry;
    write_layout_defines(*b.layout(), defines);
    write_layout_geometry(*b.layout(), geometry);
    EXPECT_EQ(defines.str(), "#define LIST_FRAME\t\t\t1000\n#define LIST\t\t\t1001\n#define CENTRED\t\t\t1002\n");
    // The list's anchor was given as 1000 and is written as LIST_FRAME, so the geometry code
    // relies on the defines; -1, for no anchor, stays a number.
    EXPECT_EQ(geometry.str(),
              "l.define_initial_size(421,380);\n"
              "l.add_resizing( LIST_FRAME,5,5,410,245,-1,HCT_LEFT,VCT_TOP);\n"
              "l.add_resizing( LIST,10,20,100,85,LIST_FRAME,HCT_FILL,VCT_CENTRE);\n"
              "l.add_resizing( CENTRED,1,2,3,4,-1,HCT_CENTRE,VCT_FILL);\n");
}

// A locale that groups thousands and writes a decimal comma.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one char of value 3, the group size, not the digit '3'. Under this locale a
    // plain stream would print 12345 as 12.345 and 1000.5 as 1.000,5, neither of which is the C++
    // number meant.
    std::string do_grouping() const override { return "\3"; }
};

TEST(LayoutCodeWriter, NumbersIgnoreTheStreamsLocale) {
    // The locale takes over the new facet and deletes it with its last user. The former global
    // locale is kept so that it can be put back.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    LayoutBuilder b("Writer");
    b.add_edit_text(12345, "E", kEditInteger);
    b.add_resizing(12345, 1000, 2, 3, 4, -1, HCT_LEFT, VCT_TOP);
    // The half pixel makes x 1000.5, so the output needs a decimal point as well as four digits in
    // a row.
    b.layout()->item_at(0)->move_x(0.5);
    b.define_initial_size(1234, 380);
    std::ostringstream out;  // takes the global locale
    write_layout_defines(*b.layout(), out);
    write_layout_items(*b.layout(), out);
    write_layout_geometry(*b.layout(), out);
    // Restored before the checks, so that the rest of this test and later tests run under the
    // usual locale.
    std::locale::global(saved);
    // The height was given as 4, but the edit item is written with 23.
    EXPECT_EQ(out.str(),
              "#define E\t\t\t12345\n"
              "l.add_edit_text( E, \"E\",1);\n"
              "l.define_initial_size(1234,380);\n"
              "l.add_resizing( E,1000.5,2,3,23,-1,HCT_LEFT,VCT_TOP);\n");
    // Six significant digits are kept, so 1234567 is rounded and turns to exponent form.
    EXPECT_EQ(general_number(1234567), "1.23457e+06");
    EXPECT_EQ(general_number(-0.25), "-0.25");
}

}  // namespace
