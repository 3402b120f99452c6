#include "RasterSeqViews.h"

#include "BaseCell.h"
#include "RasterSeqSubColumn.h"
#include "XSheetViewRegistry.h"

namespace {

[[maybe_unused]] const bool raster_seq_views_registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new RasterSeqSubColumnView(s, parent);
    }), "RasterSeqSubColumn");
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
        return new RasterSeqKeyCellView(c, owner);
    }), "RasterSeqKeyCell");
    return true;
}();

}  // namespace

QORString RasterSeqKeyCellView::image_name() const {
    auto* data = cell_ != nullptr ? dynamic_cast<RasterSeqCellData*>(cell_->stored_data()) : nullptr;
    const QORString* name = data != nullptr ? data->file_name() : nullptr;
    return name != nullptr ? *name : QORString();
}
