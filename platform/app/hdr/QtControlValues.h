// The text and check state of a Qt control, whatever its widget class: one
// rule for the items of dialogs and the controls of panels. Null, or a widget
// without the value, changes nothing and reads empty or kNone.
#pragma once
#include <QString>

#include "TickState.h"

class QWidget;

// A button's or box's label, a static text, an edit field's text.
void set_control_text(QWidget* control, const QString& text);
QString control_text(const QWidget* control);
// Check boxes only.
void set_control_check(QWidget* control, TickState state);
TickState control_check(const QWidget* control);
