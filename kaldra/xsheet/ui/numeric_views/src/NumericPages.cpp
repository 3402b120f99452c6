/*
 * Builds the Qt widgets of three inspector pages: move column, numeric track and numeric key.
 * Showing a page calls its refresh(), which gives the back end the page's window and asks it to
 * inspect; load() goes the other way and copies the back end's state into the widgets. User
 * actions are passed to the back end and are mostly followed by refresh(), so the controls are not
 * the authority on the state. In the two numeric pages loading_ keeps handlers quiet while load()
 * fills the controls.
 */
#include "NumericPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <charconv>
#include <functional>
#include <string>

#include "MoveColumnInspectorPage.h"
#include "NumericKeyCellInspector.h"
#include "NumericSubColumnInspector.h"

namespace {

// A page widget that reads its back-end again whenever it is shown: a tab
// brought forward shows the selection as it is now.
class ShownPage : public QWidget {
public:
    explicit ShownPage(std::function<void()> shown) : shown_(std::move(shown)) {}

protected:
    void showEvent(QShowEvent* e) override {
        // The base class handles the event first; the callback runs after it, on every show and
        // not just the first.
        QWidget::showEvent(e);
        if (shown_) shown_();
    }

private:
    std::function<void()> shown_;
};

template <class W>
W* named(W* w, int id) {
    // The number becomes the object name as decimal text, so 3226 can be found among the children
    // as "3226".
    w->setObjectName(QString::number(id));
    return w;
}

// A group box of radio buttons, the buttons numbered from 0 in the group.
QGroupBox* radio_group(int id, const char* title, std::initializer_list<std::pair<int, const char*>> buttons,
                       QButtonGroup*& group, QWidget* parent) {
    auto* box = named(new QGroupBox(QString::fromUtf8(title), parent), id);
    auto* column = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    int i = 0;
    for (auto [bid, text] : buttons) {
        auto* b = named(new QRadioButton(QString::fromUtf8(text), box), bid);
        column->addWidget(b);
        // The group id is the button's place in the list, not its widget number: in the mode box
        // 3226 gets 0 and 3254 gets 3. The back ends work with these places.
        group->addButton(b, i++);
    }
    return box;
}

void check(QButtonGroup* group, int i) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while all are cleared. An index with no button, such as -1, then leaves none checked.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
    if (QAbstractButton* b = group->button(i)) b->setChecked(true);
}

// Hidden statics that frame the page (the references of the original resizer).
void reference_frames(QWidget* page, std::initializer_list<int> ids) {
    for (int id : ids) named(new QLabel(page), id)->hide();
}

}  // namespace

// ---- Move column ------------------------------------------------------------

MFCMoveColumnInspector::MFCMoveColumnInspector(MoveColumnInspectorPage* back_end)
    : back_end_(back_end), page_(std::make_unique<ShownPage>([this] { refresh(); })) {
    auto* column = new QVBoxLayout(page_.get());
    // radio_group fills modes_ through its reference parameter, so this has to come before the
    // connect below. The order of the buttons must match kModes in MoveColumnInspectorPage.
    column->addWidget(radio_group(3223, "Column mode",
                                  {{3226, "2 Subcolumns"}, {3229, "1 Subcolumn"}, {3231, "Path"}, {3254, "Radial"}},
                                  modes_, page_.get()));
    column->addStretch(1);
    reference_frames(page_.get(), {1038, 1039});
    // idClicked comes only from user clicks, so the setChecked calls in check() do not start
    // another mode change. The page is the context object, which ends the connection when the page
    // is destroyed.
    QObject::connect(modes_, &QButtonGroup::idClicked, page_.get(), [this](int radio) {
        mode_choice_ = radio;
        back_end_->set_mode(MoveColumnInspectorPage::mode_of_radio(radio));
        // The back end may have refused the mode, for instance when the user cancels the alert, so
        // it is asked again.
        refresh();
    });
}

MFCMoveColumnInspector::~MFCMoveColumnInspector() = default;

void MFCMoveColumnInspector::refresh() {
    // The window is set before inspect(), so the back end has the current one when it looks for
    // what to show.
    back_end_->set_window(window());
    back_end_->inspect();
}

void MFCMoveColumnInspector::load() {
    mode_choice_ = back_end_->mode_choice();
    check(modes_, mode_choice_);
}

// ---- Numeric track ----------------------------------------------------------

MFCNumericColumnInspector::MFCNumericColumnInspector(NumericSubColumnInspector* back_end)
    : back_end_(back_end), page_(std::make_unique<ShownPage>([this] { refresh(); })) {
    QWidget* p = page_.get();
    auto* grid = new QHBoxLayout(p);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    grid->addLayout(left);
    grid->addLayout(right);
    // In button text a single ampersand marks a shortcut letter, so it is doubled to appear as
    // one. The combo box items below take it as it is.
    left->addWidget(radio_group(3235, "Show Absolute", {{3200, "Keys && Inbetweens"}, {3201, "Keys Only"}}, absolute_, p));
    left->addWidget(radio_group(3236, "Show Increment",
                                {{3202, "No"}, {3205, "From Previous Key"}, {3207, "From Previous Frame"}}, increment_, p));
    auto* unit_box = named(new QGroupBox(QStringLiteral("Unit Type"), p), 3237);
    units_ = named(new QComboBox(unit_box), 3209);
    (new QVBoxLayout(unit_box))->addWidget(units_);
    right->addWidget(unit_box);
    auto* display_box = named(new QGroupBox(QStringLiteral("Display Type"), p), 3238);
    display_ = named(new QComboBox(display_box), 3212);
    display_->addItems({QStringLiteral("Values & Keys"), QStringLiteral("Values Only"), QStringLiteral("Keys Only"),
                        QStringLiteral("Key Values Only")});
    (new QVBoxLayout(display_box))->addWidget(display_);
    right->addWidget(display_box);
    auto* decimals_box = named(new QGroupBox(QStringLiteral("Decimal places"), p), 3239);
    decimals_ = named(new QLineEdit(decimals_box), 3214);
    (new QVBoxLayout(decimals_box))->addWidget(decimals_);
    right->addWidget(decimals_box);
    auto* graph = named(new QPushButton(QStringLiteral("Parameter Graph"), p), 3203);
    right->addWidget(graph);
    right->addStretch(1);
    reference_frames(p, {1039, 1040});

    // The clicked id is ignored because code_chosen() reads all three controls together.
    QObject::connect(absolute_, &QButtonGroup::idClicked, p, [this](int) { code_chosen(); });
    QObject::connect(increment_, &QButtonGroup::idClicked, p, [this](int) { code_chosen(); });
    QObject::connect(display_, &QComboBox::activated, p, [this](int) { code_chosen(); });
    QObject::connect(units_, &QComboBox::activated, p, [this](int i) {
        if (loading_ || i < 0) return;
        // The unit's type is taken from the item's data, as its place in the list need not equal
        // the type.
        back_end_->set_unit_type(units_->itemData(i).toInt());
        refresh();
    });
    QObject::connect(decimals_, &QLineEdit::editingFinished, p, [this] {
        if (loading_) return;
        const std::string t = decimals_->text().trimmed().toStdString();
        int n = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
        // The whole text must be a number: "3" is accepted, while "3a" stops at the "a" and is
        // rejected, as is an empty field. refresh() follows in either case.
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) back_end_->set_decimal_places(n);
        refresh();
    });
    QObject::connect(graph, &QPushButton::clicked, p, [this] { back_end_->open_parameter_graph(); });
}

MFCNumericColumnInspector::~MFCNumericColumnInspector() = default;

void MFCNumericColumnInspector::code_chosen() {
    if (loading_) return;
    // Display type, increment and absolute are stored as one code, so changing one control sends
    // the current state of the other two as well.
    back_end_->set_display_code(NumericSubColumnInspector::code_of(display_->currentIndex(),
                                                                    increment_->checkedId(), absolute_->checkedId()));
    refresh();
}

void MFCNumericColumnInspector::refresh() {
    back_end_->set_window(window());
    back_end_->inspect();
}

void MFCNumericColumnInspector::load() {
    // Set before the first widget is touched and cleared at the end, so handlers that check it
    // ignore signals raised by the filling.
    loading_ = true;
    const NumericSubColumnInspector::PageState s = back_end_->page_state();
    check(absolute_, s.absolute);
    check(increment_, s.increment);
    display_->setCurrentIndex(s.display_type);
    // The unit list is rebuilt on each load, and the current index is set only after the items it
    // refers to exist.
    units_->clear();
    for (const auto& [name, type] : s.units) units_->addItem(QString::fromUtf8(name.c_str()), type);
    units_->setCurrentIndex(s.unit);
    // A negative count shows as an empty field, which the handler above will not parse, so leaving
    // it empty changes nothing.
    decimals_->setText(s.decimals >= 0 ? QString::number(s.decimals) : QString());
    loading_ = false;
}

// ---- Numeric key ------------------------------------------------------------

MFCNumericKeyCellInspector::MFCNumericKeyCellInspector(NumericKeyCellInspector* back_end)
    : back_end_(back_end), page_(std::make_unique<ShownPage>([this] { refresh(); })) {
    QWidget* p = page_.get();
    auto* column = new QVBoxLayout(p);
    auto* value_box = named(new QGroupBox(QStringLiteral("Value"), p), 1941);
    value_ = named(new QLineEdit(value_box), 1037);
    (new QVBoxLayout(value_box))->addWidget(value_);
    column->addWidget(value_box);
    auto* ratio_box = named(new QGroupBox(QStringLiteral("Ratio"), p), 1942);
    auto* ratio = new QVBoxLayout(ratio_box);
    ratioed_ = named(new QCheckBox(QStringLiteral("Ratioed"), ratio_box), 3217);
    ratio_panel_ = named(new QPushButton(QStringLiteral("Ratio Panel"), ratio_box), 3220);
    ratio->addWidget(ratioed_);
    ratio->addWidget(ratio_panel_);
    column->addWidget(ratio_box);
    auto* graph = named(new QPushButton(QStringLiteral("Parameter Graph"), p), 3234);
    column->addWidget(graph);
    column->addStretch(1);
    reference_frames(p, {1040});

    // clicked is used because it comes from the user and not from setChecked, so load() cannot
    // file a ratio change.
    QObject::connect(ratioed_, &QCheckBox::clicked, p, [this](bool on) {
        if (loading_) return;
        back_end_->set_ratioed(on);
        refresh();
    });
    QObject::connect(ratio_panel_, &QPushButton::clicked, p, [this] { back_end_->open_ratio_panel(); });
    QObject::connect(graph, &QPushButton::clicked, p, [this] {
        back_end_->open_parameter_graph();
        activate();
    });
    QObject::connect(value_, &QLineEdit::editingFinished, p, [this] {
        // editingFinished can also come from the field losing focus, so a read-only value is
        // stopped here before it reaches the back end.
        if (loading_ || value_->isReadOnly()) return;
        back_end_->apply_value_text(QORString(value_->text().toUtf8().constData()));
        refresh();
    });
}

MFCNumericKeyCellInspector::~MFCNumericKeyCellInspector() = default;

void MFCNumericKeyCellInspector::refresh() {
    back_end_->set_window(window());
    back_end_->inspect();
}

void MFCNumericKeyCellInspector::load() {
    loading_ = true;
    // Read once for both controls, so the panel button is enabled exactly when the box is checked.
    const bool ratioed = back_end_->is_ratioed();
    ratioed_->setChecked(ratioed);
    ratio_panel_->setEnabled(ratioed);
    value_->setText(QString::fromUtf8(back_end_->inq_value_text().c_str()));
    value_->setReadOnly(!back_end_->value_editable());
    loading_ = false;
}
