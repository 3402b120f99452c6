// Panel layouts, the builder and the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutBuilder.h"
#include "LayoutRegistry.h"
#include "RecordingRealiser.h"
#include "Settings.h"

namespace {

// Makes a plain button with a chosen id and name, so a test can set up taken ids and names
// directly.
std::unique_ptr<LayoutItem> button(int id, const char* name) {
    auto b = std::make_unique<ButtonItem>();
    b->set_id(id, QORString(name));
    return b;
}

// Covers an empty layout, unordered ids, and ids that all lie below the 1000 starting point,
// including a negative one.
TEST(PanelLayouts, NextFreeIdIsAboveTheLargestAndAtLeast1001) {
    struct Case {
        std::vector<int> ids;
        int expected;
    } cases[] = {{{}, 1001}, {{1000, 1094, 1010}, 1095}, {{5, 999}, 1001}, {{-3}, 1001}};
    for (const Case& c : cases) {
        PanelLayout layout(QORString("L"));
        // The buttons all share the name B, which add_item accepts: names are not checked when an
        // item is added.
        for (int id : c.ids) layout.add_item(button(id, "B"));
        EXPECT_EQ(layout.next_free_id(), c.expected) << c.ids.size();
    }
}

// Naming an item does not add it, so each expectation depends only on the buttons added by hand.
TEST(PanelLayouts, UniqueNamesSkipTakenCandidates) {
    PanelLayout layout(QORString("L"));
    ButtonItem first;
    layout.give_unique_name(first);
    EXPECT_STREQ(first.name().c_str(), "BUTTON_0");
    EXPECT_EQ(first.id(), 1001);

    // Leaves a gap at 1. Two buttons make the search start at 2, which is taken, so the next name
    // is BUTTON_3; the gap is not filled.
    layout.add_item(button(1001, "BUTTON_0"));
    layout.add_item(button(1002, "BUTTON_2"));
    ButtonItem third;
    layout.give_unique_name(third);
    EXPECT_STREQ(third.name().c_str(), "BUTTON_3");
    EXPECT_EQ(third.id(), 1003);

    // No static text is held, so its count starts at 0 although two buttons exist.
    StaticTextItem text;
    // Shares the buttons' kind code but has its own stem. The count of 2 gives BITMAPBUTTON_2,
    // which is free at once.
    ButtonItem bitmap(true);
    layout.give_unique_name(text);
    layout.give_unique_name(bitmap);
    EXPECT_STREQ(text.name().c_str(), "STATICTEXT_0");
    EXPECT_STREQ(bitmap.name().c_str(), "BITMAPBUTTON_2");  // counted with the buttons of its kind code
}

// Every item is asked for a height of 40, so a different result shows that the height of its kind
// has won.
TEST(LayoutBuilderGeometry, FixedHeightsWinUnlessKept) {
    LayoutBuilder b(QORString("Heights"));
    const QORString values[] = {QORString("a")};
    b.add_tickbox(1, QORString("T"), QORString("t"));
    b.add_frame(2, QORString("F"), QORString("f"));
    b.add_radiobutton(3, QORString("R"), QORString("r"), 1);
    b.add_static_text(4, QORString("S"), QORString("s"));
    // The two edits differ only in their style: the integer one is held to 23, while the
    // multi-line one keeps the 40 it was given.
    b.add_edit_text(5, QORString("E"), kEditInteger);
    b.add_edit_text(6, QORString("M"), kEditMultiLine);
    b.add_combo(7, QORString("C"), 1, values);
    b.add_list(8, QORString("L"), true);
    // A second tick box, placed with the last argument true. It keeps 40 where item 1 is cut to
    // 23.
    b.add_tickbox(9, QORString("K"), QORString("kept"));
    struct Case {
        int id;
        double height;
    } cases[] = {{1, 23}, {2, 40}, {3, 16}, {4, 13}, {5, 23}, {6, 40}, {7, 21}, {8, 40}, {9, 40}};
    // Only item 9 passes true for the last argument. Position and width are the same for all items
    // and must come through unchanged.
    for (const Case& c : cases) b.add_resizing(c.id, 5, 6, 70, 40, -1, HCT_LEFT, VCT_TOP, c.id == 9);
    for (const Case& c : cases) {
        const LayoutItem* item = b.layout()->item_by_id(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->rect().height(), c.height) << c.id;
        EXPECT_EQ(item->rect().width(), 70) << c.id;
        EXPECT_EQ(item->rect().min_x(), 5) << c.id;
    }
}

// An anchor is stored both as an id and as the name of the item with that id; the cases differ in
// whether such an item exists.
TEST(LayoutBuilderGeometry, AnchorsAndUnknownIds) {
    LayoutBuilder b(QORString("Anchors"));
    b.add_frame(1000, QORString("LIST_FRAME"), QORString("List"));
    b.add_button(1001, QORString("OK"), QORString("OK"));
    b.add_button(1002, QORString("CANCEL"), QORString("Cancel"));
    b.add_resizing(1001, 0, 0, 50, 20, 1000, HCT_RIGHT, VCT_BOTTOM);
    // No item has id 4242. The id is stored as given, while the anchor name stays at -1, the text
    // for no anchor name.
    b.add_resizing(1002, 0, 0, 50, 20, 4242, HCT_FILL, VCT_FILL);
    b.add_resizing(7, 1, 1, 1, 1, -1, 0, 0);  // no such item: nothing changes

    const LayoutItem* ok = b.layout()->item_by_id(1001);
    EXPECT_STREQ(ok->anchor_name().c_str(), "LIST_FRAME");
    EXPECT_EQ(ok->anchor_id(), 1000);
    EXPECT_EQ(ok->h_mode(), HCT_RIGHT);
    EXPECT_EQ(ok->v_mode(), VCT_BOTTOM);
    const LayoutItem* cancel = b.layout()->item_by_id(1002);
    EXPECT_STREQ(cancel->anchor_name().c_str(), "-1");
    EXPECT_EQ(cancel->anchor_id(), 4242);
    const LayoutItem* frame = b.layout()->item_by_id(1000);
    // The frame was never placed, so it still has the default width of 10 and not the 1 asked for
    // with id 7.
    EXPECT_EQ(frame->rect().width(), 10);  // untouched default
    EXPECT_STREQ(frame->anchor_name().c_str(), "-1");
    EXPECT_EQ(b.layout()->id_of_name(QORString("CANCEL")), 1002);
    EXPECT_EQ(b.layout()->id_of_name(QORString("NONE")), -1);
}

// The values are copied when the combo is added, so the caller's array may change or go away
// afterwards.
TEST(LayoutBuilderGeometry, CombosOwnTheirValues) {
    LayoutBuilder b(QORString("Combos"));
    QORString values[] = {QORString("one"), QORString("two"), QORString("three")};
    // A count of 0 stores no array at all, even though a non-null pointer is passed.
    b.add_combo(1, QORString("EMPTY"), 0, values);
    b.add_combo(2, QORString("THREE"), 3, values);
    // Changed after the add; the combo must still answer with "one".
    values[0] = QORString("changed");
    auto* empty = dynamic_cast<ComboItem*>(b.layout()->item_by_id(1));
    auto* three = dynamic_cast<ComboItem*>(b.layout()->item_by_id(2));
    ASSERT_TRUE(empty && three);
    EXPECT_EQ(empty->values(), nullptr);
    EXPECT_EQ(empty->count(), 0);
    ASSERT_EQ(three->count(), 3);
    EXPECT_STREQ(three->values()[0].c_str(), "one");
    EXPECT_STREQ(three->values()[2].c_str(), "three");
    auto copy = three->clone();
    // A clone has its own array. A shared one would tie the copy's values to the lifetime of the
    // first combo.
    EXPECT_NE(dynamic_cast<ComboItem*>(copy.get())->values(), three->values());
}

// Every kind reaches its realiser operation with its extras, in list order.
TEST(PanelLayouts, RealisesEveryKindInOrder) {
    LayoutBuilder b(QORString("Every kind"));
    const QORString values[] = {QORString("x"), QORString("y")};
    b.add_button(1000, QORString("B"), QORString("Go"));
    b.add_bitmap_button(1001, QORString("BB"), QORString("IDB_ARROW"));
    // The first button of a group passes the group size. Its own id becomes the group id, and it
    // is member 0.
    b.add_radiobutton(1002, QORString("R0"), QORString("One"), 2);
    // Later buttons pass the first button's id and their own index, here 1002 and 1. Their size is
    // logged as -1, so only the first carries the real size of 2.
    b.add_radiobutton(1003, QORString("R1"), QORString("Two"), 1002, 1);
    b.add_tickbox(1004, QORString("T"), QORString("Tick"));
    b.add_frame(1005, QORString("F"), QORString("Frame"));
    b.add_static_text(1006, QORString("S"), QORString("Text"));
    b.add_edit_text(1007, QORString("E"), kEditDouble);
    b.add_list(1008, QORString("L"), false);
    b.add_combo(1009, QORString("C"), 2, values);
    b.add_h_slider(1010, QORString("H"));
    b.add_v_slider(1011, QORString("V"));
    b.add_color_well(1012, QORString("W"));
    b.add_graphic_canvas(1013, QORString("G"), true);
    b.add_glyph_canvas(1014, QORString("Y"));
    // The only item that is placed. The others show the defaults in the log: 0,0 10x10, no anchor,
    // and modes 0 and 0.
    b.add_resizing(1000, 10, 20, 80, 25, 1005, HCT_RIGHT, VCT_FILL);

    // Buttons and bitmap buttons share kind 1, and both sorts of canvas share kind 14, which is
    // why the canvas count below is 2.
    const int kinds[] = {1, 1, 2, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 14};
    for (int i = 0; i < b.layout()->item_count(); ++i) EXPECT_EQ(b.layout()->item_at(i)->kind(), kinds[i]) << i;
    EXPECT_EQ(b.layout()->count_of_kind(kCanvasKind), 2);

    std::vector<std::string> log;
    {
        // The inner block ends the realiser before the log is compared; without it the line for
        // canvas 1014 would still be pending.
        RecordingRealiser r(&log);
        b.layout()->realise(r);
        // take_peer hands over ownership, so the peer nobody else wants is deleted here.
        delete r.take_peer();
    }
    const std::vector<std::string> expected = {
        "button 1000 'Go' 10,20 80x25 a=1005 m=13 bitmap=0",
        "button 1001 'IDB_ARROW' 0,0 10x10 a=-1 m=00 bitmap=1",
        "radio 1002 'One' 0,0 10x10 a=-1 m=00 group=1002 size=2 member=0",
        "radio 1003 'Two' 0,0 10x10 a=-1 m=00 group=1002 size=-1 member=1",
        "tickbox 1004 'Tick' 0,0 10x10 a=-1 m=00",
        "frame 1005 'Frame' 0,0 10x10 a=-1 m=00",
        "static 1006 'Text' 0,0 10x10 a=-1 m=00",
        "edit 1007 '' 0,0 10x10 a=-1 m=00 kind=2",
        "list 1008 '' 0,0 10x10 a=-1 m=00 single=0",
        "combo 1009 '' 0,0 10x10 a=-1 m=00 count=2 x y",
        "hslider 1010 '' 0,0 10x10 a=-1 m=00",
        "vslider 1011 '' 0,0 10x10 a=-1 m=00",
        "well 1012 '' 0,0 10x10 a=-1 m=00",
        "canvas 1013 '' 0,0 10x10 a=-1 m=00 graphic=1 gl=1",
        "canvas 1014 '' 0,0 10x10 a=-1 m=00 graphic=0 gl=0",
    };
    EXPECT_EQ(log, expected);
    // These names are the source of the stems in give_unique_name. They tell a bitmap button from
    // a button although the kind code does not.
    const char* names[] = {"Button", "BitmapButton", "RadioButton", "RadioButton", "TickBox", "Frame", "Statictext",
                           "Edit", "List", "Combo", "HScroll", "VScroll", "ColorWell", "Canvas", "Canvas"};
    for (int i = 0; i < b.layout()->item_count(); ++i) {
        EXPECT_STREQ(b.layout()->item_at(i)->kind_name().c_str(), names[i]);
        // Indexes 0 to 6 run from the first button to the static text. From the edit onwards the
        // items have no label, which is why their log lines show empty quotes.
        EXPECT_EQ(b.layout()->item_at(i)->has_label(), i <= 6) << i;
    }
}

TEST(PanelLayouts, SnapshotAndAssignKeepUsers) {
    PanelLayout layout(QORString("Live"));
    layout.add_item(button(1001, "A"));
    layout.set_initial_size(Vector2(300, 120));
    // Declared after the layout, so it is destroyed first and can still take itself off the
    // layout's users.
    PanelPeer user(nullptr);
    user.bind_layout(&layout);

    // A snapshot can be edited apart from the live layout: it has the size and cloned items but no
    // users.
    PanelLayout snapshot(layout);
    EXPECT_TRUE(snapshot.users().empty());
    EXPECT_EQ(snapshot.initial_size().x, 300);
    ASSERT_EQ(snapshot.item_count(), 1);
    EXPECT_NE(snapshot.item_at(0), layout.item_at(0));

    snapshot.add_item(button(1002, "B"));
    snapshot.set_initial_size(Vector2(10, 20));
    // Brings the edited snapshot back. The layout object stays the same, so the peer bound to it
    // is still its only user.
    layout.assign(snapshot);
    EXPECT_EQ(layout.item_count(), 2);
    EXPECT_EQ(layout.initial_size().y, 20);
    ASSERT_EQ(layout.users().size(), 1u);
    EXPECT_EQ(layout.users()[0], &user);
    // The width a layout has when no initial size was set.
    EXPECT_EQ(PanelLayout(QORString("Fresh")).initial_size().x, 200);
}

TEST(LayoutRegistryLookups, FindIndexReplaceAndDuplicates) {
    LayoutRegistry reg;
    auto a = std::make_unique<PanelLayout>(QORString("Plugin Info Window"));
    a->add_item(button(1001, "A"));
    // Kept to check identity later; the registry owns the layout once it has been moved in.
    PanelLayout* first = a.get();
    reg.add(std::move(a));
    reg.add(std::make_unique<PanelLayout>(QORString("Work Area")));
    // A second layout under a name already in use. Both are stored, so the count is 3, but a
    // lookup by name gives the first.
    reg.add(std::make_unique<PanelLayout>(QORString("Plugin Info Window")));

    EXPECT_EQ(reg.count(), 3);
    EXPECT_EQ(reg.find(QORString("Plugin Info Window")), first);
    EXPECT_EQ(reg.index_of(QORString("Work Area")), 1);
    EXPECT_EQ(reg.index_of(QORString("Nowhere")), -1);
    EXPECT_EQ(reg.find(QORString("Nowhere")), nullptr);

    PanelLayout snapshot(*first);
    snapshot.add_item(button(1002, "B"));
    // Replacing writes into the registered object instead of swapping it, so the pointer taken
    // earlier sees both items.
    EXPECT_TRUE(reg.replace(snapshot));
    EXPECT_EQ(first->item_count(), 2);

    PanelLayout stranger(QORString("Nowhere"));
    // A refused replace reports the name on stderr. Capturing it lets the test check the message
    // and keeps it out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reg.replace(stranger));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("'Nowhere'"), std::string::npos) << err;
    EXPECT_EQ(reg.count(), 3);
}

TEST(LayoutRegistryLookups, ReleaseRegistersTheLayout) {
    // The registry is shared by the whole test program, so the test compares against a starting
    // count and not a fixed number.
    const int before = layout_registry().count();
    {
        LayoutBuilder b(QORString("Released once"));
        b.add_button(1000, QORString("B"), QORString("b"));
        b.define_initial_size(320, 240);
        b.release_layout();
        // The layout now belongs to the registry, and the builder no longer gives access to it.
        EXPECT_EQ(b.layout(), nullptr);
    }
    EXPECT_EQ(layout_registry().count(), before + 1);
    const PanelLayout* found = layout_registry().find(QORString("Released once"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->initial_size().x, 320);
    EXPECT_EQ(found->item_count(), 1);
}

TEST(LayoutBuilderEditor, SettingOpensTheEditorOnce) {
    int opened = 0;
    // The opener and the opened mark belong to the class and not to one builder, so both are set
    // before the first builder is made.
    LayoutBuilder::set_editor_opener([&] { ++opened; });
    LayoutBuilder::reset_editor_opened();
    {
        ScopedDefault off(QORString("*.LayoutEditting"), QORString("false"));
        LayoutBuilder a(QORString("A"));
    }
    EXPECT_EQ(opened, 0);
    {
        // "Yes" counts as on. Two builders are made under it, yet the opener runs once, because
        // the first marks the editor as opened.
        ScopedDefault on(QORString("*.LayoutEditting"), QORString("Yes"));
        LayoutBuilder b(QORString("B"));
        LayoutBuilder c(QORString("C"));
    }
    EXPECT_EQ(opened, 1);
    // The opener holds a reference to the local counter, so it must not stay installed after this
    // test returns.
    LayoutBuilder::set_editor_opener(nullptr);
    LayoutBuilder::reset_editor_opened();
}

}  // namespace
