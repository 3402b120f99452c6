/*
 * Shows the colour wells, the numbered window layouts and the column-order option, and carries
 * changes to the preferences object. The constructor adds the wells and radio buttons to the
 * template's items, loads the current values into members and pushes them to the controls. After
 * that each handler first calls update_data(true) to read the controls back, then acts on the
 * members; saving works on the preferences object alone. Closing the window hides it, so one
 * dialog serves many openings.
 */
#include "PreferencesDialog.h"

#include <QCloseEvent>
#include <QRadioButton>

#include "KaldraColourPrefs.h"
#include "PanelFont.h"
#include "WidgetClasses.h"

namespace {
// Pairs each well's control identifier with its colour index. The two do not run in step, for
// example 1022 holds colour 6 and 1021 colour 2, but each index from 0 to 10 appears once, so
// colours_ is filled completely.
constexpr PreferencesDialog::WellColour kWellColours[PreferencesDialog::kWells] = {
    {1018, 0}, {1019, 1}, {1020, 3}, {1022, 6}, {1021, 2}, {1023, 4},
    {1024, 5}, {1025, 7}, {1032, 8}, {1027, 9}, {1026, 10}};
// The position in this array is the layout choice, so it has to match kRadioTexts: 1001 is "def"
// and 1009 is "3". The identifiers skip 1011, so the choice cannot be had by subtraction.
constexpr int kLayoutIds[10] = {1001, 1007, 1008, 1009, 1010, 1012, 1013, 1014, 1015, 1016};
constexpr int kNoId = -1;

struct WellPlace {
    int id, x, y;
};
constexpr WellPlace kWellPlaces[PreferencesDialog::kWells] = {
    {1018, 64, 25},  {1019, 64, 49},  {1020, 64, 73},  {1022, 64, 97},  {1021, 64, 121}, {1023, 199, 25},
    {1024, 199, 49}, {1025, 199, 73}, {1027, 199, 97}, {1026, 199, 121}, {1032, 199, 142}};
const char* const kRadioTexts[10] = {"def", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
}  // namespace

const PreferencesDialog::WellColour* PreferencesDialog::well_colours() { return kWellColours; }
const int* PreferencesDialog::layout_ids() { return kLayoutIds; }

const DialogTemplate& PreferencesDialog::dialog_template() {
    using K = DialogItemKind;
    // The wells and radio buttons are not in this template; the constructor creates them.
    static const DialogTemplate t{
        343, "Preferences", 268, 247,
        {{1028, K::kGroupBox, "Color Preferences", 7, 7, 254, 155, 0},
         {kNoId, K::kStatic, "Transform", 14, 28, 48, 8, 0},
         {kNoId, K::kStatic, "Matte", 14, 52, 48, 8, 0},
         {kNoId, K::kStatic, "Filter", 14, 76, 48, 8, 0},
         {kNoId, K::kStatic, "Output", 14, 100, 48, 8, 0},
         {kNoId, K::kStatic, "Camera", 14, 124, 48, 8, 0},
         {kNoId, K::kStatic, "Image Sources", 130, 28, 66, 8, 0},
         {kNoId, K::kStatic, "Ink & Paint", 130, 52, 66, 8, 0},
         {kNoId, K::kStatic, "Miscellaneous", 130, 76, 66, 8, 0},
         {kNoId, K::kStatic, "Selected Columns", 130, 100, 66, 8, 0},
         {kNoId, K::kStatic, "Selected Frames", 130, 124, 66, 8, 0},
         {kNoId, K::kStatic, "Trimmed regions", 130, 145, 66, 8, 0},
         {1029, K::kGroupBox, "Window Layouts", 7, 165, 254, 51, 0},
         {kStore, K::kButton, "Store", 219, 175, 30, 14, 0},
         {kApply, K::kButton, "Apply", 219, 194, 30, 14, 0},
         {1030, K::kGroupBox, "XSheet", 7, 217, 83, 23, 0},
         {kAutoColumnOrder, K::kCheckBox, "Auto Column Order", 11, 227, 75, 10, 0},
         {kSave, K::kButton, "Save", 155, 226, 50, 14, 0},
         {dialog_results::kOK, K::kDefaultButton, "OK", 211, 226, 50, 14, 0}}};
    return t;
}

PreferencesDialog::PreferencesDialog(KaldraColourPrefs& prefs, QWidget* parent)
    : RealisedDialog(dialog_template(), parent), prefs_(prefs) {
    setModal(false);
    setFont(panel_font());
    // This comes before the loop, which makes each well by its class name.
    register_colour_well_class();
    for (const WellPlace& p : kWellPlaces) {
        QWidget* w = make_widget_of_class(ColourWell::kClassName, this);
        if (auto* well = dynamic_cast<ColourWell*>(w)) well->set_control_id(p.id);
        if (w) {
            w->setGeometry(dialog_units_to_pixels(p.x, p.y, 50, 14));
            // Controls made here are recorded by identifier, because control() looks in this map
            // before it asks the template.
            added_[p.id] = w;
        }
    }
    for (int i = 0; i < 10; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(kRadioTexts[i]), this);
        // Two rows of five, 36 dialog units apart: button 7 gets column 2, so x is 14 + 72 = 86,
        // and y is 194.
        const int column = i % 5;
        r->setGeometry(dialog_units_to_pixels(14 + column * 36, i < 5 ? 178 : 194, 30, 10));
        added_[kLayoutIds[i]] = r;
    }
    take_over(kStore, &PreferencesDialog::store_clicked);
    take_over(kApply, &PreferencesDialog::apply_clicked);
    take_over(kSave, &PreferencesDialog::save_clicked);
    set_item_action(kAutoColumnOrder, [this] { auto_column_order_clicked(); });

    check_ = prefs_.auto_column_order() ? 1 : 0;
    // The members have to be loaded before update_data(false) copies them to the controls.
    for (const WellColour& wc : kWellColours) colours_[wc.colour] = prefs_.colour_at(wc.colour, false);
    update_data(false);
}

QWidget* PreferencesDialog::control(int id) const {
    auto it = added_.find(id);
    return it != added_.end() ? it->second : item(id);
}

ColourWell* PreferencesDialog::well(int id) const { return dynamic_cast<ColourWell*>(control(id)); }

void PreferencesDialog::take_over(int id, void (PreferencesDialog::*handler)()) {
    // These buttons act and leave the dialog open, instead of ending it.
    set_item_action(id, [this, handler] { (this->*handler)(); });
}

// With saving true the values go from the controls to the members, otherwise the other way.
void PreferencesDialog::update_data(bool saving) {
    if (saving) check_ = check(kAutoColumnOrder) == TickState::kTicked ? 1 : 0;
    else set_check(kAutoColumnOrder, check_ != 0 ? TickState::kTicked : TickState::kUnticked);
    if (saving) {
        // If no button is checked, layout_choice_ keeps its earlier value.
        for (int i = 0; i < 10; ++i)
            if (auto* r = qobject_cast<QRadioButton*>(control(kLayoutIds[i])); r && r->isChecked()) layout_choice_ = i;
    } else if (auto* r = qobject_cast<QRadioButton*>(control(kLayoutIds[layout_choice_]))) {
        r->setChecked(true);
    }
    for (const WellColour& wc : kWellColours) ddx_value_control(this, wc.id, colours_[wc.colour], saving);
}

void PreferencesDialog::apply_clicked() {
    update_data(true);
    // The "def" button is choice 0 and goes out as -1; the others pass their own number, so "3"
    // restores layout 3.
    prefs_.layout_shotbox().restore(layout_choice_ == 0 ? -1 : layout_choice_);
}

void PreferencesDialog::store_clicked() {
    update_data(true);
    prefs_.layout_shotbox().store_layout(layout_choice_ == 0 ? -1 : layout_choice_);
}

void PreferencesDialog::auto_column_order_clicked() {
    update_data(true);
    prefs_.set_auto_column_order(check_ != 0);
}

// The controls are not read here, because the tick box and the wells hand their values to the
// preferences in their own handlers.
void PreferencesDialog::save_clicked() { prefs_.save(); }

void PreferencesDialog::colour_well_changed(ColourWell*) {
    update_data(true);
    // Whichever well changed, all the colours are written back. The two selection colours go
    // through setters of their own.
    for (const WellColour& wc : kWellColours) {
        if (wc.colour == KaldraColourPrefs::kSelectedColumns) prefs_.set_selected_columns_colour(colours_[wc.colour]);
        else if (wc.colour == KaldraColourPrefs::kSelectedFrames) prefs_.set_selected_frames_colour(colours_[wc.colour]);
        else prefs_.set_colour(wc.colour, colours_[wc.colour]);
    }
}

void PreferencesDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the event after hiding keeps the dialog object alive, so KaldraApp can show it
    // again.
    hide();
    event->ignore();
}
