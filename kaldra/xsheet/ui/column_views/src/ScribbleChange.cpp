/*
 * Puts a scribble line into a notes column or takes it out again for undo and redo, keeping the
 * column's view, if there is one, in step; the line belongs to the record while it is out of the
 * column.
 */
#include "ScribbleChange.h"

#include "NotesSubColumn.h"
#include "NotesViews.h"
#include "ScribbleLine.h"

namespace {

NotesSubColumnView* view_of_notes(NotesSubColumn* notes) {
    return dynamic_cast<NotesSubColumnView*>(SubColumnView::view_of(notes));
}

// The column shows the line's area again.
void damage_line(NotesSubColumnView* view, ScribbleLine* line) {
    if (view == nullptr) return;
    // Line bounds are relative to the view's line origin, so they are moved by it before the view
    // is asked to repaint.
    QORRectangle r = line->bounds();
    r.inflate(2.0);
    r.translate(view->line_origin());
    view->damage_rect(r);
    view->request_layout();
}

}  // namespace

ScribbleChange::ScribbleChange(NotesSubColumn* notes, ScribbleLine* line, bool added)
    : notes_(notes), line_(line), added_(added) {}

ScribbleChange::~ScribbleChange() {
    // Out of the column: an undone addition or a done removal.
    if (done() != added_) delete line_;
}

void ScribbleChange::set_present(bool present) {
    if (present) make_present(notes_, line_);
    else make_absent(notes_, line_);
}

void ScribbleChange::make_present(NotesSubColumn* notes, ScribbleLine* line) {
    notes->add_scribble(line);
    NotesSubColumnView* view = view_of_notes(notes);
    if (view != nullptr) view->show_line(line);
    damage_line(view, line);
}

void ScribbleChange::make_absent(NotesSubColumn* notes, ScribbleLine* line) {
    NotesSubColumnView* view = view_of_notes(notes);
    if (view != nullptr) view->hide_line(line);
    notes->remove_scribble(line);
    // The line is still alive after its removal, so its bounds can tell what to repaint.
    damage_line(view, line);
}
