// The scene graph's side of the exposure sheet's column copies: the nodes
// selected in the set's scene-graph window go through the graph's pasteboard.
#include "QORScene.h"
#include "SceneGraphPasteboard.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "XSheetClipboard.h"

namespace {

// Carries out the sheet clipboard's node operations on the set's scene-graph window, through the
// one shared SceneGraphPasteboard. Each operation does nothing when the set has no such window.
class GraphNodePasteboard : public XSheetNodePasteboard {
public:
    void copy_selected(SceneWindowSet& set) override {
        if (SceneGraphWindow* w = window_of(set)) SceneGraphPasteboard::instance().copy(*w);
    }
    void paste(SceneWindowSet& set) override {
        // An empty pasteboard is checked for here, so paste is not called with no nodes to insert.
        if (SceneGraphWindow* w = window_of(set); w != nullptr && !SceneGraphPasteboard::instance().copied_nodes().is_empty())
            SceneGraphPasteboard::instance().paste(*w, 0);
    }
    void remove_selected(SceneWindowSet& set) override {
        if (SceneGraphWindow* w = window_of(set)) SceneGraphPasteboard::instance().remove(*w);
    }
    void copy_graph(SceneWindowSet& set, QORScene& other) override {
        SceneGraphWindow* w = window_of(set);
        if (w != nullptr && other.graph() != nullptr) SceneGraphPasteboard::instance().copy_graph(*w, *other.graph());
    }

private:
    static SceneGraphWindow* window_of(SceneWindowSet& set) {
        // The cast gives null both for a set without a graph view and for a view of another class.
        auto* view = dynamic_cast<SceneSetGraphWindow*>(set.graph_view());
        return view != nullptr ? &view->window() : nullptr;
    }
};

[[maybe_unused]] const bool installed = [] {
    // Static, since the clipboard is handed its address and uses it after this lambda has
    // returned.
    static GraphNodePasteboard board;
    XSheetClipboard::set_node_pasteboard(&board);
    return true;
}();

}  // namespace
