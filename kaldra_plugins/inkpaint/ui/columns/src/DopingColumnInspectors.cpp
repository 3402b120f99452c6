/*
 * Runs two inspector pages for doping columns: one edits the settings of the selected columns, the
 * other removes artwork from, or renames, the drawings behind the selected key cells. Each page is
 * a Qt widget that passes clicks to a process-wide inspector object, which finds the current
 * selection afresh through inspected(). Page values travel through plain members:
 * update_data(true) copies widgets into them, update_data(false) copies them back. Most edits
 * become Change objects that are applied first, then added to the column's sheet, then committed
 * as an undo step. Replacing a level and renaming a drawing follow that same order.
 */
#include "DopingColumnInspectors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "BaseSceneAsset.h"
#include "CNodeInkPaint.h"
#include "CallbackColourWell.h"
#include "ColourModelUpdate.h"
#include "Column.h"
#include "ControlResizer.h"
#include "DialogControls.h"
#include "DopingCellData.h"
#include "DopingColumnChanges.h"
#include "DopingColumnViews.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "DrawingList.h"
#include "EvaluationLock.h"
#include "FileRequester.h"
#include "InspectedSubColumns.h"
#include "KeyCell.h"
#include "LevelChecker.h"
#include "LevelDialogHooks.h"
#include "LevelInspector_PBC.h"
#include "MeasureUnits.h"
#include "PageMinimumSize.h"
#include "PageRadios.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "RenameDrawingsChange.h"
#include "XSheet.h"
#include "XSheetCanvas.h"

namespace {

// Widgets carry their numeric id, written in decimal, as object name.
// MFCDopingKeyCellInspector::button() finds its buttons by this same text, so both sides must go
// through this function.
QString id_name(int id) { return QString::number(id); }

// Text crosses between the two string classes as UTF-8 in both directions. A null c_str() becomes
// an empty QString here.
QString qt(const QORString& s) { return QString::fromUtf8(s.c_str() != nullptr ? s.c_str() : ""); }
QORString qor(const QString& s) { return QORString(s.toUtf8().constData()); }

// The unit types the pegging list offers, in order.
constexpr int kUnitTypes[] = {1, 2, 3, 4, 5, 8};

// Gives null when the column has no view or when its view is of another class, so callers test the
// result before use.
DopingSubColumnView* view_of(DopingSubColumn* column) {
    return dynamic_cast<DopingSubColumnView*>(SubColumnView::view_of(column));
}

// The unit type of the view's converter wins over the one stored in the column. The stored value
// answers when there is no doping view or the view has no converter.
int units_of(DopingSubColumn* column) {
    DopingSubColumnView* view = view_of(column);
    return view != nullptr && view->pegging_units_converter() != nullptr ? view->pegging_units_converter()->type()
                                                                          : column->pegging_units();
}

int display_of(DopingSubColumn* column) {
    DopingSubColumnView* view = view_of(column);
    return view != nullptr ? view->pegging_display() : column->pegging_display();
}

// Accepts a null column, and gives null as well when the column's level is some other kind of
// node. That lets callers chain it without a check of their own.
CNodeInkPaint* node_of(const DopingSubColumn* column) {
    return column != nullptr ? dynamic_cast<CNodeInkPaint*>(column->level()) : nullptr;
}

// The common answer over the columns: the value, -1 when they differ or none.
template <typename F>
int common(const std::vector<DopingSubColumn*>& columns, F value) {
    // With values 1, 1 the answer is 1; with 1, 0 the second column ends the loop with -1. A
    // column whose own value is -1 can't be told from a mixed selection.
    int out = -1;
    bool first = true;
    for (DopingSubColumn* c : columns) {
        const int v = value(c);
        // The flag marks the first column, because out starts at -1 and so can't itself show
        // whether a value has been taken yet.
        if (first) out = v;
        else if (v != out) return -1;
        first = false;
    }
    return out;
}

// The changes of one step, gathered over the columns: each is applied when
// made, handed to its column's sheet, and the step is committed once.
class StepRecorder {
public:
    // A column without a view or sheet still gets its change, but nothing can record it for undo,
    // so it is deleted at once. Otherwise the sheet receives the pointer and the change must not
    // be deleted here.
    void add(DopingSubColumn* column, Change* change) {
        SubColumnView* view = SubColumnView::view_of(column);
        XSheet* s = view != nullptr ? view->inq_xsheet() : nullptr;
        if (s == nullptr) {
            change->apply();
            delete change;
            return;
        }
        // The first sheet met is the one commit() will close the step on, and its canvas is the
        // one redrawn. A step therefore relies on its columns sharing one sheet.
        if (sheet_ == nullptr) {
            sheet_ = s;
            canvas_ = view->inq_xsheet_canvas();
        }
        change->apply();
        s->add_change(change);
    }
    // Must come after the last add(). It does nothing when no change reached a sheet, so no empty
    // step is committed.
    void commit(const char* key) {
        if (sheet_ == nullptr) return;
        sheet_->commit_changes(QORMessage(key));
        if (canvas_ != nullptr) canvas_->damage();
    }

private:
    XSheet* sheet_ = nullptr;
    XSheetCanvas* canvas_ = nullptr;
};

QGroupBox* group(QWidget* page, int id, const char* title) {
    auto* box = new QGroupBox(QString::fromUtf8(title), page);
    box->setObjectName(id_name(id));
    return box;
}

// The index becomes the button's id in the group, which checkedId() returns later. For these pages
// it is also the setting's value, so renumbering the buttons changes what is stored. The button
// gets its parent from the layout it is added to.
QRadioButton* radio(QButtonGroup* buttons, QLayout* layout, int id, const char* text, int index) {
    auto* b = new QRadioButton(QString::fromUtf8(text));
    b->setObjectName(id_name(id));
    buttons->addButton(b, index);
    layout->addWidget(b);
    return b;
}

QPushButton* push(QWidget* page, QLayout* layout, int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), page);
    b->setObjectName(id_name(id));
    layout->addWidget(b);
    return b;
}

// The hidden statics that span the page.
void add_references(QWidget* page, std::initializer_list<int> ids) {
    // These labels stay hidden and disabled. They exist as named children of the page and take no
    // place in a layout.
    for (int id : ids) {
        auto* reference = new QLabel(QStringLiteral("Static"), page);
        reference->setObjectName(id_name(id));
        reference->setEnabled(false);
        reference->hide();
    }
}

}  // namespace

// ---- The column page ----------------------------------------------------------

MFCDopingColumnInspector::MFCDopingColumnInspector(DopingColumnInspector& owner) : owner_(owner) {
    setObjectName(QStringLiteral("MFCDopingColumnInspector"));
    setWindowTitle(QStringLiteral("Doping Column Inspector"));
    auto* layout = new QVBoxLayout(this);

    auto* path_row = new QHBoxLayout;
    path_ = new QLineEdit(this);
    path_->setObjectName(id_name(kPath));
    path_->setReadOnly(true);
    path_row->addWidget(path_, 1);
    auto* replace = push(this, path_row, kReplaceLevel, "Replace Level...");
    auto* refresh = push(this, path_row, kRefresh, "Refresh");
    layout->addLayout(path_row);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);

    QGroupBox* pegging = group(this, kPeggingGroup, "Pegging Display");
    auto* pegging_layout = new QVBoxLayout(pegging);
    pegging_ = new QButtonGroup(this);
    // The ids 0, 1 and 2 are the pegging display values themselves. refresh_page() and the click
    // handler both limit the value to this range.
    radio(pegging_, pegging_layout, kPegLetters, "Peg Letters", 0);
    radio(pegging_, pegging_layout, kNumeric, "Numeric", 1);
    radio(pegging_, pegging_layout, kPegNone, "None", 2);
    units_ = new QComboBox(pegging);
    units_->setObjectName(id_name(kUnits));
    pegging_layout->addWidget(units_);
    left->addWidget(pegging);

    QGroupBox* display = group(this, kDisplayGroup, "Display Options");
    auto* display_layout = new QVBoxLayout(display);
    dpi_ = new QCheckBox(QStringLiteral("DPI"), display);
    dpi_->setObjectName(id_name(kDpi));
    display_layout->addWidget(dpi_);
    orientation_ = new QCheckBox(QStringLiteral("Paper Orientation"), display);
    orientation_->setObjectName(id_name(kOrientation));
    display_layout->addWidget(orientation_);
    left->addWidget(display);

    QGroupBox* name = group(this, kNameGroup, "Name");
    auto* name_layout = new QVBoxLayout(name);
    name_ = new QLineEdit(name);
    name_->setObjectName(id_name(kName));
    name_layout->addWidget(name_);
    right->addWidget(name);

    QGroupBox* format = group(this, kFormatGroup, "Format");
    auto* format_layout = new QVBoxLayout(format);
    format_ = new QButtonGroup(this);
    // Id 1 means that the prefix comes first and 0 that it comes last, matching the 1 and 0 that
    // prefix_first() gives.
    radio(format_, format_layout, kPostfix, "Postfix", 0);
    radio(format_, format_layout, kPrefix, "Prefix", 1);
    right->addWidget(format);

    QGroupBox* colour = group(this, kLineColourGroup, "Line Test Color");
    auto* colour_layout = new QVBoxLayout(colour);
    // The well reports a change through this callback, not a signal. The filling_ test keeps a
    // colour set by update_data(false) from being written back to the columns.
    well_ = new CallbackColourWell(colour, [this] {
        if (filling_) return;
        update_data(true);
        owner_.set_line_colour(line_test_colour);
    });
    well_->setObjectName(id_name(kLineColour));
    well_->set_control_id(kLineColour);
    well_->setMinimumSize(40, 24);
    well_->register_drop_target();
    colour_layout->addWidget(well_);
    right->addWidget(colour);

    auto* bottom = new QHBoxLayout;
    registration_ = new QCheckBox(QStringLiteral("Can Edit Registration"), this);
    registration_->setObjectName(id_name(kCanEditRegistration));
    bottom->addWidget(registration_);
    bottom->addStretch(1);
    auto* naming = push(this, bottom, kNamingPanel, "Naming Panel...");
    layout->addLayout(bottom);
    layout->addStretch(1);
    add_references(this, {kEdgeReference, kReference});

    // The units are passed along only to be kept. When the columns differ, pegging_units() gives
    // -1, which set_pegging() reads as "leave each column's units alone".
    connect(pegging_, &QButtonGroup::idClicked, this, [this](int) {
        if (filling_) return;
        update_data(true);
        if (pegging_choice >= 0 && pegging_choice <= 2) owner_.set_pegging(pegging_choice, owner_.pegging_units());
    });
    connect(units_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (filling_ || index < 0) return;
        update_data(true);
        // The unit type is the item's data and not its row: the last row has index 5 but holds
        // type 8.
        owner_.set_pegging(owner_.pegging_display(), units_->itemData(index).toInt());
    });
    connect(format_, &QButtonGroup::idClicked, this, [this](int) {
        if (filling_) return;
        update_data(true);
        owner_.set_prefix_first(format_choice);
    });
    connect(dpi_, &QCheckBox::clicked, this, [this] {
        if (filling_) return;
        update_data(true);
        // The owner learns which option was clicked, 0 for DPI and 1 for paper orientation, but
        // not the box's new state. The change is made per column by DisplayOptionChange.
        owner_.toggle_display_option(0);
    });
    connect(orientation_, &QCheckBox::clicked, this, [this] {
        if (filling_) return;
        update_data(true);
        owner_.toggle_display_option(1);
    });
    connect(registration_, &QCheckBox::clicked, this, [this] {
        if (filling_) return;
        update_data(true);
        owner_.set_registration_editable(can_edit_registration != 0);
    });
    // Only a typed name is taken: leaving a box the page filled (empty over
    // several columns) must not clear their prefixes.
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        if (filling_ || !name_->isModified()) return;
        // Cleared before set_prefix() runs, since editingFinished can come twice for one edit,
        // once for Enter and again when the box loses focus. The second signal then finds the box
        // unmodified and is ignored.
        name_->setModified(false);
        update_data(true);
        owner_.set_prefix(name_text);
    });
    connect(replace, &QPushButton::clicked, this, [this] { owner_.replace_level(); });
    connect(refresh, &QPushButton::clicked, this, [this] { owner_.check_inspected_levels(); });
    connect(naming, &QPushButton::clicked, this, [this] { owner_.open_naming_panel(); });
}

// Saving reads the widgets into the public members and changes nothing in the columns. Loading
// does the reverse under filling_, which the edit handlers test, so that filling the page can't be
// mistaken for the user's input.
void MFCDopingColumnInspector::update_data(bool save) {
    if (save) {
        pegging_choice = pegging_->checkedId();
        measure_choice = units_->currentIndex();
        name_text = qor(name_->text());
        format_choice = format_->checkedId();
        show_resolution = dpi_->isChecked() ? 1 : 0;
        show_orientation = orientation_->isChecked() ? 1 : 0;
        can_edit_registration = registration_->isChecked() ? 1 : 0;
        path_text = qor(path_->text());
        line_test_colour = well_->colour();
        return;
    }
    filling_ = true;
    check_radio(pegging_, pegging_choice);
    // An index of -1 leaves the list with no current row, which is how differing units are shown.
    units_->setCurrentIndex(measure_choice);
    name_->setText(qt(name_text));
    name_->setModified(false);
    check_radio(format_, format_choice);
    dpi_->setChecked(show_resolution != 0);
    orientation_->setChecked(show_orientation != 0);
    registration_->setChecked(can_edit_registration != 0);
    path_->setText(qt(path_text));
    well_->set_colour(line_test_colour);
    filling_ = false;
}

// ---- DopingColumnInspector ----------------------------------------------------

DopingColumnInspector& DopingColumnInspector::instance() {
    static auto* one = new DopingColumnInspector;  // kept for the process, as the inspector's pages are
    return *one;
}

// The resizer is measured from the finished page, so page_ has to be declared before resizer_ in
// the class: members are initialised in the order of declaration. The page gets a reference to an
// inspector still under construction, and its constructor only stores it for later clicks.
DopingColumnInspector::DopingColumnInspector()
    : page_(std::make_unique<MFCDopingColumnInspector>(*this)), resizer_(page_minimum_size(*page_)) {}

DopingColumnInspector::~DopingColumnInspector() = default;

// The list is built anew on each call and holds only the doping columns among the inspected ones.
// Sub-columns of other classes are dropped silently.
std::vector<DopingSubColumn*> DopingColumnInspector::inspected() const {
    std::vector<DopingSubColumn*> out;
    for (SubColumn* s : subcolumns_of(this, inspected_subcolumns()))
        if (auto* d = dynamic_cast<DopingSubColumn*>(s)) out.push_back(d);
    return out;
}

// Fills the page's members from the columns, then loads them into the widgets with the final
// update_data(false). The getters used here ask inspected() themselves; items only decides whether
// a single name and path are shown and whether the registration box is enabled.
void DopingColumnInspector::refresh_page(const std::vector<SubColumn*>& items) {
    MFCDopingColumnInspector& p = *page_;
    p.update_data(true);
    p.format_choice = prefix_first();
    p.show_resolution = shows_dpi();
    p.show_orientation = shows_orientation();
    const int display = pegging_display();
    // A display value outside 0 to 2 has no radio button, so it becomes -1, no choice.
    p.pegging_choice = display >= 0 && display <= 2 ? display : -1;
    std::vector<DopingSubColumn*> shown;
    for (SubColumn* s : subcolumns_of(this, items))
        if (auto* d = dynamic_cast<DopingSubColumn*>(s)) shown.push_back(d);
    if (shown.size() == 1) {
        std::unique_ptr<QORString> name = prefix();
        std::unique_ptr<QORString> path = level_path();
        p.name_text = name != nullptr ? *name : QORString("");
        p.path_text = path != nullptr ? *path : QORString("");
    } else {
        // The name box is emptied instead of showing the "Multiple" that prefix() can give, so
        // that this word never stands in an editable box as if it were a prefix.
        p.name_text = QORString("");
        p.path_text = QORString("Multiple");
    }
    p.line_test_colour = line_colour();
    p.measure_choice = -1;
    QComboBox* units = p.units_list();
    // The list is refilled on each refresh, so without this the units would pile up.
    units->clear();
    const int common_units = pegging_units();
    for (int type : kUnitTypes) {
        // The count taken before addItem() is the row the new item will get. If the common type is
        // 8, five rows are already there and the choice is 5. With mixed units, or a type that
        // isn't offered, the choice stays -1.
        if (type == common_units) p.measure_choice = units->count();
        units->addItem(qt(measure_unit_name(type)), type);
    }
    // The box shows whether every inspected level allows registration edits.
    p.can_edit_registration = registration_editable() ? 1 : 0;
    p.update_data(false);
    p.registration_box()->setEnabled(!shown.empty());
}

// A column without a doping view or a sheet is skipped, since the change works on the view and is
// undone through the sheet. With three columns selected, three undo steps result.
void DopingColumnInspector::toggle_display_option(int which) {
    for (DopingSubColumn* column : inspected()) {
        DopingSubColumnView* view = view_of(column);
        XSheet* sheet = view != nullptr ? view->inq_xsheet() : nullptr;
        if (sheet == nullptr) continue;
        auto* change = new DisplayOptionChange(view, which);
        change->apply();
        sheet->add_change(change);
        if (XSheetCanvas* canvas = view->inq_xsheet_canvas()) canvas->damage();
        // Each column's toggle is a step of its own.
        sheet->commit_changes(QORMessage("kalinkpaint/UndoDisplayChange"));
    }
}

// A negative argument means "keep what each column has". With units 1 and 3 on two columns,
// set_pegging(1, -1) gives both display 1 while their units stay 1 and 3.
void DopingColumnInspector::set_pegging(int display, int units) {
    StepRecorder step;
    bool changed = false;
    for (DopingSubColumn* column : inspected()) {
        const int d = display >= 0 ? display : display_of(column);
        const int u = units >= 0 ? units : units_of(column);
        // Columns that already have both values add no change, and if that holds for all of them
        // nothing is committed, so undo gains no step without effect.
        if (d == display_of(column) && u == units_of(column)) continue;
        step.add(column, ColumnSettingChange::pegging(column, d, u));
        changed = true;
    }
    if (changed) step.commit("kalinkpaint/UndoFormatChange");
}

void DopingColumnInspector::set_prefix_first(int value) {
    // checkedId() gives -1 when neither format button is checked. That is no choice, so no column
    // is touched.
    if (value < 0) return;
    StepRecorder step;
    bool changed = false;
    for (DopingSubColumn* column : inspected()) {
        if (column->prefix_first() == (value != 0)) continue;
        step.add(column, ColumnSettingChange::placement(column, value != 0));
        changed = true;
    }
    if (changed) step.commit("kalinkpaint/UndoFormatChange");
}

void DopingColumnInspector::set_prefix(const QORString& text) {
    std::string s = text.c_str() != nullptr ? text.c_str() : "";
    // The prefix is cut to seven bytes before the spaces are replaced: "my level name" becomes "my
    // leve" and then "my_leve". The comparison below uses this final form, so retyping the same
    // name makes no change.
    s = s.substr(0, 7);
    for (char& c : s)
        if (c == ' ') c = '_';
    const QORString prefix(s.c_str());
    StepRecorder step;
    bool changed = false;
    for (DopingSubColumn* column : inspected()) {
        if (column->prefix() == prefix) continue;
        step.add(column, ColumnSettingChange::prefix(column, prefix));
        changed = true;
    }
    if (changed) step.commit("kalinkpaint/UndoPrefixChange");
    // Runs even when no column changed, so that the page shows the prefix as stored and not as
    // typed.
    inspect();
}

void DopingColumnInspector::set_line_colour(const QORColour& colour) {
    for (DopingSubColumn* column : inspected()) {
        column->set_colour(colour);
        // A column whose level is another kind of node still takes the colour; there is just no
        // ink and paint node to invalidate.
        if (CNodeInkPaint* node = node_of(column)) node->invalidate();
    }
}

// The flag belongs to the level node and not to the column. Columns without such a node are passed
// over, and registration_editable() counts them as not editable.
void DopingColumnInspector::set_registration_editable(bool flag) {
    for (DopingSubColumn* column : inspected())
        if (CNodeInkPaint* node = node_of(column)) node->set_asset_flag(flag);
}

void DopingColumnInspector::replace_level() {
    // The null entry ends the list of file types.
    static const char* const kinds[] = {"lvl", nullptr};
    // Only the first inspected column is replaced, since every path through the body returns.
    // Cancelling the requester leaves the page as it is; after a choice the page is refreshed
    // whether or not the replacement went through.
    for (DopingSubColumn* column : inspected()) {
        FileRequester requester(QORString("Replace Level"));
        if (!requester.choose_type_list(kinds)) return;
        const QORString path = requester.first_selected_path();
        if (!path.is_empty()) replace_column_level(*column, path);
        inspect();
        return;
    }
}

void DopingColumnInspector::check_inspected_levels() {
    const std::vector<DopingSubColumn*> columns = inspected();
    LevelChecker& checker = LevelChecker::instance();
    // The checker is shared by the whole process, so the columns of an earlier check must be
    // cleared before new ones are added.
    checker.clear();
    XSheet* sheet = nullptr;
    for (DopingSubColumn* column : columns) {
        // Each column flushes its drawings before the checker takes it. The sheet comes from the
        // first column that has a view with one, and without a sheet the check isn't run.
        column->flush_drawings();
        checker.add(column);
        if (sheet == nullptr)
            if (SubColumnView* view = SubColumnView::view_of(column)) sheet = view->inq_xsheet();
    }
    if (sheet != nullptr && checker.has_groups()) checker.run(*sheet);
    inspect();
}

void DopingColumnInspector::open_naming_panel() {
    // The naming dialog is reached through installed hooks. With none installed the button does
    // nothing.
    LevelDialogHooks* hooks = LevelDialogHooks::installed();
    if (hooks == nullptr) return;
    for (DopingSubColumn* column : inspected()) {
        auto* node = dynamic_cast<CNodeInkPaint*>(column->level());
        // The drawing list is passed by reference, so columns whose level has no list have to be
        // skipped. Each remaining column is set up in turn.
        if (node != nullptr && node->drawing_list() != nullptr) hooks->set_up_key_naming(*column, *node->drawing_list(), true);
    }
    inspect();
}

int DopingColumnInspector::prefix_first() const {
    return common(inspected(), [](DopingSubColumn* c) { return c->prefix_first() ? 1 : 0; });
}

// Unlike the units, the display is not compared across columns: the first one answers for all.
// With nothing selected it is 2, the "None" button.
int DopingColumnInspector::pegging_display() const {
    const std::vector<DopingSubColumn*> columns = inspected();
    return columns.empty() ? 2 : display_of(columns.front());
}

int DopingColumnInspector::pegging_units() const { return common(inspected(), units_of); }

// Null means no column is selected. One differing prefix is enough to give "Multiple" instead of a
// real prefix.
std::unique_ptr<QORString> DopingColumnInspector::prefix() const {
    const std::vector<DopingSubColumn*> columns = inspected();
    if (columns.empty()) return nullptr;
    for (DopingSubColumn* c : columns)
        if (c->prefix() != columns.front()->prefix()) return std::make_unique<QORString>("Multiple");
    return std::make_unique<QORString>(columns.front()->prefix());
}

QORColour DopingColumnInspector::line_colour() const {
    const std::vector<DopingSubColumn*> columns = inspected();
    return columns.empty() ? QORColour(0.0, 0.0, 0.0, 1.0, false) : columns.front()->colour_value();
}

int DopingColumnInspector::shows_dpi() const {
    const std::vector<DopingSubColumn*> columns = inspected();
    const DopingSubColumnView* view = columns.empty() ? nullptr : view_of(columns.front());
    // The conditional applies to the whole "or", so a missing view counts as showing the
    // resolution and gives 1. shows_orientation() works the same way.
    return view == nullptr || view->show_resolution() ? 1 : 0;
}

int DopingColumnInspector::shows_orientation() const {
    const std::vector<DopingSubColumn*> columns = inspected();
    const DopingSubColumnView* view = columns.empty() ? nullptr : view_of(columns.front());
    return view == nullptr || view->show_orientation() ? 1 : 0;
}

// A path is given for exactly one column; for none or several the result is null and the caller
// chooses the text.
std::unique_ptr<QORString> DopingColumnInspector::level_path() const {
    const std::vector<DopingSubColumn*> columns = inspected();
    if (columns.size() != 1) return nullptr;
    return std::make_unique<QORString>(columns.front()->level_path());
}

// One level without the flag, or one column without an ink and paint node, makes the answer false.
// An empty selection is false too, though the loop alone would have let it through.
bool DopingColumnInspector::registration_editable() const {
    const std::vector<DopingSubColumn*> columns = inspected();
    if (columns.empty()) return false;
    for (DopingSubColumn* c : columns) {
        CNodeInkPaint* node = node_of(c);
        if (node == nullptr || !node->asset_flag()) return false;
    }
    return true;
}

// ---- Replacing a level --------------------------------------------------------

namespace {

// Begins and ends the level dialogs' interactive handling of missing files.
class LevelDialogScope {
public:
    // The hooks found here are kept, so end() goes to the same object that got begin(), even if
    // other hooks are installed in between.
    LevelDialogScope() : hooks_(LevelDialogHooks::installed()) {
        if (hooks_ != nullptr) hooks_->begin();
    }
    ~LevelDialogScope() {
        if (hooks_ != nullptr) hooks_->end();
    }
    // A copy would call end() a second time for a single begin(), so copying is ruled out.
    LevelDialogScope(const LevelDialogScope&) = delete;
    LevelDialogScope& operator=(const LevelDialogScope&) = delete;

private:
    LevelDialogHooks* hooks_;
};

}  // namespace

bool replace_column_level(DopingSubColumn& column, const QORString& path) {
    // Declared before the checks so that every early return below also ends the interactive
    // handling.
    LevelDialogScope scope;
    CNodeInkPaint* node = node_of(&column);
    auto* parent = dynamic_cast<Column*>(column.parent());
    SubColumnView* view = SubColumnView::view_of(&column);
    XSheet* sheet = view != nullptr ? view->inq_xsheet() : nullptr;
    QORAssetManager* assets = node != nullptr ? node->scene_assets() : nullptr;
    // Everything the swap needs is tested before anything is altered, so a false result from here
    // leaves the column and the assets as they were.
    if (node == nullptr || parent == nullptr || sheet == nullptr || assets == nullptr || path.is_empty()) return false;
    // Held by a unique_ptr because two returns follow before the change takes it over; release()
    // hands it on further down.
    auto folder = std::make_unique<QORFileReference>(path, 0, true);
    // A true result calls the replacement off. This has to come before add_reference(), so that a
    // refused level isn't added to the scene's assets.
    if (check_colour_model_update(*folder, 0, 0)) return false;
    BaseSceneAsset* asset = assets->add_reference(QORFileReference(path, 0, true), kLevelAssets);
    if (asset == nullptr) return false;
    // The old column's selection is dropped while its view is still the one in the sheet, before
    // the change swaps the column out.
    view->set_selected(false);
    view->deselect_cells();
    auto* fresh = new DopingSubColumn(true);
    fresh->set_name(QORString("Ink&Paint"));
    // The level node finds its drawing track by the track's id.
    fresh->set_id(column.id());
    fresh->make_header_cells();
    // The change receives the folder reference, the asset and both columns. The new column must
    // have its name, id and header cells by now, because apply() puts it to use at once.
    auto* change = new ReplaceLevelChange(folder.release(), asset, &column, fresh);
    change->apply();
    sheet->add_change(change);
    // Asked for only after apply(), and still allowed to be missing. In that case the refresh and
    // redraw are left out but the step is committed all the same.
    if (SubColumnView* fresh_view = SubColumnView::view_of(fresh)) {
        fresh_view->refresh();
        if (XSheetCanvas* canvas = fresh_view->inq_xsheet_canvas()) canvas->damage();
    }
    sheet->commit_changes(QORMessage("kalinkpaint/UndoReplaceLevel"));
    return true;
}

// ---- The "Rename Drawing" dialog ----------------------------------------------

RenameDrawingDialog::RenameDrawingDialog(DopingKeyCellInspector& owner, QWidget* parent)
    : QDialog(parent), owner_(owner) {
    setObjectName(QStringLiteral("347"));
    setWindowTitle(QStringLiteral("Rename Drawing"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto line = [this](int id, bool read_only) {
        auto* e = new QLineEdit(this);
        e->setObjectName(id_name(id));
        e->setReadOnly(read_only);
        return e;
    };
    old_name_ = line(kOldName, true);
    new_name_ = line(kNewName, true);
    number_ = line(kNumber, false);
    // Accepts whole numbers from 0 to 9999. An empty box is dealt with in check_validity(), which
    // keeps OK disabled.
    number_->setValidator(new QIntValidator(0, 9999, number_));
    letter_ = line(kLetter, false);
    letter_->setMaxLength(1);
    form->addRow(QStringLiteral("Old Name"), old_name_);
    form->addRow(QStringLiteral("Number"), number_);
    form->addRow(QStringLiteral("Letter"), letter_);
    form->addRow(QStringLiteral("New Name"), new_name_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(id_name(kOk));
    ok_->setDefault(true);
    // OK stays off until check_validity() has found a number that is free.
    ok_->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(id_name(kCancel));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // The fields must be saved before accept() closes the dialog, since ask_rename_drawing()
        // reads the members and not the boxes.
        update_data(true);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in either box commits it, as the sheet's dialogs do.
    subclass_dialog_control(letter_, true);
    subclass_dialog_control(number_, true);
    // textEdited is sent for the user's typing but not for setText(), so letter_changed() can put
    // the old letter back without calling itself again.
    connect(letter_, &QLineEdit::textEdited, this, [this] { letter_changed(); });
    connect(number_, &QLineEdit::editingFinished, this, [this] { number_left(); });
}

// Loading also records the letter as previous_letter_, the text that letter_changed() falls back
// on. The caller therefore has to load the dialog once before showing it.
void RenameDrawingDialog::update_data(bool save) {
    if (save) {
        old_name = qor(old_name_->text());
        new_name = qor(new_name_->text());
        letter = qor(letter_->text());
        number = number_->text().toInt();
        return;
    }
    old_name_->setText(qt(old_name));
    new_name_->setText(qt(new_name));
    letter_->setText(qt(letter));
    previous_letter_ = letter_->text();
    number_->setText(QString::number(number));
}

void RenameDrawingDialog::letter_changed() {
    // Only A to Z in either case is taken. If "b" is replaced by "7", the box goes back to "b". An
    // empty box is allowed and means no letter; its null QChar lies outside both ranges, hence the
    // separate isEmpty() test.
    const QString text = letter_->text();
    const QChar first = text.isEmpty() ? QChar() : text.at(0);
    const bool letter = (first >= QLatin1Char('A') && first <= QLatin1Char('Z')) ||
                        (first >= QLatin1Char('a') && first <= QLatin1Char('z'));
    if (!text.isEmpty() && !letter) letter_->setText(previous_letter_);
    previous_letter_ = letter_->text();
    check_validity();
}

void RenameDrawingDialog::number_left() {
    update_data(true);
    check_validity();
}

// Reads the boxes and not the members, so it is right during typing, before anything is saved.
// Number "12" with letter "a" previews as "12a", and OK is enabled only if the owner finds no
// drawing of that number and letter.
void RenameDrawingDialog::check_validity() {
    const QString text = letter_->text();
    const QORString suffix(text.isEmpty() ? "" : text.left(1).toUtf8().constData());
    // The new name shows what OK would give the drawing.
    new_name_->setText(number_->text() + text.left(1));
    ok_->setEnabled(!number_->text().isEmpty() && owner_.drawing_number_is_free(number_->text().toInt(), suffix));
}

// ---- The key page -------------------------------------------------------------

MFCDopingKeyCellInspector::MFCDopingKeyCellInspector(DopingKeyCellInspector& owner) {
    setObjectName(QStringLiteral("MFCDopingKeyCellInspector"));
    setWindowTitle(QStringLiteral("Doping Key Cell"));
    auto* layout = new QVBoxLayout(this);
    // The three removals are the level inspector's, at its levels 0, 1 and 2.
    const std::pair<int, const char*> removals[] = {
        {kRemoveInkPaint, "Remove Ink Paint"}, {kRemoveImageProcessing, "Remove Image Processing"},
        {kRemoveScanning, "Remove Scanning"}};
    // The loop index is both the row in the table and the level passed to remove_artwork(), so the
    // order of the rows matters.
    for (int level = 0; level < 3; ++level) {
        QPushButton* b = push(this, layout, removals[level].first, removals[level].second);
        // The level is captured by value because the loop variable is gone by the time of a click.
        // The owner may be held by reference, as it owns this page and so outlives it.
        connect(b, &QPushButton::clicked, this, [&owner, level] { owner.remove_artwork(level); });
    }
    QPushButton* rename = push(this, layout, kRenameDrawing, "Rename Drawing");
    layout->addStretch(1);
    add_references(this, {kReference});
    connect(rename, &QPushButton::clicked, this, [&owner] { owner.rename_drawing(); });
}

// Finds the button by the object name that push() gave it, and returns null for an id that no
// button on the page has.
QPushButton* MFCDopingKeyCellInspector::button(int id) const { return findChild<QPushButton*>(id_name(id)); }

DopingKeyCellInspector& DopingKeyCellInspector::instance() {
    static auto* one = new DopingKeyCellInspector;  // made on first use, kept for the process
    return *one;
}

DopingKeyCellInspector::DopingKeyCellInspector() = default;

DopingKeyCellInspector::~DopingKeyCellInspector() = default;

// The page is built when first asked for, and the resizer is measured from it at that moment.
// Until then page_ is null, which ask_rename_drawing() allows for.
QWidget* DopingKeyCellInspector::page_widget() {
    if (page_ == nullptr) {
        page_ = std::make_unique<MFCDopingKeyCellInspector>(*this);
        resizer_ = page_minimum_size(*page_);
    }
    return page_.get();
}

std::vector<DopingKeyCell*> DopingKeyCellInspector::inspected() const {
    std::vector<DopingKeyCell*> out;
    for (KeyCell* k : key_cells_of(this, inspected_key_cells()))
        if (auto* d = dynamic_cast<DopingKeyCell*>(k)) out.push_back(d);
    return out;
}

// All names are gathered before the first removal, so nothing is removed while the inspected keys
// are still being walked. Three keys showing drawings 1, 1 and 2 on one track make one entry with
// two names.
void DopingKeyCellInspector::remove_artwork(int level) {
    // The drawings the inspected keys show, once each, by track.
    std::vector<std::pair<DopingSubColumn*, std::vector<QORString>>> by_track;
    for (DopingKeyCell* key : inspected()) {
        auto* track = dynamic_cast<DopingSubColumn*>(key->subcolumn());
        DopingCellData* data = key->doping_data();
        if (track == nullptr || data == nullptr) continue;
        auto at = std::find_if(by_track.begin(), by_track.end(), [track](const auto& t) { return t.first == track; });
        // The insertion can move the vector's storage, so the iterator is taken again from its
        // result.
        if (at == by_track.end()) at = by_track.insert(by_track.end(), {track, {}});
        const QORString name = data->drawing_name();
        if (std::find(at->second.begin(), at->second.end(), name) == at->second.end()) at->second.push_back(name);
    }
    // A false result for one track ends the loop, and the tracks after it are left alone. Those
    // already handled are not put back here.
    for (auto& [track, names] : by_track)
        if (!remove_drawing_artwork(track, names, level)) break;
}

// Looks in the level of the first inspected key, the same key that rename_drawing() works on.
// Without a drawing list there is nothing to clash with, so any number is free.
bool DopingKeyCellInspector::drawing_number_is_free(int number, const QORString& suffix) const {
    const std::vector<DopingKeyCell*> keys = inspected();
    auto* column = keys.empty() ? nullptr : dynamic_cast<DopingSubColumn*>(keys.front()->subcolumn());
    CNodeInkPaint* node = node_of(column);
    DrawingList* list = node != nullptr ? node->drawing_list() : nullptr;
    if (list == nullptr) return true;
    // Drawings are searched by full name: level "walk", number 12 and suffix "a" give "walk 12a".
    // find_by_name() signals a miss with an index at or past the count.
    const QORString name = node->level_name() + QORString(" ") + QORString(std::to_string(number).c_str()) + suffix;
    return list->find_by_name(name) >= list->count();
}

// Shows the modal dialog and fills the two output arguments only when it is accepted. Outside the
// dialog a space stands for "no letter"; inside it that is an empty string, and the conversion is
// done here in both directions.
bool DopingKeyCellInspector::ask_rename_drawing(const QORString& text, int number, char letter, int& new_number,
                                                char& new_letter) {
    RenameDrawingDialog dialog(*this, page_ != nullptr ? page_->window() : nullptr);
    dialog.old_name = text;
    dialog.new_name = text;
    dialog.number = number;
    const char one[2] = {letter, '\0'};
    dialog.letter = QORString(letter == ' ' || letter == '\0' ? "" : one);
    dialog.update_data(false);
    // Needs update_data(false) first, because it reads the boxes. It sets the preview and the OK
    // button for the starting values, before the user has typed anything.
    dialog.check_validity();
    if (dialog.exec() != QDialog::Accepted) return false;
    new_number = dialog.number;
    new_letter = dialog.letter.length() > 0 ? dialog.letter.c_str()[0] : ' ';
    return true;
}

// Only the first inspected key is renamed. Its cell data, level node and sheet must all be there,
// otherwise the dialog isn't even opened.
void DopingKeyCellInspector::rename_drawing() {
    const std::vector<DopingKeyCell*> keys = inspected();
    DopingKeyCell* key = keys.empty() ? nullptr : keys.front();
    DopingCellData* data = key != nullptr ? key->doping_data() : nullptr;
    auto* column = key != nullptr ? dynamic_cast<DopingSubColumn*>(key->subcolumn()) : nullptr;
    CNodeInkPaint* node = node_of(column);
    SubColumnView* view = SubColumnView::view_of(column);
    XSheet* sheet = view != nullptr ? view->inq_xsheet() : nullptr;
    if (data == nullptr || node == nullptr || sheet == nullptr) return;
    const QORString old_name = data->drawing_name();
    const DrawingPlace place = drawing_place(old_name);
    // Letters are counted from 1 in the place, so 3 becomes 'c' and 26 becomes 'z'. Zero or a
    // value out of range becomes a space, which means no letter.
    const char letter = place.letter > 0 && place.letter <= 26 ? static_cast<char>('a' + place.letter - 1) : ' ';
    int number = 0;
    char new_letter = ' ';
    // A name without a usable frame number gives a negative frame, and the dialog then starts at
    // 0.
    if (!ask_rename_drawing(old_name, place.frame >= 0 ? static_cast<int>(place.frame) : 0, letter, number, new_letter))
        return;
    std::string fresh = std::to_string(number);
    // The space is left out, so number 12 without a letter gives "12", and with 'a' it gives
    // "12a".
    if (new_letter != ' ') fresh += new_letter;
    auto* change = new RenameDrawingsChange(node, {old_name}, {QORString(fresh.c_str())});
    change->apply();
    sheet->add_change(change);
    // The list is marked dirty here, separately from the recorded change.
    if (DrawingList* list = node->drawing_list()) list->set_dirty(true);
    sheet->commit_changes(QORMessage("kalinkpaint/UndoRenameDrawing"));
    if (XSheetCanvas* canvas = view->inq_xsheet_canvas()) canvas->damage();
    // Comes last, so that the page is refreshed from the renamed drawing.
    inspect();
}
