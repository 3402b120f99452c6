// Helpers shared by dialogs, pages and bars: the Enter, Tab and Escape filter
// of edit fields, and thin show, hide, enable and text wrappers.
#pragma once
#include <QString>

class QWidget;
class RealisedDialog;

// Filters the keys of an edit field: Tab and Shift+Tab move to the next or
// previous field of the field's dialog (its parent widget), Escape closes
// that dialog, and Enter either commits the field (its focus is taken away
// and given back, so that it reports its edit, and it keeps the focus) or,
// without enter_commits, acts as Tab. A field filtered already keeps its
// first filter. False when there is no such control.
bool subclass_dialog_control(QWidget* control, bool enter_commits);
bool subclass_dialog_control(const RealisedDialog& dialog, int id, bool enter_commits);
// Whether the control has the filter, and in which variant.
bool dialog_control_filtered(const QWidget* control, bool* enter_commits = nullptr);

// The text of a label, edit, button or tick box; the title of anything else.
void set_window_text(QWidget* window, const QString& text);
void hide_window(QWidget* window);
void show_window(QWidget* window);
void disable_window(QWidget* window);
void enable_window(QWidget* window);
