/*
 * Lets a node's path be edited through a working copy and keeps the two in step. attach copies the
 * path's curves into a second set, registers the copies in the path's id table under that set's
 * own id, and puts watchers on both sides. A change in the path replaces the matching copy; a
 * change in the copy is recorded in the path. begin_edit and end_edit bracket both directions, so
 * that an update of one side is not echoed back by the other. DWPathWatcher ties attaching and
 * detaching to the move column.
 */
#include "DWPathEditor.h"

#include <cmath>

#include "Column.h"
#include "DWEditorHost.h"
#include "DWPathCargo.h"
#include "DWPathNodeEditors.h"
#include "EvaluationLock.h"
#include "KeyCell.h"
#include "MoveColumn.h"
#include "NumericKeyEdit.h"
#include "PathKeyCell.h"
#include "PathNumericColumnPolicy.h"
#include "PathSubColumn.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"

namespace {

template <class F>
void each_curve(SquidgeSet* set, F f) {
    if (set == nullptr) return;
    for (QORLinkOb* l = set->squidges().head(); l != nullptr;) {
        QORLinkOb* next = l->next();  // f may take the curve out
        if (auto* s = dynamic_cast<SetSquidge*>(l->object())) f(s);
        l = next;
    }
}

SetBead* first_bead(const SetSquidge* s) {
    for (Knot* k = s->head(); k != nullptr; k = k->next()) {
        if (k->beads() != nullptr && k->beads()->head() != nullptr) return dynamic_cast<SetBead*>(k->beads()->head());
        // A closed curve links its last knot back to the head, so without this test the walk would
        // not end.
        if (k->next() == s->head()) break;
    }
    return nullptr;
}

// Gives null unless the component is a path whose policy has both its curves and its id table, so
// attach need not test them again.
PathNumericColumnPolicy* path_policy_of(SubColumn* component) {
    auto* track = dynamic_cast<NumericSubColumn*>(component);
    if (track == nullptr || !track->is_path(0)) return nullptr;
    auto* p = dynamic_cast<PathNumericColumnPolicy*>(track->policy());
    return p != nullptr && p->curves() != nullptr && p->ids() != nullptr ? p : nullptr;
}

}  // namespace

// detach acts on the attached component only, so passing path_ takes everything down, or does
// nothing when no path is attached.
DWPathEditor::~DWPathEditor() { detach(path_); }

void DWPathEditor::set_move_column(SubColumn* move_column) { move_ = dynamic_cast<MoveColumn*>(move_column); }

// Compares first, so that a late call for an earlier column does not drop the one now in use.
void DWPathEditor::clear_move_column(SubColumn* move_column) {
    if (move_column == move_) move_ = nullptr;
}

bool DWPathEditor::uses_path() const { return move_ != nullptr && move_->mode() == MoveColumn::kPath; }

Vector2 DWPathEditor::position(int frame) const { return move_ != nullptr ? move_->position(frame) : Vector2(0, 0); }

bool DWPathEditor::set_node_position(int frame, const Vector2& from, const Vector2& to, bool commit) {
    // A position on a path comes from its curves, so it is not set through keys here.
    if (move_ == nullptr || uses_path()) return false;
    if (!std::isfinite(to.x) || !std::isfinite(to.y)) return false;
    bool done = false;
    if (move_->mode() == MoveColumn::kSeparate) {
        // If the x key fails, the y key is not tried and nothing is committed below.
        done = set_numeric_key_undoable(move_->find_sub_column(MoveColumn::kXId), frame, from.x, to.x, commit, "") &&
               set_numeric_key_undoable(move_->find_sub_column(MoveColumn::kYId), frame, from.y, to.y, commit, "");
    } else if (move_->mode() == MoveColumn::kCombined) {
        done = edit_numeric_key_pair(move_->find_sub_column(MoveColumn::kXYId), frame, from, to, commit, "");
    } else {
        // A direction and a distance: the column's own service names the step.
        return set_move_undoable(move_, frame, from, to, commit);
    }
    // One commit after both keys, so that x and y are undone together.
    if (done && commit && scene() != nullptr) scene()->commit("xsheet/UndoMove");
    return done;
}

// ---- attaching ----

void DWPathEditor::attach(SubColumn* component) {
    EvaluationLockHold hold;  // renders read the path's id table, which the copy shares
    // One path at a time: another component is ignored until detach has run.
    if (working_set_ != nullptr) return;
    PathNumericColumnPolicy* p = path_policy_of(component);
    if (p == nullptr) return;
    path_ = component;
    path_set_ = p->curves();
    table_ = p->ids();
    working_set_ = new SquidgeSet;
    // The copies carry the ids of their originals, which is how working_curve later finds the
    // partner of a path curve.
    each_curve(path_set_, [this](SetSquidge* s) { working_set_->add_squidge(s->copy()); });
    // Original and copy share one table and differ in the set id, so a lookup with working_id()
    // reaches the copy.
    working_set_->register_ids(*table_);
    working_set_cargo_ = new DWWorkingSetCargo(this);
    // The watcher goes on after the set is filled, so that the copies put in above are not
    // reported as newly added curves.
    working_set_->add_watcher(working_set_cargo_);
    each_curve(working_set_, [this](SetSquidge* s) { give_working_cargo(s); });
    path_set_cargo_ = new DWPathSetCargo(this);
    path_set_->add_watcher(path_set_cargo_);
    each_curve(path_set_, [this](SetSquidge* s) { give_path_cargo(s); });
    changed_ = false;
    // Sent last, when the working copy, its ids and the watchers are all in place for the display.
    notify_owner(DWPathNodeEditor::kShowPath);
}

void DWPathEditor::detach(SubColumn* component) {
    EvaluationLockHold hold;
    if (component == nullptr || component != path_ || working_set_ == nullptr) return;
    // The display lets go of the working copy before it goes.
    notify_owner(DWPathNodeEditor::kHidePath);
    if (path_set_cargo_ != nullptr) {
        if (path_set_ != nullptr) path_set_->remove_watcher(path_set_cargo_);
        delete path_set_cargo_;
        path_set_cargo_ = nullptr;
    }
    for (QORLinkOb* l = path_squidge_cargos_.head(); l != nullptr; l = l->next()) {
        auto* cargo = static_cast<DWPathSquidgeCargo*>(l->object());
        if (cargo->squidge() != nullptr) cargo->squidge()->remove_cargo(cargo);
        delete cargo;
    }
    path_squidge_cargos_.clear();
    // The watcher and the cargos come off before the set is deleted. Otherwise the end of the
    // working curves could be taken for edits and recorded in the path.
    working_set_->remove_watcher(working_set_cargo_);
    delete working_set_cargo_;
    working_set_cargo_ = nullptr;
    each_curve(working_set_, [this](SetSquidge* s) { take_working_cargo(s); });
    // The ids leave the shared table while the copies still exist. table_ is null here if the
    // path's set was deleted first.
    if (table_ != nullptr) working_set_->unregister_ids(*table_);
    delete working_set_;
    working_set_ = nullptr;
    table_ = nullptr;
    path_set_ = nullptr;
    path_ = nullptr;
    changed_ = false;
}

void DWPathEditor::forget_path_set_cargo() {
    // The path's set goes with its table: nothing of it may be touched later.
    path_set_cargo_ = nullptr;
    path_set_ = nullptr;
    table_ = nullptr;
}

void DWPathEditor::forget_path_squidge_cargo(DWPathSquidgeCargo* cargo) { path_squidge_cargos_.remove(cargo); }

long DWPathEditor::working_id() const { return working_set_ != nullptr ? working_set_->get_id() : 0; }

// Null for id 0, which a curve has before it is registered, and once the table is gone.
SetSquidge* DWPathEditor::working_curve(long id) const {
    return table_ != nullptr && id != 0 ? table_->find_squidge(id, working_id()) : nullptr;
}

void DWPathEditor::give_working_cargo(SetSquidge* s) {
    if (s->cargo() == nullptr) s->set_cargo(new DWWorkingSquidgeCargo(this, s));
    // Only the first bead found gets a cargo here; later beads get theirs in working_bead_added. A
    // cargo already present is kept.
    if (SetBead* b = first_bead(s); b != nullptr && b->cargo() == nullptr) b->set_cargo(new DWWorkingBeadCargo(this, b));
}

// Takes off only the cargo types this editor gives out. It looks at each bead, not just the first,
// because working_bead_added may have marked any of them.
void DWPathEditor::take_working_cargo(SetSquidge* s) {
    if (dynamic_cast<DWWorkingSquidgeCargo*>(s->cargo()) != nullptr) {
        delete s->cargo();
        s->set_cargo(nullptr);
    }
    for (Knot* k = s->head(); k != nullptr; k = k->next()) {
        for (Bead* b = k->beads() != nullptr ? k->beads()->head() : nullptr; b != nullptr; b = b->next()) {
            auto* sb = dynamic_cast<SetBead*>(b);
            if (sb != nullptr && dynamic_cast<DWWorkingBeadCargo*>(sb->cargo()) != nullptr) sb->delete_cargo();
        }
        if (k->next() == s->head()) break;
    }
}

void DWPathEditor::give_path_cargo(SetSquidge* s) {
    auto* cargo = new DWPathSquidgeCargo(this, s);
    s->add_cargo(cargo);
    // Listed so that detach and take_path_cargo can find the cargo again.
    path_squidge_cargos_.append(cargo);
}

void DWPathEditor::take_path_cargo(SetSquidge* s) {
    for (QORLinkOb* l = path_squidge_cargos_.head(); l != nullptr; l = l->next()) {
        auto* cargo = static_cast<DWPathSquidgeCargo*>(l->object());
        if (cargo->squidge() != s) continue;
        path_squidge_cargos_.remove(cargo);
        s->remove_cargo(cargo);
        delete cargo;
        // Leaves at once, since the link the loop stands on has just been removed from the list.
        return;
    }
}

// Needs working_set_ and table_; the callers test both first.
void DWPathEditor::add_working_copy(const SetSquidge* path_curve) {
    SetSquidge* copy = path_curve->copy();
    working_set_->add_squidge(copy);
    copy->register_ids(*table_, working_id());
    give_working_cargo(copy);
}

// Needs table_, which holds for a curve that came from working_curve. The cargo comes off first,
// so that taking the curve out is not reported back as an edit.
void DWPathEditor::remove_working(SetSquidge* working) {
    take_working_cargo(working);
    working->unregister_ids(*table_, working_id(), true);
    working_set_->remove_squidge(working);
    delete working;
}

void DWPathEditor::notify_owner(int event) {
    if (auto* owner = dynamic_cast<DWNodeEditor*>(parent())) owner->notify(event);
}

// ---- the path into the working copy ----

void DWPathEditor::path_squidge_added(SetSquidge* s) {
    EvaluationLockHold hold;
    if (working_set_ == nullptr || s == nullptr) return;
    // Done before the begin_edit test, so that a curve which the editor itself records into the
    // path is watched too.
    give_path_cargo(s);
    // A curve new to the path takes its ids after this event: it takes them
    // now, so that its copy carries them and its edits find it again.
    if (s->get_id() == 0 && table_ != nullptr && path_set_ != nullptr) s->register_ids(*table_, path_set_->get_id());
    // A true result means an edit is already under way, so the event is an echo of it and the
    // working copy needs no update.
    if (begin_edit()) return;
    // The display lets go of the working curves while the set changes and picks them up again
    // afterwards.
    notify_owner(DWPathNodeEditor::kHidePath);
    if (table_ != nullptr) add_working_copy(s);
    notify_owner(DWPathNodeEditor::kShowPath);
    end_edit();
}

void DWPathEditor::path_squidge_removed(SetSquidge* s) {
    EvaluationLockHold hold;
    if (working_set_ == nullptr || s == nullptr) return;
    // The cargo comes off even when the removal is an echo of the editor's own edit, because the
    // curve is leaving the path either way.
    take_path_cargo(s);
    if (begin_edit()) return;
    notify_owner(DWPathNodeEditor::kHidePath);
    if (SetSquidge* w = working_curve(s->get_id())) remove_working(w);
    notify_owner(DWPathNodeEditor::kShowPath);
    end_edit();
}

void DWPathEditor::path_squidge_changed(SetSquidge* s) {
    EvaluationLockHold hold;
    if (working_set_ == nullptr || s == nullptr || begin_edit()) return;
    notify_owner(DWPathNodeEditor::kHidePath);
    // The copy is replaced as a whole and not patched; the new one carries the same id, so later
    // lookups still work.
    if (SetSquidge* w = working_curve(s->get_id())) remove_working(w);
    if (table_ != nullptr) add_working_copy(s);
    notify_owner(DWPathNodeEditor::kShowPath);
    end_edit();
}

// ---- the working copy into the path ----

void DWPathEditor::working_squidge_changed(SetSquidge* s) {
    if (path_ == nullptr || s == nullptr || begin_edit()) return;
    // changed_ gathers the recorded edits until edit_finished commits them as one step.
    if (record_path_squidge(path_, s, false)) changed_ = true;
    notify_owner(DWPathNodeEditor::kPathPositionChanged);
    end_edit();
}

void DWPathEditor::working_squidge_removed(SetSquidge* s) {
    EvaluationLockHold hold;
    if (path_ == nullptr || s == nullptr || begin_edit()) return;
    if (record_path_squidge(path_, s, true)) changed_ = true;
    // Comes after the recording, so that the curve still has its ids when it is handed to the
    // path.
    if (table_ != nullptr) s->unregister_ids(*table_, working_id(), true);
    notify_owner(DWPathNodeEditor::kPathPositionChanged);
    end_edit();
}

void DWPathEditor::working_squidge_added(SetSquidge* s) {
    EvaluationLockHold hold;
    if (path_ == nullptr || s == nullptr || begin_edit()) return;
    // The ids come first, so that the curve already has them when it is recorded in the path.
    if (table_ != nullptr) s->register_ids(*table_, working_id());
    give_working_cargo(s);
    if (record_path_squidge(path_, s, false)) changed_ = true;
    notify_owner(DWPathNodeEditor::kPathPositionChanged);
    end_edit();
}

void DWPathEditor::working_bead_added(Bead* b) {
    EvaluationLockHold hold;
    if (begin_edit()) return;
    auto* bead = dynamic_cast<SetBead*>(b);
    if (path_ != nullptr && table_ != nullptr && bead != nullptr && scene() != nullptr) {
        // The bead needs its id now: it is compared with the key's old link and stored as the new
        // one below.
        bead->register_ids(*table_, working_id());
        if (bead->cargo() == nullptr) bead->set_cargo(new DWWorkingBeadCargo(this, bead));
        KeyCell* key = dynamic_cast<KeyCell*>(key_data_at(path_, scene()->frame()));
        auto* linked = dynamic_cast<PathKeyCell*>(key);
        // The key leaves its old marker, which goes: a frame has one marker.
        // A marker the table no longer knows is left alone.
        if (linked != nullptr && linked->bead_id() != 0 && linked->bead_id() != bead->get_id()) {
            auto* old = dynamic_cast<SetBead*>(table_->find_bead_knot(linked->bead_id(), working_id()));
            if (old != nullptr && old != bead && old->knot() != nullptr && old->knot()->beads() != nullptr) {
                // Fetched while the old bead is alive, because the curve must still be recorded
                // once the bead is deleted.
                SetSquidge* curve = old->set_curve();
                old->unregister_ids(*table_, working_id(), true);
                old->knot()->beads()->remove(old);
                delete old;
                if (curve != nullptr && record_path_squidge(path_, curve, false)) changed_ = true;
            }
        }
        // With no key at the current frame the bead stays registered but is linked to nothing.
        if (key != nullptr && record_bead_link(path_, key, bead->get_id(), true)) changed_ = true;
    }
    notify_owner(DWPathNodeEditor::kPathPositionChanged);
    end_edit();
}

void DWPathEditor::working_bead_removed(Bead* b) {
    EvaluationLockHold hold;
    if (begin_edit()) return;
    auto* bead = dynamic_cast<SetBead*>(b);
    PathNumericColumnPolicy* p = path_policy_of(path_);
    if (p != nullptr && table_ != nullptr && bead != nullptr) {
        if (PathKeyCell* key = bead->get_id() != 0 ? p->key_for_bead(bead->get_id()) : nullptr) {
            // The frame is read before the link is undone, so that deleting the key does not
            // depend on the key object afterwards. Removing a marker thus removes its key as well.
            const int frame = key->frame();
            if (record_bead_link(path_, key, bead->get_id(), false)) changed_ = true;
            if (delete_key_at(path_, frame)) changed_ = true;
        }
        // The bead is about to go: the table must not find it afterwards.
        bead->unregister_ids(*table_, working_id(), true);
    }
    notify_owner(DWPathNodeEditor::kPathPositionChanged);
    end_edit();
}

void DWPathEditor::edit_finished(const char* change_name) {
    // Without a recorded change there is no commit, so an edit that altered nothing leaves no undo
    // step.
    if (!changed_) return;
    changed_ = false;
    if (scene() != nullptr)
        scene()->commit(change_name != nullptr && *change_name != '\0' ? change_name : "nodeedit/UndoVectorEdit");
}

// ---- the watcher ----

DWPathWatcher::DWPathWatcher(SubColumn* move_column, int id, ColumnWatcher* parent, DWPathEditor* path_editor)
    : ColumnWatcher(static_cast<Column*>(move_column), id, parent), path_editor_(path_editor) {
    // The editor learns its move column before attach_all can hand it a path. attach_all is called
    // from this constructor's body, where virtual calls already reach this class's attach.
    if (path_editor_ != nullptr) path_editor_->set_move_column(move_column);
    attach_all();
}

DWPathWatcher::~DWPathWatcher() {
    if (path_editor_ == nullptr) return;
    // The path goes before the move column, so the working copy is taken down while the editor
    // still has its column.
    path_editor_->detach(path_editor_->path_component());
    path_editor_->clear_move_column(subcolumn());
}

SubColumnWatcher* DWPathWatcher::attach(SubColumn* sub) {
    SubColumnWatcher* w = ColumnWatcher::attach(sub);
    // Each sub-column is offered until one is accepted: the editor ignores those that are not
    // paths, and the first path stays.
    if (path_editor_ != nullptr && w != nullptr && path_editor_->path_component() == nullptr) path_editor_->attach(sub);
    return w;
}

void DWPathWatcher::detach(SubColumn* sub) {
    // The editor lets go of the path before the base class detaches from the sub-column.
    if (path_editor_ != nullptr && sub != nullptr && sub == path_editor_->path_component()) path_editor_->detach(sub);
    ColumnWatcher::detach(sub);
}
