/*
 * Picks inspector pages by the run-time type of a column or key-cell view, and hands that choice
 * to the inspector manager. install_column_kind_pages registers the page chooser and a callback
 * that collects the inspected key cells afresh on each call, while column_kind_page and
 * inspect_column_kinds serve callers directly.
 */
#include "ColumnKindPages.h"

#include "ColourInspectors.h"
#include "ColourSubColumn.h"
#include "ColourViews.h"
#include "FrameNumberColumnInspector.h"
#include "FrameNumberSubColumn.h"
#include "InspectedSubColumns.h"
#include "KaldraApp.h"
#include "KeyCellView.h"
#include "QORApp_PBC.h"
#include "RasterKeyCellInspector.h"
#include "RasterSeqViews.h"
#include "SceneWindowSet.h"

namespace {

class ColumnKindKeyPages : public KeyTypePages {
public:
    InspectorPage* key_page(SubColumnView* view) override {
        if (dynamic_cast<RasterSeqSubColumnView*>(view) != nullptr) return &RasterKeyCellInspector::instance();
        if (dynamic_cast<ColourSubColumnView*>(view) != nullptr) return &ColourKeyCellInspector::instance();
        return nullptr;
    }
    InspectorPage* timing_page(SubColumnView*) override { return nullptr; }
};

// The key cells of the current window set's inspector.
std::vector<KeyCell*> current_inspected_keys() {
    // Stays empty when a link from the application to its inspector is missing; views without a
    // cell are skipped.
    std::vector<KeyCell*> out;
    auto* app = dynamic_cast<KaldraApp*>(QORApp_PBC::instance());
    SceneWindowSet* set = app != nullptr ? app->scene_window_set() : nullptr;
    InspectorManager* m = set != nullptr ? set->inspector_manager() : nullptr;
    if (m == nullptr) return out;
    for (KeyCellView* v : m->key_list())
        if (v != nullptr && v->cell() != nullptr) out.push_back(v->cell());
    return out;
}

}  // namespace

// Null means that the track is neither of the two kinds handled here.
InspectorPage* column_kind_page(SubColumn* track) {
    if (dynamic_cast<ColourSubColumn*>(track) != nullptr) return &ColourColumnInspector::instance();
    if (dynamic_cast<FrameNumberSubColumn*>(track) != nullptr) return &FrameNumberColumnInspector::instance();
    return nullptr;
}

void inspect_column_kinds(const std::vector<SubColumn*>& entries) { set_inspected_subcolumns(entries); }

void install_column_kind_pages() {
    // Static, because the manager is given its address and this function returns.
    static ColumnKindKeyPages pages;
    InspectorManager::install_key_pages(&pages);
    install_inspected_key_cells(&current_inspected_keys);
}
