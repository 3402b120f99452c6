/*
 * Checks the layouts as streams, as bare geometry, through a manager with fake frame, screen and
 * windows, as files on disk, and on a real Qt frame. Desk joins a manager with empty sets to the
 * fakes, and each TestWindow enters the frame's stacking list, so the effect of a recall can be
 * read from rectangles and z order. Store and recall calls are often wrapped in stderr_of(),
 * because the manager prints the names whose order it notes or restores.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "CapturedStderr.h"
#include "FakeLayoutFrame.h"
#include "FakeScreenInfo.h"
#include "FakeWindowPrimitives.h"
#include "FileUtils.h"
#include "QORFrameWin.h"
#include "QtLayoutFrame.h"
#include "QtWindowPrimitives.h"
#include "QORWindow.h"
#include "RecordingAlerts.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "WindowLayoutManager.h"

namespace {

// The caller owns the result; the tests give it to replace() or to a unique_ptr.
QORWindowLayout* layout(double x, double y, double w, double h, bool visible = true) {
    return new QORWindowLayout(QORRectangle(Vector2(x, y), w, h), visible);
}

// An object of another class gives null, so each caller asserts on the pointer before using it.
template <class T>
std::unique_ptr<T> read_back(const std::string& bytes) {
    roundtrip::Reading r(bytes);
    QORObject* ob = r.in.read_object(T::descriptor());
    EXPECT_EQ(r.in.error(), 0);
    return std::unique_ptr<T>(dynamic_cast<T*>(ob));
}

// A platform window that the fake frame raises when it is brought to front.
struct RaisingWindow : FakeWindowPrimitives {
    FakeLayoutFrame* frame = nullptr;
    void bring_to_front() override {
        FakeWindowPrimitives::bring_to_front();
        if (frame) frame->raise(this);
    }
};

class TestWindow : public QORWindow {
public:
    // Enters the frame's stacking list but does not register with the manager; tests do that
    // themselves where they need it. Tests declare the Desk first, so the frame outlives the
    // pointer kept in prims.
    TestWindow(const char* name, FakeLayoutFrame& frame, WindowRect r, int group = -1, int id = -1)
        : name_(name) {
        prims.frame = &frame;
        prims.rect = r;
        prims.visible = true;
        layout_group = group;
        instance_id = id;
        set_platform_window(&prims);
        frame.z.push_back(&prims);
    }
    QORString layout_name() const override { return name_; }
    RaisingWindow prims;

private:
    QORString name_;
};

struct Desk {
    FakeLayoutFrame frame;
    FakeScreenInfo screen;  // 1280 x 1024
    // Declared after the frame and the screen, whose bare pointers it holds, and therefore
    // destroyed before them.
    WindowLayoutManager manager{std::make_unique<QORWindowLayouts>()};
    Desk() { manager.attach(&frame, &screen); }
};

}  // namespace

TEST(WindowLayoutStreams, RoundTripsInBothCodecs) {
    for (bool binary : {true, false}) {
        QORWindowLayouts sets;
        QORWindowLayout* a = layout(0.1, 0.2, 0.3, 0.4, false);
        auto* info = new ExtendedLayoutInfo("Scene 2", 1);
        info->add_string("scene.scene");
        a->set_extended_info(info);
        // The sets own the layout from here on, but the pointer stays valid for the comparison
        // below as long as sets lives.
        sets.replace(0, "XSheet", a);
        sets.replace(3, "Drawing", layout(10, 20, 300, 200));
        sets.set_frame_rect(3, QORRectangle(Vector2(0.1, 0.1), 0.5, 0.5));
        // Only set 3 is changed, so set 4 can show below that the default, maximised, survives the
        // round trip.
        sets.set_maximised(3, false);
        sets.set_order(3, {QORString("Drawing"), QORString("XSheet")});

        auto back = read_back<QORWindowLayouts>(roundtrip::write_object(binary, &sets));
        ASSERT_TRUE(back);
        const QORWindowLayout* x = back->find(0, "XSheet");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->rect(), a->rect());
        EXPECT_FALSE(x->is_visible());
        ASSERT_NE(x->extended_info(), nullptr);
        EXPECT_STREQ(x->extended_info()->key().c_str(), "Scene 2");
        EXPECT_EQ(x->extended_info()->group(), 1);
        EXPECT_STREQ(x->extended_info()->string_at(0).c_str(), "scene.scene");
        // One past the last string answers an empty text.
        EXPECT_STREQ(x->extended_info()->string_at(1).c_str(), "");
        // The streams do not convert units: a rectangle given in pixels comes back in pixels.
        EXPECT_EQ(back->find(3, "Drawing")->rect(), QORRectangle(Vector2(10, 20), 300.0, 200.0));
        EXPECT_EQ(back->frame_rect_of(3), QORRectangle(Vector2(0.1, 0.1), 0.5, 0.5));
        EXPECT_FALSE(back->maximised_of(3));
        EXPECT_TRUE(back->maximised_of(4));
        ASSERT_EQ(back->order_of(3).size(), 2u);
        EXPECT_STREQ(back->order_of(3)[1].c_str(), "XSheet");
        EXPECT_EQ(back->client_size_of(3).x, 0.0);  // never stored
    }
}

TEST(WindowLayoutStreams, OlderVersionsReadTheirOwnShape) {
    // Before 153 a layout carries only its rectangle and reads as visible;
    // before 158 it has no extended information.
    const QORRectangle r(Vector2(5, 6), 70.0, 80.0);
    // The Record goes out under the layout's descriptor while the lambda writes its body by hand,
    // here just the rectangle. The last argument of write_object() is the version the reader sees.
    roundtrip::Record v152(QORWindowLayout::descriptor(), [&](QOROStream& o) { o.store(r); });
    auto old = read_back<QORWindowLayout>(roundtrip::write_object(true, &v152, 152));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->rect(), r);
    EXPECT_TRUE(old->is_visible());

    // Version 156 lies between the two limits: the flag is there, the extended record is not.
    // Writing 0 shows that the flag is really read, since a default would give a visible window.
    roundtrip::Record v156(QORWindowLayout::descriptor(), [&](QOROStream& o) {
        o.store(r);
        o << 0;
    });
    auto hidden = read_back<QORWindowLayout>(roundtrip::write_object(true, &v156, 156));
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->is_visible());
    EXPECT_EQ(hidden->extended_info(), nullptr);

    // A v156 set of layouts has only its ten dictionaries.
    QORStringDictionary dicts[10];
    dicts[2].insert("Old", new roundtrip::Record(QORWindowLayout::descriptor(), [&](QOROStream& o) {
        o.store(r);
        o << 1;
    }));
    roundtrip::Record sets(QORWindowLayouts::descriptor(), [&](QOROStream& o) {
        for (const QORStringDictionary& d : dicts) o << static_cast<const QORObject*>(&d);
    });
    auto back = read_back<QORWindowLayouts>(roundtrip::write_object(true, &sets, 156));
    // Frees the hand-made Record once it has been written; the sets read back hold objects of
    // their own.
    dicts[2].clear_and_delete_values();
    ASSERT_TRUE(back);
    ASSERT_NE(back->find(2, "Old"), nullptr);
    // The stream ends before any frame data, so the set keeps its defaults: maximised, with no
    // order.
    EXPECT_TRUE(back->maximised_of(2));
    EXPECT_TRUE(back->order_of(2).empty());
}

TEST(WindowLayoutStreams, SharedObjectsAreTakenOnce) {
    // Two sets naming one dictionary, and two names for one layout: each object
    // gets exactly one owner (no double deletion under the sanitizers).
    QORStringDictionary shared(256);
    const QORRectangle r(Vector2(1, 2), 30.0, 40.0);
    auto* one = new roundtrip::Record(QORWindowLayout::descriptor(), [&](QOROStream& o) {
        o.store(r);
        o << 1;
    });
    shared.insert("A", one);
    shared.insert("B", one);
    roundtrip::Record sets(QORWindowLayouts::descriptor(), [&](QOROStream& o) {
        for (int i = 0; i < 10; ++i) o << static_cast<const QORObject*>(&shared);
    });
    auto back = read_back<QORWindowLayouts>(roundtrip::write_object(true, &sets, 156));
    ASSERT_TRUE(back);
    // Set 0 takes the dictionary and keeps one of the two names, as both share a layout. The other
    // nine sets meet only back references and start with empty dictionaries.
    EXPECT_EQ(back->count_of(0), 1);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(back->count_of(i), 0);
    // The Record stands under two names, so it is deleted once by hand and the dictionary is then
    // only cleared.
    delete one;
    shared.clear();
}

TEST(WindowLayoutGeometry, FractionsAndFitting) {
    struct Case {
        const char* what;
        double x, y, w, h;
        double fit_x, fit_y;  // after fitting to 1000 x 800
    };
    // In pixels the left edge may reach 0.95 x 1000 = 950 and the bottom edge must reach at least
    // 0.05 x 800 = 40. In the third case the bottom lies at -500 + 200 = -300, so the window moves
    // down by 340 and its top ends at -160. In fractions, a left or top edge beyond 1.0 goes to
    // 0.95.
    const Case cases[] = {
        {"inside stays", 100, 100, 300, 200, 100, 100},
        {"10% beyond the right edge", 1100, 100, 300, 200, 950, 100},
        {"above the top", 100, -500, 300, 200, 100, -160},  // bottom edge at 0.05 H
        {"fractions beyond the right", 1.2, 0.1, 0.5, 0.5, 0.95, 0.1},
        {"fractions below the bottom", 0.1, 1.5, 0.5, 0.5, 0.1, 0.95},
        {"1.5 pixels wide counts as fractions", 1.5, 0.0, 1.5, 1.5, 0.95, 0.0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QORWindowLayout> l(layout(c.x, c.y, c.w, c.h));
        l->fit_to_screen(1000, 800);
        EXPECT_DOUBLE_EQ(l->rect().min_x(), c.fit_x) << c.what;
        EXPECT_DOUBLE_EQ(l->rect().min_y(), c.fit_y) << c.what;
        // Fitting moves a window without resizing it.
        EXPECT_DOUBLE_EQ(l->rect().width(), c.w) << c.what;
    }
    std::unique_ptr<QORWindowLayout> l(layout(100, 50, 400, 200));
    EXPECT_FALSE(l->is_fractions());
    l->to_pixels(2, 2);  // pixels are left alone
    EXPECT_DOUBLE_EQ(l->rect().width(), 400);
    // 100 / 800 gives 0.125 and 200 / 400 gives 0.5. Scaling back to an area twice as large, 1600
    // x 800, doubles each number of the first rectangle.
    l->to_fractions(800, 400);
    EXPECT_TRUE(l->is_fractions());
    EXPECT_DOUBLE_EQ(l->rect().min_x(), 0.125);
    EXPECT_DOUBLE_EQ(l->rect().height(), 0.5);
    l->to_pixels(1600, 800);
    EXPECT_EQ(l->rect(), QORRectangle(Vector2(200, 100), 800.0, 400.0));
}

TEST(WindowLayoutManagerSets, StoreAndRecallFollowTheFrame) {
    Desk d;
    TestWindow xsheet("XSheet", d.frame, {0, 0, 400, 280});
    TestWindow drawing("Drawing", d.frame, {400, 0, 400, 280});
    // Null only says that set 0 has no placement yet; the window is registered all the same.
    EXPECT_EQ(d.manager.register_window("XSheet", &xsheet), nullptr);
    EXPECT_EQ(d.manager.register_window("Drawing", &drawing), nullptr);
    d.frame.z = {&drawing.prims, &xsheet.prims};  // drawing on top

    std::string err = stderr_of([&] { d.manager.store_set(1); });
    // One line for each window, from the top down.
    EXPECT_EQ(err, "Drawing\nXSheet\n");
    const QORWindowLayout* stored = d.manager.layouts().find(1, "Drawing");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->rect(), QORRectangle(Vector2(0.5, 0.0), 0.5, 0.5));
    // The frame is measured against the 1280 x 1024 screen, while the windows above are fractions
    // of its 800 x 560 client area.
    EXPECT_EQ(d.manager.layouts().frame_rect_of(1), QORRectangle(Vector2(10.0 / 1280, 20.0 / 1024), 800.0 / 1280, 600.0 / 1024));
    EXPECT_FALSE(d.manager.layouts().maximised_of(1));

    // The frame doubles its client area, the windows are moved and the order
    // is changed; the recall scales them and restores the stacking.
    xsheet.prims.rect = {5, 5, 10, 10};
    d.frame.width = 1600;
    d.frame.height = 1120;
    d.frame.z = {&xsheet.prims, &drawing.prims};
    err = stderr_of([&] { EXPECT_TRUE(d.manager.recall_set(1)); });
    EXPECT_EQ(d.frame.normal_calls, 1);
    EXPECT_EQ(d.frame.rect, (WindowRect{10, 20, 800, 600}));
    // Half of the new 1600 x 1120 client area is 800 x 560, and Drawing's left edge at 0.5 lands
    // on 800.
    EXPECT_EQ(xsheet.prims.rect, (WindowRect{0, 0, 800, 560}));
    EXPECT_EQ(drawing.prims.rect, (WindowRect{800, 0, 800, 560}));
    // XSheet was the lower window, so it is raised first; Drawing follows and ends in front.
    EXPECT_EQ(err, "Changed order of XSheet\nChanged order of Drawing\n");
    EXPECT_EQ(d.frame.z.front(), &drawing.prims);
    // The stored layout keeps its fractions.
    EXPECT_EQ(d.manager.layouts().find(1, "Drawing")->rect(), QORRectangle(Vector2(0.5, 0.0), 0.5, 0.5));

    // Set 0 places a window that opens, in pixels of set 0's client size.
    d.manager.store_set(-1);
    TestWindow late("XSheet", d.frame, {1, 1, 1, 1});
    // The set stored as -1 is set 0, the one register_window() reads. XSheet covered 800 x 560 of
    // 1600 x 1120 when it was stored, so its fractions of 0.5 give the same pixels again.
    std::unique_ptr<QORWindowLayout> placed(d.manager.register_window("XSheet", &late));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->rect(), QORRectangle(Vector2(0, 0), 800.0, 560.0));
    d.manager.unregister_window("XSheet", &late);
    EXPECT_FALSE(d.manager.is_registered(&late));
}

TEST(WindowLayoutManagerSets, RecallWithoutWindowsStillRestoresTheFrame) {
    Desk d;
    d.manager.layouts().replace(2, "Gone", layout(0.1, 0.1, 0.2, 0.2));
    d.manager.layouts().set_maximised(2, true);
    // No window is open under the stored name, so nothing is placed, yet one stored layout is
    // enough for the frame to be restored.
    EXPECT_FALSE(d.manager.recall_set(2));
    EXPECT_EQ(d.frame.maximise_calls, 1);
    // A set never stored says nothing of the frame: the user's placement stays.
    EXPECT_FALSE(d.manager.recall_set(3));
    EXPECT_EQ(d.frame.maximise_calls, 1);
    EXPECT_EQ(d.frame.normal_calls, 0);
}

TEST(WindowLayoutManagerSets, GroupsKeepOnlyTheCurrentInstance) {
    Desk d;
    const int a = d.manager.new_instance_id(), b = d.manager.new_instance_id();
    EXPECT_EQ(b, a + 1);
    // Group 5 has no handler: the window of the current instance is stored.
    TestWindow first("Scene", d.frame, {0, 0, 200, 140}, 5, a);
    TestWindow second("Scene", d.frame, {200, 0, 400, 280}, 5, b);
    d.manager.register_window("Scene", &first);
    d.manager.register_window("Scene", &second);
    EXPECT_EQ(d.manager.set_group_handler(4, nullptr), 4);
    d.manager.set_group_instance(5, b);
    stderr_of([&] { d.manager.store_set(1); });
    // The second window starts at 200 of 800, hence 0.25, and covers half the client area each
    // way. The first one would have given a size of 0.25 x 0.25.
    EXPECT_EQ(d.manager.layouts().find(1, "Scene")->rect(), QORRectangle(Vector2(0.25, 0.0), 0.5, 0.5));

    // Both rectangles are emptied so that the recall shows which window it placed.
    second.prims.rect = {};
    first.prims.rect = {};
    d.manager.set_group_instance(5, a);  // the other scene is current now
    stderr_of([&] { d.manager.recall_set(1); });
    // The layout is stored under the name and not the instance, so the scene current at the recall
    // takes the placement that was captured from the other one.
    EXPECT_EQ(first.prims.rect, (WindowRect{200, 0, 400, 280}));
    EXPECT_EQ(second.prims.rect, WindowRect{});
    d.manager.clear_group_instance(5);
    EXPECT_EQ(d.manager.group_instance(5), -1);
}

TEST(WindowLayoutManagerSets, HandlersKeyAndChooseTheirWindows) {
    struct Handler : LayoutGroupHandler {
        QORWindow* chosen = nullptr;
        int begins = 0, ends = 0;
        ExtendedLayoutInfo* make_extended_info(const QORString&, QORWindow* w) override {
            // Instance 7 gives the key Scene#7. The group in the record, 1, is what leads
            // recall_set() back to this handler.
            auto* info = new ExtendedLayoutInfo(QORString("Scene#") + QORString(w->instance_id, 0), 1);
            return info;
        }
        QORWindow* choose_window(const ExtendedLayoutInfo&, QORWindow*) override { return chosen; }
        void begin_recall() override { ++begins; }
        void end_recall() override { ++ends; }
    } handler;
    Desk d;
    d.manager.set_group_handler(1, &handler);
    TestWindow w("Scene", d.frame, {0, 0, 400, 280}, 1, 7);
    d.manager.register_window("Scene", &w);
    d.manager.set_group_instance(1, 7);
    stderr_of([&] { d.manager.store_set(4); });
    const QORWindowLayout* stored = d.manager.layouts().find(4, "Scene#7");
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->extended_info(), nullptr);
    // The record's key is used instead of the window's name, not in addition to it.
    EXPECT_EQ(d.manager.layouts().find(4, "Scene"), nullptr);

    // This window is not registered: being chosen by the handler is enough for it to be placed.
    TestWindow other("Elsewhere", d.frame, {});
    handler.chosen = &other;
    stderr_of([&] { EXPECT_TRUE(d.manager.recall_set(4)); });
    EXPECT_EQ(other.prims.rect, (WindowRect{0, 0, 400, 280}));
    // One pair of calls for the single recall; storing a set makes none.
    EXPECT_EQ(handler.begins, 1);
    EXPECT_EQ(handler.ends, 1);
}

TEST(WindowLayoutFiles, SavedLoadedAndRefused) {
    TempFolder home;
    const std::string folder = home.path + "/Kaldra";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // The folder exists already, so the create argument is ignored. The lambda refers to a local
    // string, so the source has to be replaced before the test ends.
    WindowLayoutManager::set_folder_source([&](bool) { return QORString(folder.c_str()); }, "Kaldra");
    EXPECT_STREQ(WindowLayoutManager::user_path(false).c_str(), (folder + "/WindowLayouts.LINUX").c_str());
    EXPECT_NE(std::string(WindowLayoutManager::default_path().c_str()).find("/layouts/Kaldra/WindowLayouts.LINUX"),
              std::string::npos);
    {
        WindowLayoutManager m(std::make_unique<QORWindowLayouts>());
        m.layouts().replace(5, "Kept", layout(0.1, 0.2, 0.3, 0.4));
        EXPECT_TRUE(m.save());
    }
    // Goes through the same folder source as save(), so it finds the file just written.
    std::unique_ptr<QORWindowLayouts> back = WindowLayoutManager::load();
    ASSERT_NE(back->find(5, "Kept"), nullptr);

    // An unreadable user file falls back (here to ten empty sets).
    home.write("Kaldra/WindowLayouts.LINUX", "@QOR-BIN:161 garbage");
    EXPECT_EQ(WindowLayoutManager::load()->count_of(5), 0);

    // A folder that cannot be made: nothing is saved, the save reports false.
    WindowLayoutManager::set_folder_source([](bool) { return QORString(""); }, "Kaldra");
    WindowLayoutManager m(std::make_unique<QORWindowLayouts>());
    // The path is empty, so save() returns before anything is written.
    EXPECT_FALSE(m.save());
    // The folder configuration is shared by the whole process, so the defaults are put back for
    // tests that run later.
    WindowLayoutManager::set_folder_source(nullptr, "UnnamedNTApp");
}

namespace {
// The least a frame window can be built with here: commands do nothing and quitting is refused.
struct NoClient : FrameClient {
    int command_code_for_id(int id) const override { return id; }
    void do_command(int) override {}
    bool command_enabled(int) override { return true; }
    bool may_quit() override { return false; }
    void quit() override {}
    void set_updates_pending(bool) override {}
    void on_activate_app(bool) override {}
};
}  // namespace

TEST(WindowLayoutQtFrame, PlacesTheFrameAndReadsTheStackingOrder) {
    NoClient client;
    QORFrameWin frame(&client, "Kaldra");
    QtLayoutFrame seam(&frame);
    seam.show_normal_at({40, 30, 700, 500});
    EXPECT_FALSE(seam.is_maximised());
    // The rectangle passed in is the outer one, so 700 x 500 must come back whatever the width of
    // the border.
    EXPECT_EQ(seam.window_rect().width, 700);
    EXPECT_EQ(seam.window_rect().height, 500);
    EXPECT_GT(seam.client_width(), 0);
    EXPECT_LT(seam.client_height(), 500);  // menus and the status bar take their share

    // The MDI area owns its sub-windows and each of them its widget, so the test deletes none of
    // them.
    QMdiSubWindow* low = frame.mdi_area()->addSubWindow(new QWidget);
    QMdiSubWindow* high = frame.mdi_area()->addSubWindow(new QWidget);
    // Gets no show() call, so it must be missing from the order although it is passed in below.
    QMdiSubWindow* hidden = frame.mdi_area()->addSubWindow(new QWidget);
    low->show();
    high->show();
    high->raise();
    QtWindowPrimitives a(low), b(high), c(hidden);
    const std::vector<const WindowPrimitives*> order = seam.stacking_order({&a, &b, &c});
    // The topmost comes first, the reverse of Qt's own list.
    EXPECT_EQ(order, (std::vector<const WindowPrimitives*>{&b, &a}));
    seam.show_maximised();
    EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);
}

TEST(WindowLayoutManagerSets, HandlersBeyondGroupThreeAreNotKept) {
    struct Handler : LayoutGroupHandler {
        ExtendedLayoutInfo* make_extended_info(const QORString&, QORWindow*) override { return nullptr; }
        QORWindow* choose_window(const ExtendedLayoutInfo&, QORWindow* w) override { return w; }
    } handler;
    Desk d;
    // -1 and 10 lie outside the ten groups, while 4 and 9 are real groups whose handlers are not
    // kept. The number is answered in each case, so the result does not tell whether the handler
    // was taken.
    for (int group : {-1, 4, 9, 10}) {
        EXPECT_EQ(d.manager.set_group_handler(group, &handler), group);
        EXPECT_EQ(d.manager.group_handler(group), nullptr) << group;
    }
    // Group 3 is the highest that keeps its handler.
    d.manager.set_group_handler(3, &handler);
    EXPECT_EQ(d.manager.group_handler(3), &handler);
}
