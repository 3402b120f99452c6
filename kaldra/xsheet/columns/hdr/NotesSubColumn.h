// Notes tracks: a text note on a frame per key cell (the key's data label) and
// the freehand lines drawn over the track.
#pragma once
#include "KeyCell.h"
#include "QORLinkedList.h"
#include "SubColumn.h"

class ScribbleLine;

class NotesSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(NotesSubColumn)
public:
    NotesSubColumn() = default;
    // The copy's lines are copies.
    NotesSubColumn(const NotesSubColumn& other);
    explicit NotesSubColumn(QORIStream& in);
    ~NotesSubColumn() override;
    void storer(QOROStream& out) const override;

    SubColumn* clone() const override { return new NotesSubColumn(*this); }
    int type_code() const override { return 6; }
    QORString default_name() const override { return QORString("Notes"); }
    // A new note starts empty, whatever the frame showed before.
    KeyCell* make_key_at(int f) override;
    KeyCell* new_key_cell(int id) override;

    // The track takes the line over.
    void add_scribble(ScribbleLine* line);
    // The track gives the line up; the caller owns it then.
    void remove_scribble(ScribbleLine* line);
    const QORLinkedList& scribbles() const { return scribbles_; }

private:
    void delete_scribbles();
    QORLinkedList scribbles_{false};
};

class NotesKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(NotesKeyCell)
public:
    // A note covers its own frame only.
    explicit NotesKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0);
    NotesKeyCell(const NotesKeyCell& other) = default;
    explicit NotesKeyCell(QORIStream& in) : KeyCell(in) {}
    ~NotesKeyCell() override;
    BaseCell* clone() const override { return new NotesKeyCell(*this); }
    int type_code() const override { return 6; }
    bool allows_interpolation(int mode) const override { return mode == kKeyOwnFrame; }
};
