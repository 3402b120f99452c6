/*
 * Keeps a track of notes together with the scribbled lines that belong to it. The track owns its
 * lines: copying clones them, the destructor deletes them, and a line is listed once at most.
 * Reading builds the list in place and hands it to a check that accepts ScribbleLine objects
 * alone.
 */
#include "NotesSubColumn.h"

#include <new>

#include "CellData.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ColumnStreams.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "ScribbleLine.h"

QOR_DEFINE_CLASS(NotesSubColumn, "SubColumn", -1)
QOR_DEFINE_CLASS(NotesKeyCell, "KeyCell", -1)

namespace {
bool is_scribble(const QORObject* ob) { return dynamic_cast<const ScribbleLine*>(ob) != nullptr; }
}  // namespace

NotesSubColumn::NotesSubColumn(const NotesSubColumn& other) : SubColumn(other) {
    ListWalker w(other.scribbles_);
    while (w.next() != nullptr) scribbles_.append(static_cast<const ScribbleLine*>(w.current())->clone());
}

NotesSubColumn::NotesSubColumn(QORIStream& in) : SubColumn(in) {
    if (in.error() != 0) return;
    // Has to exist before the list is read, since it watches that read.
    columns::FreshListRead watch;
    columns::read_in_place(in, scribbles_);
    watch.finish(in, scribbles_, is_scribble);
}

NotesSubColumn::~NotesSubColumn() { delete_scribbles(); }

void NotesSubColumn::delete_scribbles() {
    ListWalker w(scribbles_);
    while (w.next() != nullptr) delete w.current();
    // After the loop the links point at deleted lines, so the list must be emptied before anyone
    // walks it.
    scribbles_.clear();
}

void NotesSubColumn::storer(QOROStream& out) const {
    SubColumn::storer(out);
    out.store(scribbles_);
}

KeyCell* NotesSubColumn::make_key_at(int f) {
    KeyCell* key = SubColumn::make_key_at(f);
    if (key != nullptr && key->stored_data() != nullptr) key->stored_data()->set_label(QORString(""));
    return key;
}

KeyCell* NotesSubColumn::new_key_cell(int id) { return new NotesKeyCell(this, -1, id); }

void NotesSubColumn::add_scribble(ScribbleLine* line) {
    // A line listed twice would be deleted twice by delete_scribbles.
    if (line != nullptr && scribbles_.find_link(line) == nullptr) scribbles_.append(line);
}

void NotesSubColumn::remove_scribble(ScribbleLine* line) {
    if (line != nullptr) scribbles_.remove(line);
}

NotesKeyCell::NotesKeyCell(SubColumn* track, int frame, int id) : KeyCell(track, frame, id) {
    set_interpolation_mode(kKeyOwnFrame);
}

NotesKeyCell::~NotesKeyCell() = default;
