/*
 * Shows a scene set's node graph in one child window of the main frame's MDI area and reports
 * edits and activation back to the set. A static initializer registers the maker, so that the
 * window can be created without naming this class. show_scene() drops the graph shown before,
 * builds the sheet services and the host for the new set, attaches the graph and then places or
 * reuses the child. close() takes that attachment apart again but leaves the child window standing
 * for the next set.
 */
#include "SceneSetGraphWindow.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <vector>

#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "LayoutMemberWindow.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "SceneGraphFrame.h"
#include "SceneGraphHost.h"
#include "SceneGraphWindow.h"
#include "SceneSheetServices.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    SceneSetGraphWindow::install();
    return true;
}();

}  // namespace

void SceneSetGraphWindow::install() {
    set_scene_graph_window_maker([]() -> SceneGraphWindow_PBC* { return new SceneSetGraphWindow; });
}

SceneSetGraphWindow::SceneSetGraphWindow() : window_(std::make_unique<SceneGraphWindow>()) {}

// The connection goes first, so that activation changes during teardown no longer reach the host.
// The layout member was built on child_, so it is dropped before child_ is deleted. window_ is a
// member and outlives this body, so it is still there to take the canvas back.
SceneSetGraphWindow::~SceneSetGraphWindow() {
    QObject::disconnect(activation_);
    close();
    layout_window_.reset();
    // The frame hands the canvas widget back to the window as it goes.
    delete child_;
}

void SceneSetGraphWindow::place_in_main_frame() {
    // Placed once: later sets reuse the child. With no application, main frame or MDI area child_
    // stays null, which the other methods have to allow for.
    if (child_ != nullptr) return;
    auto* app = dynamic_cast<QORApp*>(QORApp_PBC::instance());
    QORFrameWin* frame = app != nullptr ? app->main_frame() : nullptr;
    QMdiArea* area = frame != nullptr ? frame->mdi_area() : nullptr;
    if (area == nullptr) return;
    child_ = new SceneGraphFrame(window_.get());
    child_->create_client();
    child_->set_edit_listener([this] {
        // set_ is read when the edit happens, so the mark goes to the set shown now and, after
        // close(), to none.
        if (set_ != nullptr && set_->scene() != nullptr) set_->scene()->mark_modified();
    });
    area->addSubWindow(child_);
    const char* layout_name = host_ != nullptr ? host_->layout_name() : "SceneGraphWindow";
    layout_window_ = std::make_unique<LayoutMemberWindow>(child_, QORString(layout_name));
    activation_ = QObject::connect(area, &QMdiArea::subWindowActivated, child_, [this](QMdiSubWindow* w) {
        // Qt sends a null window when no subwindow is active; that never matches child_, so the
        // host hears only of this child.
        if (w == static_cast<QMdiSubWindow*>(child_) && host_ != nullptr) host_->window_activated();
    });
}

QORWindow* SceneSetGraphWindow::layout_window() const { return layout_window_.get(); }

void SceneSetGraphWindow::show_first_view() {
    if (child_ == nullptr) return;
    // The canvas takes the child's new size before the view is fitted to it:
    // the layouts from the frame down to the canvas are settled in that order.
    std::vector<QWidget*> chain;
    for (QWidget* w = window_->widget()->parentWidget(); w != nullptr; w = w->parentWidget()) {
        chain.push_back(w);
        if (w == child_) break;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (QLayout* l = (*it)->layout()) l->activate();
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
    // Only a real change marks the scene; a call that alters no node leaves its modified state
    // alone.
    if (changed && set_ != nullptr && set_->scene() != nullptr) set_->scene()->mark_modified();
    return changed;
}

int SceneSetGraphWindow::collapsed_groups() const { return window_->collapsed_groups(); }

void SceneSetGraphWindow::ungroup_all() { window_->ungroup_all(); }

void SceneSetGraphWindow::show_scene(SceneWindowSet& set) {
    // The old graph is detached before its host and services are replaced below. If the new set
    // has no scene or no graph, the window stays empty, though set_ already points to that set.
    close();
    set_ = &set;
    CNodeGraph* graph = set.scene() != nullptr ? set.scene()->graph() : nullptr;
    if (graph == nullptr) return;
    sheet_services_ = std::make_unique<SceneSheetServices>(&set);
    host_ = std::make_unique<SceneGraphHost>(&set, sheet_services_.get());
    host_->set_activation_hook([](SceneWindowSet* s) {
        if (s != nullptr) s->make_current();
    });
    window_->set_graph(host_.get(), graph);
    window_->set_title(set.name());
    // Comes after host_ is made, because the first placement takes its layout name from the host.
    place_in_main_frame();
    if (child_ != nullptr) {
        child_->setWindowTitle(window_->widget()->windowTitle());
        // Three quarters of the frame's area.
        const QSize area = child_->mdiArea()->size();
        // An area of 1200 by 800 gives 900 by 600; one of 500 by 360 would give 375 by 270 and is
        // raised to 400 by 300.
        child_->resize(std::max(400, area.width() * 3 / 4), std::max(300, area.height() * 3 / 4));
        child_->show();
        // The graph was attached at the window's first size; the child has its own now.
        window_->show_first_view();
    }
}

void SceneSetGraphWindow::close() {
    // Cleared first, so that an edit reported while the drags are cancelled or the graph is
    // detached marks no scene. The window lets go of the graph before the host it was attached
    // with is destroyed, and the host goes before the services it was given.
    set_ = nullptr;
    window_->cancel_drags();
    window_->detach_graph();
    host_.reset();
    sheet_services_.reset();
}
