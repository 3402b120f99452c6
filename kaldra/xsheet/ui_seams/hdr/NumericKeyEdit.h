// The window's undoable edit of a numeric key: makes (or finds) the key of the
// track at the frame through the column's view and moves its value from old to
// new; with file set the change joins the sheet's history (and is committed
// under the message unless it is empty), otherwise it is applied and dropped.
// The window installs the editor; without one nothing is edited.
#pragma once

class SubColumn;

using NumericKeyEditor = bool (*)(SubColumn* track, int frame, double old_value, double new_value, bool file,
                                  const char* message_key);
void install_numeric_key_editor(NumericKeyEditor editor);
// False when no editor is installed or the editor refused.
bool set_numeric_key_undoable(SubColumn* track, int frame, double old_value, double new_value, bool file,
                              const char* message_key);
