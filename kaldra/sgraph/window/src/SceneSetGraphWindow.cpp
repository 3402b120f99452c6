#include "SceneSetGraphWindow.h"

#include "CNodeGraph.h"
#include "QORScene.h"
#include "SceneGraphHost.h"
#include "SceneGraphWindow.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    SceneSetGraphWindow::install();
    return true;
}();

}  // namespace

void SceneSetGraphWindow::install() {
    set_scene_graph_window_maker([]() -> SceneGraphWindowSeam* { return new SceneSetGraphWindow; });
}

SceneSetGraphWindow::SceneSetGraphWindow() : window_(std::make_unique<SceneGraphWindow>()) {}

SceneSetGraphWindow::~SceneSetGraphWindow() { close(); }

void SceneSetGraphWindow::show_scene(SceneWindowSet& set) {
    close();
    CNodeGraph* graph = set.scene() != nullptr ? set.scene()->graph() : nullptr;
    if (graph == nullptr) return;
    // The exposure-sheet window's services come with that window.
    host_ = std::make_unique<SceneGraphHost>(&set, nullptr);
    window_->set_graph(host_.get(), graph);
    window_->set_title(set.name());
}

void SceneSetGraphWindow::close() {
    window_->cancel_drags();
    window_->detach_graph();
    host_.reset();
}
