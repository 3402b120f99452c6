/*
 * Turns edits made in a correction panel into undoable changes on the inspected keys, with one
 * change and one commit per key. The first inspected key of the corrector type becomes the current
 * one: its track's mode decides which panel is built, and its data fills that panel. Panels call
 * back into the change methods, which share one template that applies, records and then announces
 * the edit. The panel outlives a single selection, so the current key is looked up again at each
 * refresh and each opening.
 */
#include "CCorrectorKeyCellInspector.h"

#include <QAbstractButton>

#include "CCorrectorCellData.h"
#include "CCorrectorChanges.h"
#include "CCorrectorPanel.h"
#include "CCorrectorSubColumn.h"
#include "ControlResizer.h"
#include "InspectedSubColumns.h"
#include "KeyCell.h"
#include "QORMessage.h"
#include "SubColumnView.h"
#include "XSheet.h"

namespace {

// Built on the first call, so start-up code in another file can install its hooks at any time.
// Either hook may be null; change_each tests them one by one.
CCorrectorDrawingUpdate& drawing_update() {
    static CCorrectorDrawingUpdate update;
    return update;
}

// Kept for the process once made (never destroyed at exit, when the toolkit
// services its page and panel use are already gone), as the inspector window's pages are.
CCorrectorKeyCellInspector*& instance_slot() {
    static CCorrectorKeyCellInspector* one = nullptr;
    return one;
}

// Gives null both for no key and for a key on another kind of track, so callers have one test to
// make.
CCorrectorSubColumn* track_of(KeyCell* key) {
    return key != nullptr ? dynamic_cast<CCorrectorSubColumn*>(key->subcolumn()) : nullptr;
}

}  // namespace

void install_ccorrector_drawing_update(CCorrectorDrawingUpdate update) { drawing_update() = update; }

// The sheet is reached through the track's view. A track without a view gives null, which
// change_each takes to mean that there is nowhere to record the edit.
XSheet* ccorrector_sheet_of(SubColumn* track) {
    SubColumnView* view = track != nullptr ? SubColumnView::view_of(track) : nullptr;
    return view != nullptr ? view->inq_xsheet() : nullptr;
}

// Static, so it outlives reset_instance. The starting value forces no choice: show_panel builds a
// panel whenever there is none and stores the mode then.
int CCorrectorKeyCellInspector::last_panel_mode = 3;

// The click handler keeps a reference to the inspector, which stays valid because the inspector
// owns this page.
MFCCCorrectorKeyCellInspector::MFCCCorrectorKeyCellInspector(CCorrectorKeyCellInspector& owner)
    : InspectorClientPage(owner, 120, 40,
                          {{kReference, PageControl::kHiddenStatic, "Static", 0, 0, 120, 40},
                           {kOpen, PageControl::kButton, "Color Corrector...", 20, 12, 80, 16}}) {
    QObject::connect(control_as<QAbstractButton>(kOpen), &QAbstractButton::clicked, page_widget(),
                     [&owner] { owner.show_panel(); });
    resizer()->add_rule(
        new EdgeResizeRule(ResizeRule::kOwner, kOpen, EdgeResizeRule::kCentre, EdgeResizeRule::kCentre));
}

CCorrectorKeyCellInspector& CCorrectorKeyCellInspector::instance() {
    if (instance_slot() == nullptr) instance_slot() = new CCorrectorKeyCellInspector;
    return *instance_slot();
}

// References handed out by instance() end here; the next call builds a new inspector.
void CCorrectorKeyCellInspector::reset_instance() {
    delete instance_slot();
    instance_slot() = nullptr;
}

CCorrectorKeyCellInspector::CCorrectorKeyCellInspector()
    : page_(std::make_unique<MFCCCorrectorKeyCellInspector>(*this)) {}

CCorrectorKeyCellInspector::~CCorrectorKeyCellInspector() = default;

std::vector<KeyCell*> CCorrectorKeyCellInspector::inspected() const { return key_cells_of(this, inspected_key_cells()); }

// The list passed in is ignored, since find_current_key_cell asks for the inspected keys itself,
// as it does for show_panel.
void CCorrectorKeyCellInspector::refresh_page(const std::vector<KeyCell*>&) {
    find_current_key_cell();
    set_needs_refresh(false);
}

// List order decides: a graph key ahead of an RGB key becomes current. With no corrector key the
// panel is hidden but kept.
void CCorrectorKeyCellInspector::find_current_key_cell() {
    current_ = nullptr;
    for (KeyCell* k : inspected_key_cells())
        if (k != nullptr && k->type_code() == CCorrectorSubColumn::kTypeCode) {
            current_ = k;
            break;
        }
    if (panel_ == nullptr) return;
    if (current_ == nullptr) panel_->hide_panel();
    else panel_->load(current_);
}

void CCorrectorKeyCellInspector::show_panel() {
    find_current_key_cell();
    CCorrectorSubColumn* track = track_of(current_);
    if (track == nullptr) return;
    const int m = track->mode();
    // A panel fits one mode, so one made for another mode is dropped before its successor is
    // built.
    if (m != last_panel_mode && panel_ != nullptr) {
        panel_->hide_panel();
        panel_.reset();
    }
    if (panel_ == nullptr) {
        last_panel_mode = m;
        panel_ = make_panel(m);
    }
    if (panel_ == nullptr) return;
    panel_->show_panel();
    // The second lookup loads the panel, which may not have existed at the first.
    find_current_key_cell();
}

void CCorrectorKeyCellInspector::hide_panel() {
    if (panel_ != nullptr) panel_->hide_panel();
}

// A mode outside these four gives null, and show_panel then returns without opening anything.
std::unique_ptr<CCorrectorPanel> CCorrectorKeyCellInspector::make_panel(int mode) {
    switch (mode) {
        case CCorrectorSubColumn::kRGB: return std::make_unique<RGBCCorrectorPanel>(*this);
        case CCorrectorSubColumn::kHSV: return std::make_unique<HSVCCorrectorPanel>(*this);
        case CCorrectorSubColumn::kTint: return std::make_unique<TintCCorrectorPanel>(*this);
        case CCorrectorSubColumn::kGraph: return std::make_unique<GraphCCorrectorPanel>(*this);
        default: return nullptr;
    }
}

// Committing inside the loop is what makes three inspected keys three undo steps. Each change is
// applied before the sheet receives it. Without a sheet the edit stays in place but its change is
// deleted, so it can't be undone.
template <class MakeChange>
void CCorrectorKeyCellInspector::change_each(const char* message, bool wrapped, MakeChange make) {
    CCorrectorSubColumn* shown = track_of(current_);
    CNode* node = shown != nullptr && shown->parent() != nullptr ? shown->parent()->column_node() : nullptr;
    // Copied, so that begin and end come from the same set of hooks even if others are installed
    // meanwhile.
    const CCorrectorDrawingUpdate update = drawing_update();
    if (wrapped && update.begin != nullptr) update.begin(node);
    for (KeyCell* k : inspected()) {
        XSheet* sheet = ccorrector_sheet_of(k->subcolumn());
        Change* c = make(k);
        c->apply();
        if (sheet == nullptr) {
            delete c;
            continue;
        }
        sheet->add_change(c);
        sheet->commit_changes(QORMessage(message));
    }
    after_change();
    if (wrapped && update.end != nullptr) update.end();
}

void CCorrectorKeyCellInspector::after_change() {
    flag_window_update();
    if (current_ != nullptr && current_->subcolumn() != nullptr) current_->subcolumn()->changed_at(current_->frame());
}

void CCorrectorKeyCellInspector::change_factor(double factor) {
    change_each("xsheet/UndoFactorChange", true, [factor](KeyCell* k) { return new UndoFactorChange(k, factor); });
}

void CCorrectorKeyCellInspector::change_rgb(int selector, int contrast) {
    change_each("xsheet/UndoRGBChange", false,
                [=](KeyCell* k) { return new UndoRGBChange(k, selector, contrast); });
}

void CCorrectorKeyCellInspector::change_hsv(int selector, int contrast) {
    change_each("xsheet/UndoHSVChange", false,
                [=](KeyCell* k) { return new UndoHSVChange(k, selector, contrast); });
}

void CCorrectorKeyCellInspector::change_tint(const QORColour& colour, bool preserve_contrast) {
    // Capturing by reference is enough here, as change_each runs the lambda before it returns.
    change_each("xsheet/UndoTintChange", true,
                [&](KeyCell* k) { return new UndoTintChange(k, colour, preserve_contrast); });
}

void CCorrectorKeyCellInspector::change_graph(double saturation_change,
                                              const std::array<const ColourGraph*, 5>& curves) {
    change_each("xsheet/UndoGraphChange", true,
                [&](KeyCell* k) { return new UndoGraphChange(k, saturation_change, curves); });
}

// Factors of 0.25 and 0.25 give 0.25, while 0.2 and 0.4 give 0.0. No keys at all also give 0.0, so
// callers can't tell these cases from a true zero.
double CCorrectorKeyCellInspector::common_factor() const {
    bool first = true;
    double common = 0.0;
    for (KeyCell* k : inspected()) {
        const CCorrectorCellData* d = ccorrector_data(k);
        if (d == nullptr) continue;
        if (first) common = d->factor, first = false;
        else if (d->factor != common) return 0.0;
    }
    return common;
}
