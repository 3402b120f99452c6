// The editor of a node's motion path ("Move" column): the node's position
// along the column at a frame and its write outside Path mode, and in Path
// mode a working copy of the path's curves that the path glyph shows and the
// path toolkit edits. Cargo on both sets keeps them in step: edits of the copy
// go back into the path as undoable changes, one undo step per tool gesture,
// and changes of the path are copied into the copy.
#pragma once
#include "DWEditor.h"
#include "QORLinkedList.h"
#include "SubColumnWatcher.h"
#include "Vector.h"

class Bead;
class DWPathSetCargo;
class DWPathSquidgeCargo;
class DWWorkingSetCargo;
class MoveColumn;
class PathNumericColumnPolicy;
class SetSquidge;
class SquidgeSet;
class SquidgeTable;
class SubColumn;

class DWPathEditor : public DWEditor {
public:
    DWPathEditor(DWEditorHost* scene, DWEditor* parent) : DWEditor(scene, parent) {}
    // Detaches without writing anything.
    ~DWPathEditor() override;

    // The move column, as its watcher is made and goes.
    void set_move_column(SubColumn* move_column);
    void clear_move_column(SubColumn* move_column);
    MoveColumn* move_column() const { return move_; }
    // Builds the working copy of the path component's curves; nothing for a
    // component without a path policy or when attached already.
    void attach(SubColumn* component);
    // Takes the cargo off both sets and drops the working copy, writing nothing.
    void detach(SubColumn* component);

    // Whether the move column holds its position as a path.
    bool uses_path() const;
    // The move column's position at the frame; (0, 0) without one.
    Vector2 position(int frame) const;
    // The node's position at the frame from `from` to `to`, filed when commit
    // is set; false (nothing changed) in Path mode or without a move column.
    bool set_node_position(int frame, const Vector2& from, const Vector2& to, bool commit);
    void refresh() override {}

    // The working curves of the path; null while detached.
    SquidgeSet* squidges() const { return working_set_; }
    SquidgeSet* working_set() const { return working_set_; }
    SquidgeTable* table() const { return table_; }
    SubColumn* path_component() const { return path_; }
    DWWorkingSetCargo* working_set_cargo() const { return working_set_cargo_; }
    DWPathSetCargo* path_set_cargo() const { return path_set_cargo_; }
    const QORLinkedList& path_squidge_cargos() const { return path_squidge_cargos_; }
    // Whether a change was written into the path since the last commit.
    bool changed() const { return changed_; }

    // What the cargo reports. The path's side:
    void path_squidge_added(SetSquidge* s);
    void path_squidge_removed(SetSquidge* s);
    void path_squidge_changed(SetSquidge* s);
    // The path's set or one of its curves deletes a cargo of ours.
    void forget_path_set_cargo();
    void forget_path_squidge_cargo(DWPathSquidgeCargo* cargo);
    // The working copy's side:
    void working_squidge_added(SetSquidge* s);
    void working_squidge_changed(SetSquidge* s);
    void working_squidge_removed(SetSquidge* s);
    void working_bead_added(Bead* b);
    void working_bead_removed(Bead* b);
    // A gesture ended: the written changes become one undo step of that name
    // ("nodeedit/UndoVectorEdit" for none); without a change nothing is filed.
    void edit_finished(const char* change_name);
    // Tells the owning node editor (events of DWPathNodeEditor).
    void notify_owner(int event);

private:
    PathNumericColumnPolicy* policy() const;
    long working_id() const;
    // A copy of the path's curve in the working set, registered, with cargo.
    void add_working_copy(const SetSquidge* path_curve);
    void remove_working(SetSquidge* working);
    void give_working_cargo(SetSquidge* s);
    void take_working_cargo(SetSquidge* s);
    void give_path_cargo(SetSquidge* s);
    void take_path_cargo(SetSquidge* s);
    SetSquidge* working_curve(long id) const;

    MoveColumn* move_ = nullptr;
    SubColumn* path_ = nullptr;
    SquidgeSet* path_set_ = nullptr;  // the path component's curves
    SquidgeSet* working_set_ = nullptr;  // owned
    SquidgeTable* table_ = nullptr;
    DWWorkingSetCargo* working_set_cargo_ = nullptr;  // owned
    DWPathSetCargo* path_set_cargo_ = nullptr;  // owned
    QORLinkedList path_squidge_cargos_{false};  // of DWPathSquidgeCargo, deleted by detach
    bool changed_ = false;
};

// The watcher of a node's "Move" column, made by the node editor's column
// watcher: it gives the path editor the column and attaches it to the path
// component while the column has one.
class DWPathWatcher : public ColumnWatcher {
public:
    DWPathWatcher(SubColumn* move_column, int id, ColumnWatcher* parent, DWPathEditor* path_editor);
    ~DWPathWatcher() override;
    SubColumnWatcher* attach(SubColumn* sub) override;
    void detach(SubColumn* sub) override;
    DWPathEditor* path_editor() const { return path_editor_; }

private:
    DWPathEditor* path_editor_;
};
