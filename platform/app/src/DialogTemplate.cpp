/*
 * Builds a working Qt dialog from a template and lets other code drive its controls by number. The
 * constructor turns each template item into a child widget through realise_item and files it in
 * items_, where the other methods look it up by id. For an id that names no item, changes do
 * nothing and reads give empty text, kNone, -1 or false. A click on a push button ends the dialog
 * with that button's id unless an action was set for it, and the runner returns this result from a
 * modal run.
 */
#include "DialogTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "QtControlValues.h"
#include "WidgetClasses.h"

// Four horizontal units make 6 pixels and eight vertical units make 13, a fixed scale that does
// not follow the font. Integer division drops the fraction: (10, 20, 50, 14) becomes 15, 32, 75,
// 22, as 20 * 13 / 8 is 32.5.
QRect dialog_units_to_pixels(int x, int y, int w, int h) {
    return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8);
}

namespace {

// A static text as its flags describe it.
QLabel* make_static(const QString& text, int flags, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    using namespace dialog_item_flags;
    if (flags & kCentred) l->setAlignment(Qt::AlignCenter);
    if (flags & kRightAligned) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Tested after the other two alignments, so wrapped text goes to the top left even when it is
    // also flagged centred or right-aligned.
    if (flags & kWrapped) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    if (flags & kFramed) l->setFrameShape(QFrame::Box);
    return l;
}

// A push button that stays down: the only button read as a check box.
QPushButton* toggle_button(QWidget* w) {
    auto* b = qobject_cast<QPushButton*>(w);
    return b && b->isCheckable() ? b : nullptr;
}

}  // namespace

QWidget* realise_item(const DialogItem& it, QWidget* parent) {
    const QString text = QString::fromUtf8(it.text ? it.text : "");
    QWidget* w = nullptr;
    switch (it.kind) {
    case DialogItemKind::kButton:
    case DialogItemKind::kDefaultButton: {
        auto* b = new QPushButton(text, parent);
        b->setDefault(it.kind == DialogItemKind::kDefaultButton);
        // Qt makes buttons in a dialog auto-default, which would let whichever one has the focus
        // take Enter away from the default button.
        b->setAutoDefault(false);
        b->setCheckable((it.flags & dialog_item_flags::kToggle) != 0);
        w = b;
        break;
    }
    case DialogItemKind::kStatic: w = make_static(text, it.flags, parent); break;
    case DialogItemKind::kEdit: w = new QLineEdit(text, parent); break;
    case DialogItemKind::kListBox: w = new QListWidget(parent); break;
    case DialogItemKind::kCheckBox: w = new QCheckBox(text, parent); break;
    case DialogItemKind::kGroupBox: w = new QGroupBox(text, parent); break;
    case DialogItemKind::kMessageEdit: {
        auto* e = new QPlainTextEdit(text, parent);
        e->setReadOnly(true);
        w = e;
        break;
    }
    case DialogItemKind::kProgressBar: w = new QProgressBar(parent); break;
    case DialogItemKind::kDropDownList: w = new QComboBox(parent); break;
    case DialogItemKind::kClassControl:
        // For this kind the item's text is the window-class name, not a caption.
        w = make_widget_of_class(text, parent);
        // A class no library registered: an empty place keeps the layout.
        if (w == nullptr) w = new QWidget(parent);
        break;
    }
    w->setGeometry(dialog_units_to_pixels(it.x, it.y, it.w, it.h));
    return w;
}

RealisedDialog::RealisedDialog(const DialogTemplate& t, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(t.title));
    const QRect size = dialog_units_to_pixels(0, 0, t.w, t.h);
    setFixedSize(size.width(), size.height());
    for (const DialogItem& it : t.items) {
        QWidget* w = realise_item(it, this);
        // Toggle buttons are wired like the rest and end the dialog too, until set_item_action
        // replaces the handler. A check box is not a QPushButton, so ticking one leaves the dialog
        // open.
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            // Copied, because the handler runs after the loop's reference is gone.
            const int id = it.id;
            QObject::connect(b, &QPushButton::clicked, this, [this, id] { done(id); });
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            QObject::connect(l, &QListWidget::itemDoubleClicked, this, [this] { done(dialog_results::kOK); });
        }
        // When two items share an id the later one takes the entry; the earlier widget stays on
        // the dialog but can no longer be reached by id.
        items_[it.id] = w;
    }
}

QWidget* RealisedDialog::item(int id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

void RealisedDialog::set_item_text(int id, const std::string& text) {
    set_control_text(item(id), QString::fromStdString(text));
}

std::string RealisedDialog::item_text(int id) const { return control_text(item(id)).toStdString(); }

void RealisedDialog::set_check(int id, TickState state) {
    if (QPushButton* b = toggle_button(item(id))) {
        // A push button has only two states, so kIndeterminate and kNone leave it as it is.
        if (state == TickState::kTicked || state == TickState::kUnticked) b->setChecked(state == TickState::kTicked);
        return;
    }
    set_control_check(item(id), state);
}

TickState RealisedDialog::check(int id) const {
    if (QPushButton* b = toggle_button(item(id))) return b->isChecked() ? TickState::kTicked : TickState::kUnticked;
    return control_check(item(id));
}

void RealisedDialog::list_add(int id, const std::string& text) {
    if (auto* l = item_as<QListWidget>(id)) l->addItem(QString::fromStdString(text));
}

void RealisedDialog::set_list_cursor(int id, int index) {
    auto* l = item_as<QListWidget>(id);
    if (l == nullptr) return;
    // Row -1 clears the current row, so an index out of range deselects: with 3 rows, index 3
    // becomes -1.
    l->setCurrentRow(index >= 0 && index < l->count() ? index : -1);
}

int RealisedDialog::list_cursor(int id) const {
    auto* l = item_as<QListWidget>(id);
    return l != nullptr ? l->currentRow() : -1;
}

// Takes check boxes as well as push buttons. An empty function leaves a push button doing nothing
// when clicked, since its link to done() is cut first.
void RealisedDialog::set_item_action(int id, std::function<void()> action) {
    auto* b = item_as<QAbstractButton>(id);
    if (b == nullptr) return;
    // In place of ending the dialog, and of an action set before.
    QObject::disconnect(b, &QAbstractButton::clicked, this, nullptr);
    QObject::connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void RealisedDialog::show_item(int id, bool shown) {
    if (QWidget* w = item(id)) w->setVisible(shown);
}

bool RealisedDialog::item_shown(int id) const {
    QWidget* w = item(id);
    // isHidden rather than isVisible: an item counts as shown even before the dialog itself is on
    // screen, unless the item was hidden.
    return w != nullptr && !w->isHidden();
}

void RealisedDialog::focus_item(int id, bool select_all) {
    QWidget* w = item(id);
    if (w == nullptr) return;
    w->setFocus();
    if (!select_all) return;
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->selectAll();
}

void RealisedDialog::set_edit_pattern(int id, const std::string& pattern) {
    const QRegularExpression re(QString::fromStdString(pattern));
    // An invalid pattern keeps whatever validator the edit already had. The new one is a child of
    // the edit and is deleted with it.
    if (auto* e = item_as<QLineEdit>(id); e && re.isValid()) e->setValidator(new QRegularExpressionValidator(re, e));
}

void RealisedDialog::set_edit_integers(int id) {
    if (auto* e = item_as<QLineEdit>(id)) e->setValidator(new QIntValidator(e));
}

void RealisedDialog::set_item_picture(int id, const QPixmap& picture) {
    auto* b = item_as<QPushButton>(id);
    if (b == nullptr) return;
    b->setIcon(QIcon(picture));
    // Without this a picture larger than the style's icon size would be scaled down.
    b->setIconSize(picture.size());
}

namespace {

// QDialog's reject (Escape, the close box) answers 0; the toolkit's answer
// for Escape is the Cancel id.
class ExecRunner : public DialogRunner {
public:
    int run_modal(RealisedDialog& d) override {
        // Rejected is 0, so an item with id 0 that ends the dialog also answers as Cancel.
        const int r = d.exec();
        return r == QDialog::Rejected ? dialog_results::kCancel : r;
    }
};

DialogRunner* installed_runner = nullptr;

}  // namespace

DialogRunner& dialog_runner() {
    static ExecRunner exec_runner;
    return installed_runner ? *installed_runner : exec_runner;
}

// The runner is not owned: it must outlive its installation. Null brings back the one that calls
// exec().
void set_dialog_runner(DialogRunner* r) { installed_runner = r; }
