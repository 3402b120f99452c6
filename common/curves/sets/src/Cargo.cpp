/*
 * Ties a knot of one curve to a bead of another and keeps the transforms that the tie supplies,
 * beside reading, writing and registering cargo in general. An update takes position and tangent
 * from the bead, and from the beads of the nearest attachments on either side of the knot, and
 * re-places the own, forward and backward transforms. It also re-places what those neighbours aim
 * at this bead. Cargo read as part of a set stays pending: it takes no updates, and its destructor
 * leaves the knot alone.
 */
#include "Cargo.h"

#include "PendingReads.h"
#include "QORClass.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeTable.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(BeadCargo, "QORObject", 55)
QOR_DEFINE_CLASS(SquidgeCargo, "QORObject", 55)
QOR_DEFINE_CLASS(AttachBeadCargo, "BeadCargo", 55)

namespace {

// Streams before version 20 hold one more int here; it has to be consumed or the fields after it
// would be read out of step.
void skip_old_marker(QORIStream& in) {
    if (in.version() < 20) {
        int ignored = 0;
        in >> ignored;
    }
}

}  // namespace

BeadCargo::BeadCargo(QORIStream& in) : QORObject(in) {
    PendingReads::made(this);
    skip_old_marker(in);
    if (in.error() != 0) return;
    // During a set's read the bead may itself be incomplete, so the cargo takes a plain reference
    // for the set to settle.
    bead_ = PendingReads::current() != nullptr ? read_reference<SetBead>(in) : read_borrowed<SetBead>(in);
    in >> handle_;
}

BeadCargo::~BeadCargo() { PendingReads::gone(this); }

void BeadCargo::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(bead_);
    out << handle_;
}

// A handle of 0 means none was given yet and the table hands out a new one; a cargo that has a
// handle is entered under it again.
void BeadCargo::register_ids(SquidgeTable& table, long set_id) {
    if (handle_ != 0) {
        table.add_bead_cargo(handle_, set_id, this);
    } else {
        handle_ = table.add_new_bead_cargo(set_id, this);
    }
}

void BeadCargo::unregister_ids(SquidgeTable& table, long set_id) { table.remove_bead_cargo(handle_, set_id); }

SquidgeCargo::SquidgeCargo(QORIStream& in) : QORObject(in) {
    skip_old_marker(in);
    if (in.error() != 0) return;
    squidge_ = read_borrowed<SetSquidge>(in);
    in >> handle_;
}

void SquidgeCargo::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(squidge_);
    out << handle_;
}

AttachBeadCargo::AttachBeadCargo(SetBead* bead, SetKnot* knot)
    : BeadCargo(bead),
      knot_(knot),
      own_(new AttachTransform),
      forward_(new AttachTransform),
      backward_(new AttachTransform) {}

AttachBeadCargo::AttachBeadCargo(QORIStream& in) : BeadCargo(in) {
    // Set ahead of the error checks, so that the destructor of a cargo whose read failed halfway
    // also keeps off the knot.
    pending_ = PendingReads::current() != nullptr;
    if (in.error() != 0) return;
    knot_ = pending_ ? read_reference<SetKnot>(in) : read_borrowed<SetKnot>(in);
    in >> neighbour_flags_;
    if (in.error() != 0) return;
    own_ = read_owned<AttachTransform>(in);
    // The stream holds backward before forward, in the order the storer writes them; swapping
    // these two would exchange the transforms without an error.
    if (in.error() == 0) backward_ = read_owned<AttachTransform>(in);
    if (in.error() == 0) forward_ = read_owned<AttachTransform>(in);
    if (in.error() != 0) return;
    if (own_ == nullptr || backward_ == nullptr || forward_ == nullptr) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    // The bead may have been read while this cargo was still unfinished and not recognisable as an
    // attachment, so the cargo names itself once its three transforms are there.
    if (bead() != nullptr) bead()->set_attachment(this);
    in >> span_mode_ >> own_mode_;
    if (in.version() > 50) {
        double reserved = 0.0;
        in >> reserved;
    }
}

AttachBeadCargo::~AttachBeadCargo() {
    // Only a knot that is attached here is freed: a knot read with a stray
    // reference to this cargo is not ours to touch.
    if (!pending_ && knot_ != nullptr && knot_->attachment() == this) {
        SetKnot* k = knot_;
        // The world positions are cached while the old transforms still hold. Then the knot lets
        // go, the former neighbours are re-placed without it, and apply_attachments settles the
        // curve at the end. Without the cache the knots would move as soon as a transform changed.
        if (SetSquidge* curve = k->set_curve()) curve->cache_world();
        k->detach();
        SetKnot* prev = k->find_prev_anchor();
        SetKnot* next = k->find_next_anchor();
        if (prev != nullptr && prev->attachment() != nullptr) prev->attachment()->update();
        if (next != nullptr && next->attachment() != nullptr) next->attachment()->update();
        if (SetSquidge* curve = k->set_curve()) curve->apply_attachments();
    }
    delete own_;
    delete backward_;
    delete forward_;
}

void AttachBeadCargo::storer(QOROStream& out) const {
    BeadCargo::storer(out);
    out << static_cast<const QORObject*>(knot_);
    out << neighbour_flags_;
    out << static_cast<const QORObject*>(own_);
    out << static_cast<const QORObject*>(backward_);
    out << static_cast<const QORObject*>(forward_);
    out << span_mode_ << own_mode_;
    out << 0.0;
}

namespace {

// The span rule: placement towards a neighbouring attachment's point.
void place_span(AttachTransform* t, int mode, const Vector2& own, const Vector2& tangent, const Vector2& other,
                bool has_neighbour) {
    // Towards a neighbour the span stretches x over the distance between the two points; mode 2
    // stretches y equally and mode 4 ignores both points.
    if (has_neighbour) {
        if (mode == 4) {
            t->place_identity();
        } else {
            t->place_between(own, other, mode == 2);
        }
        return;
    }
    // With no neighbour there is no distance to stretch over, so modes 1, 2 and 8 follow the
    // tangent at scale 1.
    if (mode == 1 || mode == 2 || mode == 8) {
        t->place_along(own, tangent);
    } else if (mode == 4) {
        t->place_identity();
    } else if (mode == 16) {
        t->place_at(own);
    } else {
        t->place_between(own, Vector2(), false);
    }
}

// The own rule: placement of the attached knot itself.
void place_own(AttachTransform* t, int mode, const Vector2& own, const Vector2& tangent, bool has_prev,
               const Vector2& prev, bool has_next, const Vector2& next) {
    // Modes 1 and 8 aim at a neighbour; a lone attachment has none and follows the tangent as mode
    // 2 does.
    if (!has_prev && !has_next && (mode == 1 || mode == 8)) mode = 2;
    if (mode == 2) {
        t->place_along(own, tangent);
    } else if (mode == 4 || (!has_prev && !has_next)) {
        t->place_at(own);
    } else {
        // When there are neighbours on both sides, the previous one sets the direction.
        t->place_between(own, has_prev ? prev : next, mode == 8);
    }
}

}  // namespace

void AttachBeadCargo::update() {
    if (pending_ || knot_ == nullptr || bead() == nullptr || own_ == nullptr || forward_ == nullptr || backward_ == nullptr)
        return;
    SetKnot* p = knot_->find_prev_anchor();
    SetKnot* n = knot_->find_next_anchor();
    // The bits record anchors, with or without an attachment: 1 for a previous one, 2 for a next
    // one, 3 for both. The points below need an attachment with a bead, so a flag can be set while
    // its neighbour counts as absent.
    neighbour_flags_ = (p != nullptr ? 1 : 0) | (n != nullptr ? 2 : 0);
    AttachBeadCargo* pc = p != nullptr ? p->attachment() : nullptr;
    AttachBeadCargo* nc = n != nullptr ? n->attachment() : nullptr;
    if (pc != nullptr && pc->bead() == nullptr) pc = nullptr;
    if (nc != nullptr && nc->bead() == nullptr) nc = nullptr;
    const Vector2 o = bead()->position_fast();
    const Vector2 t = bead()->tangent();
    const Vector2 pp = pc != nullptr ? pc->bead()->position_fast() : Vector2();
    const Vector2 pt = pc != nullptr ? pc->bead()->tangent() : Vector2();
    const Vector2 np = nc != nullptr ? nc->bead()->position_fast() : Vector2();
    const Vector2 nt = nc != nullptr ? nc->bead()->tangent() : Vector2();
    place_span(forward_, span_mode_, o, t, np, nc != nullptr);
    place_span(backward_, span_mode_, o, t, pp, pc != nullptr);
    // The previous attachment's forward span ends at this bead and has to follow it. Its own
    // placement is aimed at this bead as well, without a look at what lies before it.
    if (pc != nullptr && pc != this) {
        place_span(pc->forward_, pc->span_mode_, pp, pt, o, true);
        place_own(pc->own_, pc->own_mode_, pp, pt, false, Vector2(), true, o);
    }
    if (nc != nullptr && nc != this) {
        place_span(nc->backward_, nc->span_mode_, np, nt, o, true);
        place_own(nc->own_, nc->own_mode_, np, nt, true, o, false, Vector2());
    }
    place_own(own_, own_mode_, o, t, pc != nullptr, pp, nc != nullptr, np);
}
