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
    if (XSheet* own = XSNode::sheet_of(graph)) return own;
    QORScene* scene = set_ != nullptr ? set_->scene() : nullptr;
    return scene != nullptr ? scene->xsheet() : nullptr;
}

namespace {

// The column put in (or taken out) now, and the change filed with the sheet's
// changes, which the node edit commits as its step.
void file_column_change(Column* column, XSheet* sheet, bool in) {
    if (column == nullptr || sheet == nullptr) return;
    auto* change = new ColumnNodeSheetChange(column, sheet, in);
    change->toggle();
    sheet->add_change(change);
}

}  // namespace

void SceneSheetServices::add_column(CNodeGraph& graph, XSNode& node) { file_column_change(node.column(), sheet(&graph), true); }

void SceneSheetServices::remove_column(XSNode& node) {
    // The node has left its graph by now; its column may still be in its sheet.
    auto* in = node.column() != nullptr ? dynamic_cast<XSheet*>(node.column()->xsheet()) : nullptr;
    file_column_change(node.column(), in != nullptr ? in : sheet(node.graph()), false);
}

void SceneSheetServices::select_column(XSNode& node, bool on) {
    SubColumnView* view = node.column() != nullptr ? SubColumnView::view_of(node.column()) : nullptr;
    if (view != nullptr && view->is_selected() != on) view->set_selected(on);
}

void SceneSheetServices::damage_window() {
    if (XSheetView* view = set_ != nullptr ? set_->xsheet_view() : nullptr) view->refresh();
}
