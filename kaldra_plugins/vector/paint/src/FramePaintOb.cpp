/*
 * Ties one paint to the list that holds it and to that list's table. The list, the table and the
 * list number are looked up through the paint's owner at the time of the call, so a delegate with
 * no paint, or whose paint has no owner, reaches no table. The owner must therefore be set before
 * linking and cleared after unlinking. The frame variant adds a stored visibility flag, recomputed
 * when a frame set is given, and rebinds copied beads to that set.
 */
#include "FramePaintOb.h"

#include "Fill.h"
#include "FrameSet.h"
#include "PaintList.h"
#include "PaintTable.h"
#include "ProgramError.h"
#include "QORClass.h"
#include "StreamRefs.h"
#include "Stroke.h"
#include "StrokeBead.h"

QOR_DEFINE_ABSTRACT_CLASS(SetPaintOb, "PaintObDelegate", -1)
QOR_DEFINE_CLASS(FramePaintOb, "SetPaintOb", -1)

namespace {

constexpr const char* kSource = "kaldra_plugins/vector/paint/src/FramePaintOb";
constexpr int kEnd = 91;
constexpr int kPaintFollows = 100800;
constexpr int kFrameFormat = 100200;

}  // namespace

// ---- SetPaintOb ----

SetPaintOb::SetPaintOb(PaintOb* p) : PaintObDelegate(p) {
    if (p != nullptr) p->set_label(0);
}

SetPaintOb::SetPaintOb(QORIStream& in) : PaintObDelegate(in) {
    if (in.error() != 0) return;
    int marker = 0;
    in >> marker;
    if (in.error() != 0) return;
    // One marker announces a paint and the other ends the record without one; anything else is
    // reported and leaves the delegate without a paint from this step.
    if (marker == kPaintFollows) {
        PaintOb* p = read_owned<PaintOb>(in);
        if (p != nullptr) set_paint(p);
    } else if (marker != kEnd) {
        program_error_stream(kSource, __LINE__) << "unknown version\n";
    }
}

SetPaintOb::~SetPaintOb() {
    // Deleting a delegate takes it out of its list and table. Code that already holds the link
    // clears the owner first, so that this lookup finds no list.
    if (PaintList* list = owner()) list->remove(this);
}

// The paint goes after the marker, so that it reads its delegate as the one
// already being read.
void SetPaintOb::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(nullptr);
    out << kPaintFollows;
    out << static_cast<const QORObject*>(get_paint());
}

PaintList* SetPaintOb::owner() const {
    PaintOb* p = get_paint();
    // The cast yields null when the paint's owner is not a PaintList, which callers treat as
    // having no list.
    return p != nullptr ? dynamic_cast<PaintList*>(p->owner()) : nullptr;
}

PaintTable* SetPaintOb::table() const {
    PaintList* l = owner();
    return l != nullptr ? l->table() : nullptr;
}

int SetPaintOb::list_number() const {
    PaintList* l = owner();
    // Zero stands for "in no list", and link() refuses it.
    return l != nullptr ? l->list_number() : 0;
}

int SetPaintOb::label() const { return get_paint() != nullptr ? get_paint()->label() : 0; }

void SetPaintOb::set_label(int n) {
    if (get_paint() == nullptr) {
        program_error_stream(kSource, __LINE__) << "tried to set label when no paint present\n";
        return;
    }
    get_paint()->set_label(n);
}

void SetPaintOb::set_owner(PaintList* list) {
    if (get_paint() != nullptr) get_paint()->set_owner(list);
}

void SetPaintOb::bead_removed(StrokeBead* b) {
    if (PaintTable* t = table()) t->remove_bead(b, list_number());
}

void SetPaintOb::bead_added(StrokeBead* b) {
    if (PaintTable* t = table()) t->add_bead(b, list_number());
}

StrokeBead* SetPaintOb::matching_bead(const StrokeBead* b) const {
    if (paint_type() != 0) {
        program_error_stream(kSource, __LINE__) << "tried to find strokebead in something not a stroke\n";
        return nullptr;
    }
    PaintTable* t = table();
    return t != nullptr && b != nullptr ? t->find_bead(static_cast<int>(b->id()), list_number()) : nullptr;
}

StrokeBead* SetPaintOb::copy_bead(const StrokeBead* b) const {
    if (b == nullptr) return nullptr;
    auto* c = new StrokeBead(*b);
    if (PaintTable* t = table()) t->add_bead(c, list_number());
    return c;
}

bool SetPaintOb::link() {
    PaintTable* t = table();
    if (t == nullptr) {
        program_error_stream(kSource, __LINE__) << "SetPaintOb: no table to link to\n";
        return false;
    }
    if (list_number() == 0) {
        program_error_stream(kSource, __LINE__) << "SetPaintOb: frame not in table\n";
        return false;
    }
    // The paint goes in before its beads; if the table refuses it, the beads are left untouched.
    if (!t->add_paint(this)) return false;
    Stroke* s = get_paint() != nullptr && get_paint()->paint_type() == 0 ? dynamic_cast<Stroke*>(get_paint()) : nullptr;
    if (s == nullptr) return true;
    for (StrokeBead* b = s->first_bead(); b != nullptr;) {
        // Fetched first because a refused bead is taken off the stroke and deleted below.
        StrokeBead* next = b->next();
        if (!t->add_bead(b, list_number())) {
            s->remove_bead(b);
            delete b;
        }
        b = next;
    }
    // A stroke counts as linked while it has a bead left: with three beads and one refused the
    // result is true, with all three refused it is false. A stroke that had no beads also gives
    // false, although its paint is in the table by then.
    return s->first_bead() != nullptr;
}

void SetPaintOb::unlink() {
    PaintTable* t = table();
    if (t == nullptr) return;
    t->remove_paint(this);
    // Beads leave the table but stay on the stroke, so a later link() can add them again.
    if (Stroke* s = get_paint() != nullptr && get_paint()->paint_type() == 0 ? dynamic_cast<Stroke*>(get_paint()) : nullptr)
        for (StrokeBead* b = s->first_bead(); b != nullptr; b = b->next()) t->remove_bead(b, list_number());
}

int SetPaintOb::paint_type() const {
    if (get_paint() == nullptr) {
        program_error_stream(kSource, __LINE__) << "inquired paint type for NULL paint\n";
        // Matches neither 0 (stroke) nor 1 (fill), so as_stroke() and as_fill() return null for a
        // delegate without paint.
        return -1;
    }
    return get_paint()->paint_type();
}

Stroke* SetPaintOb::as_stroke() const {
    if (paint_type() != 0) {
        program_error_stream(kSource, __LINE__) << "not a stroke\n";
        return nullptr;
    }
    return dynamic_cast<Stroke*>(get_paint());
}

Fill* SetPaintOb::as_fill() const {
    if (paint_type() != 1) {
        program_error_stream(kSource, __LINE__) << "not a fill\n";
        return nullptr;
    }
    return dynamic_cast<Fill*>(get_paint());
}

// ---- FramePaintOb ----

FramePaintOb::FramePaintOb(PaintOb* p) : SetPaintOb(p) {
    if (p != nullptr) p->notify_changed();
}

FramePaintOb::FramePaintOb(QORIStream& in) : SetPaintOb(in) {
    if (in.error() != 0) return;
    int marker = 0;
    in >> marker;
    if (in.error() != 0) return;
    if (marker != kFrameFormat) {
        program_error_stream(kSource, __LINE__) << "FramePaintOb: unknown version\n";
        return;
    }
    int v = 1;
    in >> v;
    visible_ = v != 0;
}

void FramePaintOb::storer(QOROStream& out) const {
    SetPaintOb::storer(out);
    out << kFrameFormat << (visible_ ? 1 : 0);
}

PaintOb* FramePaintOb::copy_paint() const { return get_paint() != nullptr ? get_paint()->copy_for_frame() : nullptr; }

StrokeBead* FramePaintOb::copy_bead(const StrokeBead* b) const {
    StrokeBead* c = SetPaintOb::copy_bead(b);
    if (c == nullptr) return nullptr;
    auto* frame = dynamic_cast<PaintFrame*>(owner());
    FrameSet* set = frame != nullptr ? frame->frame_set() : nullptr;
    // The base call has already put the copy in the table, so a failed rebind must take it out
    // again before deleting it, or the table would keep a dangling pointer.
    if (set == nullptr || !c->rebind(set->table(), set)) {
        if (PaintTable* t = table()) t->remove_bead(c, list_number());
        delete c;
        return nullptr;
    }
    return c;
}

void FramePaintOb::set_frame_set(FrameSet* set) {
    // Visible by default when there is no set or no paint; otherwise the paint decides by whether
    // it resolves against the set. The order of the tests keeps a null set from being
    // dereferenced.
    visible_ = set == nullptr || get_paint() == nullptr || get_paint()->resolve(set, set->table());
}
