#include "SceneSetGraphWindow.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "CNodeGraph.h"
#include "ChildCommandTarget.h"
#include "GraphicToolkit.h"
#include "CanvasHostWidget.h"
#include "LayoutMemberWindow.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "SceneGraphHost.h"
#include "SceneGraphToolkit.h"
#include "SceneGraphWindow.h"

namespace {

// The window's child in the main frame takes the Edit menu's Cut, Copy,
// Paste and Delete for its nodes.
class GraphChild : public QMdiSubWindow, public ChildCommandTarget {
public:
    explicit GraphChild(SceneGraphWindow* window) : window_(window) {}
    bool takes_command(int id) const override { return action_of(id) != 0; }
    bool route_command(int id, int) override {
        const int action = action_of(id);
        if (action == 0) return false;
        window_->toolkit().do_action(action);
        return true;
    }

private:
    static int action_of(int id) {
        switch (id) {
        case 57635: return GraphicToolkit::kCut;
        case 57634: return GraphicToolkit::kCopy;
        case 57637: return GraphicToolkit::kPaste;
        case 51002: return GraphicToolkit::kDelete;
        default: return 0;
        }
    }
    SceneGraphWindow* window_;
};

[[maybe_unused]] const bool installed = [] {
    SceneSetGraphWindow::install();
    return true;
}();

}  // namespace

void SceneSetGraphWindow::install() {
    set_scene_graph_window_maker([]() -> SceneGraphWindow_PBC* { return new SceneSetGraphWindow; });
}

SceneSetGraphWindow::SceneSetGraphWindow() : window_(std::make_unique<SceneGraphWindow>()) {}

SceneSetGraphWindow::~SceneSetGraphWindow() {
    QObject::disconnect(activation_);
    close();
    layout_window_.reset();
    if (child_ != nullptr) {
        // The canvas widget belongs to the window: hand it back before the child goes.
        child_->setWidget(nullptr);
        window_->widget()->setParent(nullptr);
        delete child_;
    }
}

void SceneSetGraphWindow::place_in_main_frame() {
    if (child_ != nullptr) return;
    auto* app = dynamic_cast<QORApp*>(QORApp_PBC::instance());
    QORFrameWin* frame = app != nullptr ? app->main_frame() : nullptr;
    QMdiArea* area = frame != nullptr ? frame->mdi_area() : nullptr;
    if (area == nullptr) return;
    child_ = new GraphChild(window_.get());
    child_->setWidget(window_->widget());
    area->addSubWindow(child_);
    // Closing the child only hides it; the window set closes the window.
    child_->setAttribute(Qt::WA_DeleteOnClose, false);
    const char* layout_name = host_ != nullptr ? host_->layout_name() : "SceneGraphWindow";
    layout_window_ = std::make_unique<LayoutMemberWindow>(child_, QORString(layout_name));
    activation_ = QObject::connect(area, &QMdiArea::subWindowActivated, child_, [this](QMdiSubWindow* w) {
        if (w == child_ && host_ != nullptr) host_->window_activated();
    });
}

QORWindow* SceneSetGraphWindow::layout_window() const { return layout_window_.get(); }

void SceneSetGraphWindow::show_first_view() {
    if (child_ == nullptr) return;
    // The canvas takes the child's new size before the view is fitted to it.
    if (QLayout* l = child_->layout()) l->activate();
    window_->show_first_view();
}

void SceneSetGraphWindow::name_changed(const SceneWindowSet& set) {
    window_->set_title(set.name());
    if (child_ != nullptr) child_->setWindowTitle(window_->widget()->windowTitle());
}

void SceneSetGraphWindow::changes_applied() {
    if (window_->graph() != nullptr) window_->refresh_view();
}

void SceneSetGraphWindow::to_front() {
    if (child_ == nullptr) return;
    child_->showNormal();
    child_->raise();
    if (QMdiArea* area = child_->mdiArea()) area->setActiveSubWindow(child_);
}

int SceneSetGraphWindow::selected_nodes_to_enable(bool enable) const {
    return window_->selected_nodes_to_enable(enable);
}

bool SceneSetGraphWindow::set_selected_nodes_enabled(bool enable) {
    const bool changed = window_->set_selected_nodes_enabled(enable);
    if (changed && set_ != nullptr && set_->scene() != nullptr) set_->scene()->mark_modified();
    return changed;
}

int SceneSetGraphWindow::collapsed_groups() const { return window_->collapsed_groups(); }

void SceneSetGraphWindow::ungroup_all() { window_->ungroup_all(); }

void SceneSetGraphWindow::show_scene(SceneWindowSet& set) {
    close();
    set_ = &set;
    CNodeGraph* graph = set.scene() != nullptr ? set.scene()->graph() : nullptr;
    if (graph == nullptr) return;
    // The exposure-sheet window's services come with that window.
    host_ = std::make_unique<SceneGraphHost>(&set, nullptr);
    host_->set_activation_hook([](SceneWindowSet* s) {
        if (s != nullptr) s->make_current();
    });
    window_->set_graph(host_.get(), graph);
    window_->set_title(set.name());
    place_in_main_frame();
    if (child_ != nullptr) {
        child_->setWindowTitle(window_->widget()->windowTitle());
        // Three quarters of the frame's area.
        const QSize area = child_->mdiArea()->size();
        child_->resize(std::max(400, area.width() * 3 / 4), std::max(300, area.height() * 3 / 4));
        child_->show();
        // The graph was attached at the window's first size; the child has its own now.
        window_->show_first_view();
    }
}

void SceneSetGraphWindow::close() {
    set_ = nullptr;
    window_->cancel_drags();
    window_->detach_graph();
    host_.reset();
}
