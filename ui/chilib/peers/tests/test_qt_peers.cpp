// Panels realised as Qt controls: each control's events reach the client with
// its id and arguments, the peer's operations reach the controls, and a panel
// with every item kind renders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <string>
#include <vector>

#include "FakeWindowPrimitives.h"
#include "LayoutBuilder.h"
#include "LayoutRegistry.h"
#include "PanelClient.h"
#include "PanelControls.h"
#include "PanelFont.h"
#include "PanelHostWindow.h"
#include "PanelTestHost.h"
#include "QtLayoutRealiser.h"
#include "QtTestEnv.h"

namespace {

// The numbers matter: the expected log lines spell them out (kTick is 1004, kWell 1018), the radio
// buttons must be consecutive because tests add an index to kRadio0, and one test walks from
// kButton to kCanvas. A new id in the middle shifts the ones after it.
enum Id {
    kButton = 1001, kBitmap, kFrame, kTick, kRadio0, kRadio1, kRadio2, kStatic, kText, kInt, kReal, kMulti, kList,
    kMultiList, kCombo, kHSlider, kVSlider, kWell, kCanvas
};

const char* kLayout = "QtPeersEveryKind";

// Every fixture SetUp calls this, but the layout is entered in the registry once per process; the
// flag turns later calls into nothing.
void register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayout);
    const QORString values[] = {"Red", "Green", "Blue"};
    b.add_button(kButton, "OK_BUTTON", "OK");
    b.add_bitmap_button(kBitmap, "PICTURE", "no_such_picture");
    b.add_frame(kFrame, "FRAME", "Options");
    b.add_tickbox(kTick, "TICK", "Mixed");
    // The first button carries the number of buttons in the group, 3. The others name the first
    // button's id and their own index in the group, which is also how a selection is reported:
    // "radio 1005 2" is kRadio2.
    b.add_radiobutton(kRadio0, "R0", "One", 3);
    b.add_radiobutton(kRadio1, "R1", "Two", kRadio0, 1);
    b.add_radiobutton(kRadio2, "R2", "Three", kRadio0, 2);
    b.add_static_text(kStatic, "STATIC", "Name:");
    b.add_edit_text(kText, "TEXT", kEditString);
    b.add_edit_text(kInt, "INT", kEditInteger);
    b.add_edit_text(kReal, "REAL", kEditDouble);
    b.add_edit_text(kMulti, "MULTI", kEditMultiLine);
    // The flag separates the two kinds of list: true gives the one driven by the list_ calls with
    // a single selection, false the one for the multi_list_ calls.
    b.add_list(kList, "LIST", true);
    b.add_list(kMultiList, "MLIST", false);
    b.add_combo(kCombo, "COMBO", 3, values);
    b.add_h_slider(kHSlider, "HS");
    b.add_v_slider(kVSlider, "VS");
    b.add_color_well(kWell, "WELL");
    b.add_graphic_canvas(kCanvas, "CANVAS", false);
    struct Geo { int id, x, y, w, h; };
    // One row for each of the 19 ids, in panel coordinates. The tick box and radio buttons lie
    // within the frame's rectangle but are placed relative to the panel, not the frame. Tests
    // compare the horizontal slider's row with its geometry and sample the colour at the centre of
    // the well.
    const Geo geo[] = {{kButton, 10, 10, 80, 24},   {kBitmap, 100, 10, 80, 24},  {kFrame, 5, 40, 190, 110},
                       {kTick, 15, 55, 100, 20},    {kRadio0, 15, 78, 80, 20},   {kRadio1, 15, 100, 80, 20},
                       {kRadio2, 15, 122, 80, 20},  {kStatic, 210, 10, 60, 20},  {kText, 270, 10, 120, 22},
                       {kInt, 270, 36, 120, 22},    {kReal, 270, 62, 120, 22},   {kMulti, 210, 90, 180, 60},
                       {kList, 10, 160, 120, 80},   {kMultiList, 140, 160, 120, 80}, {kCombo, 270, 160, 120, 24},
                       {kHSlider, 270, 190, 120, 24}, {kVSlider, 400, 10, 24, 140}, {kWell, 400, 160, 40, 24},
                       {kCanvas, 270, 220, 120, 40}};
    for (const Geo& g : geo) b.add_resizing(g.id, g.x, g.y, g.w, g.h, -1, 0, 0, true);
    // The same size as the host widget and the expected screenshot. The rightmost control, the
    // well, ends at 440 and the lowest, the canvas, at 260.
    b.define_initial_size(450, 270);
    b.release_layout();
}

// Takes the default of the base, so panels are realised as Qt controls and never into the fake.
struct Host : PanelTestHost {
    Host() : PanelTestHost(450, 270) {}
};

// Writes each event as one line of kind, id and arguments, so that a test can compare kind, order
// and number of reports in a single check. Flags print as 0 or 1.
struct Client : PanelClient {
    std::vector<std::string> log;
    void put(const std::string& s) { log.push_back(s); }
    static std::string n(int v) { return std::to_string(v); }
    void button_pressed(int id) override { put("button " + n(id)); }
    void list_selection_changed(int id, int i, int d) override { put("list " + n(id) + " " + n(i) + " " + n(d)); }
    void list_double_clicked(int id, int i, int d) override { put("list2 " + n(id) + " " + n(i) + " " + n(d)); }
    void multi_list_selection_changed(int id) override { put("multi " + n(id)); }
    void multi_list_double_clicked(int id) override { put("multi2 " + n(id)); }
    void slider_moved(int id, int p) override { put("slider " + n(id) + " " + n(p)); }
    // QString::number drops trailing zeros, so 25.0 is logged as 25.
    void real_entered(int id, double v) override { put("real " + n(id) + " " + QString::number(v).toStdString()); }
    void integer_entered(int id, int v) override { put("integer " + n(id) + " " + n(v)); }
    void text_entered(int id, const QORString& t) override { put("text " + n(id) + " [" + t.c_str() + "]"); }
    void combo_selection_changed(int id, int i, int d) override { put("combo " + n(id) + " " + n(i) + " " + n(d)); }
    void radio_selected(int first, int i) override { put("radio " + n(first) + " " + n(i)); }
    void colour_changed(int id, const QORColour& c, bool drag) override {
        // Green is logged in whole tenths, cut off and not rounded, to keep floating point digits
        // out of the expected text: 0.5 gives 5.
        put("colour " + n(id) + " " + n(static_cast<int>(c.green() * 10)) + " " + n(drag));
    }
    void tick_box_changed(int id, bool on) override { put("tick " + n(id) + " " + n(on)); }
};

// Attaches a fresh panel for each test and detaches it afterwards. A test that detaches and
// attaches again must fetch the peer anew, since the old pointer belongs to the panel that is
// gone.
class QtPeers : public ::testing::Test {
protected:
    void SetUp() override {
        test_app();
        register_layout();
        ASSERT_TRUE(host.attach_panel("", kLayout, &client));
        // The static cast holds because this Host always asks for the Qt realiser.
        peer = static_cast<QtPanelPeer*>(client.peer());
    }
    void TearDown() override { host.detach_panel(&client, false); }
    template <class T>
    T* control(int id) {
        // Null when the id has no control or the control is of another class, so a wrong T shows
        // up at once in the test that uses it.
        return qobject_cast<T*>(peer->control(id));
    }
    // Sends the event straight to the widget, so the test does not depend on the window having
    // real keyboard focus. sendEvent delivers before it returns, so the report is already in the
    // log afterwards.
    void focus_out(QWidget* w) {
        QFocusEvent e(QEvent::FocusOut);
        QCoreApplication::sendEvent(w, &e);
    }
    // Returns the log and leaves it empty, so each check sees what was heard since the one before.
    std::vector<std::string> take() { return std::exchange(client.log, {}); }

    Host host;
    Client client;
    QtPanelPeer* peer = nullptr;
};

// Scripted user actions on tri-state boxes, manual radio groups and sliders,
// with what the client hears.
TEST_F(QtPeers, TickBoxesRadioGroupsAndSlidersReportAsTable) {
    // The number paired with an action is the radio index, the slider position or the key. Tick
    // clicks, releases and page steps ignore it.
    enum Action { kClickTick, kClickRadio, kDrag, kRelease, kKey, kPage };
    struct Case {
        const char* name;
        std::vector<std::pair<Action, int>> script;
        std::vector<std::string> heard;
        // Left empty, the loop over it checks nothing, so cases about other controls need not
        // state it.
        std::vector<bool> radios_after;  // checked state of the group, when given
    };
    // Traced for the tick box: four clicks from unticked give ticked, partly ticked, unticked and
    // ticked, heard as 1, 0, 0, 1. The client's flag cannot tell the third state from unticked; it
    // has to ask for the state. For the slider, the release repeats the last dragged position, so
    // 35 is heard twice.
    const std::vector<Case> cases = {
        {"tick cycles through the third state, which reports false",
         {{kClickTick, 0}, {kClickTick, 0}, {kClickTick, 0}, {kClickTick, 0}},
         {"tick 1004 1", "tick 1004 0", "tick 1004 0", "tick 1004 1"}, {}},
        {"a radio click checks it alone and reports the group's first id",
         {{kClickRadio, 2}, {kClickRadio, 1}},
         {"radio 1005 2", "radio 1005 1"}, {false, true, false}},
        {"clicking the checked radio keeps it checked",
         {{kClickRadio, 0}, {kClickRadio, 0}},
         {"radio 1005 0", "radio 1005 0"}, {true, false, false}},
        {"a thumb drag reports every position and the release",
         {{kDrag, 10}, {kDrag, 20}, {kDrag, 35}, {kRelease, 0}},
         {"slider 1016 10", "slider 1016 20", "slider 1016 35", "slider 1016 35"}, {}},
        {"keyboard and page moves report nothing",
         {{kKey, Qt::Key_Right}, {kKey, Qt::Key_End}, {kPage, 0}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one panel, so the controls are put back to a known state first.
        // Selection -1 leaves no radio button checked.
        peer->set_tick_box(kTick, false);
        peer->set_radio_selection(kRadio0, -1);
        peer->set_h_slider_range(kHSlider, 0, 100);
        peer->set_h_slider_position(kHSlider, 0);
        // Drops whatever the reset may have logged, so that the comparison covers the script
        // alone.
        take();
        auto* slider = control<QSlider>(kHSlider);
        for (auto [action, arg] : c.script) {
            switch (action) {
                case kClickTick: QTest::mouseClick(control<QCheckBox>(kTick), Qt::LeftButton); break;
                case kClickRadio: QTest::mouseClick(control<QRadioButton>(kRadio0 + arg), Qt::LeftButton); break;
                case kDrag:
                    // QSlider emits sliderMoved only while the handle is down. Repeating the call
                    // on later drags changes nothing, as the handle is down already.
                    slider->setSliderDown(true);
                    slider->setSliderPosition(arg);
                    break;
                case kRelease: slider->setSliderDown(false); break;
                // Keys and page steps change the value with the handle up, so they do not pass
                // through the drag signals and the client hears nothing.
                case kKey: QTest::keyClick(slider, static_cast<Qt::Key>(arg)); break;
                case kPage: slider->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
            }
        }
        EXPECT_EQ(take(), c.heard);
        for (size_t i = 0; i < c.radios_after.size(); ++i)
            EXPECT_EQ(control<QRadioButton>(kRadio0 + static_cast<int>(i))->isChecked(), c.radios_after[i]) << i;
    }
}

// The group has indices 0 to 2, so 3 is the first one past the end. One button is checked
// beforehand, or the clearing would have nothing to prove.
TEST_F(QtPeers, RadioSelectionOutsideTheGroupClearsEveryButton) {
    peer->set_radio_selection(kRadio0, 1);
    EXPECT_TRUE(control<QRadioButton>(kRadio1)->isChecked());
    peer->set_radio_selection(kRadio0, 3);
    for (int id : {kRadio0, kRadio1, kRadio2}) EXPECT_FALSE(control<QRadioButton>(id)->isChecked()) << id;
}

// Numbers are read from the start of the text as far as they go: "12ab" gives 12, "2.5e1x" gives
// 25, and text with no leading number gives 0. An integer too large is held at 2147483647. Plain
// text keeps its blanks and tabs.
TEST_F(QtPeers, EditFieldsReportTheirTextOnLosingFocus) {
    struct Case { int id; QString typed; std::string heard; };
    const Case cases[] = {
        {kText, "  as typed\t", "text 1009 [  as typed\t]"},
        {kInt, "12ab", "integer 1010 12"},
        {kInt, "ab", "integer 1010 0"},
        {kInt, " -7", "integer 1010 -7"},
        {kInt, "99999999999", "integer 1010 2147483647"},
        {kReal, "2.5e1x", "real 1011 25"},
        {kReal, "x2", "real 1011 0"},
        {kMulti, "one\r\ntwo\r", "text 1012 [one\ntwo\n]"},  // no carriage return reaches the client
    };
    for (const Case& c : cases) {
        QWidget* w = peer->control(c.id);
        // The multi-line field is a QPlainTextEdit, the others are QLineEdits, and the two take
        // their text through different calls.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(c.typed);
        else qobject_cast<QPlainTextEdit*>(w)->setPlainText(c.typed);
        focus_out(w);
        // Compared as a whole list, so one loss of focus must give exactly one report.
        EXPECT_EQ(take(), std::vector<std::string>{c.heard}) << c.typed.toStdString();
    }
}

// Items carry a data number chosen to differ from their index (row 2 has 102, 202), so that a
// report mixing up the two would be noticed.
TEST_F(QtPeers, ButtonsListsCombosAndWellsReportWithIdAndData) {
    QTest::mouseClick(control<QPushButton>(kButton), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(kBitmap), Qt::LeftButton);
    EXPECT_EQ(take(), (std::vector<std::string>{"button 1001", "button 1002"}));

    for (int i = 0; i < 3; ++i) peer->list_add(kList, QORString(("item" + std::to_string(i)).c_str()), 100 + i);
    auto* list = control<QListWidget>(kList);
    // Item views take mouse events on their viewport, and visualItemRect is in the viewport's
    // coordinates, so the click must be sent there and not to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    std::vector<std::string> heard = take();
    // The double click may bring more selection reports in between, so only the first and last
    // entries are fixed. At least two are required, so that one entry cannot serve as both.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front(), "list 1013 2 102");
    EXPECT_EQ(heard.back(), "list2 1013 2 102");
    int data = 0;
    EXPECT_EQ(peer->list_selection(kList, &data), 2);
    EXPECT_EQ(data, 102);

    for (int i = 0; i < 3; ++i) peer->multi_list_add(kMultiList, "m", 200 + i);
    auto* multi = control<QListWidget>(kMultiList);
    // Plain clicks without a modifier key add to the selection in this list: row 0 stays selected
    // when row 2 is clicked, and each click reports once without saying which row.
    QTest::mouseClick(multi->viewport(), Qt::LeftButton, {}, multi->visualItemRect(multi->item(0)).center());
    QTest::mouseClick(multi->viewport(), Qt::LeftButton, {}, multi->visualItemRect(multi->item(2)).center());
    EXPECT_EQ(take(), (std::vector<std::string>{"multi 1014", "multi 1014"}));
    int indices[4] = {}, datas[4] = {};
    // The call returns how many entries it filled, here rows 0 and 2, so the second slot holds
    // index 2 with data 202.
    ASSERT_EQ(peer->multi_list_selection(kMultiList, 4, indices, datas), 2);
    EXPECT_EQ(indices[1], 2);
    EXPECT_EQ(datas[1], 202);
    // The capacity limits the result: two rows are selected, but with room for one the call
    // answers 1. The data array may be null when the caller wants indices alone.
    EXPECT_EQ(peer->multi_list_selection(kMultiList, 1, indices, nullptr), 1);
    peer->multi_list_deselect_all(kMultiList);
    EXPECT_EQ(peer->multi_list_selection(kMultiList, 4, indices, datas), 0);

    // Removes the three colours from the layout, so that "a" is index 0 and "b" index 1.
    peer->combo_clear(kCombo);
    peer->combo_add(kCombo, "a", 7);
    peer->combo_add(kCombo, "b", 8);
    peer->combo_select(kCombo, 0);
    EXPECT_TRUE(take().empty());  // the program's own choices do not report
    // The key moves from index 0 to 1 as a user would, and the report carries the data of the new
    // entry, 8.
    QTest::keyClick(control<QComboBox>(kCombo), Qt::Key_Down);
    EXPECT_EQ(take(), std::vector<std::string>{"combo 1015 1 8"});
    EXPECT_EQ(peer->combo_selection(kCombo, &data), 1);
    EXPECT_EQ(data, 8);

    peer->set_colour(kWell, QORColour(0.0, 0.5, 0.0));
    EXPECT_TRUE(take().empty());
    // Triggers the well's own notification in place of a user picking a colour. The client hears
    // the colour set just above, with the drag flag 0.
    dynamic_cast<ColourWell*>(peer->control(kWell))->colour_changed();
    EXPECT_EQ(take(), std::vector<std::string>{"colour 1018 5 0"});
}

// Setters and queries given an unknown id, or the id of another kind of control, must leave things
// as they are and answer -1, 0 or null, so that window code need not check ids first.
TEST_F(QtPeers, OperationsReachTheirControlsAndUnknownIdsDoNothing) {
    // The last argument is the number of decimals: 3.14159 with 2 becomes "3.14".
    peer->set_real_text(kReal, 3.14159, 2);
    peer->set_integer_text(kInt, -42);
    peer->set_static_text(kStatic, "Title:");
    peer->set_frame_label(kFrame, "Group");
    peer->set_tick_box_label(kTick, "Ticked");
    EXPECT_EQ(control<QLineEdit>(kReal)->text(), "3.14");
    EXPECT_EQ(control<QLineEdit>(kInt)->text(), "-42");
    EXPECT_EQ(control<QLabel>(kStatic)->text(), "Title:");
    EXPECT_EQ(control<QGroupBox>(kFrame)->title(), "Group");
    EXPECT_EQ(control<QCheckBox>(kTick)->text(), "Ticked");
    peer->enable(kButton, false);
    peer->show(kText, false);
    EXPECT_FALSE(peer->control(kButton)->isEnabled());
    EXPECT_FALSE(peer->control(kText)->isVisible());

    // Starts at 5 so that the check further down can show that failed queries leave the caller's
    // variable alone.
    int data = 5, indices[2] = {};
    EXPECT_EQ(peer->list_selection(kList, &data), -1);
    EXPECT_EQ(peer->list_selection(4242, &data), -1);
    EXPECT_EQ(peer->combo_selection(4242, &data), -1);
    EXPECT_EQ(peer->multi_list_selection(4242, 2, indices, nullptr), 0);
    EXPECT_EQ(peer->graphic_canvas(4242), nullptr);
    EXPECT_EQ(peer->graphic_canvas(kCanvas), nullptr);  // no canvas toolkit in this binary
    EXPECT_EQ(data, 5);
    peer->set_edit_text(4242, "x");
    peer->set_radio_selection(4242, 0);
    peer->set_colour(kButton, QORColour(1.0, 0.0, 0.0));  // not a well: nothing
    peer->list_add(kCombo, "x", 1);                       // not a list: nothing
    // Still the three entries from the layout, so the list_add above did not slip into the combo.
    EXPECT_EQ(control<QComboBox>(kCombo)->count(), 3);
}

TEST_F(QtPeers, EveryControlButCanvasesUsesThePanelFontAndGetsOneRule) {
    // Realised again under another application font, which canvases keep.
    host.detach_panel(&client, false);
    // Kept so that it can be put back; the application font is shared by the other tests in the
    // process.
    const QFont app_font = QApplication::font();
    QApplication::setFont(QFont("Liberation Serif", 11));
    // Children inherit the font of their parent. With an 11 point serif on the host, a control
    // that was never given the 8 point panel font would stand out.
    host.widget.setFont(QApplication::font());
    // Fonts are given while the controls are made, so the panel has to be realised again after the
    // font change for the test to see anything.
    ASSERT_TRUE(host.attach_panel("", kLayout, &client));
    peer = static_cast<QtPanelPeer*>(client.peer());
    QApplication::setFont(app_font);
    EXPECT_EQ(peer->control_count(), 19);
    ASSERT_NE(peer->resizer(), nullptr);
    EXPECT_EQ(peer->resizer()->rule_count(), 19);
    for (int id = kButton; id <= kCanvas; ++id) {
        QWidget* w = peer->control(id);
        ASSERT_NE(w, nullptr) << id;
        // Holds both ways: the other controls must have the panel font, and the canvas must not.
        EXPECT_EQ(w->font() == panel_font(), id != kCanvas) << id;
    }
    EXPECT_EQ(panel_font().pointSize(), 8);
    // The slider stands exactly where its row in the layout puts it, so realising under another
    // font did not shift it.
    EXPECT_EQ(peer->control(kHSlider)->geometry(), QRect(270, 190, 120, 24));
}

// make_combo receives its entries in one go; a second combo filled with addItem serves as the
// reference. They must agree on texts, data and current entry, which in Qt is -1 for an empty
// combo and 0 once a first item has been added.
TEST(QtLayoutRealiser, ComboEntriesMatchOneAddedAtATime) {
    test_app();
    struct Case {
        const char* name;
        std::vector<const char*> values;
    };
    const std::vector<Case> cases = {
        {"none", {}},
        {"one", {"Only"}},
        {"three", {"Red", "Green", "Blue"}},
        {"repeated and empty entries", {"a", "", "a", " "}},
        {"non-ASCII text", {"\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac"}},
    };
    QWidget parent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QORString> values;
        for (const char* v : c.values) values.emplace_back(v);
        QtLayoutRealiser realiser(nullptr, &parent);
        // An empty combo is passed as count 0 with a null pointer, so the realiser must not read
        // the array in that case.
        realiser.make_combo(1, "COMBO", QORRectangle(Vector2(0, 0), 100, 24), -1, 0, 0, static_cast<int>(values.size()),
                            values.empty() ? nullptr : values.data());
        auto* made = qobject_cast<QComboBox*>(realiser.peer()->control(1));
        ASSERT_NE(made, nullptr);
        QComboBox expected;
        for (const QORString& v : values) expected.addItem(QString::fromUtf8(v.c_str()));
        // Stops on a difference, so that the loop below does not ask one combo for rows it lacks.
        ASSERT_EQ(made->count(), expected.count());
        EXPECT_EQ(made->currentIndex(), expected.currentIndex());
        EXPECT_EQ(made->currentText(), expected.currentText());
        for (int i = 0; i < expected.count(); ++i) {
            EXPECT_EQ(made->itemText(i), expected.itemText(i)) << i;
            // addItem with a text alone leaves the item data unset, so entries from a layout must
            // not carry any either, not even a 0.
            EXPECT_EQ(made->itemData(i), expected.itemData(i)) << i;
        }
    }
}

// Detaching must destroy the controls at once, whether or not their events have been delivered,
// and must cope with a control that other code has already deleted. The host widget has to end up
// without children and be ready for another panel.
TEST_F(QtPeers, DetachDestroysTheControlsAsTable) {
    struct Case {
        const char* name;
        bool dispatch_first;  // the controls' posted events delivered before the detach
        int deleted_first;    // a control deleted by other code before the detach, or 0
    };
    const Case cases[] = {
        {"events still posted", false, 0},
        {"events delivered", true, 0},
        {"first control gone already", false, kButton},
        {"last control gone already", false, kCanvas},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp, or the case before, left a panel attached. It goes first, so that the controls of
        // this case are new and their posted events are still waiting.
        host.detach_panel(&client, false);
        ASSERT_TRUE(host.attach_panel("", kLayout, &client));
        peer = static_cast<QtPanelPeer*>(client.peer());
        if (c.dispatch_first) QCoreApplication::sendPostedEvents();
        // A QPointer turns null when its widget is deleted, so it can be asked after the detach,
        // which a plain pointer could not.
        std::vector<QPointer<QWidget>> made;
        for (QWidget* w : host.widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) made.emplace_back(w);
        // The controls are direct children of the host widget, one per entry in the peer, so the
        // list collected above misses none.
        ASSERT_EQ(static_cast<int>(made.size()), peer->control_count());
        // Takes away the first or the last id of the layout, the two ends of whatever order the
        // peer destroys its controls in.
        if (c.deleted_first != 0) delete peer->control(c.deleted_first);
        host.detach_panel(&client, false);
        EXPECT_EQ(client.peer(), nullptr);
        for (const QPointer<QWidget>& w : made) EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(host.widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
        QCoreApplication::sendPostedEvents();  // nothing is left posted for a deleted control
        // Shows that the host can take a new panel after each kind of detach, and leaves one
        // attached for the next case or for TearDown.
        ASSERT_TRUE(host.attach_panel("", kLayout, &client));
        peer = static_cast<QtPanelPeer*>(client.peer());
    }
}

// Fills the controls through the peer, then acts as a user on some of them, so the picture shows
// them in use. The log must hold the user's actions and nothing from the setters.
TEST_F(QtPeers, PanelWithEveryKindDrivenByScriptRendersToScreenshot) {
    peer->set_edit_text(kText, "Kaldra");
    peer->set_integer_text(kInt, 24);
    peer->set_real_text(kReal, 0.5, 3);
    peer->set_edit_text(kMulti, "first line\nsecond line");
    for (const char* s : {"Ink", "Paint", "Matte"}) peer->list_add(kList, s, 0);
    for (const char* s : {"Cel 1", "Cel 2", "Cel 3"}) peer->multi_list_add(kMultiList, s, 0);
    peer->set_h_slider_range(kHSlider, 0, 100);
    peer->set_h_slider_tick_frequency(kHSlider, 10);
    peer->set_v_slider_range(kVSlider, 0, 10);
    peer->set_v_slider_position(kVSlider, 3);
    peer->set_colour(kWell, QORColour(0.9, 0.3, 0.1));
    peer->combo_select(kCombo, 1);
    QTest::mouseClick(control<QCheckBox>(kTick), Qt::LeftButton);
    // From unticked, the first click ticks the box and the second brings the third state; the log
    // has 1 and then 0.
    QTest::mouseClick(control<QCheckBox>(kTick), Qt::LeftButton);  // partly ticked
    QTest::mouseClick(control<QRadioButton>(kRadio1), Qt::LeftButton);
    auto* list = control<QListWidget>(kList);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    auto* slider = control<QSlider>(kHSlider);
    // Press, move and release give two reports with the same position, one for the move and one
    // for the release.
    slider->setSliderDown(true);
    slider->setSliderPosition(60);
    slider->setSliderDown(false);
    EXPECT_EQ(control<QCheckBox>(kTick)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(take(), (std::vector<std::string>{"tick 1004 1", "tick 1004 0", "radio 1005 1", "list 1013 1 0",
                                                "slider 1016 60", "slider 1016 60"}));

    // grab renders the widget itself and does not copy from the screen, so windows on top do not
    // matter. The image is in device pixels, so the size check below relies on a scale factor of
    // 1.
    const QImage shot = host.widget.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(450, 270));
    // QImage::save does not create directories, so the output path must exist first.
    QDir().mkpath(KALDRA_TEST_OUTPUT);
    EXPECT_TRUE(shot.save(QStringLiteral(KALDRA_TEST_OUTPUT "/panel_every_kind.png")));
    // The well paints its colour.
    const QRect well = peer->control(kWell)->geometry();
    // The channels are cut off and not rounded: 0.9 * 255 = 229.5 gives 229, 0.3 gives 76 and 0.1
    // gives 25. The well's geometry is relative to the host widget, so its centre, 419, 171, can
    // be used directly as a position in the picture.
    EXPECT_EQ(shot.pixelColor(well.center()).rgb(), qRgb(229, 76, 25));
}

}  // namespace
