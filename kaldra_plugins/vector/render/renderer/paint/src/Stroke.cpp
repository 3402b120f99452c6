/*
 * Paints a line along a curve through a linked list of stroke beads, each sitting on a bead of the
 * curve and able to carry key values for width, colour, opacity and angle. The stroke holds no
 * curve of its own: curve() finds it through the first bead. Derived values are cached by kind in
 * valid_; refresh() fills in a missing kind, spans before the values that depend on distance, and
 * changes to the list call invalidate(). image() splits the stroke into pieces, prepares them all
 * and gives them to the imager. The order of the beads must agree with the direction flag, which
 * add_bead(), reposition_bead() and fix_bead_order() look after.
 */
#include "Stroke.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <utility>
#include <vector>

#include "Bead.h"
#include "Cargo.h"
#include "QORClass.h"
#include "RendererDefaults.h"
#include "SetElements.h"
#include "Imager.h"
#include "Knot.h"
#include "Prefetch.h"
#include "SetSquidge.h"
#include "StreamRefs.h"
#include "StrokePieces.h"

QOR_DEFINE_CLASS(Stroke, "PaintOb", 46)

using namespace paint_flags;

namespace {
const char* const kSource = "kaldra_plugins/vector/render/renderer/src/Stroke";
// Walks over curve beads stop after this many steps, whatever the curve holds.
constexpr int kMaxSteps = 1 << 20;
}  // namespace

// clear_changed() comes last, because the setters and notify_changed() mark bits that would make
// the defaults look like deliberate settings.
Stroke::Stroke() {
    set_flag(kForward | kAutoScale, true);
    set_field(kCornerShift, kRoundCorner);
    notify_changed();
    set_field(kStartCapShift, 0);
    set_field(kEndCapShift, 0);
    notify_changed();
    clear_changed();
}

// The beads are copied one by one and chained in the same order, each naming this stroke; last_ is
// null for the first of them.
Stroke::Stroke(const Stroke& o) : PaintOb(o) {
    for (StrokeBead* b = o.first_; b != nullptr; b = b->next()) {
        auto* c = new StrokeBead(*b);
        c->set_stroke(this);
        c->insert_after(last_);
        if (first_ == nullptr) first_ = c;
        last_ = c;
    }
}

// From version 46 on the flags read by PaintOb are complete and just the beads follow. Versions 41
// to 45 have one cap setting, which is copied to the end cap. Older ones store direction, corner,
// caps and more as separate integers after the beads, read here in the order they were written.
Stroke::Stroke(QORIStream& in) : PaintOb(in) {
    const int v = in.version();
    if (in.error() != 0) return;
    auto read_int = [&in] {
        int x = 0;
        in >> x;
        return x;
    };
    auto both_caps = [this](int x) {
        set_field(kStartCapShift, static_cast<unsigned>(x) & kFieldMask);
        set_field(kEndCapShift, static_cast<unsigned>(x) & kFieldMask);
    };
    if (v >= 46) {
        read_beads(in);
        return;
    }
    if (v >= 41) {
        set_field(kEndCapShift, field(kStartCapShift));
        changed_ |= kFieldMask << kStartCapShift;
        notify_changed();
        read_beads(in);
        return;
    }
    // The setters below mark bits in changed_, so the mask from the stream is kept aside and put
    // back at the end.
    const unsigned remembered = changed_;
    set_flag(kForward | kAutoScale, true);
    auto common = [&](bool caps_and_spare) {
        read_beads(in);
        set_flag(kForward, read_int() != 0);
        set_field(kCornerShift, static_cast<unsigned>(read_int()) & kFieldMask);
        notify_changed();
        both_caps(read_int());
        notify_changed();
        // The two values are read and thrown away, to leave the stream at the next item.
        if (caps_and_spare) {
            int ignored = 0;
            double spare = 0.0;
            in >> ignored >> spare;
        }
    };
    auto closed_flag = [&] {
        set_flag(kClosed, read_int() != 0);
        // Whether the last bead leads on to the first changes the spans and all that is computed
        // from them.
        invalidate();
        notify_changed();
    };
    if (v >= 2) {
        read_beads(in);
        set_flag(kForward, read_int() != 0);
        set_field(kCornerShift, static_cast<unsigned>(read_int()) & kFieldMask);
        notify_changed();
        const int caps = read_int();
        set_field(kStartCapShift, static_cast<unsigned>(caps) & kFieldMask);
        set_field(kEndCapShift, (static_cast<unsigned>(caps) >> 2) & kFieldMask);
        notify_changed();
        set_italic(read_int() != 0);
        closed_flag();
        set_flag(kAutoScale, read_int() != 0);
        notify_changed();
    } else if (v == 1) {
        common(true);
        closed_flag();
    } else {
        // At version 0 or below a leading number tells the layout: 0 and 1 end without the closed
        // flag, 2 and 3 have it.
        const int f = read_int();
        if (f == 0 || f == 1) {
            common(true);
        } else if (f == 2 || f == 3) {
            common(true);
            closed_flag();
        } else if (in.error() == 0) {
            program_error_stream(kSource, __LINE__) << "Unknown version number for stroke.\n";
        }
    }
    changed_ = remembered | 0xCC00;
    set_field(kEndCapShift, field(kStartCapShift));
    // set_field() has just marked the end cap's bits, so the mask is set once more;
    // notify_changed() then adds its own bit on top.
    changed_ = remembered | 0xCC00;
    notify_changed();
}

// The beads name their neighbours themselves; the chain is taken only when it
// runs soundly from the first bead to the last through beads read here for
// this stroke. Whatever else was read for it is freed.
void Stroke::read_beads(QORIStream& in) {
    std::vector<StrokeBead*> made;
    QORObject* f = nullptr;
    QORObject* l = nullptr;
    bool f_shared = false, l_shared = false;
    {
        StrokeBeadReads reads;
        // Strokes mostly hold a few beads: one allocation for their list.
        reads.made.reserve(8);
        f = in.read_object(StrokeBead::descriptor());
        // Asked before the next read, which would overwrite the answer.
        f_shared = f != nullptr && in.last_read_was_back_reference();
        if (in.error() == 0) {
            l = in.read_object(StrokeBead::descriptor());
            l_shared = l != nullptr && in.last_read_was_back_reference();
        }
        made = std::move(reads.made);
    }
    auto* first = read_cast<StrokeBead>(f);
    auto* last = read_cast<StrokeBead>(l);
    auto was_made = [&made](const StrokeBead* b) { return std::find(made.begin(), made.end(), b) != made.end(); };
    // Objects of other classes read here have no owner.
    if (f != nullptr && first == nullptr && !f_shared) delete f;
    if (l != nullptr && last == nullptr && !l_shared) delete l;
    std::vector<StrokeBead*> chain;
    chain.reserve(made.size());
    // Both ends must be there or neither, and whatever was read must really be a stroke bead.
    bool sound = in.error() == 0 && (first == nullptr) == (last == nullptr) && (f == nullptr || first != nullptr) &&
                 (l == nullptr || last != nullptr);
    StrokeBead* prev = nullptr;
    for (StrokeBead* b = first; sound && b != nullptr; b = b->next()) {
        // The bead must have been made by this read, name the bead before it as its previous and
        // belong to this stroke. The search in chain ends a walk that runs in a circle.
        sound = was_made(b) && b->prev() == prev && b->stroke() == this &&
                std::find(chain.begin(), chain.end(), b) == chain.end();
        if (sound) chain.push_back(b);
        prev = b;
    }
    if (sound && first != nullptr) sound = !chain.empty() && chain.back() == last;
    if (!sound) {
        chain.clear();
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    }
    // With an unsound chain the list was emptied above, so this frees all the beads made;
    // otherwise it frees the ones outside the chain.
    for (StrokeBead* b : made)
        if (std::find(chain.begin(), chain.end(), b) == chain.end()) {
            b->set_links(nullptr, nullptr);
            delete b;
        }
    // The ends are set only now, so a failed read leaves a stroke without beads rather than one
    // with freed ones.
    if (!chain.empty()) {
        first_ = first;
        last_ = last;
    }
}

// One walk over the beads: each gives up its cargo and goes while it is in
// cache (a copied set is destroyed every frame).
Stroke::~Stroke() {
    release_curve_holder();
    StrokeBead* b = first_;
    // The list is emptied first, so that nothing reached from a bead's destructor can walk into
    // beads already freed.
    first_ = last_ = nullptr;
    while (b != nullptr) {
        StrokeBead* n = b->next();
        delete b;
        b = n;
    }
}

// The member is cleared and the curve gives up its pointer before the cargo is deleted.
void Stroke::release_curve_holder() {
    if (SquidgeCargo* h = curve_holder_) {
        curve_holder_ = nullptr;
        if (h->squidge() != nullptr) h->squidge()->remove_cargo(h);
        delete h;
    }
}

// The beads themselves stay in the list; what they and the stroke have hung on the curve goes.
void Stroke::release_cargo() {
    release_curve_holder();
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) b->release_cargo();
}

void Stroke::storer(QOROStream& out) const {
    PaintOb::storer(out);
    out << static_cast<const QORObject*>(first_);
    out << static_cast<const QORObject*>(last_);
}

// Null as soon as the first bead has lost its curve bead, so callers must check. The beads after
// it are not looked at; compute_spans() tests those.
SetSquidge* Stroke::curve() const {
    if (first_ == nullptr || first_->bead() == nullptr || first_->bead()->knot() == nullptr) return nullptr;
    return dynamic_cast<SetSquidge*>(first_->bead()->knot()->squidge());
}

bool Stroke::curve_is_closed() const {
    const SetSquidge* c = curve();
    return c != nullptr && c->closed();
}

namespace {
// A stroke's beads, the curve beads they sit on and those beads' knots are
// blocks of their own, each found through the one before and long out of
// cache when a frame images them: asked for a kind at a time, their misses
// overlap, where the split and the preparation waited on each in turn. The
// last bead is asked for with the first, so the walk along the beads finds
// it on its way. A long stroke's first few only: the rest would leave the
// cache unread. Inline, as its caller's own steps: made a call of its own,
// it reads and writes nothing, and the compiler took the call for one it
// may drop.
[[gnu::always_inline]] inline void prefetch_parts(const StrokeBead* first, const StrokeBead* last) {
    constexpr int kBeads = 8;
    if (last != nullptr) prefetch_object(last);
    int n = 0;
    for (const StrokeBead* b = first; b != nullptr && n < kBeads; b = b->next(), ++n) prefetch_object(b);
    n = 0;
    for (const StrokeBead* b = first; b != nullptr && n < kBeads; b = b->next(), ++n)
        if (const Bead* c = b->bead()) prefetch_object(c);
    n = 0;
    for (const StrokeBead* b = first; b != nullptr && n < kBeads; b = b->next(), ++n) {
        const Bead* c = b->bead();
        const Knot* k = c != nullptr ? c->knot() : nullptr;
        if (k == nullptr) continue;
        prefetch_object(k);
        // The segment's far end, and the curve the stroke asks for first.
        if (k->next() != nullptr) prefetch_object(k->next());
        __builtin_prefetch(k->squidge());
    }
}
}  // namespace

// Draws nothing when the stroke is off, has no beads or has no curve, or when the curve's paint
// flag is clear.
void Stroke::image(Imager& imager) {
    if (first_ == nullptr || (flags_ & kOn) == 0) return;
    prefetch_parts(first_, last_);
    const SetSquidge* c = curve();
    if (c == nullptr || !c->paint_flag()) return;
    // Tolerances and depth belong to this render alone.
    StrokeRenderContext context;
    StrokePieceList pieces;
    if (!split_stroke(*this, imager, context, pieces)) return;
    // Every piece is prepared before any is imaged: preparation reads the neighbours.
    for (auto& p : pieces) p->prepare(imager);
    for (auto& p : pieces) {
        if (p->is_empty()) continue;
        // The links are cleared before the piece leaves the list, since release() gives it to the
        // imager alone.
        p->next = p->previous = nullptr;
        imager.add_primitive(p.release());
    }
}

QORRectangle Stroke::bounds() {
    refresh(kBounds);
    return bounds_;
}

void Stroke::clear_modified() {
    clear_flag(kModified);
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) b->clear_changed();
}

bool Stroke::is_valid() {
    if (first_ != nullptr) return true;
    std::cout << "Bad stroke found.\n";
    return false;
}

// The widths are scaled only when the notice has bit 4 set.
void Stroke::transform_notice(const TransformNotice& n) {
    if ((n.flags & 4) == 0) return;
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) b->scale_widths(n.scale);
}

// With keys on the first bead, fill_in() finds a value to spread for widths, opacity and colour
// and need not fall back to defaults. Angle gets no key here.
void Stroke::key_first_bead() {
    if (first_ == nullptr) return;
    first_->make_key(bead_kinds::kWidths);
    first_->make_key(bead_kinds::kOpacity);
    first_->make_key(bead_kinds::kColour);
}

void Stroke::clear_label() {
    PaintOb::clear_label();
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) b->set_id(0);
}

void Stroke::clear_changed() {
    PaintOb::clear_changed();
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) b->set_changed_mask(0);
}

void Stroke::clear_inherited() {
    PaintOb::clear_inherited();
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) b->set_held(0);
}

// A bead that has no match in the other stroke is removed and deleted, so the result holds the
// beads common to both. If the other is null or no Stroke, the beads stay and blend with null.
void Stroke::interpolate(const PaintOb* other, double t, bool take_flags, bool hsv) {
    PaintOb::interpolate(other, t, take_flags, hsv);
    const auto* o = dynamic_cast<const Stroke*>(other);
    for (StrokeBead* b = first_; b != nullptr;) {
        // Taken before the bead can be deleted.
        StrokeBead* next = b->next();
        if (o != nullptr) {
            StrokeBead* m = o->matching_bead(b);
            if (m == nullptr) {
                remove_bead(b);
                delete b;
            } else {
                b->blend(m, t);
            }
        } else {
            b->blend(nullptr, t);
        }
        b = next;
    }
    invalidate();
}

// Adds the other's beads to their matches here and skips those without one. A delegate may answer
// with a bead that belongs to another stroke; that bead must not be altered, so a copy is made,
// added to and inserted in this stroke.
void Stroke::add(const PaintOb* other, bool take_inherited) {
    PaintOb::add(other, take_inherited);
    const auto* o = dynamic_cast<const Stroke*>(other);
    if (o == nullptr) return;
    for (StrokeBead* p = o->first_; p != nullptr; p = p->next()) {
        StrokeBead* q = matching_bead(p);
        if (q == nullptr) continue;
        if (q->stroke() == this) {
            q->add(p, take_inherited);
            continue;
        }
        StrokeBead* r = delegate() != nullptr ? delegate()->copy_bead(q) : nullptr;
        if (r == nullptr) r = new StrokeBead(*q);
        r->add(p, take_inherited);
        // The copy goes behind the match of the previous bead, if that match is in this stroke.
        // Otherwise insert_after() gets null and puts it at the front.
        StrokeBead* after = p->prev() != nullptr ? matching_bead(p->prev()) : nullptr;
        if (after != nullptr && after->stroke() != this) after = nullptr;
        insert_after(r, after);
    }
    invalidate();
}

// Beads without a match keep their values, and the flags are not touched.
void Stroke::subtract(const PaintOb* other) {
    const auto* o = dynamic_cast<const Stroke*>(other);
    if (o == nullptr) return;
    for (StrokeBead* p = first_; p != nullptr; p = p->next())
        if (StrokeBead* q = o->matching_bead(p)) p->subtract(q);
    invalidate();
}

// A bead that cannot be bound to the new table is deleted. False means that none is left and the
// stroke has nothing to draw.
bool Stroke::resolve(SquidgeSet* set, SquidgeTable* table) {
    for (StrokeBead* b = first_; b != nullptr;) {
        StrokeBead* next = b->next();
        if (!b->rebind(table, set)) {
            remove_bead(b);
            delete b;
        }
        b = next;
    }
    return first_ != nullptr;
}

// One call per kind, because refresh() switches on a single kind and a combined mask would match
// no case.
void Stroke::compute() {
    refresh(kColour);
    refresh(kOpacity);
    refresh(kWidths);
    refresh(kAngle);
    refresh(kBounds);
}

// The stroke beads keep their place and values, but curve() gives null until they are bound again.
void Stroke::drop_curves() {
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) b->set_bead(nullptr);
    invalidate();
}

// Includes the curve's stamp, so a moved curve counts as a change of the stroke.
int Stroke::latest_stamp() const {
    const SetSquidge* c = curve();
    return c != nullptr ? std::max(stamp(), c->stamp()) : stamp();
}

int Stroke::bead_count() const {
    int n = 0;
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) ++n;
    return n;
}

// ---- the bead list ----

// A bead already unlinked leaves the ends as they are.
void Stroke::unlink(StrokeBead* b) {
    if (b->prev() != nullptr)
        b->prev()->set_links(b->prev()->prev(), b->next());
    else if (first_ == b)
        first_ = b->next();
    if (b->next() != nullptr)
        b->next()->set_links(b->prev(), b->next()->next());
    else if (last_ == b)
        last_ = b->prev();
    b->set_links(nullptr, nullptr);
}

// Expects b to be unlinked but still naming this stroke: remove_bead() then passes its check and
// tells the delegate, and unlinking again changes nothing.
void Stroke::drop_repeated_bead(StrokeBead* b) {
    program_error_stream(kSource, __LINE__) << "stroke has two beads on one curve bead: one is dropped\n";
    remove_bead(b);
    delete b;
}

// Ignores a bead of another stroke. The delegate is told while the bead still has its neighbours
// and stroke; afterwards the caller owns the bead.
void Stroke::remove_bead(StrokeBead* b) {
    if (b == nullptr || b->stroke() != this) return;
    if (delegate() != nullptr) delegate()->bead_removed(b);
    unlink(b);
    b->set_stroke(nullptr);
    invalidate();
}

// A null other means the front of the list. The bead already names this stroke when the delegate
// hears of it.
void Stroke::insert_after(StrokeBead* b, StrokeBead* other) {
    if (other != nullptr) {
        b->insert_after(other);
        if (last_ == other) last_ = b;
    } else if (first_ != nullptr) {
        b->insert_before(first_);
        first_ = b;
    } else {
        b->set_links(nullptr, nullptr);
        first_ = last_ = b;
    }
    b->set_stroke(this);
    if (delegate() != nullptr) delegate()->bead_added(b);
    invalidate();
}

// The mirror of insert_after(): a null other means the end of the list.
void Stroke::insert_before(StrokeBead* b, StrokeBead* other) {
    if (other != nullptr) {
        b->insert_before(other);
        if (first_ == other) first_ = b;
    } else if (last_ != nullptr) {
        b->insert_after(last_);
        last_ = b;
    } else {
        b->set_links(nullptr, nullptr);
        first_ = last_ = b;
    }
    b->set_stroke(this);
    if (delegate() != nullptr) delegate()->bead_added(b);
    invalidate();
}

// Compares pointers; add_bead() uses this to keep two stroke beads off one curve bead.
StrokeBead* Stroke::bead_on(const Bead* curve_bead) const {
    for (StrokeBead* b = first_; b != nullptr; b = b->next())
        if (b->bead() == curve_bead) return b;
    return nullptr;
}

// Walks the curve beads from one stroke bead to the next in the stroke's direction and returns the
// earlier of the two. The far end counts as part of the span and the near end does not. The
// stretch from the last bead back to the first is not searched, even on a closed stroke.
StrokeBead* Stroke::span_containing(const Bead* curve_bead) const {
    const SetSquidge* c = curve();
    if (c == nullptr) return nullptr;
    for (StrokeBead* s = first_; s != nullptr; s = s->next()) {
        StrokeBead* n = s->next();
        if (n == nullptr) break;
        Bead* at = s->bead();
        for (int steps = 0; at != nullptr && at != n->bead() && steps < kMaxSteps; ++steps) {
            at = forward() ? c->next_bead(at) : c->prev_bead(at);
            if (at == s->bead()) break;  // round a closed curve without meeting n
            if (at == curve_bead) return s;
        }
    }
    return nullptr;
}

// With a delegate its answer is final and may be a bead of another stroke; without one, the ids
// are compared within this list.
StrokeBead* Stroke::matching_bead(const StrokeBead* b) const {
    if (b == nullptr) return nullptr;
    if (delegate() != nullptr) return delegate()->matching_bead(b);
    for (StrokeBead* s = first_; s != nullptr; s = s->next())
        if (s->id() == b->id()) return s;
    return nullptr;
}

// Finds the place for a bead by where its curve bead lies. False means that the curve bead is
// already taken, and b stays with the caller. The delegate is not told, unlike in insert_after()
// and insert_before().
bool Stroke::add_bead(StrokeBead* b) {
    Bead* c = b->bead();
    if (bead_on(c) != nullptr) return false;
    const SetSquidge* curve_now = curve();
    if (first_ == nullptr) {
        b->set_links(nullptr, nullptr);
        first_ = last_ = b;
    } else if (first_ == last_) {
        StrokeBead* f = first_;
        b->insert_after(f);
        last_ = b;
        if (curve_now != nullptr && curve_now->closed()) {
            const double back = curve_now->distance_between(f->bead(), c, -1);
            const double fwd = curve_now->distance_between(f->bead(), c, 1);
            // The second bead fixes the direction of the stroke. On a closed curve the shorter way
            // wins: 10 forwards against 30 backwards sets kForward, and a tie does too.
            set_flag(kForward, fwd <= back);
        } else if (curve_now != nullptr) {
            // A result of 1 means that the second argument lies further along the curve, so the
            // stroke runs forwards.
            set_flag(kForward, curve_now->compare_elements(f->bead(), c) == 1);
        }
    } else if (StrokeBead* s = span_containing(c)) {
        b->insert_after(s);
        if (last_ == s) last_ = b;
    } else if (curve_now != nullptr) {
        const Bead* h = first_->bead();
        const Bead* l = last_->bead();
        bool before;
        if (curve_now->closed()) {
            const int dir = forward() ? 1 : -1;
            // Outside all spans on a closed curve the bead joins the nearer end: a is its distance
            // from the first bead going against the stroke, z from the last going on. With a 5 and
            // z 12 it goes in front.
            const double a = curve_now->distance_between(h, c, -dir);
            const double z = curve_now->distance_between(l, c, dir);
            before = z > a;
        } else {
            // On an open curve a bead lying before the first one, seen in the stroke's direction,
            // goes in front and any other at the end.
            before = curve_now->compare_elements(h, c) == (forward() ? -1 : 1);
        }
        if (before) {
            b->insert_before(first_);
            first_ = b;
        } else {
            b->insert_after(last_);
            last_ = b;
        }
    } else {
        // Without a curve there is no position to compare, so the bead goes last.
        b->insert_after(last_);
        last_ = b;
    }
    b->set_stroke(this);
    invalidate();
    return true;
}

// Puts a bead back in order after its curve bead has moved. It may delete b when no place can be
// found, so the caller must not use b afterwards without knowing that it is still listed.
void Stroke::reposition_bead(StrokeBead* b, bool force) {
    if (b == nullptr || b->stroke() != this || first_ == last_) return;
    // Unless forced, nothing is done while all the beads are in state 1.
    if (!force) {
        bool all = true;
        for (StrokeBead* s = first_; s != nullptr && all; s = s->next()) all = s->bead_state() == 1;
        if (all) return;
    }
    // The place and the curve are noted before unlinking, which may change first_ and so what
    // curve() finds.
    const int where = b == first_ ? 1 : b == last_ ? 2 : 0;
    const SetSquidge* c = curve();
    unlink(b);
    if (where == 0) {
        if (!add_bead(b)) drop_repeated_bead(b);
    } else if (c != nullptr && c->closed()) {
        // On a closed curve a bead from one end moves into the span that now holds it; if there is
        // none, it returns to the end it came from, and the direction stays.
        if (StrokeBead* s = span_containing(b->bead())) {
            b->insert_after(s);
            if (last_ == s) last_ = b;
        } else if (where == 1) {
            b->insert_before(first_);
            first_ = b;
        } else {
            b->insert_after(last_);
            last_ = b;
        }
    } else if (first_ != last_) {
        if (!add_bead(b)) drop_repeated_bead(b);
    } else {
        // A single other bead is left. add_bead() would set the direction anew from the two
        // positions, so the side is worked out here against the present direction: lying earlier
        // on the curve (-1) means following f when the stroke runs backwards.
        StrokeBead* f = first_;
        const int cmp = c != nullptr ? c->compare_elements(f->bead(), b->bead()) : 0;
        const bool after = (cmp == -1 && !forward()) || (cmp == 1 && forward());
        const bool before = (cmp == -1 && forward()) || (cmp == 1 && !forward());
        if (after) {
            b->insert_after(f);
            last_ = b;
        } else if (before) {
            b->insert_before(f);
            first_ = b;
        } else {
            program_error_stream(kSource, __LINE__) << "Program error.\n";
            // The delegate's table of beads must not keep it.
            remove_bead(b);
            delete b;
        }
    }
    invalidate();
}

void Stroke::fix_bead_order() {
    const SetSquidge* c = curve();
    if (c == nullptr || first_ == last_) return;
    // Listed first, because moving a bead relinks the very list being walked.
    std::vector<StrokeBead*> beads;
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) beads.push_back(b);
    int answer = 0;
    bool same = true;
    // Compares neighbours pairwise and stops at the first answer that differs from the one for the
    // first pair.
    for (size_t i = 0; i + 1 < beads.size() && same; ++i) {
        const int a = c->compare_elements(beads[i]->bead(), beads[i + 1]->bead());
        if (i == 0) answer = a;
        same = a == answer;
    }
    // A forward stroke in order gives 1 for all its pairs, and all -1 means that it is wholly
    // reversed. Mixed answers such as 1, 1, -1 also go on to the moves below.
    if (same && answer != (forward() ? -1 : 1)) return;
    // A bead that can take no place is dropped by its own move alone: the
    // others listed are still there when their turn comes.
    for (StrokeBead* b : beads) reposition_bead(b, false);
}

void Stroke::set_italic(bool on) {
    set_flag(kItalic, on);
    // The angles are dropped before the notice goes out, so a dependant that asks at once gets
    // fresh ones.
    invalidate_kind(kAngle);
    notify_changed();
}

Knot* Stroke::next_knot(Knot* k) const {
    if (k == nullptr) return nullptr;
    return forward() ? k->next() : k->prev();
}

namespace {
// The limit is on the squared length, so vectors shorter than 0.001 count as having no direction.
bool short_vector(const Vector2& v) { return v.x * v.x + v.y * v.y < 1e-6; }

// A handle lying on its knot gives no direction, so the next control point back along the segment
// is tried: own in handle, previous out handle, previous knot. At the start of an open curve the
// short vector is returned as it is, so callers may get one close to zero.
Vector2 away_backward(Knot* k) {
    const Vector2 p = k->point();
    Vector2 d = k->in_handle() - p;
    if (!short_vector(d) || k->prev() == nullptr) return d;
    d = k->prev()->out_handle() - p;
    if (!short_vector(d)) return d;
    return k->prev()->point() - p;
}

// The same search along the following segment.
Vector2 away_forward(Knot* k) {
    const Vector2 p = k->point();
    Vector2 d = k->out_handle() - p;
    if (!short_vector(d) || k->next() == nullptr) return d;
    d = k->next()->in_handle() - p;
    if (!short_vector(d)) return d;
    return k->next()->point() - p;
}
}  // namespace

// Points away from the knot towards where the stroke comes from; on a stroke that runs against its
// curve that is the following segment. The vector is not normalised.
Vector2 Stroke::backward_direction(Knot* k) const {
    if (k == nullptr) return Vector2();
    return forward() ? away_backward(k) : away_forward(k);
}

Vector2 Stroke::forward_direction(Knot* k) const {
    if (k == nullptr) return Vector2();
    return forward() ? away_forward(k) : away_backward(k);
}

// The bounds are computed from the widths, so they go with them.
void Stroke::invalidate_kind(int kind) {
    valid_ &= ~kind;
    if ((kind & kWidths) != 0) valid_ &= ~kBounds;
}

// Takes one kind at a time and computes it only if it is not marked valid. A change of the global
// kPaintCacheStamp empties the whole cache first.
void Stroke::refresh(int kind) {
    if (kPaintCacheStamp != valid_stamp_) {
        invalidate();
        valid_stamp_ = kPaintCacheStamp;
    }
    if ((valid_ & kind) == kind) return;
    // Marked first: the beads' getters ask again while the values are filled in.
    valid_ |= kind;
    switch (kind) {
        case kWidths:
        case kColour:
        case kOpacity:
        case kAngle:
            fill_in(kind);
            break;
        case kBounds:
            compute_bounds();
            break;
        case kSpans:
            compute_spans();
            break;
        default:
            program_error_stream(kSource, __LINE__) << "Program error\n";
            break;
    }
}

// A closed stroke leads from its last bead to its first, but a lone bead never follows itself.
StrokeBead* Stroke::wrap_next(StrokeBead* b) const {
    if (b->next() != nullptr) return b->next();
    return closed() && b != first_ ? first_ : nullptr;
}

// Spreads the values of the key beads, those flagged with k, over the rest. Beads between two keys
// are interpolated by distance: with keys 10 apart, beads at 3 and 7 get 0.3 and 0.7.
void Stroke::fill_in(int k) {
    StrokeBead* s = first_;
    while (s != nullptr && (s->flags() & k) == 0) s = s->next();
    // No bead is a key for this kind, so all take the default.
    if (s == nullptr) {
        for (StrokeBead* b = first_; b != nullptr; b = b->next()) b->set_default(k);
        return;
    }
    StrokeBead* q = s;
    StrokeBead* last_key = s;
    std::vector<std::pair<StrokeBead*, double>> between;
    double sum = 0.0;
    int guard = 0;
    for (StrokeBead* b = s; b != nullptr && guard < kMaxSteps; ++guard) {
        sum += b->span_length();
        StrokeBead* n = wrap_next(b);
        if (n == nullptr) break;
        if ((n->flags() & k) != 0) {
            const double d = sum;
            // Beads that lie practically on one spot would divide by about zero; they take the
            // fraction 0.
            for (auto& [x, g] : between) x->interpolate(q, n, d > 1e-6 ? g / d : 0.0, d, k);
            between.clear();
            sum = 0.0;
            q = n;
            last_key = n;
            // Checked after the interpolation, so the beads between the last key and the first on
            // a closed stroke are done as well.
            if (n == s) break;  // round a closed stroke
        } else {
            if (n == s) break;
            between.emplace_back(n, sum);
        }
        b = n;
    }
    // On an open stroke the beads before the first key and after the last have a key on one side
    // only and copy it.
    if (closed()) return;
    for (StrokeBead* b = first_; b != nullptr && b != s; b = b->next()) b->copy_from_key(s, k);
    for (StrokeBead* b = last_key->next(); b != nullptr; b = b->next()) b->copy_from_key(last_key, k);
}

// Grows the curve's bounding box by the largest offset found along the stroke.
void Stroke::compute_bounds() {
    const SetSquidge* c = curve();
    if (c == nullptr) {
        bounds_ = QORRectangle();
        return;
    }
    double m = 0.0;
    if (first_ != last_ || closed()) {
        for (StrokeBead* b = first_; b != nullptr; b = b->next()) {
            StrokeBead* n = b->next();
            double span = 0.0;
            if (n == nullptr) {
                if (!closed()) break;
                n = first_;
                // The closing span is taken as the whole length of the curve, which no stretch of
                // it can exceed.
                span = c->total_length();
            } else {
                span = b->span_length();
            }
            m = std::max(m, Extent::max_offset(b->world_extent(), n->world_extent(), span));
        }
    } else if (first_ != nullptr) {
        // A lone bead has no span, so its wider side is used directly.
        const Extent e = first_->world_extent();
        m = std::max(std::fabs(e.left), std::fabs(e.right));
    }
    // A mitred corner reaches beyond half the width; a limit of 3, say, would give a factor of
    // about 3.16.
    if (corner() == kMiter) m *= std::sqrt(kMiterLimit * kMiterLimit + 1.0);
    bounds_ = c->bounding_box();
    bounds_.inflate(m);
}

// Stores in each bead the distance along the curve to the next one, measured in the stroke's
// direction. The last bead of an open stroke gets 0.
void Stroke::compute_spans() {
    const SetSquidge* c = curve();
    for (StrokeBead* b = first_; b != nullptr; b = b->next()) {
        StrokeBead* n = wrap_next(b);
        // Beads whose curve bead is gone, or lies on another curve, span nothing.
        if (n == nullptr || c == nullptr || b->bead() == nullptr || n->bead() == nullptr ||
            b->bead()->knot() == nullptr || n->bead()->knot() == nullptr || b->bead()->knot()->squidge() != c ||
            n->bead()->knot()->squidge() != c) {
            b->set_span_length(0.0);
            continue;
        }
        double d = c->distance_between(b->bead(), n->bead(), forward() ? 1 : -1);
        // A negative distance is reported and taken as 0, so that the running sum in fill_in()
        // cannot shrink.
        if (d < 0.0) {
            program_error_stream(kSource, __LINE__) << "Program error.\n";
            d = 0.0;
        }
        b->set_span_length(d);
    }
}
