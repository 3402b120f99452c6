/*
 * Supplies the exposure sheet's views of corrector tracks and keys, and registers the factories
 * that make them. A key's view draws its box, marks a key that changes nothing, and opens the
 * correction panel. Whether a key is neutral is remembered in its view until the track's mode
 * changes or forget_ccorrector_neutral is called, so code that alters a key's data has to see to
 * that call or the old drawing stays.
 */
#include "CCorrectorViews.h"

#include <cmath>

#include "CCorrectorCellData.h"
#include "CCorrectorChanges.h"
#include "CCorrectorColumnInspector.h"
#include "CCorrectorKeyCellInspector.h"
#include "CCorrectorSubColumn.h"
#include "ColourGraph.h"
#include "ColumnTypeDrawing.h"
#include "SubColumn.h"
#include "GraphicCanvasPainter.h"
#include "KeyCell.h"
#include "XSheetViewRegistry.h"

namespace {

// Reached from the static initialiser below and again from the registrar; the flag keeps the
// second call from registering the factory twice.
void register_track_view() {
    static bool done = false;
    if (done) return;
    done = true;
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new CCorrectorSubColumnView(s, parent);
    }), "CCorrectorSubColumn");
}

void register_key_view() {
    static bool done = false;
    if (done) return;
    done = true;
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
        return new CCorrectorKeyCellView(c, owner);
    }), "CCorrectorKeyCell");
}

// The track's view is there from start-up, before the registrar runs.
[[maybe_unused]] const bool ccorrector_track_view_registered = [] {
    register_track_view();
    return true;
}();

}  // namespace

SubColumnInspector* CCorrectorSubColumnView::inq_column_ui() { return &CCorrectorColumnInspector::instance(); }

void CCorrectorKeyCellView::draw(const CellRect& r, CellPainter& painter) {
    if (!shown()) return;
    draw_box(r, painter);
    draw_contents(r, painter);
}

void CCorrectorKeyCellView::draw_box(const CellRect& r, CellPainter& painter) {
    // A key's own row is always in the key state: no search of the track for it.
    painter.fill_rect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, colour_for(kStateKey, selected()));
    // The line is one unit high and starts at the middle of the row: for y0 = 20 and y1 = 40 it is
    // at 30.
    if (is_empty()) painter.fill_rect(r.x0, (r.y0 + r.y1) / 2, r.x1 - r.x0, 1, colour_black);
}

void CCorrectorKeyCellView::draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    if (cell() == nullptr || owner_ == nullptr) return;
    const QORRectangle clip = p.drawing_area();
    if (shown() && r.overlaps(clip)) draw_ring(p, r);
    // The hold and the blank runs are tested apart from the key's own row, since they can be
    // inside the drawing area when that row is not.
    if (std::optional<QORRectangle> area = hold_area(); area && area->overlaps(clip)) draw_body(p, *area, mode);
    for_each_blank_run(*this, [&](int a, int b) { owner_->draw_blank_run(p, clip, a, b, mode); });
}

bool CCorrectorKeyCellView::is_empty() const {
    // The track's mode is read through the owner, which every row shares: no
    // read of the key itself while the answer is known.
    const SubColumn* track = owner_ != nullptr ? owner_->subcolumn() : nullptr;
    const int mode = track != nullptr && track->type_code() == CCorrectorSubColumn::kTypeCode
                         ? static_cast<const CCorrectorSubColumn*>(track)->mode()
                         : -1;
    // The answer is valid for one mode. A key with factor 0.25 and untouched curves is active in
    // RGB mode but neutral in graph mode, so another mode forces a new look.
    if (neutral_ == kUnknown || mode != neutral_mode_) {
        neutral_ = work_out_neutral() ? kNeutral : kActive;
        neutral_mode_ = mode;
    }
    return neutral_ == kNeutral;
}

// Factors are compared with a tolerance: 5e-9 counts as zero, 0.01 does not. In graph mode all
// curves must equal a default one, and a missing curve counts as active, as does a key without
// corrector data.
bool CCorrectorKeyCellView::work_out_neutral() const {
    KeyCell* key = cell();
    const CCorrectorCellData* data = ccorrector_data(key);
    // A colour-corrector key's track answers the same type code.
    SubColumn* owner = data != nullptr ? key->subcolumn() : nullptr;
    if (owner == nullptr || owner->type_code() != CCorrectorSubColumn::kTypeCode) return false;
    auto* track = static_cast<CCorrectorSubColumn*>(owner);
    if (track->mode() != CCorrectorSubColumn::kGraph) return std::fabs(data->factor) < 1e-8;
    static const ColourGraph neutral;
    for (int n = 0; n < CCorrectorCellData::kCurves; ++n)
        if (data->curve(n) == nullptr || !data->curve(n)->inq_equal(neutral)) return false;
    return true;
}

// Does nothing if the key, its track or either view is missing, so it may be called for keys that
// aren't on display.
void forget_ccorrector_neutral(KeyCell* key) {
    SubColumnView* track = key != nullptr && key->subcolumn() != nullptr ? SubColumnView::view_of(key->subcolumn()) : nullptr;
    if (auto* view = track != nullptr ? dynamic_cast<CCorrectorKeyCellView*>(track->view_of_cell(key)) : nullptr)
        view->forget_neutral();
}

bool CCorrectorKeyCellView::edit_on_open(const Vector2&) {
    // The panel opens on the first inspected corrector key, which is looked up afresh and not
    // taken from this view.
    CCorrectorKeyCellInspector::instance().show_panel();
    return true;
}

KeyCellInspector* CCorrectorKeyCellView::inspector() const { return &CCorrectorKeyCellInspector::instance(); }

// Both inspectors are discarded, so references to them must not be kept across this call. The
// registrations are guarded, and a second registrar adds no duplicates.
ColCorrectInterfaceRegistrar::ColCorrectInterfaceRegistrar() {
    CCorrectorKeyCellInspector::reset_instance();
    CCorrectorColumnInspector::reset_instance();
    register_track_view();
    register_key_view();
}
