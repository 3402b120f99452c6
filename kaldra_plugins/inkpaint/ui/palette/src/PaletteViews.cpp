/*
 * Registers, during static initialisation, the factories that build the palette's subcolumn and
 * key-cell views under the names "PaletteSubColumn" and "PaletteKeyCell"; views of one kind share
 * a single inspector instance, so it holds no per-view ownership.
 */
#include "PaletteViews.h"

#include "PaletteInspectors.h"
#include "XSheetViewRegistry.h"

namespace {

[[maybe_unused]] const bool palette_views_registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new PaletteSubColumnView(s, parent);
    }), "PaletteSubColumn");
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
        return new PaletteKeyCellView(c, owner);
    }), "PaletteKeyCell");
    return true;
}();

}  // namespace

SubColumnInspector* PaletteSubColumnView::inq_column_ui() { return &PaletteColumnInspector::instance(); }

KeyCellInspector* PaletteKeyCellView::inspector() const { return &PaletteKeyCellInspector::instance(); }

