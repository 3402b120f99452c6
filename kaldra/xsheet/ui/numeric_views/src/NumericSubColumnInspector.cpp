/*
 * Serves the inspector for numeric tracks: it reads the settings that the selected column views
 * have in common and writes edits back as changes filed on the sheet. selection() reduces the
 * inspected items to views that belong to this inspector, and page_state() folds them into one set
 * of page values. The three setters hand the same selection to one helper, which applies and
 * records a change per differing view and then commits. Separately, an installed function pointer
 * receives the track whose graph is wanted.
 */
#include "NumericSubColumnInspector.h"

#include <algorithm>

#include "Column.h"
#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "MeasureUnits.h"
#include "NumericDisplayChange.h"
#include "NumericPages.h"
#include "NumericSubColumn.h"
#include "NumericViews.h"
#include "QORMessage.h"
#include "XSheet.h"

namespace {

// A function-local static is ready at first use, even during another file's static initialisation.
// While it is null, open_parameter_graph() does nothing.
ParameterGraphOpener& opener_slot() {
    static ParameterGraphOpener opener = nullptr;
    return opener;
}

}  // namespace

void install_parameter_graph_opener(ParameterGraphOpener opener) { opener_slot() = opener; }

// Allocated once and not deleted, so the address that selection_of() compares against stays valid
// through program exit.
NumericSubColumnInspector& NumericSubColumnInspector::instance() {
    static NumericSubColumnInspector* inspector = new NumericSubColumnInspector;
    return *inspector;
}

NumericSubColumnInspector::NumericSubColumnInspector() = default;
NumericSubColumnInspector::~NumericSubColumnInspector() = default;

InspectorPage* NumericSubColumnInspector::inspector_page() {
    // The page is built on first request; until then refresh_page() has nothing to load but still
    // passes on the graph target.
    if (page_ == nullptr) page_ = std::make_unique<MFCNumericColumnInspector>(this);
    return page_.get();
}

void NumericSubColumnInspector::refresh_page(const std::vector<SubColumn*>&) {
    if (page_ != nullptr) page_->load();
    open_parameter_graph(false);
}

void NumericSubColumnInspector::open_parameter_graph(bool show) const {
    if (ParameterGraphOpener open = opener_slot()) open(graph_target(), show);
}

std::vector<NumericSubColumnView*> NumericSubColumnInspector::selection() const {
    return selection_of(inspected_subcolumns());
}

std::vector<NumericSubColumnView*> NumericSubColumnInspector::selection_of(const std::vector<SubColumn*>& items) const {
    std::vector<NumericSubColumnView*> out;
    // A column among the items stands for the tracks it holds (a move column's, say).
    std::vector<SubColumn*> tracks;
    for (SubColumn* s : items) {
        if (auto* column = dynamic_cast<Column*>(s)) {
            for (SubColumn* t : column->all_sub_columns()) tracks.push_back(t);
        } else if (s != nullptr) {
            tracks.push_back(s);
        }
    }
    // A column and one of its own tracks may both be among the items, so the same view can turn up
    // twice; the first occurrence is kept and sets the order.
    for (SubColumn* s : tracks)
        if (auto* view = dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(s)))
            if (view->inq_column_ui() == static_cast<const SubColumnInspector*>(this) &&
                std::find(out.begin(), out.end(), view) == out.end())
                out.push_back(view);
    return out;
}

std::vector<int> NumericSubColumnInspector::allowed_units(const std::vector<NumericSubColumnView*>& views) {
    // The two all_ flags start false for an empty selection, which keeps percentage and angle
    // units out of the list when nothing is selected.
    bool all_scale = !views.empty(), all_angle = !views.empty(), any_scale = false, any_angle = false;
    for (NumericSubColumnView* v : views) {
        NumericSubColumn* t = v->numeric();
        const bool angle = t != nullptr && t->is_angle(), scale = t != nullptr && t->is_scale();
        all_scale = all_scale && scale;
        all_angle = all_angle && angle;
        any_scale = any_scale || scale;
        any_angle = any_angle || angle;
    }
    std::vector<int> out;
    // A scale track selected with a plain one leaves only kInternal: not all are scales, so no
    // percentage, and one is, so no ordinary units.
    for (int type = 1; type <= 11; ++type) {
        bool allowed = false;
        if (type == MeasureUnits::kPercentage) allowed = all_scale;
        else if (type == MeasureUnits::kDegrees || type == MeasureUnits::kRadians) allowed = all_angle;
        else if (type == MeasureUnits::kInternal) allowed = !any_angle;
        else allowed = !any_angle && !any_scale;
        if (allowed) out.push_back(type);
    }
    return out;
}

// Packs the three settings into decimal digits, each raised by one: display type 0, increment 2,
// absolute 1 gives 100 + 30 + 2 = 132. page_state() takes the digits apart again.
int NumericSubColumnInspector::code_of(int display_type, int increment, int absolute) {
    return 100 * (display_type + 1) + 10 * (increment + 1) + absolute + 1;
}

NumericSubColumnInspector::PageState NumericSubColumnInspector::page_state() const {
    PageState s;
    const std::vector<NumericSubColumnView*> views = selection();
    // The common value over the selection; -1 when empty or differing.
    auto common = [&](auto value_of) {
        int c = -1;
        for (std::size_t i = 0; i < views.size(); ++i) {
            const int v = value_of(*views[i]);
            if (i == 0) c = v;
            else if (v != c) return -1;
        }
        return c;
    };
    const int code = common([](NumericSubColumnView& v) { return v.display_code(); });
    // A code of 312 reads back as display type 2, increment 0, absolute 1. A mixed or empty
    // selection gives -1, which ends up as type 1 with the other two at 0.
    s.display_type = code >= 111 && code <= 132 ? 0 : code >= 311 && code <= 332 ? 2 : code >= 411 && code <= 432 ? 3 : 1;
    s.absolute = code > 0 && code % 10 == 2 ? 1 : 0;
    s.increment = code > 0 && code / 10 % 10 == 2 ? 1 : code > 0 && code / 10 % 10 == 3 ? 2 : 0;
    const int unit = common([](NumericSubColumnView& v) { return v.numeric() != nullptr ? v.numeric()->units().type() : -1; });
    for (int type : allowed_units(views)) {
        // The page needs the position in the list, not the type, so the size is read before the
        // entry is appended. With mixed units nothing matches and s.unit keeps its initial value.
        if (type == unit) s.unit = static_cast<int>(s.units.size());
        s.units.emplace_back(measure_unit_name(type), type);
    }
    s.decimals = common([](NumericSubColumnView& v) { return v.numeric() != nullptr ? v.numeric()->precision() : -1; });
    return s;
}

namespace {

// Files a record for every view whose value differs, then lays the sheet out
// and commits; the unit's step is committed even when nothing differed.
template <class Current>
void file_display_changes(const std::vector<NumericSubColumnView*>& views, NumericDisplayChange::Kind kind, int value,
                          Current current, const char* message, bool commit_unchanged) {
    // The first view's sheet receives the changes for the whole list, so the views are expected to
    // share one sheet.
    XSheet* sheet = !views.empty() ? views.front()->inq_xsheet() : nullptr;
    if (sheet == nullptr) return;
    bool changed = false;
    for (NumericSubColumnView* v : views) {
        const int old = current(*v);
        if (old == value) continue;
        auto* change = new NumericDisplayChange(v, kind, value, old);
        // Toggling applies the new value; the sheet is then given the record for undo, and it is
        // not deleted here.
        change->toggle();
        sheet->add_change(change);
        changed = true;
    }
    if (changed) views.front()->request_layout();
    if (changed || commit_unchanged) sheet->commit_changes(QORMessage(message));
}

}  // namespace

void NumericSubColumnInspector::set_display_code(int code) {
    if (code < 1) return;
    file_display_changes(selection(), NumericDisplayChange::kCode, code,
                         [](NumericSubColumnView& v) { return v.display_code(); }, "xsheet/UndoDisplayChange", false);
}

void NumericSubColumnInspector::set_decimal_places(int n) {
    if (n < 0) return;
    // The cap of 25 matches the clamp in NumericSubColumnView::recompute_value_width().
    file_display_changes(selection(), NumericDisplayChange::kDecimals, std::min(n, 25),
                         [](NumericSubColumnView& v) { return v.numeric() != nullptr ? v.numeric()->precision() : -1; },
                         "xsheet/UndoPrecisionChange", false);
}

void NumericSubColumnInspector::set_unit_type(int type) {
    if (type < 1) return;
    file_display_changes(selection(), NumericDisplayChange::kUnit, type,
                         [](NumericSubColumnView& v) { return v.numeric() != nullptr ? v.numeric()->units().type() : -1; },
                         "xsheet/UndoUnitChange", true);
}

// Tries the selected column views first and falls back to the selected keys when these give no
// single track.
NumericSubColumn* NumericSubColumnInspector::graph_target() const {
    // The one track of one component (or in path mode) among the tracks given.
    auto one_of = [](const std::vector<NumericSubColumn*>& tracks) -> NumericSubColumn* {
        NumericSubColumn* target = nullptr;
        for (NumericSubColumn* t : tracks) {
            // Meeting the same track again is harmless, but a second distinct one makes the choice
            // ambiguous and yields null.
            if (t == nullptr || (t->components() != 1 && !t->is_path(0)) || t == target) continue;
            if (target != nullptr) return nullptr;
            target = t;
        }
        return target;
    };
    std::vector<NumericSubColumn*> tracks;
    for (NumericSubColumnView* v : selection()) tracks.push_back(v->numeric());
    if (NumericSubColumn* t = one_of(tracks)) return t;
    // Else the tracks of the selected numeric keys.
    tracks.clear();
    for (KeyCell* k : inspected_key_cells()) {
        const int type = k != nullptr ? k->type_code() : 0;
        // A key whose subcolumn is not numeric adds a null here, which one_of() skips.
        if (type == 3 || type == 11 || type == 12 || type == 13 || type == 22)
            tracks.push_back(dynamic_cast<NumericSubColumn*>(k->subcolumn()));
    }
    return one_of(tracks);
}
