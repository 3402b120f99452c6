/*
 * Supplies the views for raster sequence tracks and their keys, registering their makers at static
 * initialisation. The track view hands automatic timing to a RasterSeqRetimer and alerts the user
 * if it refuses. Key views find the image name in the cell's data, which the inspector and the
 * retimer also use through image_name_of().
 */
#include "RasterSeqViews.h"

#include "AlertHandler.h"
#include "BaseCell.h"
#include "QORMessage.h"
#include "RasterKeyCellInspector.h"
#include "RasterSeqRetimer.h"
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

void RasterSeqSubColumnView::auto_time_all() {
    // The retimer lives for this one statement, so no frame lists carry over to the next run.
    if (!RasterSeqRetimer(*this).retime_all()) alert(QORMessage("kalinkpaint/CantRetime"));
}

void RasterSeqSubColumnView::auto_time_selected() {
    if (!RasterSeqRetimer(*this).retime_selected()) alert(QORMessage("kalinkpaint/CantRetime"));
}

QORString RasterSeqKeyCellView::image_name() const { return cell_ != nullptr ? image_name_of(*cell_) : QORString(); }

QORString RasterSeqKeyCellView::image_name_of(const BaseCell& cell) {
    // Data of another class, no data, or data without a file name all give an empty string, so
    // callers need no checks of their own.
    auto* data = dynamic_cast<RasterSeqCellData*>(cell.stored_data());
    const QORString* name = data != nullptr ? data->file_name() : nullptr;
    return name != nullptr ? *name : QORString();
}

KeyCellInspector* RasterSeqKeyCellView::inspector() const { return &RasterKeyCellInspector::instance(); }
