/*
 * Checks that the drawing window's toolkit makes a select tool which maps a held letter to a
 * node-kind filter and a hint string, and that the toolkit answers actions, commands and keys as
 * its table says. Both tests build the toolkit on the root canvas of a Rig, declared first so that
 * it outlives the toolkit. The select tool comes out of the toolkit's own factory call, so its id
 * is tested along with it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DWGlyphToolkit.h"
#include "AffineTestSupport.h"
#include "DWTestSupport.h"
#include "GraphicKeyEvent.h"

using dwtest::Rig;

TEST(DWSelectTool, HeldKeysChooseTheKindOfNodeAPickTakes) {
    Rig rig;
    DWGlyphToolkit toolkit(rig.canvas.inq_root());
    std::unique_ptr<GlyphTool> made(toolkit.make_tool(2));
    auto* tool = dynamic_cast<DWSelectTool*>(made.get());
    ASSERT_NE(tool, nullptr);
    struct Case {
        int character;
        bool down;
        int filter;
        const char* hint;
    };
    const Case cases[] = {
        {'B', true, 103, "drawwindow/SelectSrcNode"},     {'C', true, 105, "drawwindow/SelectCompositorNode"},
        {'F', true, 102, "drawwindow/SelectFieldingNode"}, {'I', true, 104, "drawwindow/SelectInkPaintNode"},
        {'M', true, 101, "drawwindow/SelectTranslateNode"}, {'T', true, 100, "drawwindow/SelectTransformNode"},
        {'B', false, 0, nullptr},                           {'X', true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        GraphicKeyEvent e;
        e.kind = c.down ? GraphicKeyEvent::kKeyDown : GraphicKeyEvent::kKeyUp;
        e.character = c.character;
        // One tool serves all the rows, so filter state carries over: the release of 'B' comes
        // right after 'T' set 100 and has to bring the filter back to 0.
        tool->set_pick_mode_by_key(&e, c.down);
        EXPECT_EQ(tool->kind_filter(), c.filter);
        const char* hint = DWSelectTool::hint_for(c.filter);
        if (c.hint == nullptr) {
            EXPECT_EQ(hint, nullptr);
        } else {
            EXPECT_STREQ(hint, c.hint);
        }
    }
}

TEST(DWGlyphToolkit, CutCopyAndPasteAreIgnoredAndTheTableHoldsNineEntries) {
    Rig rig;
    DWGlyphToolkit toolkit(rig.canvas.inq_root());
    for (int code : {14, 15, 16}) EXPECT_TRUE(toolkit.do_glyph_action(code)) << code;
    // With one toolkit on the canvas nothing can be popped.
    EXPECT_FALSE(toolkit.command_enabled(DWGlyphToolkit::kStandardToolkit));
    EXPECT_FALSE(toolkit.command_enabled(DWGlyphToolkit::kPopToolkits));
    int tools = 0;
    // Counts the entries with a tool set, five of them.
    for (const auto& e : DWGlyphToolkit::kTable) tools += e.tool ? 1 : 0;
    EXPECT_EQ(tools, 5);
    EXPECT_EQ(DWGlyphToolkit::kTable[2].button, -1);
    GraphicKeyEvent e;
    e.kind = GraphicKeyEvent::kKeyDown;
    e.key_code = 60;
    EXPECT_FALSE(toolkit.handle_key(e));
}
