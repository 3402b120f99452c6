// What window code reads and sets through PanelPeer alone (tick box states,
// edit texts, the resizer): the Qt peer and the test fake answer alike, so a
// window tested on the fake behaves the same on Qt.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "ControlResizer.h"
#include "FakePanelPeer.h"
#include "LayoutBuilder.h"
#include "LayoutRegistry.h"
#include "PanelClient.h"
#include "PanelTestHost.h"
#include "QtTestEnv.h"

namespace peer_contract {

// The ids run on from 2001, so kText is 2002 and kButton 2005. kNothing is in no layout and stands
// for an id without a control.
enum Id { kTick = 2001, kText, kMulti, kStatic, kButton, kNothing = 4242 };
const char* kLayout = "PeerContract";

// Called before every test here, while the registry outlives them, so a layout already found is
// left alone. Each of the five controls gets one resizing rule, and the resizer test counts on
// that number.
void register_layout() {
    if (layout_registry().find(kLayout) != nullptr) return;
    LayoutBuilder b(kLayout);
    b.add_tickbox(kTick, "TICK", "Mute");
    b.add_edit_text(kText, "TEXT", kEditString);
    b.add_edit_text(kMulti, "MULTI", kEditMultiLine);
    b.add_static_text(kStatic, "STATIC", "Name:");
    b.add_button(kButton, "OK", "OK");
    b.add_resizing(kTick, 10, 10, 100, 20, -1, 0, 0, true);
    b.add_resizing(kText, 10, 40, 120, 22, -1, 0, 0, true);
    b.add_resizing(kMulti, 10, 70, 120, 50, -1, 0, 0, true);
    b.add_resizing(kStatic, 140, 10, 60, 20, -1, 0, 0, true);
    b.add_resizing(kButton, 140, 40, 60, 24, -1, 0, 0, true);
    b.define_initial_size(220, 130);
    b.release_layout();
}

// Keeps what the peer reports as lines such as "tick 2001 1". The tests use it mostly to show
// silence: a state or text set by the program must leave the list empty.
struct Client : PanelClient {
    std::vector<std::string> heard;
    void tick_box_changed(int id, bool on) override { heard.push_back("tick " + std::to_string(id) + " " + std::to_string(on)); }
    void text_entered(int id, const QORString& t) override { heard.push_back("text " + std::to_string(id) + " " + t.c_str()); }
};

// Realised into the Qt peer or into the fake.
struct Host : PanelTestHost {
    // The size equals the layout's initial size, 220 by 130.
    explicit Host(bool on_qt) : PanelTestHost(220, 130, on_qt) {}
};

// Runs each test once on the fake and once on Qt, as the parameter says. The peer pointer is
// borrowed from the client and holds from the attach in SetUp to the detach in TearDown, which
// comes while host and client both still exist.
class PeerContract : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        test_app();
        register_layout();
        // A failed attach ends SetUp here, and the test body is then skipped, so no test runs with
        // a null peer.
        ASSERT_TRUE(host.attach_panel("", kLayout, &client));
        peer = client.peer();
    }
    void TearDown() override { host.detach_panel(&client, false); }
    Host host{GetParam()};
    Client client;
    PanelPeer* peer = nullptr;
};

// Ids that are not tick boxes must ignore the setter and read as kNone, which is distinct from
// kUnticked. Setting kNone on a real tick box leaves its state as it was.
TEST_P(PeerContract, TickBoxStatesReadBackAsSetAndOtherIdsAnswerNone) {
    struct Case {
        const char* name;
        int id;
        std::vector<TickState> set;
        TickState reads;
    };
    const Case cases[] = {
        {"a new box is unticked", kTick, {}, TickState::kUnticked},
        {"indeterminate", kTick, {TickState::kIndeterminate}, TickState::kIndeterminate},
        {"ticked after indeterminate", kTick, {TickState::kIndeterminate, TickState::kTicked}, TickState::kTicked},
        {"unticked after ticked", kTick, {TickState::kTicked, TickState::kUnticked}, TickState::kUnticked},
        {"none changes nothing", kTick, {TickState::kIndeterminate, TickState::kNone}, TickState::kIndeterminate},
        {"an edit field is no tick box", kText, {TickState::kTicked}, TickState::kNone},
        {"a button is no tick box", kButton, {TickState::kTicked}, TickState::kNone},
        {"an id of no control", kNothing, {TickState::kTicked}, TickState::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel is shared by the cases, so the box is put back first. The first case sets
        // nothing more and reads this state.
        peer->set_tick_box_state(kTick, TickState::kUnticked);
        for (TickState s : c.set) peer->set_tick_box_state(c.id, s);
        // Asked both of the peer and through the client, since window code may use either way.
        EXPECT_EQ(peer->tick_box_state(c.id), c.reads);
        EXPECT_EQ(client.tick_box_state(c.id), c.reads);
    }
    // The two-state setter is the same as the ticked and unticked states.
    peer->set_tick_box(kTick, true);
    EXPECT_EQ(peer->tick_box_state(kTick), TickState::kTicked);
    client.set_tick_box_state(kTick, TickState::kIndeterminate);
    EXPECT_EQ(peer->tick_box_state(kTick), TickState::kIndeterminate);
    EXPECT_TRUE(client.heard.empty());  // the program's own settings report nothing
    // The fake exposes its three-state flag directly. For Qt the same rule is checked on the check
    // box itself, in the QtPeerTickStates test.
    if (!GetParam()) {
        auto* fake = static_cast<FakePanelPeer*>(peer);
        // The indeterminate state set just above has switched the box to three states. Switching
        // that off and setting indeterminate again must switch it back on, or the box would hold a
        // state it cannot show.
        EXPECT_TRUE(fake->three_state(kTick));
        client.set_tick_box_three_state(kTick, false);
        EXPECT_FALSE(fake->three_state(kTick));
        client.set_tick_box_state(kTick, TickState::kIndeterminate);
        EXPECT_TRUE(fake->three_state(kTick));
    }
}

// Static texts and unknown ids read as empty even after a set, so a caller cannot tell them from
// an empty field. Line breaks in the multi-line field come back as a bare newline.
TEST_P(PeerContract, EditTextsReadBackAsSetAndOtherIdsAnswerEmpty) {
    struct Case {
        const char* name;
        int id;
        const char* set;
        const char* reads;
    };
    // The order matters for the emptied case: the field still holds the non-ASCII text from the
    // case before, so reading empty proves that the setter cleared it.
    const Case cases[] = {
        {"a text field", kText, "Take 2", "Take 2"},
        {"non-ASCII text", kText, "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"emptied", kText, "", ""},
        {"a multi-line field", kMulti, "one\ntwo", "one\ntwo"},
        {"a static text is no edit field", kStatic, "Label", ""},
        {"an id of no control", kNothing, "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->set_edit_text(c.id, c.set);
        EXPECT_STREQ(peer->edit_text(c.id).c_str(), c.reads);
    }
    EXPECT_TRUE(client.heard.empty());
}

// A base peer without a host answers every query made here with null, kNone or an empty string.
// The fake hands back the resizer it was given, while the Qt peer brings its own, filled from the
// layout.
TEST_P(PeerContract, ResizerIsThePeersOwnAndNoneWithoutControls) {
    PanelPeer bare(nullptr);
    EXPECT_EQ(bare.resizer(), nullptr);
    EXPECT_EQ(bare.tick_box_state(kTick), TickState::kNone);
    EXPECT_STREQ(bare.edit_text(kText).c_str(), "");
    EXPECT_EQ(bare.native_control(kTick), nullptr);
    if (!GetParam()) {
        ControlResizer resizer(nullptr);
        static_cast<FakePanelPeer*>(peer)->set_resizer(&resizer);
        EXPECT_EQ(peer->resizer(), &resizer);
        // The count belongs to the peer made for this test, so 1 also shows that attaching the
        // panel asked for no redraw.
        peer->redraw();
        EXPECT_EQ(static_cast<FakePanelPeer*>(peer)->redraws, 1);
        return;
    }
    ASSERT_NE(peer->resizer(), nullptr);
    // One rule for each add_resizing call in the layout: tick box, two edit fields, static text
    // and button.
    EXPECT_EQ(peer->resizer()->rule_count(), 5);
    EXPECT_NE(peer->resizer()->rule_for(kTick), nullptr);
}

// The lambda names the runs Fake and Qt, so that a failure tells which peer broke the contract.
INSTANTIATE_TEST_SUITE_P(FakeAndQt, PeerContract, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Qt" : "Fake"; });

// On Qt the states are the check box's own, and a click from the
// indeterminate state goes on to unticked.
TEST(QtPeerTickStates, InterfaceStatesAreTheCheckBoxStates) {
    test_app();
    register_layout();
    Host host(true);
    Client client;
    ASSERT_TRUE(host.attach_panel("", kLayout, &client));
    // The cast gives null if the realiser made some other kind of widget for the id, and the
    // assertion below then stops the test.
    auto* box = qobject_cast<QCheckBox*>(client.peer()->native_control(kTick));
    ASSERT_NE(box, nullptr);
    const std::pair<TickState, Qt::CheckState> states[] = {
        {TickState::kIndeterminate, Qt::PartiallyChecked},
        {TickState::kTicked, Qt::Checked},
        {TickState::kUnticked, Qt::Unchecked},
    };
    for (auto [state, qt_state] : states) {
        client.set_tick_box_state(kTick, state);
        EXPECT_EQ(box->checkState(), qt_state);
    }
    client.set_tick_box_state(kTick, TickState::kIndeterminate);
    // The point lies 6 in from the left edge, where the indicator is drawn. A plain QCheckBox
    // would go from partly checked to checked, so this holds the peer's own order: ticked,
    // indeterminate, unticked.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(client.tick_box_state(kTick), TickState::kUnticked);

    // A box made two-state clicks between ticked and unticked; the partly
    // ticked state makes it three-state again.
    client.set_tick_box_three_state(kTick, false);
    client.set_tick_box_state(kTick, TickState::kTicked);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(client.tick_box_state(kTick), TickState::kUnticked);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(client.tick_box_state(kTick), TickState::kTicked);
    // Three-state was switched off above; this must bring it back without a separate call.
    client.set_tick_box_state(kTick, TickState::kIndeterminate);
    EXPECT_TRUE(box->isTristate());
    // One entry for each of the three clicks: indeterminate to unticked, ticked to unticked,
    // unticked to ticked. The states set by the program in between left no entry.
    EXPECT_EQ(client.heard, (std::vector<std::string>{"tick 2001 0", "tick 2001 0", "tick 2001 1"}));

    // Typed text is read back through the interface.
    auto* edit = qobject_cast<QLineEdit*>(client.peer()->native_control(kText));
    ASSERT_NE(edit, nullptr);
    // The text is changed on the widget itself with no loss of focus, so the peer must read the
    // live control and not a text remembered from the last report.
    edit->setText("typed");
    EXPECT_STREQ(client.peer()->edit_text(kText).c_str(), "typed");
    // There is no fixture here to do it, so the test detaches its panel itself while host and
    // client still exist.
    host.detach_panel(&client, false);
}

}  // namespace peer_contract
