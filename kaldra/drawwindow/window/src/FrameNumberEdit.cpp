#include "FrameNumberEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

FrameNumberEdit::FrameNumberEdit(QWidget* parent) : QLineEdit(parent) {}

void FrameNumberEdit::commit() {
    if (on_focus_lost) on_focus_lost();
}

void FrameNumberEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The focus goes away and back, so the entry commits as on leaving.
        if (hasFocus()) {
            clearFocus();
            setFocus(Qt::OtherFocusReason);
        } else {
            commit();
        }
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void FrameNumberEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    commit();
}

void FrameNumberEdit::leaveEvent(QEvent* e) {
    QLineEdit::leaveEvent(e);
    // Leaving the field hands the focus on, which commits the entry.
    if (hasFocus()) {
        QWidget* next = nextInFocusChain();
        if (next != nullptr && next != this)
            next->setFocus(Qt::TabFocusReason);
        else
            clearFocus();
    }
}
