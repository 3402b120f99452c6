// The multiplane camera's inspector page offscreen in the inspector window:
// the registry hands out one interface, the radios show the inspected camera
// columns' common flag and set it on all of them, the button opens one
// window on the inspected camera, and the controls stay centred on resizing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>
#include <string>
#include <vector>

#include "CNodeGraph.h"
#include "Column.h"
#include "InspectorWindow.h"
#include "MFCMPCameraNodeInspector.h"
#include "MPCameraColumnUI.h"
#include "MultiplaneNodes.h"
#include "MultiplaneTestSupport.h"
#include "NodeColumnUI.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"

namespace {

using Page = MFCMPCameraNodeInspector;

// What the tests inspect at the moment; the installed callback hands out a copy, so a test changes
// the list and then refreshes.
std::vector<SubColumn*> listed;
std::vector<SubColumn*> listed_columns() { return listed; }

struct CameraWindow {
    FakeFrame frame;
    FakeCanvas canvas;
    // Declared after frame and canvas because it refers to both: it is built last and destroyed
    // first.
    MultiplaneWindow window{frame, canvas, 4.0 / 3.0};
};
CameraWindow* the_window = nullptr;
int windows_made = 0;
MultiplaneWindow* make_window() {
    // Counts the calls, so a test can tell a reused window from a second one; the_window must be
    // set by then.
    ++windows_made;
    return &the_window->window;
}

// Two camera columns and a depth column; the page of a column interface of
// its own in the inspector window.
struct PageScene {
    CNodeGraph g;
    CNodeMPCamera* a;
    CNodeMPCamera* b;
    CNodeDepth* depth;
    CameraWindow cameras;
    InspectorWindow window;
    std::unique_ptr<MPCameraColumnUI> ui;
    PageScene() {
        test_app();
        install_multiplane_nodes();
        g.stop_type_checking();
        a = add_node<CNodeMPCamera>(g);
        b = add_node<CNodeMPCamera>(g);
        depth = add_node<CNodeDepth>(g);
        the_window = &cameras;
        // The counter is shared by all tests of the run, so each scene starts it again at zero.
        windows_made = 0;
        install_inspected_columns(&listed_columns);
        ui = std::make_unique<MPCameraColumnUI>(&make_window);
        window.insert_page(ui->inspector_page(), "Node");
        window.frame()->show();
        pump_events_for(0);
    }
    ~PageScene() {
        // The inspector window lists a page that ui owns, so the pages are taken out before ui is
        // destroyed. The globals are cleared last, as the_window points into this scene and listed
        // holds columns of its graph.
        window.clear_pages();
        ui.reset();
        install_inspected_columns(nullptr);
        listed.clear();
        the_window = nullptr;
    }
    // Null when the panel has no peer yet or the control is not a button, as a group frame is not.
    QAbstractButton* button(int id) {
        auto* peer = static_cast<QtPanelPeer*>(ui->page().controls().peer());
        return peer != nullptr ? qobject_cast<QAbstractButton*>(peer->control(id)) : nullptr;
    }
    // "E", "D" or "-" for the radio shown.
    std::string radios() {
        const bool e = button(Page::kEnabled)->isChecked(), d = button(Page::kDisabled)->isChecked();
        // Both radios checked gives "ED", which no test expects, so a broken group fails instead
        // of passing for one of the two.
        return e && !d ? "E" : d && !e ? "D" : e && d ? "ED" : "-";
    }
    void inspect(std::vector<SubColumn*> columns) {
        listed = std::move(columns);
        // Goes the way of a real selection change: refresh_page calls update, which moves the
        // window's camera and sets the radios.
        ui->refresh_page();
        pump_events_for(0);
    }
};

TEST(MPCameraColumnUI, RegisteredOnceForTheCameraClass) {
    test_app();
    // Safe to repeat: the registration may already have run at program start, and the lookup below
    // must still give the same object.
    multiplane_register_ui();
    XSNodeColumnUI* first = make_node_column_ui("CNodeMPCamera");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, &MPCameraColumnUI::instance());
    EXPECT_EQ(make_node_column_ui("CNodeMPCamera"), first) << "one interface serves every camera column";
    // A depth node is part of the same plug-in but has no column interface, so the lookup gives
    // null.
    EXPECT_EQ(make_node_column_ui("CNodeDepth"), nullptr);
    ASSERT_NE(first->inspector_page(), nullptr);
    EXPECT_EQ(first->inspector_page(), first->inspector_page());
    EXPECT_EQ(first->inspector_page()->title(), QORString("Property Page"));
}

TEST(MPCameraColumnUI, RadiosShowAndSetTheInspectedColumnsFlag) {
    PageScene s;
    ASSERT_NE(s.button(Page::kEnabled), nullptr);
    EXPECT_EQ(s.button(Page::kEnabled)->text().toStdString(), "Enabled");
    EXPECT_EQ(s.button(Page::kDisabled)->text().toStdString(), "Disabled");
    EXPECT_EQ(s.button(Page::kWindowButton)->text().toStdString(), "Multiplane Window");
    EXPECT_EQ(s.radios(), "-") << "none selected at first";

    const struct {
        bool a_disabled, b_disabled;
        // How many columns are inspected. With a disabled and b enabled, 1 lists only a and shows
        // "D", while 2 lists both, whose flags differ, and shows "-".
        int columns;  // a; a and b; none
        const char* shown;
    } cases[] = {
        {false, false, 1, "E"}, {true, false, 1, "D"}, {true, false, 2, "-"}, {true, true, 2, "D"}, {false, false, 0, "-"},
    };
    for (const auto& c : cases) {
        s.a->set_disabled(c.a_disabled);
        s.b->set_disabled(c.b_disabled);
        s.inspect(c.columns == 0   ? std::vector<SubColumn*>{}
                  : c.columns == 1 ? std::vector<SubColumn*>{s.a->column()}
                                   : std::vector<SubColumn*>{s.a->column(), s.b->column()});
        EXPECT_EQ(s.radios(), c.shown) << c.a_disabled << c.b_disabled << " over " << c.columns;
    }

    // One enabled and one disabled: "Enabled" enables both.
    s.a->set_disabled(true);
    // Starts from a mixed state, where neither radio is checked, so that a click on either one
    // counts as a new selection.
    s.b->set_disabled(false);
    s.inspect({s.a->column(), s.b->column()});
    ASSERT_EQ(s.radios(), "-");
    // The click arrives as index 0, which clears the flag on both columns; the update that follows
    // reads the common flag 0 and shows "E".
    QTest::mouseClick(s.button(Page::kEnabled), Qt::LeftButton);
    pump_events_for(0);
    EXPECT_FALSE(s.a->disabled());
    EXPECT_FALSE(s.b->disabled());
    EXPECT_EQ(s.radios(), "E");
    QTest::mouseClick(s.button(Page::kDisabled), Qt::LeftButton);
    pump_events_for(0);
    EXPECT_TRUE(s.a->disabled() && s.b->disabled());
    EXPECT_EQ(s.radios(), "D");
    EXPECT_EQ(s.ui->camera(), s.a) << "the first column's camera";
}

// Two presses make one window but show it twice; later inspections then move that window without
// another press.
TEST(MPCameraColumnUI, TheButtonOpensOneWindowThatFollowsTheInspectedCamera) {
    PageScene s;
    s.inspect({s.a->column()});
    QTest::mouseClick(s.button(Page::kWindowButton), Qt::LeftButton);
    QTest::mouseClick(s.button(Page::kWindowButton), Qt::LeftButton);
    pump_events_for(0);
    EXPECT_EQ(windows_made, 1);
    EXPECT_EQ(s.cameras.frame.shows, 2) << "brought to the front each time";
    EXPECT_EQ(s.cameras.window.shown_serial(), s.a->serial());
    s.inspect({s.b->column()});
    EXPECT_EQ(s.cameras.window.shown_serial(), s.b->serial());
    // Another kind of node leaves the window alone, but a column with no node at all clears it, so
    // these two cases must be told apart.
    s.inspect({s.depth->column()});  // a plain image column: the window keeps the camera
    EXPECT_EQ(s.cameras.window.shown_serial(), s.b->serial());
    Column bare;
    s.inspect({&bare});  // the node is missing: the window is cleared
    EXPECT_EQ(s.cameras.window.shown_serial(), -1);
}

TEST(MPCameraColumnUI, ControlsStayCentredAtTheirHeightOnResizing) {
    PageScene s;
    s.a->set_disabled(false);
    s.inspect({s.a->column()});
    QWidget* page = s.ui->inspector_page()->page_widget();
    const QSize start = page->size();
    const int ids[] = {Page::kStateGroup, Page::kEnabled, Page::kDisabled, Page::kWindowButton};
    std::vector<QRect> before;
    // Positions are recorded before the resize and compared control by control in the same order
    // as ids.
    for (int id : ids) before.push_back(static_cast<QtPanelPeer*>(s.ui->page().controls().peer())->control(id)->geometry());
    page->resize(start + QSize(100, 60));
    pump_events_for(0);
    for (size_t i = 0; i < before.size(); ++i) {
        const QRect now = static_cast<QtPanelPeer*>(s.ui->page().controls().peer())->control(ids[i])->geometry();
        // A centred control moves by half the added width, 100 / 2 = 50, while the 60 added below
        // leave its distance from the top as it was.
        EXPECT_EQ(now.topLeft(), before[i].topLeft() + QPoint(50, 0)) << ids[i];
        EXPECT_EQ(now.size(), before[i].size()) << ids[i];
    }
    // Back to the starting size, so the saved picture shows the page as first laid out.
    page->resize(start);
    pump_events_for(0);
    const QImage shot = s.window.frame()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // QImage::save does not create directories, so the output directory has to exist first.
    QDir().mkpath(KALDRA_TEST_OUTPUT);
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(KALDRA_TEST_OUTPUT) + "/mp_camera_page.png")));
}

}  // namespace
