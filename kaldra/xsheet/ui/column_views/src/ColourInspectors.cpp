/*
 * Connects two inspector pages, one for colour columns and one for their keys, to the exposure
 * sheet. A refresh merges the values of the inspected items into the page's fields, and
 * update_data(false) copies these to the widgets. A user's choice goes the other way: the widget's
 * handler calls the back-end, which makes a change record for an item whose value differs, adds it
 * to the sheet and commits. Making the record already performs the edit, so the comparison with
 * the present value has to come first.
 */
#include "ColourInspectors.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "ColourChanges.h"
#include "ColourSubColumn.h"
#include "ColourViews.h"
#include "ControlResizer.h"
#include "GraphicCanvas.h"
#include "InspectedSubColumns.h"
#include "KeyCell.h"
#include "PageMinimumSize.h"
#include "QORMessage.h"
#include "XSheet.h"
#include "XSheetCanvas.h"

namespace {

QString id_name(int id) { return QString::number(id); }

// A list in a group, the group and list named by their ids.
QComboBox* add_list(QVBoxLayout* layout, int group_id, const char* title, int list_id, const QStringList& items) {
    // The group is made without a parent; adding it to the page's layout gives it one, and Qt then
    // deletes it with the page.
    auto* group = new QGroupBox(QString::fromUtf8(title));
    group->setObjectName(id_name(group_id));
    auto* inner = new QVBoxLayout(group);
    auto* list = new QComboBox;
    list->setObjectName(id_name(list_id));
    list->addItems(items);
    inner->addWidget(list);
    layout->addWidget(group);
    return list;
}

// The hidden, disabled reference static of a page's layout.
void add_reference(QWidget* page, QVBoxLayout* layout, int id) {
    // The label is a child of the page but is not put in the layout, so it takes no room. The
    // stretch added after it takes up spare height and keeps the controls at the top.
    auto* reference = new QLabel(QStringLiteral("Static"), page);
    reference->setObjectName(id_name(id));
    reference->setEnabled(false);
    reference->hide();
    layout->addStretch(1);
}

// The sheet the sub-column's view shows.
XSheet* sheet_of(SubColumn* track) {
    SubColumnView* view = SubColumnView::view_of(track);
    return view != nullptr ? view->inq_xsheet() : nullptr;
}

void damage(SubColumn* track) {
    SubColumnView* view = SubColumnView::view_of(track);
    if (XSheetCanvas* canvas = view != nullptr ? view->inq_xsheet_canvas() : nullptr) canvas->damage();
}

}  // namespace

// ---- The column page --------------------------------------------------------

MFCColourColumnInspector::MFCColourColumnInspector(ColourColumnInspector& owner) : owner_(owner) {
    auto* layout = new QVBoxLayout(this);
    // The order of the entries matters, because an entry's index plus 1 is the interpolation
    // space: RGB is 1, HSV 2 and CMYK 3. A new entry belongs at the position that matches its
    // number.
    interpolation_ = add_list(layout, kInterpolationGroup, "Color Interpolation", kInterpolation,
                              {QStringLiteral("RGB"), QStringLiteral("HSV"), QStringLiteral("CMYK")});
    // Here too the index plus 1 is the stored value, so the four entries stand for display types 1
    // to 4 and must keep this order.
    display_ = add_list(layout, kDisplayGroup, "Display Type", kDisplay,
                        {QStringLiteral("Colors & Keys"), QStringLiteral("Colors Only"), QStringLiteral("Keys Only"),
                         QStringLiteral("Key Colors Only")});
    add_reference(this, layout, kReference);
    // Qt sends activated for a choice made by the user, even when the same entry is picked again.
    // The back-end therefore has to cope with a choice that changes nothing.
    connect(interpolation_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (!filling_) owner_.interpolation_chosen(index);
    });
    connect(display_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (!filling_) owner_.display_chosen(index);
    });
}

// With save the widgets are read into the fields, otherwise the fields are shown in the widgets.
// While they are being filled, filling_ keeps the handlers from passing the values on as a user's
// choice.
void MFCColourColumnInspector::update_data(bool save) {
    if (save) {
        interpolation_index = interpolation_->currentIndex();
        display_index = display_->currentIndex();
        return;
    }
    filling_ = true;
    interpolation_->setCurrentIndex(interpolation_index);
    display_->setCurrentIndex(display_index);
    filling_ = false;
}

// Built on the first call, which must come after the QApplication exists because the constructor
// makes a QWidget.
ColourColumnInspector& ColourColumnInspector::instance() {
    static auto* one = new ColourColumnInspector;  // kept for the process, as the inspector's pages are
    return *one;
}

// The resizer is made from *page_, so page_ has to be declared before resizer_ in the class:
// members are initialised in the order of declaration.
ColourColumnInspector::ColourColumnInspector()
    : page_(std::make_unique<MFCColourColumnInspector>(*this)), resizer_(page_minimum_size(*page_)) {}

ColourColumnInspector::~ColourColumnInspector() = default;

namespace {

std::vector<ColourSubColumn*> colour_tracks(const SubColumnInspector* inspector, const std::vector<SubColumn*>& items) {
    std::vector<ColourSubColumn*> out;
    for (SubColumn* s : subcolumns_of(inspector, items))
        if (auto* colour = dynamic_cast<ColourSubColumn*>(s)) out.push_back(colour);
    return out;
}

}  // namespace

std::vector<ColourSubColumn*> ColourColumnInspector::inspected() const {
    return colour_tracks(this, inspected_subcolumns());
}

// Merges the columns' values into one per list. Spaces 2, 2 and 2 stay 2 and select index 1 (HSV);
// with 1, 2 and 2 the second column turns the result into -1, which no later space equals, so it
// stays mixed.
void ColourColumnInspector::refresh_page(const std::vector<SubColumn*>& items) {
    int space = 0, type = 0;  // 0 none yet, -1 mixed
    for (ColourSubColumn* track : colour_tracks(this, items)) {
        const int s = track->interpolation_space();
        auto* view = dynamic_cast<ColourSubColumnView*>(SubColumnView::view_of(track));
        const int t = view != nullptr ? view->display_type() : 0;
        space = space == 0 ? s : space == s ? s : -1;
        type = type == 0 ? t : type == t ? t : -1;
    }
    // Both "none yet" (0) and "mixed" (-1) become index -1, which leaves the list without a
    // selected entry.
    page_->interpolation_index = space > 0 ? space - 1 : -1;
    page_->display_index = type > 0 ? type - 1 : -1;
    page_->update_data(false);
}

void ColourColumnInspector::interpolation_chosen(int index) {
    page_->update_data(true);
    const int space = index + 1;
    XSheet* sheet = nullptr;
    for (ColourSubColumn* track : inspected()) {
        // A column that already has the space is passed over, so it adds no record that would undo
        // to the same value.
        if (track->interpolation_space() == space) continue;
        XSheet* s = sheet_of(track);
        if (s == nullptr) continue;
        sheet = s;
        sheet->add_change(new ColourInterpolationChange(track, space));
        damage(track);
    }
    // The commit stands after the loop so that it covers the records of the whole selection. The
    // sheet is still null when no column was changed, and then nothing is committed.
    if (sheet != nullptr) sheet->commit_changes(QORMessage("xsheet/UndoMethodChange"));
}

void ColourColumnInspector::display_chosen(int index) {
    page_->update_data(true);
    const int type = index + 1;
    XSheet* sheet = nullptr;
    for (ColourSubColumn* track : inspected()) {
        // The type is kept by the view, so a column without a colour view has nothing to change
        // and is skipped.
        auto* view = dynamic_cast<ColourSubColumnView*>(SubColumnView::view_of(track));
        if (view == nullptr || view->display_type() == type) continue;
        XSheet* s = view->inq_xsheet();
        if (s == nullptr) continue;
        sheet = s;
        sheet->add_change(new ColourDisplayChange(track, type));
    }
    if (sheet != nullptr) sheet->commit_changes(QORMessage("xsheet/UndoDisplayChange"));
}

// ---- The key page -----------------------------------------------------------

MFCColourKeyCellInspector::MFCColourKeyCellInspector(ColourKeyCellInspector& owner) : owner_(owner) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QLabel(QStringLiteral("Color"), this);
    group->setObjectName(id_name(kGroup));
    layout->addWidget(group);
    // The well's parent is the page, which it tells of a user's change.
    well_ = new ColourWell(this);
    well_->setObjectName(id_name(kWell));
    well_->set_control_id(kWell);
    well_->setMinimumSize(40, 24);
    well_->register_drop_target();
    layout->addWidget(well_);
    add_reference(this, layout, kReference);
}

void MFCColourKeyCellInspector::update_data(bool save) {
    if (save) colour = well_->colour();
    else well_->set_colour(colour);
}

// Called by the well after a user's change. The new colour is first read into the page's field and
// then handed from there to the back-end.
void MFCColourKeyCellInspector::colour_well_changed(ColourWell*) {
    update_data(true);
    owner_.colour_chosen(colour);
}

ColourKeyCellInspector& ColourKeyCellInspector::instance() {
    static auto* one = new ColourKeyCellInspector;  // kept for the process
    return *one;
}

ColourKeyCellInspector::ColourKeyCellInspector()
    : page_(std::make_unique<MFCColourKeyCellInspector>(*this)), resizer_(page_minimum_size(*page_)) {}

ColourKeyCellInspector::~ColourKeyCellInspector() = default;

std::vector<KeyCell*> ColourKeyCellInspector::inspected() const { return key_cells_of(this, inspected_key_cells()); }

// Starts from the first key's colour and drops to "none" at the first key that differs. Once there
// it stays: red, red, blue, red ends as none, since the last red does not equal none either.
void ColourKeyCellInspector::refresh_page(const std::vector<KeyCell*>& items) {
    const QORColour none(0.0, 0.0, 0.0, 0.0, false);
    const std::vector<KeyCell*> keys = key_cells_of(this, items);
    QORColour common = keys.empty() ? none : key_colour(*keys.front());
    for (KeyCell* k : keys)
        if (!(key_colour(*k) == common)) common = none;
    page_->colour = common;
    page_->update_data(false);
    set_needs_refresh(false);
}

void ColourKeyCellInspector::colour_chosen(const QORColour& colour) {
    for (KeyCell* k : inspected()) {
        QORColour c = colour;
        auto* track = dynamic_cast<ColourSubColumn*>(k->subcolumn());
        // Alpha is forced to 1.0 before the comparison with the key's colour. In a column that
        // does not keep alpha, choosing a key's own opaque colour at alpha 0.5 thus gives the
        // colour it already has, and no record is made.
        if (track != nullptr && !track->keeps_alpha()) c.set_alpha(1.0);
        if (c == key_colour(*k)) continue;
        XSheet* sheet = sheet_of(k->subcolumn());
        if (sheet == nullptr) continue;
        sheet->add_change(new KeyColourChange(k, c));
        sheet->commit_changes(QORMessage("xsheet/UndoChangeColor"));
    }
    flag_window_update();
}
