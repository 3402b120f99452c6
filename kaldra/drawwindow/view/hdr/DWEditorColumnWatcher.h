// The watcher a path-owning node editor keeps on its node's column: a change at
// the editor's frame refreshes the editor, and the node's "Move" column gets a
// path watcher that attaches the editor's path editor to it.
#pragma once
#include "SubColumnWatcher.h"

class Column;
class DWPathNodeEditor;

class DWEditorColumnWatcher : public ColumnWatcher {
public:
    // Watches the column's tracks at once; move_track is the number of the
    // track that holds the node's "Move" column (any number: -1).
    DWEditorColumnWatcher(Column* column, DWPathNodeEditor* editor, int move_track);
    ~DWEditorColumnWatcher() override;
    void frames_changed(int first, int last) override;
    SubColumnWatcher* make_child(SubColumn* sub, int id, ColumnWatcher* parent) override { return make_sub_watcher(sub, id, parent); }
    // A path watcher for the "Move" column, else a plain track watcher.
    SubColumnWatcher* make_sub_watcher(SubColumn* sub, int id, ColumnWatcher* parent);
    DWPathNodeEditor* editor() const { return editor_; }

private:
    DWPathNodeEditor* editor_;
    int move_track_;
};
