// Brackets the records of an edit of many keys of one track, so that undo and
// redo tell the track's changed frames and refresh its view once rather than
// once per key: in either direction the bracket toggled first begins the
// track's batch and the one toggled last ends it.
#pragma once
#include "Change.h"

class SubColumn;

class KeyBatchUndo : public Change {
public:
    // Made done; `opening` for the bracket filed before the key records, the
    // other filed after them.
    KeyBatchUndo(SubColumn* subcolumn, bool opening) : Change(true), subcolumn_(subcolumn), opening_(opening) {}
    // Redo runs the records oldest first, undo newest first.
    void apply() override { opening_ ? begin() : end(); }
    void revert() override { opening_ ? end() : begin(); }

private:
    void begin();
    void end();
    SubColumn* subcolumn_;
    bool opening_;
};
