// The annotations a painted drawing may carry: notes (a text placed on the
// drawing with arrows pointing into it) in a container, and the reference text
// naming the artwork the drawing refers to. A changed arrow marks its note
// dirty, a note its container, and the container the drawing.
#pragma once
#include "DirtyableOb.h"
#include "NotePtrLists.h"
#include "QORString.h"
#include "Vector.h"

class Arrow : public DirtyableOb {
    QOR_DECLARE_CLASS(Arrow)
public:
    explicit Arrow(const Vector2& position) : position_(position) {}
    explicit Arrow(QORIStream& in);
    void storer(QOROStream& out) const override;
    void print_on(QOROStream& out) const override;

    Vector2 position() const { return position_; }

private:
    Vector2 position_;
};

class Note : public DirtyableOb {
    QOR_DECLARE_CLASS(Note)
public:
    Note(const Vector2& position, const QORString& text);
    // Becomes a dependant of each arrow it owns.
    explicit Note(QORIStream& in);
    // Deletes its arrows before its list.
    ~Note() override;
    void storer(QOROStream& out) const override;
    void print_on(QOROStream& out) const override;

    Vector2 position() const { return position_; }
    QORString text() const { return text_; }
    const ArrowPtrESList& arrows() const { return arrows_; }
    // Takes the arrow and marks the note dirty.
    void add_arrow(Arrow* arrow);

private:
    Vector2 position_;
    QORString text_;
    ArrowPtrESList arrows_;
};

class NoteContainer;

// Told of every change of a note container's dirty flag.
class NoteWatcher {
public:
    virtual ~NoteWatcher() = default;
    virtual void notes_dirty_changed(NoteContainer& notes, bool dirty) = 0;
};
void add_note_watcher(NoteWatcher* watcher);
void remove_note_watcher(NoteWatcher* watcher);

class NoteContainer : public DirtyableOb {
    QOR_DECLARE_CLASS(NoteContainer)
public:
    NoteContainer() = default;
    // Becomes a dependant of each note it owns.
    explicit NoteContainer(QORIStream& in);
    ~NoteContainer() override;
    // Storing makes the container clean.
    void storer(QOROStream& out) const override;
    void print_on(QOROStream& out) const override;
    void dirty_changed(bool dirty) override;

    const NotePtrESList& notes() const { return notes_; }
    // Takes the note and marks the container dirty.
    void add_note(Note* note);
    // The drawing the container belongs to (not owned), or null.
    VDirtyableOb* drawing() const { return drawing_; }
    void set_drawing(VDirtyableOb* drawing) { drawing_ = drawing; }

private:
    NotePtrESList notes_;
    VDirtyableOb* drawing_ = nullptr;
};

class DrawRefs : public DirtyableOb {
    QOR_DECLARE_CLASS(DrawRefs)
public:
    explicit DrawRefs(const QORString& text) : text_(text) {}
    explicit DrawRefs(QORIStream& in);
    void storer(QOROStream& out) const override;

    QORString text() const { return text_; }
    void set_text(const QORString& text);

private:
    QORString text_;
};
