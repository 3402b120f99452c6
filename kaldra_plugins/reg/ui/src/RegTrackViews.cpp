/*
 * Supplies the views for registration key cells and tracks and registers the factories that create
 * them. reg_register_ui may be called repeatedly: the factories go in once, while the key-cell
 * inspector and the names-changed hook are renewed each time.
 */
#include "RegTrackViews.h"

#include <memory>

#include "NodeColumnUI.h"
#include "RegColumn.h"
#include "RegKeyCellInspector.h"
#include "RegLevelTracks.h"
#include "RegNodeColumnPage.h"

bool RegKeyCellView::is_empty() const {
    auto* key = dynamic_cast<RegKeyCell*>(cell());
    RegCellData* data = key != nullptr ? key->reg_data() : nullptr;
    // A cell of another class, or one without data, also reads as empty.
    return data == nullptr || data->links().count() == 0;
}

KeyCellInspector* RegKeyCellView::inspector() const { return &RegKeyCellInspector::instance(); }

void RegKeyCellView::draw_contents(const CellRect& r, CellPainter& painter) {
    // The base has drawn the box (a line across it when empty).
    if (shown()) draw_standard_contents(r, painter);
}

void RegSubColumnView::user_edit_hook() {
    // An edit made by the user marks the track as modified.
    if (auto* track = dynamic_cast<RegSubColumn*>(subcolumn())) track->mark_modified(true);
}

void reg_register_ui() {
    RegKeyCellInspector::reset_instance();
    static std::unique_ptr<RegLevelTracks> hook;
    hook = std::make_unique<RegLevelTracks>();
    // The assignment above has just freed the previous hook, so the new one must be installed at
    // once to replace the stale pointer.
    RegNamesChangedHook::install(hook.get());
    static bool views_registered = false;
    if (views_registered) return;
    views_registered = true;
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView*, int) -> KeyCellView* {
        return new RegKeyCellView(static_cast<KeyCell*>(c));
    }), "RegKeyCell");
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* t, SubColumnView* parent) -> SubColumnView* {
        return new RegSubColumnView(t, parent);
    }), "RegSubColumn");
    // The two registration nodes share one factory class, registered twice.
    auto page = []() -> XSNodeColumnUI* { return &RegNodeColumnPage::instance(); };
    register_node_column_ui(new NodeColumnUIFunction(page), "CNodeReg");
    register_node_column_ui(new NodeColumnUIFunction(page), "CNodeReg2");
}
