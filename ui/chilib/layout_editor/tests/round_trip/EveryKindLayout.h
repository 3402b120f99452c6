// A layout with every item kind and flag, anchors, all four resizing modes,
// and labels that need escaping: the reference the generated code must rebuild.
#pragma once
#include "LayoutBuilder.h"

inline constexpr const char* kEveryKindLayout = "Every Kind";

inline void describe_every_kind(LayoutBuilder& b) {
    const QORString colours[] = {"Red", "say \"hi\"", "back\\slash", "two\nlines", "Grün ☺"};
    b.add_frame(2001, "RT_FRAME", "Frame \"quoted\"");
    b.add_button(2002, "RT_BUTTON", "C:\\path\\n");
    b.add_bitmap_button(2003, "RT_BITMAP", "IDB_IMPROC_TICKSTATES");
    b.add_radiobutton(2004, "RT_RADIO_A", "First\nline", 3);
    b.add_radiobutton(2005, "RT_RADIO_B", "Zweiter ü", 2004, 1);
    b.add_radiobutton(2006, "RT_RADIO_C", "tab\there", 2004, 2);
    b.add_tickbox(2007, "RT_TICK", "Tick ?? \x01 bell");
    b.add_static_text(2008, "RT_STATIC", "");
    b.add_edit_text(2009, "RT_EDIT_STR", kEditString);
    b.add_edit_text(2010, "RT_EDIT_INT", kEditInteger);
    b.add_edit_text(2011, "RT_EDIT_DBL", kEditDouble);
    b.add_edit_text(2012, "RT_EDIT_MULTI", kEditMultiLine);
    b.add_list(2013, "RT_LIST_SINGLE", true);
    b.add_list(2014, "RT_LIST_MULTI", false);
    b.add_combo(2015, "RT_COMBO", 5, colours);
    b.add_combo(2016, "RT_COMBO_EMPTY", 0, nullptr);
    b.add_h_slider(2017, "RT_HSLIDER");
    b.add_v_slider(2018, "RT_VSLIDER");
    b.add_color_well(2019, "RT_WELL");
    b.add_graphic_canvas(2020, "RT_GRAPHIC", false);
    b.add_graphic_canvas(2021, "RT_GL", true);
    b.add_glyph_canvas(2022, "RT_GLYPH");
    for (int id = 2001; id <= 2022; ++id) {
        const int k = id - 2001;
        // Items after the frame follow it; modes cycle through all four.
        b.add_resizing(id, 5 + 7 * k, 3 + 11 * k, 40 + k, 17 + 2 * k, k == 0 ? -1 : 2001, k % 4, (k / 4) % 4);
    }
    b.define_initial_size(421, 380);
}
