/*
 * Reads and writes a control's text and tick through a plain QWidget pointer, picking the property
 * by the widget's run-time type. A null pointer or an unsupported widget is ignored on writing and
 * reads as empty text or kNone.
 */
#include "QtControlValues.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// QAbstractButton covers push buttons, check boxes and radio buttons alike. None of the tested
// classes derives from another, so at most one branch fits.
void set_control_text(QWidget* w, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(text);
}

QString control_text(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->toPlainText();
    return {};
}

// Only a QCheckBox is handled; a checkable push button is left alone, and RealisedDialog deals
// with that kind before calling here.
void set_control_check(QWidget* w, TickState state) {
    auto* b = qobject_cast<QCheckBox*>(w);
    if (b == nullptr) return;
    switch (state) {
    case TickState::kUnticked: b->setCheckState(Qt::Unchecked); break;
    case TickState::kTicked: b->setCheckState(Qt::Checked); break;
    // Qt makes the box three-state with it.
    case TickState::kIndeterminate: b->setCheckState(Qt::PartiallyChecked); break;
    case TickState::kNone: break;
    }
}

TickState control_check(const QWidget* w) {
    auto* b = qobject_cast<const QCheckBox*>(w);
    // Distinct from kUnticked, so a caller can tell a missing box from an empty one.
    if (b == nullptr) return TickState::kNone;
    switch (b->checkState()) {
    case Qt::Checked: return TickState::kTicked;
    case Qt::PartiallyChecked: return TickState::kIndeterminate;
    default: return TickState::kUnticked;
    }
}
