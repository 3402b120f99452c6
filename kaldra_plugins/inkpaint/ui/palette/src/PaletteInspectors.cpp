/*
 * Shows and edits palette settings on two inspector pages: the interpolation method of the
 * selected columns, and the models and palettes of a single selected key cell. Each inspector owns
 * a Qt page whose signals call back into it; the inspector runs the operation from PaletteEditing
 * and inspects again, so the controls follow the data. Filling a control from code can emit the
 * same signals as a user's action, so the pages ignore them while filling_ is set. Both inspectors
 * are process-wide singletons.
 */
#include "PaletteInspectors.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ControlResizer.h"
#include "InspectedSubColumns.h"
#include "LevelModelList.h"
#include "PageMinimumSize.h"
#include "PaletteEditing.h"
#include "PaletteSubColumn.h"
#include "QORApp_PBC.h"
#include "QtControlGeometry.h"
#include "ResizeRule.h"

namespace {

QString id_name(int id) { return QString::number(id); }

// The application's wait cursor while a button's operation runs.
class WaitCursor {
public:
    WaitCursor() : app_(QORApp_PBC::instance()) {
        if (app_ != nullptr) app_->set_wait_cursor(true);
    }
    // Runs on every way out of the scope, so the cursor is restored after early returns too.
    ~WaitCursor() {
        if (app_ != nullptr) app_->set_wait_cursor(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    QORApp_PBC* app_;
};

QString text_of(const QORString& s) { return QString::fromUtf8(s.c_str() != nullptr ? s.c_str() : ""); }

// Dialog units of the page to pixels.
int du_x(int v) { return v * 23 / 20; }
// Both multiply before dividing, since integer division drops the fraction: 180 units across give
// 4140 / 20 = 207 pixels, and 160 down give 2080 / 8 = 260.
int du_y(int v) { return v * 13 / 8; }

}  // namespace

// ---- The column page (320) --------------------------------------------------------

MFCPaletteColumnInspector::MFCPaletteColumnInspector(PaletteColumnInspector& owner) : owner_(owner) {
    setObjectName(QStringLiteral("320"));
    setWindowTitle(QStringLiteral("Property Page"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Color Interpolation"));
    group->setObjectName(id_name(kGroup));
    auto* inner = new QVBoxLayout(group);
    method_ = new QComboBox;
    method_->setObjectName(id_name(kMethod));
    method_->addItems({QStringLiteral("RGB/CMYK"), QStringLiteral("HSV")});
    inner->addWidget(method_);
    layout->addWidget(group);
    auto* reference = new QLabel(QStringLiteral("Static"), this);
    reference->setObjectName(id_name(kReference));
    reference->setEnabled(false);
    reference->hide();
    layout->addStretch(1);
    // QComboBox::activated reports the user's choice, even of the entry already shown; in that
    // case set_interpolation_method finds nothing to change.
    connect(method_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (!filling_) owner_.method_chosen(index);
    });
}

// Moves the method between control and field: true reads the combo box into method_index, false
// writes it back with filling_ set.
void MFCPaletteColumnInspector::update_data(bool save) {
    if (save) {
        method_index = method_->currentIndex();
        return;
    }
    filling_ = true;
    method_->setCurrentIndex(method_index);
    filling_ = false;
}

PaletteColumnInspector& PaletteColumnInspector::instance() {
    static auto* one = new PaletteColumnInspector;  // kept for the process, as the inspector's pages are
    return *one;
}

PaletteColumnInspector::PaletteColumnInspector()
    : page_(std::make_unique<MFCPaletteColumnInspector>(*this)), resizer_(page_minimum_size(*page_)) {}

PaletteColumnInspector::~PaletteColumnInspector() = default;

namespace {

// Keeps the order of the subcolumns and drops those that are not palette tracks.
std::vector<PaletteSubColumn*> palette_tracks(const SubColumnInspector* inspector, const std::vector<SubColumn*>& items) {
    std::vector<PaletteSubColumn*> out;
    for (SubColumn* s : subcolumns_of(inspector, items))
        if (auto* p = dynamic_cast<PaletteSubColumn*>(s)) out.push_back(p);
    return out;
}

}  // namespace

std::vector<PaletteSubColumn*> PaletteColumnInspector::inspected() const {
    return palette_tracks(this, inspected_subcolumns());
}

// Row 0 (RGB/CMYK) needs a first track that is not HSV and, if there is a second, the same of that
// one. With no tracks the page shows row 1.
void PaletteColumnInspector::refresh_page(const std::vector<SubColumn*>& items) {
    const std::vector<PaletteSubColumn*> tracks = palette_tracks(this, items);
    bool rgb = !tracks.empty() && !tracks[0]->hsv();
    if (rgb && tracks.size() > 1) rgb = !tracks[1]->hsv();
    page_->method_index = rgb ? 0 : 1;
    page_->update_data(false);
}

// Row 1 is HSV, anything else RGB/CMYK. Inspecting again afterwards shows the method the columns
// really have.
void PaletteColumnInspector::method_chosen(int index) {
    page_->update_data(true);
    set_interpolation_method(inspected(), index == 1);
    inspect();
}

// ---- The key-cell page (329) -------------------------------------------------------

MFCPaletteKeyCellInspector::MFCPaletteKeyCellInspector(PaletteKeyCellInspector& owner)
    : owner_(owner), geometry_(std::make_unique<QtControlGeometry>(this)),
      resizer_(std::make_unique<ControlResizer>(geometry_.get())) {
    setObjectName(QStringLiteral("329"));
    setWindowTitle(QStringLiteral("Pallete Key Cell"));
    resize(du_x(180), du_y(160));
    // Takes dialog units and also registers the widget under its id, which is how the resize rules
    // and button() find it later.
    auto place = [this](QWidget* w, int id, int x, int y, int width, int height) {
        w->setObjectName(id_name(id));
        w->setGeometry(du_x(x), du_y(y), du_x(width), du_y(height));
        geometry_->add(id, w);
    };
    auto* model_group = new QGroupBox(QStringLiteral("Model"), this);
    place(model_group, kModelGroup, 4, 4, 172, 46);
    models_ = new QListWidget(this);
    place(models_, kModels, 10, 14, 160, 32);
    auto* palette_group = new QGroupBox(QStringLiteral("Palettes"), this);
    place(palette_group, kPaletteGroup, 4, 54, 172, 84);
    palettes_ = new QListWidget(this);
    place(palettes_, kPalettes, 10, 64, 160, 70);
    // The buttons are 54 units wide and start at 4, 62 and 120, which leaves gaps of 4 (4 + 54 =
    // 58, next at 62).
    const struct {
        int id;
        const char* text;
        int x;
    } buttons[] = {{kEdit, "Edit...", 4}, {kNew, "New...", 62}, {kDelete, "Delete", 120}};
    for (const auto& b : buttons) place(new QPushButton(QString::fromUtf8(b.text), this), b.id, b.x, 142, 54, 14);
    auto* reference = new QLabel(QStringLiteral("Static"), this);
    // Hidden, but it covers the page's whole 180 by 160 units: the other controls' resize rules
    // are stated relative to it.
    place(reference, kReference, 0, 0, 180, 160);
    reference->setEnabled(false);
    reference->hide();
    // The group boxes are siblings of the lists, not their parents, so they are put underneath to
    // keep the lists visible and clickable.
    model_group->lower();
    palette_group->lower();
    using R = EdgeResizeRule;
    resizer_->add_rule(new FillResizeRule(ResizeRule::kOwner, kReference));
    // The model group and list grow in width only and stay at the top. The palette group and list
    // below take up the extra height, and the buttons keep their left position while following the
    // bottom edge.
    for (int id : {kModelGroup, kModels}) resizer_->add_rule(new R(kReference, id, R::kFill, R::kLeadingEdge));
    for (int id : {kPaletteGroup, kPalettes}) resizer_->add_rule(new R(kReference, id, R::kFill, R::kFill));
    for (int id : {kEdit, kNew, kDelete}) resizer_->add_rule(new R(kReference, id, R::kLeadingEdge, R::kTrailingEdge));
    // This signal also fires when code changes the row, and with -1 when the list is emptied,
    // hence both tests.
    connect(models_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0) owner_.model_chosen(row);
    });
    // Clicks are used rather than row changes, so clicking the row already selected chooses that
    // palette again.
    connect(palettes_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!filling_) owner_.palette_chosen(palettes_->row(item));
    });
    connect(button(kEdit), &QPushButton::clicked, this, [this] { owner_.edit_clicked(); });
    connect(button(kNew), &QPushButton::clicked, this, [this] { owner_.new_clicked(); });
    connect(button(kDelete), &QPushButton::clicked, this, [this] { owner_.delete_clicked(); });
}

MFCPaletteKeyCellInspector::~MFCPaletteKeyCellInspector() = default;

// Null when the id belongs to no push button.
QPushButton* MFCPaletteKeyCellInspector::button(int id) const {
    return dynamic_cast<QPushButton*>(geometry_->control(id));
}

void MFCPaletteKeyCellInspector::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    resizer_->measure(kReference);
}

void MFCPaletteKeyCellInspector::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A resize can arrive before the first show, when showEvent has not yet measured the starting
    // layout; applying the rules then would have nothing to start from.
    if (resizer_->measured()) resizer_->apply();
}

PaletteKeyCellInspector& PaletteKeyCellInspector::instance() {
    static auto* one = new PaletteKeyCellInspector;  // kept for the process
    return *one;
}

PaletteKeyCellInspector::PaletteKeyCellInspector() : page_(std::make_unique<MFCPaletteKeyCellInspector>(*this)) {}

PaletteKeyCellInspector::~PaletteKeyCellInspector() = default;

ControlResizer* PaletteKeyCellInspector::page_resizer() { return &page_->layout(); }
ControlResizer* PaletteKeyCellInspector::resizer() const { return &page_->layout(); }

// Finds the one palette key cell among the items, then rebuilds both lists from its track's
// models. Without such a key, or with several, the lists are left empty and model_ becomes -1,
// which makes the button handlers return at once.
void PaletteKeyCellInspector::refresh_page(const std::vector<KeyCell*>& items) {
    key_ = nullptr;
    for (KeyCell* k : items) {
        if (k == nullptr || k->type_code() != 18) continue;
        if (key_ != nullptr) {  // more than one: none
            key_ = nullptr;
            break;
        }
        key_ = dynamic_cast<PaletteKeyCell*>(k);
    }
    PaletteSubColumn* track = key_ != nullptr ? key_->palette_track() : nullptr;
    models_ = track != nullptr ? track->models() : nullptr;
    model_texts_.clear();
    // Stays set while the list is cleared, filled and given its row, so none of that reaches
    // model_chosen. That is why fill_palettes is called directly afterwards.
    page_->filling_ = true;
    page_->models_->clear();
    const int count = models_ != nullptr ? models_->count() : 0;
    for (int i = 0; i < count; ++i) {
        model_texts_.push_back(QORString(models_->model_name_of(i).c_str()) + " - " + models_->model_path_of(i));
        page_->models_->addItem(text_of(model_texts_.back()));
    }
    // The chosen model is kept only if a handler cleared reset_model_ and the index still exists:
    // with model_ at 2 and two models left, it falls back to 0. The flag is set again at once, so
    // it protects a single refresh.
    if (reset_model_ || model_ >= count) model_ = count > 0 ? 0 : -1;
    reset_model_ = true;
    if (model_ >= 0) page_->models_->setCurrentRow(model_);
    page_->filling_ = false;
    fill_palettes();
    set_needs_refresh(false);
}

void PaletteKeyCellInspector::model_chosen(int row) {
    model_ = row;
    fill_palettes();
}

// Row 0 is the default palette, so palette j sits on row j + 1: a selected palette of 2 highlights
// row 3, and -1 highlights row 0. Also sets palette_, which the three buttons act on; it stays -1
// when the key has no palette data.
void PaletteKeyCellInspector::fill_palettes() {
    page_->filling_ = true;
    page_->palettes_->clear();
    palette_names_.clear();
    palette_ = -1;
    if (models_ != nullptr && model_ >= 0 && model_ < models_->count()) {
        page_->palettes_->addItem(QStringLiteral("(Default palette)"));
        for (int j = 0; j < models_->palette_count_of(model_); ++j) {
            palette_names_.push_back(models_->palette_name_of(model_, j));
            page_->palettes_->addItem(text_of(palette_names_.back()));
        }
        if (key_ != nullptr && key_->palette_data() != nullptr) {
            palette_ = key_->palette_data()->selected_palette(model_);
            page_->palettes_->setCurrentRow(palette_ + 1);
        }
    }
    page_->filling_ = false;
}

// Turns the row back into a palette index: row 3 gives 2, and row 0 gives -1 for the default
// palette. choosing_ blocks a nested call while the choice is being made, and reset_model_ is
// cleared so that the refresh keeps the model the user was on.
void PaletteKeyCellInspector::palette_chosen(int row) {
    if (choosing_) return;
    reset_model_ = false;
    choosing_ = true;
    choose_palette(key_, model_, row - 1);
    choosing_ = false;
    inspect();
}

// With the default palette selected palette_ is -1, and edit_palette answers with an alert asking
// for a choice.
void PaletteKeyCellInspector::edit_clicked() {
    if (model_ < 0) return;
    WaitCursor wait;
    edit_palette(key_, model_, palette_);
}

void PaletteKeyCellInspector::new_clicked() {
    if (model_ < 0) return;
    WaitCursor wait;
    // Cleared before the operation, so that a refresh keeps the current model instead of jumping
    // to the first.
    reset_model_ = false;
    duplicate_palette(key_, model_, palette_);
    inspect();
    // Set again explicitly, so later selections start at the first model even if inspect() did not
    // refresh the page.
    reset_model_ = true;
}

// Works like new_clicked, with the shown model kept; delete_palette itself reports a default
// selection or a refused first palette.
void PaletteKeyCellInspector::delete_clicked() {
    if (model_ < 0) return;
    WaitCursor wait;
    reset_model_ = false;
    delete_palette(key_, model_, palette_);
    inspect();
}
