// The editor's commands on its fake panel: spacing, aligning, modes, combo
// values, properties, undo and redo, and the panels that follow the layout.
#include <sstream>

#include "EditorFixture.h"
#include "LayoutCodeWriter.h"

using namespace layout_window_ids;

namespace {

using LayoutEditorCommands = EditorFixture;

TEST_F(LayoutEditorCommands, SpaceAcrossKeepsTheFirstGap) {
    select({0, 1, 2});  // at x 10-30, 40-60 and 100-120
    // The gap between the first two is 40 - 30 = 10, so the third item starts at 60 + 10 = 70 and
    // keeps its width of 20.
    editor->on_button(kSpaceAcross);
    EXPECT_EQ(item(1)->rect().min_x(), 40);
    EXPECT_EQ(item(2)->rect().min_x(), 70);
    EXPECT_EQ(item(2)->rect().max_x(), 90);
    // Fewer than two: nothing moves.
    select({2});
    // Moves the lone item from 70 to 75, so a command that wrongly acted on it would show.
    item(2)->move_x(5);
    editor->on_button(kSpaceDown);
    EXPECT_EQ(item(2)->rect().min_x(), 75);
}

TEST_F(LayoutEditorCommands, AlignAndMatchFollowTheFirstSelected) {
    struct Case {
        int button;
        double x0, y0, x1, y1;  // the third item afterwards (it starts at 100,10 30x23)
    };
    // The model is item 1 at x 40 to 60, y 10 to 30, with its centre at (50, 20). Aligning right
    // gives 60 - 30 = 30 for the left side, centring across 50 - 15 = 35, aligning at the bottom
    // 30 - 23 = 7, and centring down 20 - 11.5 = 8.5.
    const Case cases[] = {
        {kAlignLeftButton, 40, 10, 70, 33},    {kAlignRightButton, 30, 10, 60, 33},
        {kAlignHCentreButton, 35, 10, 65, 33}, {kAlignBottomButton, 100, 7, 130, 30},
        {kAlignTopButton, 100, 10, 130, 33},   {kAlignVCentreButton, 100, 8.5, 130, 31.5},
        {kSameWidth, 100, 10, 120, 33},
        // An edit keeps its fixed height.
        {kSameHeight, 100, 10, 130, 33},
    };
    for (const Case& c : cases) {
        // Both items are put back for each case, because the previous command has moved or resized
        // one of them.
        item(1)->set_geometry(-1, "", QORRectangle(Vector2(40, 10), 20, 20), 0, 0, false);
        item(2)->set_geometry(-1, "", QORRectangle(Vector2(100, 10), 30, 23), 0, 0, false);
        select({1, 2});
        editor->on_button(c.button);
        const QORRectangle& r = item(2)->rect();
        EXPECT_EQ(r.min_x(), c.x0) << c.button;
        EXPECT_EQ(r.min_y(), c.y0) << c.button;
        EXPECT_EQ(r.max_x(), c.x1) << c.button;
        EXPECT_EQ(r.max_y(), c.y1) << c.button;
    }
}

TEST_F(LayoutEditorCommands, ModeDropsMapEntriesToModes) {
    select({1});  // HCT_RIGHT
    // Entry 2 is HCT_RIGHT and entry 0 VCT_TOP, as the drops list their modes from left to right
    // and from top to bottom.
    EXPECT_EQ(own().combo[kHorizDrop], 2);
    EXPECT_EQ(own().combo[kVertDrop], 0);
    editor->on_combo(kHorizDrop, 1);
    EXPECT_EQ(item(1)->h_mode(), HCT_FILL);
    editor->on_combo(kVertDrop, 2);
    EXPECT_EQ(item(1)->v_mode(), VCT_BOTTOM);
    EXPECT_EQ(own().combo[kHorizDrop], 1);
    // One undo step per command.
    editor->on_button(kUndoButton);
    // Only the vertical change is taken back; the horizontal one made before it stays.
    EXPECT_EQ(item(1)->v_mode(), VCT_TOP);
    EXPECT_EQ(item(1)->h_mode(), HCT_FILL);
}

TEST_F(LayoutEditorCommands, ComboValuesSplitAtLineFeeds) {
    editor->create_item(kComboKind, QORRectangle(Vector2(10, 50), 80, 21));
    // The three items of the fixture take rows 0 to 2, so the new combo is row 3.
    const int id = item(3)->id();
    struct Case {
        const char* text;
        int count;
        const char* shown;
    };
    // A line feed ends a value, so one at the very end starts no further value: a lone line feed
    // is one empty value, and empty text is none. The edit box shows the values joined by CR LF,
    // without one after the last.
    const Case cases[] = {
        {"Red\nGreen\nBlue\n", 3, "Red\r\nGreen\r\nBlue"},
        {"Red\nGreen", 2, "Red\r\nGreen"},
        {"one", 1, "one"},
        {"\n", 1, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        editor->on_text(kComboValues, c.text);
        EXPECT_EQ(static_cast<ComboItem*>(item(3))->count(), c.count) << c.text;
        // The peer is asked for again in each round, since a change to the layout can realise the
        // panel anew with a fresh peer.
        EXPECT_EQ(panels[2].peer()->lists[id].size(), static_cast<size_t>(c.count)) << c.text;
        editor->refresh_properties();
        EXPECT_EQ(own().texts[kComboValues], c.shown);
    }
}

TEST_F(LayoutEditorCommands, UndoOfACreateLeavesRegistryAndPanels) {
    // The panels have been realised already during set-up, so the test compares with this count
    // and expects exactly one more.
    const int before = panels[0].realisations;
    editor->create_item(kFrameKind, QORRectangle(Vector2(5, 50), 100, 60));
    ASSERT_EQ(layout().item_count(), 4);
    EXPECT_EQ(item(3)->name(), "FRAME_0");
    EXPECT_EQ(item(3)->label(), "FRAME_0");
    for (auto& p : panels) {
        EXPECT_EQ(p.realisations, before + 1);
        EXPECT_EQ(p.controls.size(), 4u);
    }
    editor->on_button(kUndoButton);
    EXPECT_EQ(layout().item_count(), 3);
    for (auto& p : panels) EXPECT_EQ(p.controls.size(), 3u);
    // The removed item must not stay selected, or the canvas would still refer to its glyph.
    EXPECT_EQ(canvas.inq_selection().size(), 0u);
    editor->on_button(kRedoButton);
    EXPECT_EQ(layout().item_count(), 4);
    // A result of 0 from rfind with position 0 means that the text starts with the given word.
    for (auto& p : panels) EXPECT_EQ(p.controls.back().rfind("frame", 0), 0u) << p.controls.back();
    // The work area shows the items again, each with its glyph.
    for (int i = 0; i < 4; ++i) EXPECT_NE(item(i)->glyph, nullptr);
    // The panels keep their clients.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(panels[i].peer()->client(), &panel_clients[i]);
}

TEST_F(LayoutEditorCommands, IntegerEditKindReachesCodeAndPanels) {
    select({2});
    // The radio index and the edit kind are different numbers: index 0 has to arrive as kind 1,
    // both in the written code and in the panel's control.
    editor->on_radio(kEditInt, 0);  // "Integer"
    std::ostringstream out;
    write_item_code(*item(2), out);
    EXPECT_EQ(out.str(), "l.add_edit_text( FIELD, \"FIELD\",1);\n");
    EXPECT_NE(panels[1].controls[2].find("kind=1"), std::string::npos) << panels[1].controls[2];
    EXPECT_EQ(own().radios[kEditInt], 0);
}

TEST_F(LayoutEditorCommands, PropertiesShowOnlyTheSelectedKindsControls) {
    select({0});
    // None of these belongs to a plain button. The loop reads the recorded visibility after the
    // selection has refreshed the properties.
    for (int id : {kListIsSingle, kCanvasIsGraphic, kCanvasIsGl, kComboValues, kEditInt, kEditDbl, kEditStr,
                   kEditMulti, kRadioMaster})
        EXPECT_FALSE(own().shown[id]) << id;
    EXPECT_TRUE(own().shown[kName]);
    EXPECT_EQ(own().texts[kName], "OK_BUTTON");
    EXPECT_EQ(own().integers[kNameId], 1001);
    EXPECT_EQ(own().texts[kCtlType], "Button");
    // The type is shown for information only, so its box is disabled although it has text.
    EXPECT_FALSE(own().enabled[kCtlType]);
    EXPECT_EQ(own().selected[kTabList], 0);
    select({2});
    EXPECT_TRUE(own().shown[kEditInt]);
    EXPECT_FALSE(own().enabled[kCtlText]);
    // With two items selected there is no single name or tab row to show, so the name is hidden
    // and the tab list has no selection.
    select({0, 1});
    EXPECT_FALSE(own().shown[kName]);
    EXPECT_EQ(own().selected[kTabList], -1);
}

TEST_F(LayoutEditorCommands, RadioPropertiesNameTheLeader) {
    editor->create_item(kRadioButtonKind, QORRectangle(Vector2(10, 60), 80, 16));
    editor->create_item(kRadioButtonKind, QORRectangle(Vector2(10, 80), 80, 16));
    // A new radio button leads a group of its own, so the owner shown is the button itself.
    EXPECT_EQ(own().texts[kRadioSlaveOwner], "RADIOBUTTON_1");
    // Makes the second button a member in steps: it stops being a master, names its leader, then
    // takes its number in the group.
    editor->on_tick(kRadioMaster, false);
    editor->on_text(kRadioSlaveOwner, "RADIOBUTTON_0");
    editor->on_integer(kRadioSlaveNo, 1);
    auto* member = static_cast<RadioButtonItem*>(item(4));
    EXPECT_EQ(member->leader_id, item(3)->id());
    EXPECT_EQ(member->member, 1);
    EXPECT_EQ(own().texts[kRadioSlaveOwner], "RADIOBUTTON_0");
    // The master's number applies to leaders only, so it is disabled for a member.
    EXPECT_FALSE(own().enabled[kRadioMasterNo]);
    editor->on_text(kRadioSlaveOwner, "NOBODY");
    EXPECT_EQ(member->leader_id, -1);  // a leader again: no item has that name
}

TEST_F(LayoutEditorCommands, TabOrderMovesTheSelectedRow) {
    // Written straight into the fake peer, which reports it as the row the user picked.
    own().selected[kTabList] = 1;
    editor->on_button(kTabUp);
    EXPECT_EQ(names(), (std::vector<std::string>{"CANCEL_BUTTON", "OK_BUTTON", "FIELD"}));
    EXPECT_EQ(own().lists[kTabList], names());
    own().selected[kTabList] = 2;
    editor->on_button(kTabDown);  // the last row stays
    own().selected[kTabList] = 0;
    editor->on_button(kTabUp);  // the first row stays
    EXPECT_EQ(names(), (std::vector<std::string>{"CANCEL_BUTTON", "OK_BUTTON", "FIELD"}));
    // Button 1002 is CANCEL_BUTTON: the panels were realised again and create their controls in
    // the new order.
    EXPECT_EQ(panels[0].controls[0].rfind("button 1002", 0), 0u);
}

TEST_F(LayoutEditorCommands, RefreshForgetsTheLayoutAndCommandsThenDoNothing) {
    editor->on_button(kRefreshButton);
    EXPECT_EQ(editor->current_layout(), nullptr);
    EXPECT_EQ(own().lists[kLayoutList].size(), static_cast<size_t>(layout_registry().count()));
    // The work area is emptied completely, including the outline of the layout.
    EXPECT_EQ(canvas.inq_display_list().first(), nullptr);
    // With no layout current, the commands must return without touching an item, and the key must
    // be reported as not handled.
    editor->on_button(kSpaceAcross);
    editor->on_button(kUndoButton);
    EXPECT_FALSE(key(20));
    // A row past the end leaves no layout current.
    editor->on_list_select(kLayoutList, layout_registry().count());
    EXPECT_EQ(editor->current_layout(), nullptr);
}

}  // namespace
