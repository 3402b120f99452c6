/*
 * Moves values between maps keyed by control id and the Qt widgets that show them. A setter stores
 * its value first and touches the widgets only while the page is the sheet's current tab, so
 * transfer_to_controls has to run when another page becomes current. User input goes the other
 * way: a widget's signal has the controls read into the maps, then on_changed is called with the
 * id.
 */
#include "CoverSheetPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// A multi-line edit that reports when the focus leaves it.
class LeavingTextEdit : public QPlainTextEdit {
public:
    std::function<void()> left;

protected:
    // The base class finishes its own focus handling before the handler runs. The handler is
    // called whether or not the text changed, and also when the whole window loses activation.
    void focusOutEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusOutEvent(e);
        if (left) left();
    }
};

}  // namespace

CoverSheetPage::CoverSheetPage(QTabWidget* sheet, const char* class_name) : sheet_(sheet), grid_(new QGridLayout(this)) {
    setObjectName(class_name);
}

void CoverSheetPage::add_label(const char* text, int row, int column) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    grid_->addWidget(label, row, column);
}

QWidget* CoverSheetPage::add_control(int id, Kind kind, int row, int column, const char* label, int span) {
    // A label takes the given cell and pushes the control one column right: with column 0 the
    // label sits in 0 and the control in 1. Without a label the control itself sits in column 0.
    if (label != nullptr) add_label(label, row, column++);
    QWidget* w = nullptr;
    // The maps are filled before on_changed runs, so a handler that asks text(), index() or
    // checked() gets what the user has just entered.
    auto changed = [this, id] {
        transfer_from_controls();
        if (on_changed) on_changed(id);
    };
    switch (kind) {
    case kEdit: case kReadOnlyEdit: {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(kind == kReadOnlyEdit);
        // Read-only edits are left unconnected and so never report a change.
        if (kind == kEdit) QObject::connect(edit, &QLineEdit::editingFinished, edit, changed);
        w = edit;
        break;
    }
    case kMultiLineEdit: {
        auto* edit = new LeavingTextEdit;
        edit->setParent(this);
        edit->left = changed;
        w = edit;
        break;
    }
    case kList: {
        auto* list = new QComboBox(this);
        // The activated signal comes from a user's choice only, not from setCurrentIndex, so
        // refreshing the list does not look like an edit.
        QObject::connect(list, qOverload<int>(&QComboBox::activated), list, changed);
        w = list;
        break;
    }
    case kCheckBox: {
        auto* box = new QCheckBox(this);
        QObject::connect(box, &QCheckBox::clicked, box, changed);
        w = box;
        break;
    }
    case kButton: {
        auto* button = new QPushButton(QString::fromUtf8(label != nullptr ? label : ""), this);
        QObject::connect(button, &QPushButton::clicked, button, changed);
        w = button;
        break;
    }
    }
    w->setObjectName(QString::number(id));
    grid_->addWidget(w, row, column, 1, span);
    controls_[id] = w;
    return w;
}

QWidget* CoverSheetPage::control(int id) const {
    const auto it = controls_.find(id);
    return it != controls_.end() ? it->second : nullptr;
}

void CoverSheetPage::set_text(int id, const QString& text) {
    texts_[id] = text;
    if (is_current()) transfer_to_controls();
}

void CoverSheetPage::set_index(int id, int index) {
    indexes_[id] = index;
    if (is_current()) transfer_to_controls();
}

void CoverSheetPage::set_checked(int id, bool on) {
    checks_[id] = on;
    if (is_current()) transfer_to_controls();
}

void CoverSheetPage::set_enabled(int id, bool on) {
    enabled_[id] = on;
    if (is_current()) transfer_to_controls();
}

QString CoverSheetPage::text(int id) const {
    const auto it = texts_.find(id);
    return it != texts_.end() ? it->second : QString();
}

int CoverSheetPage::index(int id) const {
    const auto it = indexes_.find(id);
    // -1 is also the combo box's own index for no selection.
    return it != indexes_.end() ? it->second : -1;
}

bool CoverSheetPage::checked(int id) const {
    const auto it = checks_.find(id);
    return it != checks_.end() && it->second;
}

// Without a sheet a page is never current, so its setters only store.
bool CoverSheetPage::is_current() const { return sheet_ != nullptr && sheet_->currentWidget() == this; }

void CoverSheetPage::transfer_to_controls() {
    for (const auto& [id, w] : controls_) {
        // Writing a value must not be reported as a user's change, so the widget's signals are
        // held back until the end of this pass.
        const QSignalBlocker block(w);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // An id with no stored value leaves its control alone. Equal text is not written
            // again, because setText would move the caret and drop the undo history.
            if (const auto t = texts_.find(id); t != texts_.end() && edit->text() != t->second) edit->setText(t->second);
        } else if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
            if (const auto t = texts_.find(id); t != texts_.end() && multi->toPlainText() != t->second)
                multi->setPlainText(t->second);
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            if (const auto i = indexes_.find(id); i != indexes_.end()) list->setCurrentIndex(i->second);
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            if (const auto c = checks_.find(id); c != checks_.end()) box->setChecked(c->second);
        }
        // Stands outside the type chain so that buttons, which have no stored value, can be
        // enabled and disabled too.
        if (const auto e = enabled_.find(id); e != enabled_.end()) w->setEnabled(e->second);
    }
}

void CoverSheetPage::transfer_from_controls() {
    for (const auto& [id, w] : controls_) {
        if (auto* edit = qobject_cast<QLineEdit*>(w)) texts_[id] = edit->text();
        else if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) texts_[id] = multi->toPlainText();
        else if (auto* list = qobject_cast<QComboBox*>(w)) indexes_[id] = list->currentIndex();
        else if (auto* box = qobject_cast<QCheckBox*>(w)) checks_[id] = box->isChecked();
    }
}
