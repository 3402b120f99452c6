// The replay panel's controls as a person meets them, for tests: a control
// by its id, the text an edit or a label shows, typing into an edit and
// leaving it.
#pragma once
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include "QtPanelPeer.h"
#include "ReplayPanelFrame.h"

inline QWidget* replay_control(ReplayPanelFrame& frame, int id) {
    auto* peer = dynamic_cast<QtPanelPeer*>(frame.form().peer());
    return peer != nullptr ? peer->control(id) : nullptr;
}

// "?" for a control that shows no text.
inline QString replay_text(ReplayPanelFrame& frame, int id) {
    QWidget* w = replay_control(frame, id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return "?";
}

// False when the control is not an edit.
inline bool replay_type(ReplayPanelFrame& frame, int id, const char* text) {
    auto* e = qobject_cast<QLineEdit*>(replay_control(frame, id));
    if (e == nullptr) return false;
    e->setText(text);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(e, &out);
    return true;
}
