// The named-entry list of the repository and inspector windows.
#include <gtest/gtest.h>

#include "NamedEntryList.h"

TEST(NamedEntries, FindSetAndClear) {
    NamedEntryList list;
    int repaints = 0;
    list.set_repaint([&] { ++repaints; });
    list.add(1, QORString("Camera"));
    list.add(2, QORString("Blur"));
    // The second "Camera" is there to show that find stops at the first match and set_value does
    // not.
    list.add(3, QORString("Camera"));
    list.add(4, QORString(""));
    // An empty name is found like any other, here at 3. Case and length must match in full, so
    // "camera" and "Cam" give -1.
    struct Case {
        const char* name;
        int index;
    } cases[] = {{"Camera", 0}, {"Blur", 1}, {"", 3}, {"camera", -1}, {"Cam", -1}};
    for (const Case& c : cases) EXPECT_EQ(list.find(QORString(c.name)), c.index) << c.name;

    list.set_value(QORString("Camera"), 9);  // every entry of the name
    EXPECT_EQ(list.entries()[0].value, 9);
    EXPECT_EQ(list.entries()[1].value, 2);
    EXPECT_EQ(list.entries()[2].value, 9);
    // One repaint for the call, not one for each of the two entries changed; the four adds before
    // it caused none.
    EXPECT_EQ(repaints, 1);
    list.set_value(QORString("Nobody"), 5);  // nothing matches: repainted all the same
    EXPECT_EQ(repaints, 2);

    // Moved off 0 first, so that the 0 expected below can only come from clear.
    list.set_selected(2);
    list.clear();
    EXPECT_TRUE(list.entries().empty());
    EXPECT_EQ(list.selected(), 0);
    EXPECT_EQ(repaints, 3);
    EXPECT_EQ(list.find(QORString("Camera")), -1);
}

TEST(NamedEntries, ListenerAndNoView) {
    struct Chosen : NamedEntryListener {
        int index = -1;
        void entry_chosen(int i) override { index = i; }
    } listener;
    NamedEntryList list;  // no view: changes repaint nothing, and do not fail
    list.set_listener(&listener);
    EXPECT_EQ(list.listener(), &listener);
    // Called through the list's own pointer, to show that it reaches the listener set above.
    list.listener()->entry_chosen(4);
    EXPECT_EQ(listener.index, 4);
    list.clear();
    list.set_value(QORString("x"), 1);
    list.set_listener(nullptr);
    EXPECT_EQ(list.listener(), nullptr);
}
