// The stored form of toolkit windows: what a window family's read constructor
// gets back, and where a read window is entered.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeWindowPrimitives.h"
#include "QORClass.h"
#include "QORWindow.h"
#include "StreamRoundTrip.h"
#include "WindowHost.h"
#include "WindowRegistry.h"

namespace {

// A window family that stores nothing of its own.
class StoredWindow : public QORWindow {
    QOR_DECLARE_CLASS(StoredWindow)
public:
    StoredWindow() { set_platform_window(&prim); }
    explicit StoredWindow(QORIStream& in) : QORWindow(in) { set_platform_window(&prim); }
    FakeWindowPrimitives prim;
};

struct ListingHost : WindowHost {
    std::vector<QORWindow*> open;
    QORWindow *current = nullptr, *active = nullptr;
    void set_current_window(QORWindow* w) override { current = w; }
    QORWindow* current_window() const override { return current; }
    void set_active_window(QORWindow* w) override { active = w; }
    QORWindow* active_window() const override { return active; }
    void add_window(QORWindow* w) override { open.push_back(w); }
    void remove_window(QORWindow* w) override { std::erase(open, w); }
    bool in_drag() const override { return false; }
    StatusPanes* main_status() const override { return nullptr; }
};

}  // namespace

QOR_DEFINE_CLASS(StoredWindow, "QORWindow", 80)

TEST(WindowStream, RoundTripInBothCodecs) {
    EXPECT_EQ(QORWindow_PBC::descriptor()->version(), 80);
    EXPECT_EQ(QORWindow::descriptor()->version(), 80);
    ListingHost host;
    window_host() = &host;
    StoredWindow w;
    w.name = "Exposure Sheet";
    w.instance_id = 3;
    w.layout_group = 7;
    w.set_status_text(QORString("frame 12"));
    w.precise_cursor = true;  // the running window's, not stored
    for (bool binary : {true, false}) {
        auto back = roundtrip::round_trip<StoredWindow>(binary, &w);
        ASSERT_TRUE(back.object) << binary;
        EXPECT_EQ(back.error, 0);
        const StoredWindow& r = *back.object;
        EXPECT_STREQ(r.name.c_str(), "Exposure Sheet");
        EXPECT_EQ(r.instance_id, 3);
        EXPECT_EQ(r.layout_group, 7);
        EXPECT_STREQ(r.status_text().c_str(), "frame 12");
        EXPECT_FALSE(r.precise_cursor);
        EXPECT_FALSE(r.edited());
        EXPECT_EQ(r.controller(), nullptr);
        // A read window is a live one: in the registry and the open windows.
        EXPECT_TRUE(WindowRegistry::instance().contains(WindowRegistry::kWindows, &r));
        EXPECT_EQ(std::count(host.open.begin(), host.open.end(), &r), 1);
    }
    EXPECT_EQ(host.open.size(), 1u);  // the read ones left again
    window_host() = nullptr;
}

TEST(WindowStream, CutShortReadsAsAnError) {
    StoredWindow w;
    w.name = "Scene";
    const std::string bytes = roundtrip::write_object(true, &w);
    // Cut inside the body (the last byte ends the stream, not the body).
    for (size_t cut = bytes.size() - 2; cut > bytes.size() - 12; --cut) {
        auto back = roundtrip::read_object<StoredWindow>(bytes.substr(0, cut));
        EXPECT_NE(back.error, 0) << cut;
    }
    EXPECT_EQ(WindowRegistry::instance().count(WindowRegistry::kWindows), 1);  // only w
}
