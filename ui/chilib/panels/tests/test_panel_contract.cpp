// Host windows, clients and peers: attaching, detaching, the window name and
// the forwarding of events and operations by control id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeWindowPrimitives.h"
#include "LayoutBuilder.h"
#include "LayoutRegistry.h"
#include "PanelClient.h"
#include "PanelHostWindow.h"
#include "RecordingRealiser.h"

namespace {

// Shared by the fakes below so that host, peer and client calls land in one list, which is what
// lets the tests check their order. It is null outside a running test, and notes are then dropped.
std::vector<std::string>* g_log = nullptr;
void note(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

// A peer with one radio group and a list; it notes what it is asked.
struct FakePeer : PanelPeer {
    using PanelPeer::PanelPeer;
    int destroyed = 0;
    void set_radio_selection(int first, int index) override {
        note("peer radio " + std::to_string(first) + " " + std::to_string(index));
    }
    void list_add(int id, const QORString& text, int data) override {
        note("peer list_add " + std::to_string(id) + " " + text.c_str() + " " + std::to_string(data));
    }
    // Data is filled in even for an unknown id, while the return value tells the list (2) from
    // anything else (-1).
    int list_selection(int id, int* data) override {
        if (data) *data = 77;
        return id == 1000 ? 2 : -1;
    }
    // Red and alpha are enough to recognise the colour that clearing sends.
    void set_colour(int id, const QORColour& c) override {
        note("peer colour " + std::to_string(id) + " " + std::to_string(c.red()) + " " + std::to_string(c.alpha()));
    }

protected:
    void destroy_controls() override { note("peer destroy controls"); }
};

// Counts what the base class asks of a host, so the tests can tell a real attach or detach from a
// repeated one.
struct TestHost : PanelHostWindow {
    FakeWindowPrimitives prim;
    int realisations = 0, joins = 0, leaves = 0;
    std::vector<std::string> controls;
    TestHost() { set_platform_window(&prim); }
    GraphicCanvas* canvas() const override { return nullptr; }
    void panel_attached(PanelPeer* peer) override { note("host attached " + std::to_string(peer != nullptr)); }
    // The host's own address serves as a handle that is unique and not null.
    void* host_wnd() const override { return const_cast<TestHost*>(this); }

protected:
    std::unique_ptr<PanelRealiser> make_realiser() override {
        ++realisations;
        // The controls are logged to the host, apart from the shared log, so creating them does
        // not disturb the order of callbacks being checked. The FakePeer goes in through the
        // realiser and comes out by take_peer.
        return std::make_unique<RecordingRealiser>(&controls, std::make_unique<FakePeer>(this));
    }
    void join_window_layouts() override { ++joins; }
    void leave_window_layouts() override { ++leaves; }
};

// A client that notes every callback.
struct TestClient : PanelClient {
    // The answer may_close gives; a test clears it to refuse.
    bool allow_close = true;
    void button_pressed(int id) override { note("button " + std::to_string(id)); }
    void list_selection_changed(int id, int i, int d) override { note(cb("list", id, i, d)); }
    void list_double_clicked(int id, int i, int d) override { note(cb("list2", id, i, d)); }
    void multi_list_selection_changed(int id) override { note("multi " + std::to_string(id)); }
    void multi_list_double_clicked(int id) override { note("multi2 " + std::to_string(id)); }
    void slider_moved(int id, int p) override { note(cb("slider", id, p, 0)); }
    void real_entered(int id, double v) override { note("real " + std::to_string(id) + " " + std::to_string(v)); }
    void integer_entered(int id, int v) override { note(cb("integer", id, v, 0)); }
    void text_entered(int id, const QORString& t) override { note("text " + std::to_string(id) + " " + t.c_str()); }
    void combo_selection_changed(int id, int i, int d) override { note(cb("combo", id, i, d)); }
    void radio_selected(int first, int i) override { note(cb("radio", first, i, 0)); }
    void colour_changed(int id, const QORColour& c, bool drag) override {
        // Green is scaled to a whole number to fit the common format: 0.5 becomes 5. The drag flag
        // follows as 0 or 1.
        note(cb("colour", id, static_cast<int>(c.green() * 10), drag));
    }
    void tick_box_changed(int id, bool on) override { note(cb("tick", id, on, 0)); }
    bool may_close() override {
        note("may_close");
        return allow_close;
    }
    void canvas_attached(GraphicCanvas* c) override { note(std::string("canvas ") + (c ? "set" : "null")); }
    void panel_attached() override { note("client attached"); }
    // One format for callbacks with up to three numbers. Those with fewer pass 0 for the rest, so
    // a ticked box 1011 reads "tick 1011 1 0".
    static std::string cb(const char* what, int a, int b, int c) {
        return std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    }
};

class PanelContract : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The registry outlives the suite, so a repeated run finds the layout already there and
        // must not add a second one of the same name.
        if (layout_registry().find(QORString("Contract Panel")) != nullptr) return;
        LayoutBuilder b(QORString("Contract Panel"));
        b.add_list(1000, QORString("LIST"), true);
        b.add_radiobutton(1001, QORString("R0"), QORString("a"), 2);
        b.add_radiobutton(1002, QORString("R1"), QORString("b"), 1001, 1);
        b.release_layout();
    }
    void SetUp() override { g_log = &log; }
    // The log is a member of the fixture and dies with it, so the shared pointer is cleared before
    // that.
    void TearDown() override { g_log = nullptr; }
    PanelLayout* layout() { return layout_registry().find(QORString("Contract Panel")); }
    std::vector<std::string> log;
};

// Attaching a client that is already attached succeeds but does nothing more: no new controls, no
// new name and no second registration.
TEST_F(PanelContract, AttachingTwiceRealisesOnce) {
    TestHost host;
    TestClient client;
    EXPECT_TRUE(host.attach_panel(QORString("Inspector"), QORString("Contract Panel"), &client));
    // The host hears of the peer before the client is told that its panel is attached.
    EXPECT_EQ(log, (std::vector<std::string>{"host attached 1", "client attached"}));
    // One list and two radio buttons. The recorder writes its last line when it is destroyed, so a
    // full count also shows that the realiser has gone by now.
    EXPECT_EQ(host.controls.size(), 3u);
    ASSERT_NE(client.peer(), nullptr);
    EXPECT_EQ(client.peer()->client(), &client);
    EXPECT_EQ(client.peer()->layout(), layout());
    EXPECT_EQ(client.peer()->host(), &host);
    ASSERT_EQ(layout()->users().size(), 1u);
    EXPECT_EQ(layout()->users()[0], client.peer());
    EXPECT_STREQ(host.layout_name().c_str(), "Inspector");
    EXPECT_EQ(host.joins, 1);

    EXPECT_TRUE(host.attach_panel(QORString("Other name"), QORString("Contract Panel"), &client));
    EXPECT_EQ(host.realisations, 1);
    EXPECT_EQ(host.peer_count(), 1);
    EXPECT_STREQ(host.layout_name().c_str(), "Inspector");
    EXPECT_EQ(host.joins, 1);
    // Leaves the shared layout without users, as the tests that count them expect to find it.
    host.detach_panel(&client, false);
    EXPECT_TRUE(layout()->users().empty());
}

// The name and the window's registration change together: a new, non-empty name sets them, and
// they go only when the last peer leaves a window that is not kept.
TEST_F(PanelContract, WindowNameFollowsAttachAndDetach) {
    TestHost host;
    TestClient a, b, c;
    host.attach_panel(QORString("Props"), QORString("Contract Panel"), &a);
    host.attach_panel(QORString(""), QORString("Contract Panel"), &b);  // empty: name and registration stay
    EXPECT_STREQ(host.layout_name().c_str(), "Props");
    EXPECT_EQ(host.joins, 1);
    host.attach_panel(QORString("Props"), QORString("Contract Panel"), &c);  // same name: nothing restored
    EXPECT_EQ(host.joins, 1);
    EXPECT_EQ(host.peer_count(), 3);
    EXPECT_EQ(layout()->users().size(), 3u);

    host.detach_panel(&a, false);  // others are left: the name stays
    host.detach_panel(&b, false);
    EXPECT_STREQ(host.layout_name().c_str(), "Props");
    EXPECT_EQ(host.leaves, 0);
    // The last peer leaves, but with true passed the window stays, so it holds on to Props with no
    // peers at all.
    host.detach_panel(&c, true);  // kept window: name and registration stay
    EXPECT_STREQ(host.layout_name().c_str(), "Props");
    EXPECT_EQ(host.leaves, 0);
    EXPECT_EQ(a.peer(), nullptr);
    EXPECT_EQ(host.peer_count(), 0);
    EXPECT_TRUE(layout()->users().empty());

    // Attaching with an empty name keeps the leftover Props. This time the last detach passes
    // false, so the name is cleared and the registration dropped once.
    host.attach_panel(QORString(""), QORString("Contract Panel"), &a);
    host.detach_panel(&a, false);
    EXPECT_STREQ(host.layout_name().c_str(), "");
    EXPECT_EQ(host.leaves, 1);
    host.detach_panel(&a, false);  // detached already: nothing happens
    EXPECT_EQ(host.leaves, 1);
}

TEST_F(PanelContract, DetachDestroysControlsAndUnbinds) {
    TestHost host;
    TestClient client;
    host.attach_panel(QORString("W"), QORString("Contract Panel"), &client);
    // Drops the attach notes, so the comparison sees only what detaching causes.
    log.clear();
    host.detach_panel(&client, true);
    // The client hears nothing during a detach; the sole note comes from the peer taking down its
    // controls.
    EXPECT_EQ(log, (std::vector<std::string>{"peer destroy controls"}));
    EXPECT_EQ(client.peer(), nullptr);
}

TEST_F(PanelContract, UnregisteredLayoutIsRefused) {
    TestHost host;
    TestClient client;
    // The refusal is reported on stderr with the name of the layout.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host.attach_panel(QORString("W"), QORString("No Such Panel"), &client));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("'No Such Panel'"), std::string::npos) << err;
    EXPECT_EQ(client.peer(), nullptr);
    // The layout is looked up before a realiser is made, so a failed attach leaves no peer, no
    // name and no callbacks behind.
    EXPECT_EQ(host.realisations, 0);
    EXPECT_EQ(host.peer_count(), 0);
    EXPECT_STREQ(host.layout_name().c_str(), "");
    EXPECT_TRUE(log.empty());
}

TEST_F(PanelContract, EventsReachTheClientById) {
    TestHost host;
    TestClient client;
    host.attach_panel(QORString("W"), QORString("Contract Panel"), &client);
    PanelPeer* p = client.peer();
    log.clear();
    // Most of these ids are not in the layout. A peer passes on whatever id it is given, so no
    // matching control is needed.
    p->button_pressed(1003);
    p->list_selection_changed(1000, 2, 9);
    p->list_double_clicked(1000, 1, 8);
    p->multi_list_selection_changed(1004);
    p->multi_list_double_clicked(1004);
    p->slider_moved(1005, 42);
    p->real_entered(1006, 2.5);
    p->integer_entered(1007, -12);
    p->text_entered(1008, QORString("line"));
    p->combo_selection_changed(1009, 0, 5);
    // The one event that leaves two notes: the peer sets its own group, then reports to the
    // client.
    p->radio_selected(1001, 1);
    p->colour_changed(1010, QORColour(0.1, 0.5, 0.2), true);
    p->tick_box_changed(1011, true);
    p->canvas_attached(nullptr);
    EXPECT_TRUE(p->may_close());
    // Shows that the answer is the client's own and is asked for again each time, hence the two
    // may_close lines.
    client.allow_close = false;
    EXPECT_FALSE(p->may_close());
    const std::vector<std::string> expected = {
        "button 1003", "list 1000 2 9", "list2 1000 1 8", "multi 1004", "multi2 1004", "slider 1005 42 0",
        "real 1006 2.500000", "integer 1007 -12 0", "text 1008 line", "combo 1009 0 5",
        "peer radio 1001 1", "radio 1001 1 0",  // the group is set before the report
        "colour 1010 5 1", "tick 1011 1 0", "canvas null", "may_close", "may_close",
    };
    EXPECT_EQ(log, expected);
    // Done after the comparison, since detaching adds a note of its own.
    host.detach_panel(&client, true);
}

TEST_F(PanelContract, ForwardersOfAnAttachedClientReachThePeer) {
    TestHost host;
    TestClient client;
    host.attach_panel(QORString("W"), QORString("Contract Panel"), &client);
    log.clear();
    client.list_add(1000, QORString("first"), 3);
    // Clearing has no peer call of its own: it arrives as set_colour with red 0 and alpha 1.
    client.clear_colour(1010);
    client.set_radio_selection(1001, 0);
    int data = 0;
    EXPECT_EQ(client.list_selection(1000, &data), 2);
    EXPECT_EQ(data, 77);
    // The peer's -1 comes back unchanged. Selection queries are not noted, so the log below holds
    // three lines for six calls.
    EXPECT_EQ(client.list_selection(4242, &data), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"peer list_add 1000 first 3", "peer colour 1010 0.000000 1.000000",
                                             "peer radio 1001 0"}));
    host.detach_panel(&client, true);
}

// A client with no peer and a peer with no client must both accept every call, since either can
// exist before attaching and after detaching.
TEST_F(PanelContract, DetachedClientsAndClientlessPeersDoNothing) {
    TestClient client;
    client.list_add(1, QORString("x"), 0);
    client.list_clear(1);
    client.list_select(1, 0);
    client.set_static_text(1, QORString("t"));
    client.set_frame_label(1, QORString("t"));
    client.set_button_label(1, QORString("t"));
    client.set_radio_label(1, QORString("t"));
    client.set_radio_selection(1, 0);
    client.set_real_text(1, 1.5, 2);
    client.set_integer_text(1, 3);
    client.set_edit_text(1, QORString("t"));
    client.set_tick_box_label(1, QORString("t"));
    client.set_tick_box(1, true);
    client.set_tick_box_state(1, TickState::kIndeterminate);
    client.combo_add(1, QORString("x"), 0);
    client.combo_clear(1);
    client.combo_select(1, 0);
    client.set_colour(1, QORColour(1.0));
    client.clear_colour(1);
    client.enable(1, false);
    client.show(1, false);
    // Set to a value that is not a default, to show that a detached client leaves the output
    // untouched as well as returning -1.
    int data = 5;
    EXPECT_EQ(client.list_selection(1, &data), -1);
    EXPECT_EQ(data, 5);
    EXPECT_EQ(client.graphic_canvas(1), nullptr);
    EXPECT_EQ(client.tick_box_state(1), TickState::kNone);
    EXPECT_TRUE(log.empty());

    // A plain peer with no host and no client, so the answers below are those of the base class.
    PanelPeer lonely(nullptr);
    EXPECT_TRUE(lonely.may_close());
    lonely.button_pressed(1);
    // Still calls set_radio_selection on the peer itself, so the base version has to cope without
    // any controls.
    lonely.radio_selected(1, 0);
    EXPECT_EQ(lonely.list_selection(1, nullptr), -1);
    EXPECT_EQ(lonely.combo_selection(1, nullptr), -1);
    EXPECT_EQ(lonely.glyph_canvas(1), nullptr);
    // Without a subclass that maps ids, an id stands for itself.
    EXPECT_EQ(lonely.map_id(1234), 1234);
}

// The client is declared outside the block so that it outlives the host, the reverse of the other
// tests. The host must take its peers down as it goes, or the client and the registered layout
// would be left with dangling pointers.
TEST_F(PanelContract, HostGoingFirstLeavesClientsDetached) {
    TestClient client;
    {
        TestHost host;
        host.attach_panel(QORString("W"), QORString("Contract Panel"), &client);
    }
    EXPECT_EQ(client.peer(), nullptr);
    EXPECT_TRUE(layout()->users().empty());
}

}  // namespace
