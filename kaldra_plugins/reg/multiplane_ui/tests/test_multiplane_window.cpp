// The multiplane window's model and the camera inspector's column interface,
// on fake frame and canvas seams: frame field checks, view switches, fitting,
// rebuilds held by drags, titles, and the one window the inspector opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeAffineNodes.h"
#include "CNodeCategory.h"
#include "CNodeGraph.h"
#include "Column.h"
#include "FakeEditing.h"
#include "MultiplaneTestSupport.h"
#include "MultiplaneNodes.h"
#include "MultiplanePlugin.h"
#include "MultiplaneWindow.h"
#include "NodeColumnUI.h"

namespace {

struct WindowScene {
    CNodeGraph g;
    CNodeMPCamera* camera;
    FakeFrame frame;
    FakeCanvas canvas;
    MultiplaneWindow window{frame, canvas, 4.0 / 3.0};
    WindowScene() {
        install_multiplane_nodes();
        g.stop_type_checking();
        camera = add_node<CNodeMPCamera>(g);
        // camera <- depth <- E/W move <- depth; a second camera's own layer is not walked.
        auto* near = add_node<CNodeDepth>(g);
        auto* move = add_node<CNodeEWTranslate>(g);
        auto* far = add_node<CNodeDepth>(g);
        auto* other = add_node<CNodeMPCamera>(g);
        auto* hidden = add_node<CNodeDepth>(g);
        g.connect(near->output_channel(0), camera->input_channel(0), false);
        g.connect(move->output_channel(0), near->input_channel(0), false);
        g.connect(far->output_channel(0), move->input_channel(0), false);
        g.connect(other->output_channel(0), camera->input_channel(0), false);
        g.connect(hidden->output_channel(0), other->input_channel(0), false);
    }
};

TEST(MultiplaneWindow, RebuildsOnlyWhenDirtyAndNotWhileHeld) {
    WindowScene s;
    s.window.set_camera(s.camera);
    MultiplaneView* view = s.window.view();
    ASSERT_NE(view, nullptr);
    s.window.update(false);
    ASSERT_NE(view->camera_glyph(), nullptr);
    EXPECT_EQ(view->layers().size(), 2u);  // not the second camera's layer
    EXPECT_EQ(view->handles().size(), 1u);
    EXPECT_EQ(s.canvas.fits, 1);
    EXPECT_EQ(s.canvas.fitted.min_x(), -480);
    EXPECT_EQ(s.canvas.fitted.max_y(), 50);
    EXPECT_EQ(s.frame.field, 1);  // the frame field follows the first rebuild

    EXPECT_FALSE(view->update(false));  // nothing dirty
    EXPECT_FALSE(view->set_view(MPDiagram::kTop));  // the view shown already
    EXPECT_FALSE(view->update(false));
    EXPECT_TRUE(view->set_view(MPDiagram::kSide));
    view->diagram().hold = true;
    EXPECT_FALSE(view->update(false));
    view->diagram().hold = false;
    EXPECT_FALSE(view->update(true));  // the application's hold
    EXPECT_TRUE(view->update(false));
    EXPECT_EQ(s.canvas.fits, 1);  // zoom and pan stay
    view->recentre();
    EXPECT_TRUE(view->update(false));
    EXPECT_EQ(s.canvas.fits, 2);
}

TEST(MultiplaneWindow, FrameFieldTitleAndCameraChanges) {
    WindowScene s;
    s.window.set_camera(s.camera);
    const struct {
        int typed;
        bool applied;
    } fields[] = {{0, false}, {25, false}, {-3, false}, {1, true}, {24, true}};
    for (const auto& f : fields) {
        s.frame.current = -1;
        s.frame.field = -1;
        EXPECT_EQ(s.window.frame_field_edited(f.typed), f.applied) << f.typed;
        EXPECT_EQ(s.frame.current, f.applied ? f.typed : -1) << f.typed;
        EXPECT_EQ(s.frame.field, f.applied ? -1 : 1) << f.typed;  // reverted to the shown frame
    }
    EXPECT_EQ(std::string(s.frame.title.c_str()), "Multiplane Camera - " + std::string(s.camera->name().c_str()));
    // The same camera again keeps the model and its fit.
    MultiplaneView* view = s.window.view();
    s.window.update(false);
    s.window.set_camera(s.camera);
    EXPECT_EQ(s.window.view(), view);
    EXPECT_FALSE(view->update(false));
    // Deleting the shown camera clears and hides the window.
    s.window.camera_removed(s.camera->serial() + 1000);
    EXPECT_TRUE(s.frame.shown);
    s.window.camera_removed(s.camera->serial());
    EXPECT_EQ(s.window.view(), nullptr);
    EXPECT_EQ(s.window.shown_serial(), -1);
    EXPECT_FALSE(s.frame.shown);
}

WindowScene* the_scene = nullptr;
int windows_made = 0;
MultiplaneWindow* make_window() {
    ++windows_made;
    return &the_scene->window;
}

std::vector<SubColumn*> listed;
std::vector<SubColumn*> listed_columns() { return listed; }

TEST(MultiplaneWindowColumnUI, FollowsTheInspectedCameraAndOpensOneWindow) {
    WindowScene s;
    the_scene = &s;
    windows_made = 0;
    install_inspected_columns(&listed_columns);
    MultiplaneWindowColumnUI ui(&make_window);
    CNodeDepth plain;
    Column bare;  // a column whose node is missing
    listed = {s.camera->column()};
    ui.update();
    EXPECT_EQ(ui.camera(), s.camera);
    s.frame.shown = false;
    ui.open_window();
    EXPECT_TRUE(s.frame.shown);
    ui.open_window();
    EXPECT_EQ(windows_made, 1) << "the same window comes to the front";
    EXPECT_EQ(s.window.shown_serial(), s.camera->serial());
    listed = {plain.column(), s.camera->column()};
    ui.update();  // another kind of node first: the camera stays
    EXPECT_EQ(s.window.shown_serial(), s.camera->serial());
    listed.clear();
    ui.update();  // nothing inspected
    EXPECT_EQ(ui.camera(), s.camera);
    listed = {&bare};
    ui.update();  // a column without a node clears the window
    EXPECT_EQ(ui.camera(), nullptr);
    EXPECT_EQ(s.window.shown_serial(), -1);
    install_inspected_columns(nullptr);
    listed.clear();
    the_scene = nullptr;
}

}  // namespace
