/*
 * Supplies the views for frame number tracks and their cells and registers how to make them. When
 * the sheet changes length, the track view drops or adds cell views so that they match the cells
 * the track holds. Cell views paint their own selection background and flag the host when a
 * selection may alter which rows it shows.
 */
#include "FrameNumberViews.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "BaseCell.h"
#include "FrameNumberColumnInspector.h"
#include "FrameNumberSubColumn.h"
#include "GraphicCanvasPainter.h"
#include "SubColumn.h"
#include "XSheetTextStyle.h"
#include "XSheetViewHost.h"
#include "XSheetViewRegistry.h"

namespace {

// The lambda runs during static initialisation, which puts both makers in the registry under their
// class names. The bool exists to give it something to initialise.
[[maybe_unused]] const bool frame_number_views_registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new FrameNumberSubColumnView(s, parent);
    }), "FrameNumberSubColumn");
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
        return new FrameNumberKeyCellView(c, owner);
    }), "FrameNumberKeyCell");
    return true;
}();

}  // namespace

void FrameNumberSubColumnView::sheet_shortened(int last_frame) {
    // The track may already have deleted the cells past the end: only the
    // cells it still holds are asked for their frame.
    std::set<const BaseCell*> kept;
    if (subcolumn_ != nullptr) {
        for (BaseCell* c = subcolumn_->keys().head(); c != nullptr; c = c->next())
            if (c->frame() <= last_frame) kept.insert(c);
        // Header cells are kept whatever their frame.
        for (BaseCell* c = subcolumn_->headers().head(); c != nullptr; c = c->next()) kept.insert(c);
    }
    // The cells are gathered first so that cell_views_ is not changed while it is being walked.
    // The views taken out are deleted here.
    std::vector<BaseCell*> gone;
    for (const auto& [cell, view] : cell_views_)
        if (kept.count(cell) == 0) gone.push_back(cell);
    for (BaseCell* cell : gone) delete remove_cell_view(cell);
}

void FrameNumberSubColumnView::sheet_lengthened() {
    if (subcolumn_ == nullptr) return;
    // A set, so that lengthening by many frames stays linear.
    std::unordered_set<const BaseCell*> with_view;
    for (const auto& [cell, view] : cell_views_) with_view.insert(cell);
    // Cells that have a view keep it, so a second call adds nothing.
    for (BaseCell* c = subcolumn_->keys().head(); c != nullptr; c = c->next())
        if (with_view.count(c) == 0) add_cell_view(c, make_cell_view(c));
    const double needed = inq_needed_width();
    if (needed != inq_width()) resize(needed);
}

void FrameNumberKeyCellView::draw_selection_background(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    if (!shown() || !selected()) return;
    XSheetViewHost* host = owner_ != nullptr ? owner_->inq_host() : nullptr;
    // Mode 1, or a view without a host, gets a greyish red. Otherwise the row is a strong blue if
    // the host shows it and a paler blue if not.
    if (mode == 1 || host == nullptr) fill_selection_row(p, offset, 0.86, 0.8, 0.8);
    else if (host->shows_row(inq_frame())) fill_selection_row(p, offset, 96.0 / 255.0, 186.0 / 255.0, 1.0);
    else fill_selection_row(p, offset, 161.0 / 255.0, 214.0 / 255.0, 1.0);
}

void FrameNumberKeyCellView::set_selected(bool on) {
    KeyExposureView::set_selected(on);
    XSheetViewHost* host = owner_ != nullptr ? owner_->inq_host() : nullptr;
    // This marks the rows as due for an update and leaves the work to the host, so selecting many
    // cells stays cheap.
    if (host != nullptr && host->row_filter_view() == owner_) host->rows_pending = true;
}

XSheetTextStyle& FrameNumberKeyCellView::label_font() const {
    static XSheetTextStyle font(0, 8);
    return font;
}

SubColumnInspector* FrameNumberSubColumnView::inq_column_ui() { return &FrameNumberColumnInspector::instance(); }
