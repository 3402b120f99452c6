/*
 * Edits the ratio link of a numeric key through a modal dialog and files the result as an undoable
 * change. Values go from the link through load_values into texts and through reload into the
 * dialog's fields; the way back is apply_from_dialog, apply, then store_values. The panel keeps
 * its own MeasureUnits for formatting and parsing, and a clone of the link as it stood at opening
 * for undo. The key data is borrowed, so it must outlive the panel.
 */
#include "RatioPanel.h"

#include <cmath>
#include <cstdlib>

#include "AlertHandler.h"
#include "MeasureUnits.h"
#include "NumericKeyCell.h"
#include "NumericKeyCellInspector.h"
#include "NumericSubColumn.h"
#include "QORMessage.h"
#include "RatioLink.h"
#include "RatioPanelDialog.h"
#include "RatioValuesChange.h"
#include "SheetOfTrack.h"
#include "TrimmedXSheetConverter.h"
#include "Vector.h"
#include "XSheet.h"

namespace {

// Text that is not a number reads as 0.
double number_of(const QORString& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // A leading number is enough, so "1.5x" reads as 1.5; infinities and NaN also become 0.
    return end != text.c_str() && std::isfinite(v) ? v : 0.0;
}

// Only the upper bound is tested, so i must not be negative.
QORString text_or_empty(const std::vector<QORString>& list, int i) {
    return i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : QORString("");
}

// The key page's "Ratio Panel" button.
void open_ratio_from_inspector(RatioKeyCellData* data) { open_ratio_panel(data != nullptr ? data->key() : nullptr); }

[[maybe_unused]] const bool ratio_opener_installed = [] {
    install_ratio_panel_opener(&open_ratio_from_inspector);
    return true;
}();

}  // namespace

RatioPanel::RatioPanel(RatioKeyCellData* data) : data_(data) {
    NumericSubColumn* t = track();
    const double aspect = t != nullptr ? t->units().aspect() : MeasureUnits::kDefaultAspect;
    units_ = std::make_unique<MeasureUnits>(data_ != nullptr ? data_->measure_type() : 1, aspect);
    if (t != nullptr) {
        units_->set_origin(t->units().origin());
        units_->decimals = t->precision();
    }
    units_->width = 10;
    if (data_ != nullptr) {
        // Cloned before the dialog can change anything: this is the state that undo returns to.
        before_.reset(data_->clone_for(data_->key()));
        candidates_ = data_->candidate_sources();
    }
    dialog_ = std::make_unique<RatioPanelDialog>(this);
}

RatioPanel::~RatioPanel() { dialog_.reset(); }

NumericSubColumn* RatioPanel::track() const {
    NumericKeyCell* key = data_ != nullptr ? data_->key() : nullptr;
    return key != nullptr ? key->numeric_track() : nullptr;
}

// The dialog shows trimmed frame numbers while the link stores full ones; to_full is the way back.
// Without a converter both return the frame unchanged.
int RatioPanel::to_trimmed(int f) const {
    TrimmedXSheetConverter* t = trims_of(track());
    return t != nullptr ? t->to_trimmed(f) : f;
}

int RatioPanel::to_full(int f) const {
    TrimmedXSheetConverter* t = trims_of(track());
    return t != nullptr ? t->to_full(f) : f;
}

// Types count from 1 in the order of the dialog's unit list, so 10 and 11 are degrees and radians,
// 9 is percent, and 6, no units, falls into the default group.
int RatioPanel::category_of(int type) {
    switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 12: return 1;
    case 10: case 11: return 2;
    case 9: return 3;
    default: return 4;
    }
}

bool RatioPanel::run() {
    if (data_ == nullptr) return false;
    const bool ok = dialog_->exec() == RatioPanelDialog::kOK;
    if (ok) {
        // OK only closes the dialog, so the widgets are read here. No reload follows, since the
        // dialog is no longer shown.
        dialog_->update_data(true);
        apply_from_dialog(false);
    }
    return ok;
}

void RatioPanel::load_values() {
    if (data_ == nullptr) return;
    components_ = data_->components();
    ratio_texts_.clear();
    lock_texts_.clear();
    for (int i = 0; i < components_; ++i) {
        QORString r(data_->ratio().value(i), "%lf");
        r.trim();
        ratio_texts_.push_back(r);
        const double lock = data_->lock_value().value(i);
        // Component 1 uses the y conversion and the others the x conversion; store_values must
        // keep the same split to read the texts back.
        QORString l = i == 1 ? units_->format_y(lock, true) : units_->format_x(lock, true);
        l.trim();
        lock_texts_.push_back(l);
    }
    lock_frame_text_ = QORString(data_->lock_frame(), 0);
    source_ = data_->source();
}

void RatioPanel::reload() {
    load_values();
    RatioPanelDialog& d = *dialog_;
    // Cleared first so that columns beyond the component count show blank.
    d.ratio_x = d.ratio_y = d.ratio_z = d.lock_x = d.lock_y = d.lock_z = QORString("");
    d.ratio_x = text_or_empty(ratio_texts_, 0);
    d.lock_x = text_or_empty(lock_texts_, 0);
    if (components_ >= 2) {
        d.ratio_y = text_or_empty(ratio_texts_, 1);
        d.lock_y = text_or_empty(lock_texts_, 1);
    }
    if (components_ >= 3) {
        d.ratio_z = text_or_empty(ratio_texts_, 2);
        d.lock_z = text_or_empty(lock_texts_, 2);
    }
    d.lock_frame = to_trimmed(data_ != nullptr ? data_->lock_frame() : 1);
    // Types count from 1 and list rows from 0, so type 2 selects row 1, Inches.
    d.unit = units_->type() - 1;
    // Stays -1 when the link's source is not among the candidates.
    source_index_ = -1;
    for (size_t i = 0; i < candidates_.size(); ++i)
        if (candidates_[i] == source_) source_index_ = static_cast<int>(i);
    d.update_data(false);
}

void RatioPanel::fill_source_list() { dialog_->update_data(false); }

void RatioPanel::store_values(const std::vector<QORString>& ratios, const std::vector<QORString>& locks,
                              const QORString& lock_frame, NumericSubColumn* source) {
    if (data_ == nullptr) return;
    const int n = data_->components();
    Vector ratio(n), lock(n);
    for (int i = 0; i < n; ++i) {
        ratio.elem(i) = number_of(text_or_empty(ratios, i));
        double v = data_->lock_value().value(i);
        const QORString text = text_or_empty(locks, i);
        // A text the units cannot read leaves the lock value as it was.
        if (i == 1)
            units_->parse_y(text, v, true);
        else
            units_->parse_x(text, v, true);
        lock.elem(i) = v;
    }
    // All new values are set before apply runs, so that it works on a complete state.
    data_->set_ratio(ratio);
    data_->set_lock_value(lock);
    data_->set_lock_frame(to_full(static_cast<int>(number_of(lock_frame))));
    data_->set_source(source);
    data_->set_measure_type(units_->type());
    data_->apply();
    // The key's view redraws; the key page shows the value the link gives.
    if (NumericSubColumn* t = track()) t->refresh();
    NumericKeyCellInspector::instance().refresh();
}

void RatioPanel::apply(const std::vector<QORString>& ratios, const std::vector<QORString>& locks,
                       const QORString& lock_frame, NumericSubColumn* source) {
    store_values(ratios, locks, lock_frame, source);
    NumericSubColumn* t = track();
    auto* sheet = t != nullptr ? dynamic_cast<XSheet*>(t->xsheet()) : nullptr;
    if (data_ == nullptr || before_ == nullptr) return;
    // The change gets clones because before_ is needed again if the user applies once more.
    auto* change = new RatioValuesChange(std::unique_ptr<RatioKeyCellData>(before_->clone_for(data_->key())),
                                         std::unique_ptr<RatioKeyCellData>(data_->clone_for(data_->key())), data_);
    // Made undone: its first toggle puts the values in place again.
    change->toggle();
    // Without a sheet there is nowhere to file the change: it is dropped, but the values it put in
    // place stay.
    if (sheet == nullptr) {
        delete change;
        return;
    }
    sheet->add_change(change);
    sheet->commit_changes(QORMessage(kUndoKey));
}

void RatioPanel::apply_from_dialog(bool reload_after) {
    RatioPanelDialog& d = *dialog_;
    const std::vector<QORString> ratios{d.ratio_x, d.ratio_y, d.ratio_z};
    const std::vector<QORString> locks{d.lock_x, d.lock_y, d.lock_z};
    NumericSubColumn* source = source_index_ >= 0 && source_index_ < static_cast<int>(candidates_.size())
                                   ? candidates_[static_cast<size_t>(source_index_)]
                                   : nullptr;
    apply(ratios, locks, QORString(d.lock_frame, 0), source);
    if (reload_after) reload();
}

void RatioPanel::set_unit(int type) {
    // A unit list with no selection gives row -1, which arrives here as type 0 and is ignored.
    if (type < 1) return;
    units_->set_type(type);
    if (data_ != nullptr) data_->set_measure_type(type);
}

void RatioPanel::choose_source(int index) {
    source_index_ = index;
    check_types(index >= 0 && index < static_cast<int>(candidates_.size()) ? candidates_[static_cast<size_t>(index)]
                                                                            : nullptr);
}

// Only warns; the chosen source is still used at the next apply. Fields against inches is group 1
// on both sides and passes silently, while fields against degrees is 1 against 2 and raises the
// alert.
void RatioPanel::check_types(NumericSubColumn* source) {
    NumericSubColumn* own = track();
    if (source == nullptr || own == nullptr) return;
    if (category_of(own->measure_type()) != category_of(source->measure_type())) alert(QORMessage(kTypesDiffer));
}

// Returns false both when the key has no ratio link and when the dialog is cancelled.
bool open_ratio_panel(NumericKeyCell* key) {
    RatioKeyCellData* data = key != nullptr ? key->ratio_link() : nullptr;
    if (data == nullptr) return false;
    RatioPanel panel(data);
    return panel.run();
}
