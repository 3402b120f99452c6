// The editor of a node's motion path ("Move" column) as the transform-node
// editors need it so far: the move column it is attached to, the node's
// position along it at a frame, and the position's write outside Path mode.
// Its watcher (DWPathWatcher) attaches it to the move column as the node's
// column watcher reaches that column.
#pragma once
#include "DWEditor.h"
#include "SubColumnWatcher.h"
#include "Vector.h"

class MoveColumn;
class SquidgeSet;
class SubColumn;

class DWPathEditor : public DWEditor {
public:
    DWPathEditor(DWEditorHost* scene, DWEditor* parent) : DWEditor(scene, parent) {}

    void attach(SubColumn* move_column);
    void detach(SubColumn* move_column);
    MoveColumn* move_column() const { return move_; }
    // Whether the move column holds its position as a path.
    bool uses_path() const;
    // The move column's position at the frame; (0, 0) without one.
    Vector2 position(int frame) const;
    // The node's position at the frame from `from` to `to`, filed when commit
    // is set; false (nothing changed) in Path mode or without a move column.
    bool set_node_position(int frame, const Vector2& from, const Vector2& to, bool commit);
    // The working curves of the path; null until paths are edited on the canvas.
    SquidgeSet* squidges() const { return nullptr; }

private:
    MoveColumn* move_ = nullptr;
};

// The watcher of a node's "Move" column, made by the node editor's column
// watcher: it attaches the path editor to the column and follows it.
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
