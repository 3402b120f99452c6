/*
 * Implements the note objects attached to a drawing: a container of notes, each with a position, a
 * text and a list of arrows, and the separate reference text. Every class reads itself from a
 * stream in its constructor and writes itself in storer(). A parent is registered as a dependant
 * of the children it owns, which is how a change to an arrow can reach its note and the container.
 * The container also reports its dirty changes to a process-wide list of watchers.
 */
#include "DrawingNotes.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "QORClass.h"

QOR_DEFINE_CLASS(Arrow, "DirtyableOb", -1)
QOR_DEFINE_CLASS(Note, "DirtyableOb", -1)
QOR_DEFINE_CLASS(NoteContainer, "DirtyableOb", -1)
QOR_DEFINE_CLASS(DrawRefs, "DirtyableOb", -1)
QOR_DEFINE_CLASS(ArrowPtrESList, "QORObject", 75)
QOR_DEFINE_CLASS(NotePtrESList, "QORObject", 75)

ArrowPtrESList::ArrowPtrESList(QORIStream& in) : ObPtrESList(in) {}
NotePtrESList::NotePtrESList(QORIStream& in) : ObPtrESList(in) {}

namespace {
void print_position(QOROStream& out, const Vector2& p) {
    out << "(" << p.x << ", " << p.y << ") ";
}

struct Watchers {
    std::mutex lock;
    std::vector<NoteWatcher*> list;
};
Watchers& watchers() {
    // Never freed, so watchers can still be removed from static destructors.
    static Watchers* w = new Watchers;
    return *w;
}
}  // namespace

void add_note_watcher(NoteWatcher* watcher) {
    Watchers& w = watchers();
    std::lock_guard<std::mutex> hold(w.lock);
    // Null and repeated registrations are ignored, so one removal is enough however often a
    // watcher was added.
    if (watcher && std::find(w.list.begin(), w.list.end(), watcher) == w.list.end()) w.list.push_back(watcher);
}

void remove_note_watcher(NoteWatcher* watcher) {
    Watchers& w = watchers();
    std::lock_guard<std::mutex> hold(w.lock);
    w.list.erase(std::remove(w.list.begin(), w.list.end(), watcher), w.list.end());
}

Arrow::Arrow(QORIStream& in) : DirtyableOb(in), position_(in) {}

void Arrow::storer(QOROStream& out) const {
    DirtyableOb::storer(out);
    out.store(position_);
}

void Arrow::print_on(QOROStream& out) const {
    out << "Arrow -> pos = (" << position_.x << ", " << position_.y << ") \n";
}

Note::Note(const Vector2& position, const QORString& text) : position_(position), text_(text) {}

// The reading order must match storer(): base, position, text, arrows.
Note::Note(QORIStream& in) : DirtyableOb(in), position_(in), text_(in), arrows_(in) {
    // Only owned arrows report to the note: a shared one may outlive it.
    for (auto* n = arrows_.first(); n; n = ArrowPtrESList::next_of(n))
        if (n->ptr && n->owned) n->ptr->add_dependant(this);
}

Note::~Note() {
    // Mirrors the registration in the constructor and add_arrow(). It precedes clear(), so that no
    // arrow still refers to a note that is being destroyed.
    for (auto* n = arrows_.first(); n; n = ArrowPtrESList::next_of(n))
        if (n->ptr && n->owned) n->ptr->remove_dependant(this);
    arrows_.clear();
}

void Note::storer(QOROStream& out) const {
    DirtyableOb::storer(out);
    out.store(position_);
    out.store(text_);
    out.store(arrows_);
}

void Note::print_on(QOROStream& out) const {
    out << "Note -> ";
    out << "Pos = ";
    print_position(out, position_);
    out << "my_text = ";
    out << text_.c_str();
    out << "\n";
    out << "Arrows: \n";
    arrows_.print_on(out);
}

// Takes over the arrow. One the list refuses is deleted here, so the caller must not use the
// pointer after the call without knowing it was accepted.
void Note::add_arrow(Arrow* arrow) {
    if (!arrow || !arrows_.append(arrow)) {
        delete arrow;
        return;
    }
    arrow->add_dependant(this);
    // Comes after the append, so dependants that look at the note when told find the new arrow in
    // it.
    set_dirty(true);
}

NoteContainer::NoteContainer(QORIStream& in) : DirtyableOb(in), notes_(in) {
    for (auto* n = notes_.first(); n; n = NotePtrESList::next_of(n))
        if (n->ptr && n->owned) n->ptr->add_dependant(this);
}

NoteContainer::~NoteContainer() {
    for (auto* n = notes_.first(); n; n = NotePtrESList::next_of(n))
        if (n->ptr && n->owned) n->ptr->remove_dependant(this);
    notes_.clear();
}

void NoteContainer::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(notes_);
    // Written out is saved: the flag alone, so that nothing else is told.
    const_cast<NoteContainer*>(this)->set_flag(false);
}

void NoteContainer::print_on(QOROStream& out) const {
    out << "NoteContainer -> ";
    notes_.print_on(out);
}

void NoteContainer::dirty_changed(bool dirty) {
    DirtyableOb::dirty_changed(dirty);
    Watchers& w = watchers();
    std::vector<NoteWatcher*> list;
    {
        std::lock_guard<std::mutex> hold(w.lock);
        // The watchers are called from a copy, without the lock: it is not recursive, and a
        // watcher that adds or removes watchers during the call would otherwise block. Such
        // changes count from the next notification.
        list = w.list;
    }
    for (NoteWatcher* watcher : list) watcher->notes_dirty_changed(*this, dirty);
}

// Same ownership rule as Note::add_arrow(): the container keeps the note or deletes it.
void NoteContainer::add_note(Note* note) {
    if (!note || !notes_.append(note)) {
        delete note;
        return;
    }
    note->add_dependant(this);
    set_dirty(true);
}

DrawRefs::DrawRefs(QORIStream& in) : DirtyableOb(in), text_(in) {}

void DrawRefs::storer(QOROStream& out) const {
    DirtyableOb::storer(out);
    out.store(text_);
}

void DrawRefs::set_text(const QORString& text) {
    text_ = text;
    // Set even when the new text equals the old one.
    set_dirty(true);
}
