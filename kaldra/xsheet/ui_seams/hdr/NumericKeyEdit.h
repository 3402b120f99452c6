// The undoable key edits through which editors outside the exposure-sheet
// window (on-canvas handles, node editors) change animated values: each takes
// the model track an editor holds and reaches the track's view in the sheet
// window, so that its edits land in the same undo history, with the same
// records, as edits typed into the sheet. The sheet window installs the
// services; without them every call answers false (or null) and edits nothing.
//
// The commit flag separates a drag from its end: every intermediate value is
// sent with it clear (the value follows, nothing is recorded) and the last one
// with it set and the value from before the drag as the old value, so that one
// gesture is one undo step. An empty message leaves the commit to the caller.
//
// Names other parts use for these services:
//   set_vector_key_undoable             edit_numeric_key_pair
//   SubColumnView::add_key_cell_at      key_data_at (the view's ensure_key)
//   SubColumnView::remove_key_cell_at   delete_key_at (the view's delete_key)
#pragma once
#include "Vector.h"

class BaseCell;
class KeyCell;
class Squidge;
class SubColumn;

using NumericKeyEditor = bool (*)(SubColumn* track, int frame, double old_value, double new_value, bool file,
                                  const char* message_key);

struct KeyEditServices {
    NumericKeyEditor set_numeric = nullptr;
    bool (*edit_pair)(SubColumn*, int frame, const Vector2& old_value, const Vector2& new_value, bool file,
                      const char* message_key) = nullptr;
    bool (*set_move)(SubColumn* move_column, int frame, const Vector2& old_position, const Vector2& new_position,
                     bool file) = nullptr;
    bool (*path_squidge)(SubColumn* path, const Squidge* curve, bool remove) = nullptr;
    bool (*bead_link)(SubColumn* path, KeyCell* key, long bead, bool link) = nullptr;
    BaseCell* (*key_data)(SubColumn* track, int frame) = nullptr;
    bool (*delete_key)(SubColumn* track, int frame) = nullptr;
};
void install_key_edit_services(const KeyEditServices& services);
// Replaces only the single-value edit (test stand-ins).
void install_numeric_key_editor(NumericKeyEditor editor);

// Component 0 of the key at the frame (made there when none starts at it)
// from old to new; with file set the record joins the sheet's changes and,
// when the message is not empty, they are committed under it.
bool set_numeric_key_undoable(SubColumn* track, int frame, double old_value, double new_value, bool file,
                              const char* message_key);
// The same for components 0 (x) and 1 (y) of one key, both recorded or neither.
bool edit_numeric_key_pair(SubColumn* track, int frame, const Vector2& old_value, const Vector2& new_value, bool file,
                           const char* message_key);
inline bool set_vector_key_undoable(SubColumn* track, int frame, const Vector2& old_value, const Vector2& new_value,
                                    bool file, const char* message_key) {
    return edit_numeric_key_pair(track, frame, old_value, new_value, file, message_key);
}
// A move column's position at the frame in whichever tracks its mode has,
// committed under "xsheet/UndoMove" with file set; false in path mode.
bool set_move_undoable(SubColumn* move_column, int frame, const Vector2& old_position, const Vector2& new_position,
                       bool file);
// A copy of the curve replaces the path's curve of the same id (remove: the
// curve is taken out); filed, not committed.
bool record_path_squidge(SubColumn* path, const Squidge* curve, bool remove);
// The path key bound to the bead (unbound when link is clear); filed, not committed.
bool record_bead_link(SubColumn* path, KeyCell* key, long bead, bool link);
// The key at the frame, made there (filed, not committed) when none starts at it.
BaseCell* key_data_at(SubColumn* track, int frame);
// Removes the key that starts at the frame (filed, not committed); false when none does.
bool delete_key_at(SubColumn* track, int frame);
