/*
 * Passes on what a scene-graph window does with its nodes to the column services, for those nodes
 * that are an XSNode. The column calls cast the node first and do nothing for another class of
 * node or when there are no services, so callers need no checks of their own. The scene's name and
 * whether it may be edited come from the window set, and macro work goes to MacroLibrary.
 */
#include "SceneGraphHost.h"

#include "CNode.h"
#include "CNodeGraph.h"
#include "MacroLibrary.h"
#include "QORMessage.h"
#include "SceneGraphWindow.h"
#include "Column.h"
#include "QORScene.h"
#include "SceneWindowSet.h"
#include "XSNode.h"

namespace {

// A null node gives null here too, so the methods below need only test the result.
XSNode* column_node(CNode* n) { return dynamic_cast<XSNode*>(n); }

}  // namespace

SceneGraphHost::SceneGraphHost(SceneWindowSet* set, XSheetServices* services) : set_(set), services_(services) {}

void SceneGraphHost::column_node_added(CNodeGraph* graph, CNode* node) {
    XSNode* x = column_node(node);
    if (x != nullptr && graph != nullptr && services_ != nullptr) services_->add_column(*graph, *x);
}

void SceneGraphHost::hide_grouped_column(CNode* node) {
    if (XSNode* x = column_node(node); x != nullptr && services_ != nullptr) {
        services_->damage_window();
        services_->set_column_shown(*x, false);
    }
}

void SceneGraphHost::clear_node_keys(CNode* node) {
    if (XSNode* x = column_node(node); x != nullptr && services_ != nullptr) services_->clear_keys(*x);
}

void SceneGraphHost::column_removed(CNode* node) {
    if (XSNode* x = column_node(node); x != nullptr && services_ != nullptr) {
        // Deselected while the services still have the column; the damage comes last, so it covers
        // the window as it stands without the column.
        services_->select_column(*x, false);
        services_->remove_column(*x);
        services_->damage_window();
    }
}

void SceneGraphHost::show_column_header(CNode* node) {
    if (XSNode* x = column_node(node); x != nullptr && services_ != nullptr) services_->mark_column_header(*x);
}

bool SceneGraphHost::column_has_modified_cells(CNode* node) {
    XSNode* x = column_node(node);
    return x != nullptr && x->column() != nullptr && x->column()->has_modified_cells();
}

void SceneGraphHost::window_activated() {
    if (on_activate_) on_activate_(set_);
}

void SceneGraphHost::invalidate_column(CNode* node) {
    if (XSNode* x = column_node(node); x != nullptr && services_ != nullptr) services_->invalidate_column(*x);
}

QORString SceneGraphHost::scene_name() const { return set_ != nullptr ? set_->name() : QORString(); }

void SceneGraphHost::add_macro(CNode* prototype, CNodeGraph* graph, CNode* macro, const Vector2& position) {
    if (graph == nullptr || prototype == nullptr) return;
    // The library needs a window that shows this very graph, which SceneGraphWindow::place_nodes
    // lends through set_window for the length of the call. Otherwise only the undo step that holds
    // the node already placed is closed.
    if (window_ != nullptr && window_->graph() == graph)
        MacroLibrary::add_macro(*window_, *prototype, macro, position);
    else
        graph->commit_changes(QORMessage("xsheet/UndoAddMacro").text);
}

void SceneGraphHost::dissolve_macro(CNode* node) {
    if (node != nullptr) MacroLibrary::dissolve_membership(*node, true);
}

bool SceneGraphHost::graph_is_editable() const {
    const QORScene* s = set_ != nullptr ? set_->scene() : nullptr;
    // No set or no scene counts as editable; a read-only scene locks the window through
    // SceneGraphWindow::graph_locked.
    return s == nullptr || !s->read_only();
}

void SceneGraphHost::column_pasted(CNode* node) {
    if (XSNode* x = column_node(node); x != nullptr && services_ != nullptr) services_->column_pasted(*x);
}
