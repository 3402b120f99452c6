/*
 * Ties a column to a path node's editor: changes covering the current frame refresh the editor,
 * and suitable nested columns get path watchers.
 */
#include "DWEditorColumnWatcher.h"

#include "Column.h"
#include "DWPathEditor.h"
#include "DWPathNodeEditors.h"

DWEditorColumnWatcher::DWEditorColumnWatcher(Column* column, DWPathNodeEditor* editor, int move_track)
    : ColumnWatcher(column, next_column_watcher_id(), nullptr), editor_(editor), move_track_(move_track) {
    if (column != nullptr) column->add_watcher(this);
    attach_all();
}

DWEditorColumnWatcher::~DWEditorColumnWatcher() { detach_all(); }

void DWEditorColumnWatcher::frames_changed(int first, int last) {
    if (editor_ == nullptr) return;
    const int f = editor_->inq_frame();
    if (first <= f && f <= last) editor_->refresh();
}

SubColumnWatcher* DWEditorColumnWatcher::make_sub_watcher(SubColumn* sub, int id, ColumnWatcher* parent) {
    // A negative move_track_ accepts any sub-column that is itself a column; otherwise its id has
    // to match. The rest get a plain watcher.
    if (sub->is_column() && (move_track_ < 0 || sub->id() == move_track_) && editor_ != nullptr)
        return new DWPathWatcher(sub, id, parent, editor_->path_editor());
    return new SubColumnWatcher(sub, id, parent);
}
