// The work area: tools chosen by the toolbar buttons, creating items with a
// rubber band, picking and grabbing with the pointer, and the keys.
#include <memory>

#include "EditorFixture.h"
#include "LayoutEditorTools.h"
#include "LayoutWorkAreaController.h"
#include "MessageCatalogue.h"

using namespace layout_window_ids;

namespace {

using LayoutWorkArea = EditorFixture;

// Command 40002 is sent twice and only the mode differs. It is accepted both times, but the select
// tool stays until label mode is set, when the frame tool takes its place, so the return value
// alone does not tell the two cases apart.
TEST_F(LayoutWorkArea, CreateButtonsGiveTheSelectToolInLayoutMode) {
    LayoutWorkAreaController& c = *editor->controller();
    EXPECT_NE(dynamic_cast<LayoutSelectTool*>(c.tool()), nullptr);  // the initial tool
    ASSERT_TRUE(c.handle_command(40002));
    EXPECT_NE(dynamic_cast<LayoutSelectTool*>(c.tool()), nullptr);
    set_mode(LayoutEditor::kLabelMode);
    ASSERT_TRUE(c.handle_command(40002));
    auto* create = dynamic_cast<ItemCreateTool*>(c.tool());
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->kind(), kFrameKind);
    ASSERT_TRUE(c.handle_command(40009));
    EXPECT_NE(dynamic_cast<LayoutPanTool*>(c.tool()), nullptr);
    EXPECT_EQ(c.key_table().size(), 15u);
}

// Items made by one case stay for the next, so the count is read afresh each round and the new
// item is looked up at the old count, the end of the list.
TEST_F(LayoutWorkArea, BandsCreateItemsFromTheSmallestSizeOn) {
    struct Case {
        int command;
        double x0, y0, x1, y1;
        int kind;  // 0: nothing is made
        // The band does not always set the height: the tick box band is 40 high and gives 23,
        // while the list keeps its 80, from 60 to 140.
        double height;
    };
    // The first three rows use one command, so size alone decides: 150 to 159 is 9 wide and makes
    // nothing, while 150 to 160 by 50 to 60 is 10 each way and makes a frame.
    const Case cases[] = {
        {40002, 150, 50, 159, 90, 0, 0},          // 9 x 40
        {40002, 150, 50, 190, 59, 0, 0},          // 40 x 9
        {40002, 150, 50, 160, 60, kFrameKind, 10},  // 10 x 10
        {40003, 150, 100, 200, 140, kTickBoxKind, 23},
        {40015, 200, 60, 260, 140, kListKind, 80},
    };
    set_mode(LayoutEditor::kIdMode);
    for (const Case& c : cases) {
        const int before = layout().item_count();
        editor->controller()->handle_command(c.command);
        drag(c.x0, c.y0, c.x1, c.y1);
        if (c.kind == 0) {
            EXPECT_EQ(layout().item_count(), before) << c.x1 - c.x0 << "x" << c.y1 - c.y0;
            continue;
        }
        // The item looked up next exists only if one was added, so a wrong count must end the test
        // here.
        ASSERT_EQ(layout().item_count(), before + 1);
        const LayoutItem* made = item(before);
        EXPECT_EQ(made->kind(), c.kind);
        EXPECT_EQ(made->rect().min_x(), c.x0);
        EXPECT_EQ(made->rect().min_y(), c.y0);
        EXPECT_EQ(made->rect().height(), c.height);
        EXPECT_EQ(made->anchor_id(), -1);
        // Only the new item is selected.
        ASSERT_EQ(canvas.inq_selection().size(), 1u);
        EXPECT_EQ(canvas.inq_selection()[0], made->glyph);
        EXPECT_EQ(panels[0].controls.size(), static_cast<size_t>(before + 1));
    }
}

// The item spans 10 to 30. A press 0 or 2 px left of it takes the left edge alone (15 to 30), 4 px
// still picks the item but moves it whole (15 to 35), and 6 px misses it (10 to 30).
TEST_F(LayoutWorkArea, PressesNearTheLeftEdgeGrabPickOrMiss) {
    struct Case {
        double left_of_edge;
        bool picked;
        double min_x, max_x;  // after dragging 5 px right
    };
    const Case cases[] = {
        {0, true, 15, 30}, {2, true, 15, 30}, {4, true, 15, 35}, {6, false, 10, 30},
    };
    for (const Case& c : cases) {
        // The case before may have moved and selected the item, so place, glyph and selection are
        // set back; a leftover selection would make the 6 px miss look like a pick.
        item(0)->set_geometry(-1, "", QORRectangle(Vector2(10, 10), 20, 20), 0, 0, false);
        glyph(0)->refresh();
        editor->clear_selection();
        const double x = 10 - c.left_of_edge;
        drag(x, 20, x + 5, 20);
        EXPECT_EQ(item(0)->selected, c.picked) << c.left_of_edge;
        EXPECT_EQ(item(0)->rect().min_x(), c.min_x) << c.left_of_edge;
        EXPECT_EQ(item(0)->rect().max_x(), c.max_x) << c.left_of_edge;
    }
}

// The drag goes 5 right and 7 down, taking the corner from 10,10 to 15,17. The panel's control
// must show the new place, and one press of undo takes the whole drag back there too.
TEST_F(LayoutWorkArea, DragsAreUndoneAndPanelsFollow) {
    drag(20, 20, 25, 27);  // inside the first item: the whole of it
    EXPECT_EQ(item(0)->rect().min_x(), 15);
    EXPECT_EQ(item(0)->rect().min_y(), 17);
    EXPECT_NE(panels[2].controls[0].find("15,17"), std::string::npos) << panels[2].controls[0];
    editor->on_button(kUndoButton);
    EXPECT_EQ(item(0)->rect().min_x(), 10);
    EXPECT_NE(panels[2].controls[0].find("10,10"), std::string::npos) << panels[2].controls[0];
}

TEST_F(LayoutWorkArea, BandSelectsTheItemsItContains) {
    // The press at 5,5 lies left of and above the first item, which starts at 10,10, so it pulls a
    // band instead of moving the item.
    drag(5, 5, 65, 40);
    EXPECT_TRUE(item(0)->selected);
    EXPECT_TRUE(item(1)->selected);
    EXPECT_FALSE(item(2)->selected);
}

TEST_F(LayoutWorkArea, BoundsEdgesChangeTheInitialSize) {
    // Taking hold of an edge prints its name to stderr, so the capture must start before the first
    // drag.
    testing::internal::CaptureStderr();
    drag(300, 100, 320, 100);
    drag(150, 200, 150, 230);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(layout().initial_size().x, 320);
    EXPECT_EQ(layout().initial_size().y, 230);
    EXPECT_EQ(err, "Selected right\nSelected top\n");
}

TEST_F(LayoutWorkArea, ArrowsNudgeTheSelection) {
    select({0, 1});
    key(21);
    key(22);
    EXPECT_EQ(item(0)->rect().min_x(), 11);
    EXPECT_EQ(item(1)->rect().min_x(), 41);
    EXPECT_EQ(item(0)->rect().min_y(), 9);  // up is towards the panel's top
    // After a press on its right edge only that edge moves.
    drag(30, 20, 30, 20);
    // The item spans 11 to 31 after the nudges, so the press at 30 is within reach of the right
    // edge. That drag has no length and only chooses the edge; the key then takes it from 31 to
    // 32.
    key(21);
    EXPECT_EQ(item(0)->rect().min_x(), 11);
    EXPECT_EQ(item(0)->rect().max_x(), 32);
}

TEST_F(LayoutWorkArea, DeleteRemovesOnlyInLabelOrIdMode) {
    select({0});
    EXPECT_FALSE(key(60));
    EXPECT_EQ(layout().item_count(), 3);
    set_mode(LayoutEditor::kLabelMode);
    select({0, 2});
    // Key 61 also takes back a typed letter; nothing has been typed here, so it removes the
    // selected items, from the panels as well.
    EXPECT_TRUE(key(61));
    EXPECT_EQ(names(), (std::vector<std::string>{"CANCEL_BUTTON"}));
    EXPECT_EQ(panels[1].controls.size(), 1u);
    EXPECT_EQ(canvas.inq_selection().size(), 0u);
}

TEST_F(LayoutWorkArea, TypedLabelFollowsEachKeyInEveryPanel) {
    set_mode(LayoutEditor::kLabelMode);
    select({0});
    testing::internal::CaptureStderr();
    key('O', 'O');
    for (auto& p : panels) EXPECT_EQ(p.peer()->texts[1001], "O");
    key('X', 'X');
    key(61);  // Backspace takes the X off again
    key('K', 'K');
    // Key 11 ends the typing and leaves the typed text empty. The capture spans all five keys but
    // expects one line, so single letters print nothing.
    key(11);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Input text is OK\n");
    EXPECT_EQ(item(0)->label(), "OK");
    for (auto& p : panels) EXPECT_EQ(p.peer()->texts[1001], "OK");
    EXPECT_TRUE(editor->typed_text().is_empty());
    // ID mode types the name.
    set_mode(LayoutEditor::kIdMode);
    key('Q', 'Q');
    EXPECT_EQ(item(0)->name(), "Q");
    EXPECT_EQ(own().texts[kName], "Q");
}

// With three items, key 63 wraps from the last to the first, and a third argument of 1 steps back:
// 0 to 2, then 2 to 1.
TEST_F(LayoutWorkArea, TabStepsThroughTheItemsAndWraps) {
    select({2});
    key(63);
    EXPECT_TRUE(item(0)->selected);
    EXPECT_FALSE(item(2)->selected);
    key(63, 0, 1);
    EXPECT_TRUE(item(2)->selected);
    key(63, 0, 1);
    EXPECT_TRUE(item(1)->selected);
    // Tab commits what was typed first.
    set_mode(LayoutEditor::kLabelMode);
    testing::internal::CaptureStderr();
    key('Z', 'Z');
    key(63);
    testing::internal::GetCapturedStderr();
    // Z must land on item 1, which was selected while it was typed, so the text is committed
    // before the selection moves on to item 2.
    EXPECT_EQ(item(1)->label(), "Z");
    EXPECT_TRUE(item(2)->selected);
}

TEST(LayoutWorkAreaTools, EveryCreateKindHasItsStatusText) {
    for (int kind : {kButtonKind, kRadioButtonKind, kTickBoxKind, kFrameKind, kStaticTextKind, kEditKind, kListKind,
                     kComboKind, kHScrollKind, kVScrollKind, kColorWellKind, kCanvasKind}) {
        const char* key = ItemCreateTool::status_key(kind);
        ASSERT_NE(key, nullptr) << kind;
        std::unique_ptr<MessageText> text(message_lookup(key));
        EXPECT_NE(text, nullptr) << key;
    }
    // The ten drawing tools, in button order.
    const int kinds[] = {kButtonKind, kFrameKind, kTickBoxKind, kRadioButtonKind, kCanvasKind,
                         kColorWellKind, kStaticTextKind, kEditKind, kComboKind, kListKind};
    // Codes map by their offset from 100, so 100 is a button and 109 a list; 120 lies outside and
    // gives 0.
    for (int code = 100; code <= 109; ++code) EXPECT_EQ(LayoutWorkAreaController::kind_of_tool(code), kinds[code - 100]);
    EXPECT_EQ(LayoutWorkAreaController::kind_of_tool(120), 0);
}

}  // namespace
