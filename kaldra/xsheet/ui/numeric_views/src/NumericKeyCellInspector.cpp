/*
 * Backs the inspector page of a numeric key: it formats the value, takes typed text and switches
 * the ratio link. Each action finds its key afresh through single_key(), so nothing happens unless
 * exactly one numeric key is inspected. Typed text goes through the key's cell view, as if entered
 * there, while a ratio switch is filed in the sheet as a KeyRatioedChange. The page is created on
 * first request, and refresh_page reloads it only once it exists.
 */
#include "NumericKeyCellInspector.h"

#include <string>

#include "KeyCell.h"
#include "KeyRatioedChange.h"
#include "NumericKeyCell.h"
#include "NumericPages.h"
#include "NumericSubColumnInspector.h"
#include "NumericSubColumn.h"
#include "NumericViews.h"
#include "QORMessage.h"
#include "XSheet.h"

namespace {

std::string trimmed(const std::string& s) {
    // Text of nothing but blanks and tabs has no first position and gives an empty string; " 1.5 "
    // gives "1.5".
    const std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

NumericKeyCellView* view_of_key(NumericKeyCell* key) {
    // A null key gives a null view, so callers can pass the result of single_key() unchecked.
    SubColumnView* owner = key != nullptr ? SubColumnView::view_of(key->subcolumn()) : nullptr;
    return owner != nullptr ? dynamic_cast<NumericKeyCellView*>(owner->find_cell_view(key->frame())) : nullptr;
}

}  // namespace

namespace {

RatioPanelOpener& ratio_opener_slot() {
    // A static inside the function is initialised on first use, so an opener can be installed from
    // another file's static initialiser whatever the order.
    static RatioPanelOpener opener = nullptr;
    return opener;
}

}  // namespace

void install_ratio_panel_opener(RatioPanelOpener opener) { ratio_opener_slot() = opener; }

NumericKeyCellInspector& NumericKeyCellInspector::instance() {
    // Never deleted, so the page widget does not go down with the static objects at exit.
    static NumericKeyCellInspector* inspector = new NumericKeyCellInspector;
    return *inspector;
}

NumericKeyCellInspector::NumericKeyCellInspector() = default;
NumericKeyCellInspector::~NumericKeyCellInspector() = default;

InspectorPage* NumericKeyCellInspector::inspector_page() {
    if (page_ == nullptr) page_ = std::make_unique<MFCNumericKeyCellInspector>(this);
    return page_.get();
}

void NumericKeyCellInspector::refresh_page(const std::vector<KeyCell*>&) {
    // Called with false before the page loads; open_parameter_graph() below passes true.
    NumericSubColumnInspector::instance().open_parameter_graph(false);
    if (page_ != nullptr) page_->load();
    set_needs_refresh(false);
}

bool NumericKeyCellInspector::is_ratioed() const {
    NumericKeyCell* key = single_key();
    return key != nullptr && key->ratio_link() != nullptr;
}

void NumericKeyCellInspector::open_ratio_panel() const {
    NumericKeyCell* key = single_key();
    if (key == nullptr || key->ratio_link() == nullptr) return;
    // With no opener installed this step is skipped and the page is only reloaded.
    if (RatioPanelOpener open = ratio_opener_slot()) open(key->ratio_link());
    if (page_ != nullptr) page_->load();
}

void NumericKeyCellInspector::open_parameter_graph() const {
    NumericSubColumnInspector::instance().open_parameter_graph(true);
}

std::vector<NumericKeyCell*> NumericKeyCellInspector::keys() const {
    std::vector<NumericKeyCell*> out;
    for (KeyCell* k : inspected_key_cells()) {
        // A null cell gets type 0, which is not among the accepted codes, so it is passed over
        // before the cast.
        const int type = k != nullptr ? k->type_code() : 0;
        if (type == 3 || type == 11 || type == 12 || type == 13 || type == 20 || type == 21 || type == 22)
            if (auto* n = dynamic_cast<NumericKeyCell*>(k)) out.push_back(n);
    }
    return out;
}

NumericKeyCell* NumericKeyCellInspector::single_key() const {
    const std::vector<NumericKeyCell*> k = keys();
    // Both an empty and a multiple selection give null, so callers need only one test.
    return k.size() == 1 ? k.front() : nullptr;
}

QORString NumericKeyCellInspector::inq_value_text() const {
    NumericKeyCell* key = single_key();
    NumericSubColumn* track = key != nullptr ? key->numeric_track() : nullptr;
    if (track == nullptr) return QORString("");
    const MeasureUnits& u = track->units();
    const bool position = key->type_code() != 13;
    auto format = [&](int i) {
        // Each component is formatted by the axis it stands for, as the two axes have their own
        // unit formats.
        return trimmed((track->is_vertical(i) ? u.format_y(key->component(i), position)
                                              : u.format_x(key->component(i), position)).c_str());
    };
    std::string text = format(0);
    // Two components are joined by one blank, "1.5" and "2" giving "1.5 2", the form
    // apply_value_text splits again. With any other count only component 0 is shown.
    if (key->components() == 2) text = trimmed(text + " " + format(1));
    return QORString(text.c_str());
}

bool NumericKeyCellInspector::value_editable() const {
    NumericKeyCell* key = single_key();
    NumericSubColumn* track = key != nullptr ? key->numeric_track() : nullptr;
    // A path value, a key with three or more components, or one driven by a ratio link can be read
    // but not typed over.
    return track != nullptr && key->components() < 3 && !track->is_path(0) && key->ratio_link() == nullptr;
}

void NumericKeyCellInspector::apply_value_text(const QORString& text) {
    NumericKeyCell* key = single_key();
    NumericKeyCellView* view = view_of_key(key);
    // A null key gives a null view, so past this line key is known to be set.
    if (view == nullptr || !value_editable()) return;
    // Each part goes in as if typed into the component's value field.
    auto enter = [&](int component, const std::string& part) {
        // The field is chosen first because commit_text is given only the text, not the component
        // it is for.
        view->set_edit_field(NumericKeyCellView::kAbsolute, component);
        view->commit_text(QORString(part.c_str()));
    };
    if (key->components() == 1) {
        enter(0, text.c_str());
        return;
    }
    const std::string t = trimmed(text.c_str());
    // The split is at the first blank: "12  30" gives space 2, so component 0 gets "12" and
    // component 1 gets "30" once the extra blank is trimmed.
    const std::size_t space = t.find(' ');
    // A single number for a two-component key is ignored as a whole, so neither component changes.
    if (space == std::string::npos || space == 0) return;
    enter(0, t.substr(0, space));
    enter(1, trimmed(t.substr(space + 1)));
}

void NumericKeyCellInspector::set_ratioed(bool on) {
    NumericKeyCell* key = single_key();
    XSheet* sheet = key != nullptr && key->subcolumn() != nullptr ? dynamic_cast<XSheet*>(key->subcolumn()->xsheet())
                                                                  : nullptr;
    // Asking for the state the key already has files nothing, which keeps empty steps out of the
    // undo list.
    if (sheet == nullptr || (key->ratio_link() != nullptr) == on) return;
    auto* change = new KeyRatioedChange(key, on);
    // The switch is made before the change is filed; from add_change on, the sheet holds the
    // record.
    change->toggle();
    sheet->add_change(change);
    sheet->commit_changes(QORMessage(on ? "xsheet/UndoSetKeyRatioed" : "xsheet/UndoSetKeyUnRatioed"));
}
