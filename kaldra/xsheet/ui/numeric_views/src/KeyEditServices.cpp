// The sheet window's key edit services for editors outside it, installed in
// the seam at start-up.
#include <memory>

#include "EvaluationLock.h"
#include "Fairing.h"
#include "KeyCell.h"
#include "MoveColumnView.h"
#include "NumericKeyCell.h"
#include "NumericKeyEdit.h"
#include "NumericKeyEditChange.h"
#include "NumericSubColumn.h"
#include "PathChanges.h"
#include "PathKeyCell.h"
#include "QORMessage.h"
#include "RemoveKeyCellUndo.h"
#include "SubColumnView.h"
#include "XSheet.h"

namespace {

// The key that starts at the frame, made there through the view when none
// does; a track the sheet window does not show (a node's own tracks) makes it
// itself, filing the same record into its sheet.
NumericKeyCell* ensured_key(SubColumn* track, int frame) {
    // A null track has no key to offer, so the callers get null and report failure instead of
    // dereferencing it.
    if (track == nullptr) return nullptr;
    if (SubColumnView* view = SubColumnView::view_of(track)) {
        view->ensure_key(frame);
    } else if (KeyCell* at = track->find_key(frame); (at == nullptr || at->frame() != frame) && track->can_add_key(frame)) {
        std::unique_ptr<Fairing> curve;
        // find_key can return a key that starts earlier and runs over the frame. Its fairing is
        // copied before make_key_at, so the undo record holds the curve as it stood before the new
        // key was put in.
        if (at != nullptr && at->fairing() != nullptr) curve = std::make_unique<Fairing>(*at->fairing());
        if (KeyCell* made = track->make_key_at(frame)) {
            // The key is already in the track here; the record only describes it. Without an
            // XSheet to file into, the record is dropped and the key stays.
            auto record = std::make_unique<RemoveKeyCellUndo>(made, std::move(curve));
            if (auto* sheet = dynamic_cast<XSheet*>(track->xsheet())) sheet->add_change(record.release());
        }
    }
    // Look the key up again, since neither branch above is certain to have made one. A key
    // starting at 5 that is found for frame 8 fails the frame test and gives null.
    KeyCell* key = track->find_key(frame);
    return key != nullptr && key->frame() == frame ? dynamic_cast<NumericKeyCell*>(key) : nullptr;
}

// Components 0 .. n-1 of the key from old to new; filed (and committed under
// a message that is not empty) or dropped, the values staying as applied.
bool edit_components(SubColumn* track, int frame, const double* from, const double* to, int n, bool file,
                     const char* message_key) {
    // Held from the making of the key to the commit, so the whole edit falls under one hold.
    EvaluationLockHold hold;
    NumericKeyCell* key = ensured_key(track, frame);
    if (key == nullptr || key->components() < n) return false;
    // Room for two records, so n must not exceed 2; the callers here pass 1 and 2.
    std::unique_ptr<NumericKeyEditChange> records[2];
    for (int i = 0; i < n; ++i) {
        records[i] = std::make_unique<NumericKeyEditChange>(key, from[i], to[i], i);
        // The value is applied at once, before it is known whether the record will be filed. With
        // file false the records die on return and the new values remain.
        records[i]->toggle();
    }
    XSheet* sheet = dynamic_cast<XSheet*>(track->xsheet());
    if (!file || sheet == nullptr) return true;
    for (int i = 0; i < n; ++i) sheet->add_change(records[i].release());
    // A null or empty message leaves the added changes uncommitted in the sheet.
    if (message_key != nullptr && *message_key != '\0') sheet->commit_changes(QORMessage(message_key));
    return true;
}

// The two doubles are passed by address as arrays of one element, which is why n is 1.
bool set_numeric(SubColumn* track, int frame, double old_value, double new_value, bool file, const char* message_key) {
    return edit_components(track, frame, &old_value, &new_value, 1, file, message_key);
}

bool edit_pair(SubColumn* track, int frame, const Vector2& old_value, const Vector2& new_value, bool file,
               const char* message_key) {
    // Component 0 is x and component 1 is y; a key with only one component makes the edit return
    // false.
    const double from[2] = {old_value.x, old_value.y}, to[2] = {new_value.x, new_value.y};
    return edit_components(track, frame, from, to, 2, file, message_key);
}

// Works only through a MoveColumnView, which picks the tracks to key from the column's mode; any
// other view gives false.
bool set_move(SubColumn* column, int frame, const Vector2& old_position, const Vector2& new_position, bool file) {
    auto* view = dynamic_cast<MoveColumnView*>(SubColumnView::view_of(column));
    return view != nullptr && view->set_move(frame, old_position, new_position, file);
}

bool path_squidge(SubColumn* path, const Squidge* curve, bool remove) {
    EvaluationLockHold hold;
    return file_move_path_change(dynamic_cast<NumericSubColumn*>(path), curve, remove);
}

bool bead_link(SubColumn* path, KeyCell* key, long bead, bool link) {
    EvaluationLockHold hold;
    return file_path_key_bead_change(dynamic_cast<NumericSubColumn*>(path), dynamic_cast<PathKeyCell*>(key), bead,
                                     link);
}

// Unlike ensured_key, this makes a key only in a track that has a view, and it accepts any kind of
// key cell, not just numeric ones.
BaseCell* key_data(SubColumn* track, int frame) {
    SubColumnView* view = SubColumnView::view_of(track);
    if (view == nullptr) return nullptr;
    EvaluationLockHold hold;
    view->ensure_key(frame);
    KeyCell* key = track->find_key(frame);
    return key != nullptr && key->frame() == frame ? key : nullptr;
}

bool delete_key(SubColumn* track, int frame) {
    SubColumnView* view = SubColumnView::view_of(track);
    if (view == nullptr) return false;
    EvaluationLockHold hold;
    return view->delete_key(frame);
}

// The initialiser runs during static initialisation, which installs the services without an
// explicit call. The constant itself is never read.
[[maybe_unused]] const bool key_edit_services_installed = [] {
    KeyEditServices s;
    s.set_numeric = &set_numeric;
    s.edit_pair = &edit_pair;
    s.set_move = &set_move;
    s.path_squidge = &path_squidge;
    s.bead_link = &bead_link;
    s.key_data = &key_data;
    s.delete_key = &delete_key;
    install_key_edit_services(s);
    return true;
}();

}  // namespace
