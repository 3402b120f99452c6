/*
 * Shows the correction mode that the inspected colour-corrector tracks share, and changes it. On a
 * refresh the tracks are reduced to one number, and the page checks the button whose index equals
 * it. A click runs the other way: the page hands the button's index to the inspector, which
 * applies one record for each track that differs and commits them together. The inspector is a
 * single object made on first use, and it owns its page.
 */
#include "CCorrectorColumnInspector.h"

#include <QAbstractButton>

#include "CCorrectorChanges.h"
#include "CCorrectorKeyCellInspector.h"
#include "CCorrectorSubColumn.h"
#include "ControlResizer.h"
#include "InspectedSubColumns.h"
#include "QORMessage.h"
#include "XSheet.h"

namespace {

using K = PageControl;
// The position in this table is the mode: kHSV stands at index 1, so it means mode 1. Loading,
// saving and the click handlers all rely on this order.
constexpr int kModeIds[] = {MFCCorrectorColumnInspector::kRGB, MFCCorrectorColumnInspector::kHSV,
                            MFCCorrectorColumnInspector::kTint, MFCCorrectorColumnInspector::kGraph};

// Kept for the process once made (never destroyed at exit, when the toolkit
// services its page and panel use are already gone), as the inspector window's pages are.
CCorrectorColumnInspector*& instance_slot() {
    static CCorrectorColumnInspector* one = nullptr;
    return one;
}

}  // namespace

MFCCorrectorColumnInspector::MFCCorrectorColumnInspector(CCorrectorColumnInspector& owner)
    : InspectorClientPage(owner, 80, 64,
                          {{kReference, K::kHiddenStatic, "Static", 4, 4, 72, 56},
                           {kRGB, K::kRadioGroupStart, "RGB", 10, 8, 60, 10},
                           {kHSV, K::kRadio, "HSV", 10, 21, 60, 10},
                           {kTint, K::kRadio, "Tint (hidden)", 10, 34, 60, 10},
                           {kGraph, K::kRadio, "Graph", 10, 47, 60, 10}}),
      owner_(owner) {
    // The tint button is hidden but still created, because update_data goes through all four ids
    // and dereferences each control.
    control(kTint)->hide();
    control(kTint)->setEnabled(false);
    // Qt emits clicked for a user's click but not for setChecked, so filling the page in a refresh
    // does not come back as an edit. The page widget is the context object, which ends the
    // connections with it.
    for (int mode = 0; mode < 4; ++mode)
        QObject::connect(control_as<QAbstractButton>(kModeIds[mode]), &QAbstractButton::clicked, page_widget(),
                         [this, mode] {
                             update_data(true);
                             selected_mode = mode;
                             owner_.change_mode(mode);
                         });
    add_resize_chain(*resizer(), -1, kReference, {kHSV, kRGB, kTint, kGraph});
}

void MFCCorrectorColumnInspector::update_data(bool save) {
    // Saving starts from -1, so that value remains when no button is checked.
    if (save) selected_mode = -1;
    for (int mode = 0; mode < 4; ++mode) {
        auto* b = control_as<QAbstractButton>(kModeIds[mode]);
        if (save && b->isChecked()) selected_mode = mode;
        else if (!save) b->setChecked(selected_mode == mode);
    }
}

CCorrectorColumnInspector& CCorrectorColumnInspector::instance() {
    if (instance_slot() == nullptr) instance_slot() = new CCorrectorColumnInspector;
    return *instance_slot();
}

// References obtained earlier from instance() dangle after this call.
void CCorrectorColumnInspector::reset_instance() {
    delete instance_slot();
    instance_slot() = nullptr;
}

CCorrectorColumnInspector::CCorrectorColumnInspector()
    : page_(std::make_unique<MFCCorrectorColumnInspector>(*this)) {}

CCorrectorColumnInspector::~CCorrectorColumnInspector() = default;

std::vector<CCorrectorSubColumn*> CCorrectorColumnInspector::tracks_of(const std::vector<SubColumn*>& items) const {
    std::vector<CCorrectorSubColumn*> out;
    for (SubColumn* s : subcolumns_of(this, items))
        if (s->type_code() == CCorrectorSubColumn::kTypeCode) out.push_back(static_cast<CCorrectorSubColumn*>(s));
    return out;
}

std::vector<CCorrectorSubColumn*> CCorrectorColumnInspector::inspected() const {
    return tracks_of(inspected_subcolumns());
}

// The starting value -2 doubles as "no track seen yet". For modes 0, 0, 3 the first track sets 0,
// the second agrees and the third returns -1.
int CCorrectorColumnInspector::common_mode(const std::vector<SubColumn*>& items) const {
    int mode = -2;
    for (CCorrectorSubColumn* t : tracks_of(items)) {
        if (mode == -2) mode = t->mode();
        else if (t->mode() != mode) return -1;
    }
    return mode;
}

void CCorrectorColumnInspector::refresh_page(const std::vector<SubColumn*>& items) {
    // The mode must be stored first, since update_data(false) sets the buttons from it.
    page_->selected_mode = common_mode(items);
    page_->update_data(false);
}

// The sheet of the first track changed gathers the records. With tracks in modes 0, 1 and 3 and a
// choice of 1, the middle one is skipped and two records go into one commit. A track for which no
// sheet is found keeps its mode.
void CCorrectorColumnInspector::change_mode(int mode) {
    static const char* const kNames[] = {"RGB", "HSV", "Tint"};
    const QORString name(mode >= 0 && mode < 3 ? kNames[mode] : "Graph");
    XSheet* sheet = nullptr;
    for (CCorrectorSubColumn* t : inspected()) {
        if (t->mode() == mode) continue;
        XSheet* own = ccorrector_sheet_of(t);
        if (own == nullptr) continue;
        if (sheet == nullptr) sheet = own;
        // The record must be made before apply, as its constructor reads the mode and name to go
        // back to.
        auto* change = new UndoModeChange(t, mode, name);
        change->apply();
        sheet->add_change(change);
    }
    // The sheet is still null when no track was changed, so no empty undo step is committed.
    if (sheet != nullptr) sheet->commit_changes(QORMessage("xsheet/UndoModeChange"));
}
