#include "SceneSheetServices.h"

#include "Column.h"
#include "ColumnNodeSheetChange.h"
#include "QORScene.h"
#include "SceneWindowSet.h"
#include "SubColumnView.h"
#include "XSNode.h"
#include "XSheet.h"
#include "XSheetView.h"

XSheet* SceneSheetServices::sheet(const CNodeGraph* graph) const {
    QORScene* scene = set_ != nullptr ? set_->scene() : nullptr;
    if (scene != nullptr && scene->xsheet() != nullptr) return scene->xsheet();
    return XSNode::sheet_of(graph);
}

void SceneSheetServices::add_column(CNodeGraph& graph, XSNode& node) {
    XSheet* s = sheet(&graph);
    if (s == nullptr || node.column() == nullptr) return;
    auto* change = new ColumnNodeSheetChange(node.column(), s, true);
    change->toggle();
    s->add_change(change);
}

void SceneSheetServices::remove_column(XSNode& node) {
    XSheet* s = sheet(node.graph());
    if (s == nullptr || node.column() == nullptr) return;
    auto* change = new ColumnNodeSheetChange(node.column(), s, false);
    change->toggle();
    s->add_change(change);
}

void SceneSheetServices::select_column(XSNode& node, bool on) {
    SubColumnView* view = node.column() != nullptr ? SubColumnView::view_of(node.column()) : nullptr;
    if (view != nullptr && view->is_selected() != on) view->set_selected(on);
}

void SceneSheetServices::damage_window() {
    if (XSheetView* view = set_ != nullptr ? set_->xsheet_view() : nullptr) view->refresh();
}
