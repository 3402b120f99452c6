/*
 * Stores, copies and in-betweens the curves of one drawing, matching elements between drawings by
 * their numbers. An in-between starts as a copy that keeps ids; interpolate then blends the knots
 * and handles that both curves have, and interpolate_beads slides plain beads along the curve
 * towards their places on the other one. Numbers are resolved through the table of the drawing's
 * set, or by walking the curve when that finds nothing. Reading and writing must keep the same
 * field order, with extra branches for older streams.
 */
#include "FrameElements.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "FrameSet.h"
#include "QORClass.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "ViewTransform.h"

QOR_DEFINE_CLASS(FrameKnot, "Knot", -1)
QOR_DEFINE_CLASS(FrameBead, "Bead", -1)
QOR_DEFINE_CLASS(FrameInacKnot, "SetBead", -1)
QOR_DEFINE_CLASS(FrameSquidge, "SetSquidge", -1)

namespace {

// Parameters at or below this are treated as zero divisors.
constexpr double kTiny = 1e-12;

bool read_flag(QORIStream& in) {
    int v = 0;
    in >> v;
    return v != 0;
}

void skip_int(QORIStream& in) {
    int ignored = 0;
    in >> ignored;
}

template <class F>
void each_knot(const Squidge& s, F f) {
    // Works for open and closed curves: on a closed one with knots A, B, C it stops after C, whose
    // next is A. The next knot is fetched before f runs.
    for (Knot* k = s.head(); k != nullptr;) {
        Knot* next = k->next();
        f(k);
        if (next == s.head()) break;
        k = next;
    }
}

// Numbers stored from version 35 on.
void read_numbers(QORIStream& in, int& a, int& b) {
    // Older streams leave a and b at the defaults of the class, -1 and 0.
    if (in.error() != 0 || in.version() < 35) return;
    in >> a >> b;
}

// A knot or a null e gives the fallback, so callers can pass a missing neighbour.
double parameter_or(const BaseBeadKnot* e, double fallback) {
    auto* b = dynamic_cast<const Bead*>(e);
    return b != nullptr && !e->is_knot() ? b->t() : fallback;
}

int direction_to(const Squidge& curve, const CurvePosition& from, const CurvePosition& to) {
    // On a closed curve both ways lead to the target and the shorter one wins, forward on a tie:
    // 30 forward against 70 backward gives 1.
    if (!curve.closed()) return curve.compare_positions(from, to);
    const double fwd = curve.distance_along(from, to, 1);
    const double bwd = curve.distance_along(from, to, -1);
    return fwd <= bwd ? 1 : -1;
}

}  // namespace

// A null e also gives 0; interpolate_beads depends on that for a bead without a neighbour.
long frame_element_id(const BaseBeadKnot* e) {
    if (auto* k = dynamic_cast<const SetKnot*>(e)) return k->get_id();
    if (auto* b = dynamic_cast<const SetBead*>(e)) return b->get_id();
    return 0;
}

// ---- FrameKnot ----

FrameKnot::FrameKnot(QORIStream& in) : SetKnot(in) {
    if (in.error() != 0) return;
    // These streams hold one more integer ahead of the flag; it has to be consumed or every later
    // field would be read from the wrong place.
    if (in.version() < 20) skip_int(in);
    key = read_flag(in);
    read_numbers(in, number_a, number_b);
}

void FrameKnot::storer(QOROStream& out) const {
    SetKnot::storer(out);
    out << (key ? 1 : 0) << number_a << number_b;
}

FrameKnot* FrameKnot::copy() const {
    auto* k = new FrameKnot(point(), in_handle(), out_handle());
    k->set_id(get_id());
    if (tangent_broken()) k->set_tangent_broken();
    k->set_corner(corner());
    k->key = key;
    k->number_a = number_a;
    k->number_b = number_b;
    if (beads() != nullptr) {
        for (Bead* b = beads()->head(); b != nullptr; b = b->next()) {
            auto* sb = dynamic_cast<SetBead*>(b);
            // clone_onto does not carry the id, so it is set separately below; without it the copy
            // could not be matched by number. A bead of another kind becomes a plain FrameBead at
            // the same parameter, without an id.
            Bead* c = sb != nullptr ? sb->clone_onto(nullptr) : new FrameBead(b->t(), nullptr);
            if (auto* sc = dynamic_cast<SetBead*>(c); sc != nullptr && sb != nullptr) sc->set_id(sb->get_id());
            k->add_bead(c);
        }
    }
    return k;
}

Bead* FrameKnot::add_bead_at(double t) {
    if (beads() == nullptr) set_beads(new BeadList);
    auto* b = new FrameBead(t, this);
    beads()->insert(b);
    // A bead the list accepted is its head or has a predecessor. One that is neither was never
    // linked, so it still belongs to this method.
    if (b->prev() == nullptr && beads()->head() != b) {
        delete b;  // refused parameter
        return nullptr;
    }
    return b;
}

// ---- FrameBead ----

FrameBead::FrameBead(QORIStream& in) : SetBead(in) {
    if (in.error() != 0) return;
    if (in.version() < 20) skip_int(in);
    key = read_flag(in);
}

void FrameBead::storer(QOROStream& out) const {
    SetBead::storer(out);
    out << (key ? 1 : 0);
}

// The id and the changed mark are not copied; a caller that needs the same id sets it itself.
Bead* FrameBead::clone_onto(Knot* k) const {
    auto* b = new FrameBead(t(), k);
    b->key = key;
    b->interpolated = interpolated;
    return b;
}

// ---- FrameInacKnot ----

FrameInacKnot::FrameInacKnot(QORIStream& in) : InactiveKnot(in) {
    if (in.error() != 0) return;
    if (in.version() < 20) skip_int(in);
    key = read_flag(in);
    read_numbers(in, number_a, number_b);
}

void FrameInacKnot::storer(QOROStream& out) const {
    InactiveKnot::storer(out);
    out << (key ? 1 : 0) << number_a << number_b;
}

Bead* FrameInacKnot::clone_onto(Knot* k) const {
    auto* b = new FrameInacKnot(t(), k);
    b->key = key;
    b->interpolated = interpolated;
    b->number_a = number_a;
    b->number_b = number_b;
    return b;
}

// ---- FrameSquidge ----

FrameSquidge::FrameSquidge(QORIStream& in) : SetSquidge(in) {
    if (in.error() != 0) return;
    int sub = 0;
    if (in.version() < 20) in >> sub;
    // The number read here tells how many flags follow. From 1 to 1000 there is one, and key
    // stands in for the other three; at 1001 there are two, and flag_c and flag_d repeat key and
    // flag_b, so 1 0 gives flag_c true and flag_d false. Otherwise, and from version 20 on, all
    // four are stored.
    const bool old = sub >= 1 && sub <= 1000;
    const bool older = sub >= 1 && sub <= 1001;
    key = read_flag(in);
    flag_b = old ? key : read_flag(in);
    if (older) {
        flag_c = key;
        flag_d = flag_b;
    } else {
        flag_c = read_flag(in);
        flag_d = read_flag(in);
    }
    read_numbers(in, number_a, number_b);
}

void FrameSquidge::storer(QOROStream& out) const {
    SetSquidge::storer(out);
    // The order must match the constructor's reads. The remaining flags are not written and come
    // back false.
    out << (key ? 1 : 0) << (flag_b ? 1 : 0) << (flag_c ? 1 : 0) << (flag_d ? 1 : 0) << number_a << number_b;
}

FrameSquidge* FrameSquidge::copy() const {
    auto* s = new FrameSquidge;
    s->set_paint_flag(paint_flag());
    s->set_id(get_id());
    each_knot(*this, [s](Knot* k) {
        if (auto* fk = dynamic_cast<FrameKnot*>(k)) {
            s->append(fk->copy());
        } else {
            s->append(s->make_knot(k->point(), k->in_handle(), k->out_handle()));
        }
    });
    // Closing waits until all knots are appended, and a copy without knots stays open.
    if (closed() && s->head() != nullptr) s->set_closed();
    s->key = key;
    s->flag_b = flag_b;
    s->flag_c = flag_c;
    s->flag_e = flag_e;
    s->flag_d = flag_d;
    s->flag_f = flag_f;
    s->flag_g = flag_g;
    s->number_a = number_a;
    s->number_b = number_b;
    return s;
}

Knot* FrameSquidge::make_knot(const Vector2& p, const Vector2& in, const Vector2& out) {
    // With a transform the arguments are in transformed coordinates and are taken back through it,
    // so that the knot stores the curve's own.
    if (ViewTransform* t = transform()) return new FrameKnot(t->unapply(p), t->unapply(in), t->unapply(out));
    return new FrameKnot(p, in, out);
}

Knot* FrameSquidge::make_knot(const Vector2& p) {
    if (ViewTransform* t = transform()) return new FrameKnot(t->unapply(p));
    return new FrameKnot(p);
}

Knot* FrameSquidge::make_knot() { return new FrameKnot(Vector2()); }

FrameSet* FrameSquidge::frame_set() const { return dynamic_cast<FrameSet*>(set()); }

// Apart from what the base does, this sets flag_c, which is stored, and flag_e, which
// clear_changed resets; changed_flag is left to mark_changed.
void FrameSquidge::changed() {
    SetSquidge::changed();
    flag_c = true;
    flag_e = true;
    if (SquidgeSet* s = set()) s->changed();
}

void FrameSquidge::mark_changed() {
    changed_flag = true;
    if (FrameSet* s = frame_set()) s->mark_changed();
}

void FrameSquidge::clear_changed() {
    flag_e = false;
    flag_g = false;
    // The marks on knots and beads are reached only when the curve itself is marked, which spares
    // unchanged curves the walk.
    if (!changed_flag) return;
    changed_flag = false;
    each_knot(*this, [](Knot* k) {
        if (auto* fk = dynamic_cast<FrameKnot*>(k)) fk->changed = fk->changed_b = false;
        if (k->beads() == nullptr) return;
        for (Bead* b = k->beads()->head(); b != nullptr; b = b->next()) {
            if (auto* fb = dynamic_cast<FrameBead*>(b)) fb->changed = false;
            if (auto* fi = dynamic_cast<FrameInacKnot*>(b)) fi->changed = fi->interpolated = false;
        }
    });
}

BaseBeadKnot* FrameSquidge::element(long id) const {
    if (id == 0) return nullptr;
    FrameSet* s = frame_set();
    // The table looks through the whole set, so the element found may lie on another curve;
    // callers that move it must check its curve first.
    if (s != nullptr && s->table() != nullptr) {
        BaseBeadKnot* e = s->table()->find_bead_knot(id, s->get_id());
        if (e != nullptr) return e;
    }
    BaseBeadKnot* found = nullptr;
    each_knot(*this, [&](Knot* k) {
        if (found != nullptr) return;
        if (frame_element_id(k) == id) found = k;
        if (k->beads() == nullptr) return;
        for (Bead* b = k->beads()->head(); b != nullptr && found == nullptr; b = b->next())
            if (frame_element_id(b) == id) found = b;
    });
    return found;
}

void FrameSquidge::interpolate(double w, const FrameSquidge& q, double t) {
    std::vector<long> ids;
    std::unordered_set<long> seen;
    auto collect = [&](const Squidge& s) {
        each_knot(s, [&](Knot* k) {
            const long id = frame_element_id(k);
            if (id != 0 && seen.insert(id).second) ids.push_back(id);
        });
    };
    collect(*this);
    collect(q);
    // Each number is handled once, and a knot moves only when both curves hold it. With w 0.75 and
    // t 0.25, coordinates 10 and 20 give 12.5. Broken tangents and corners are taken over from q
    // but never cleared.
    for (long id : ids) {
        auto* k = dynamic_cast<Knot*>(element(id));
        auto* l = dynamic_cast<Knot*>(q.element(id));
        if (k == nullptr || l == nullptr || k->squidge() != this || l->squidge() != &q) continue;
        k->place_point(k->point() * w + l->point() * t);
        k->place_in_handle(k->in_handle() * w + l->in_handle() * t);
        k->place_out_handle(k->out_handle() * w + l->out_handle() * t);
        if (l->tangent_broken()) k->set_tangent_broken();
        if (l->corner()) k->set_corner(true);
    }
    // Blending point and handles separately can leave a smooth knot off the line between its
    // handles, so this runs after all knots have moved.
    smooth_knots();
}

void FrameSquidge::smooth_knots() {
    each_knot(*this, [](Knot* k) {
        auto* fk = dynamic_cast<FrameKnot*>(k);
        if (fk == nullptr || !fk->key || fk->corner() || fk->next() == nullptr || fk->prev() == nullptr) return;
        const Vector2 h1 = fk->in_handle(), h2 = fk->out_handle(), p = fk->point();
        const double d1 = h1.distance_to(p), d2 = h2.distance_to(p);
        if (!(d1 + d2 > 0.0)) return;
        // Puts the point on the line between the handles, dividing it in the ratio of the old
        // handle lengths: with d1 10 and d2 30 it lands a quarter of the way from h1 to h2.
        fk->place_point((h1 * d2 + h2 * d1) / (d1 + d2));
    });
}

bool FrameSquidge::remap_position(const SetBead& b, const FrameSquidge& q, CurvePosition& out) const {
    // The nearest element back and forward whose number q also has.
    const BaseBeadKnot* u = b.prev_along();
    const BaseBeadKnot* f = nullptr;
    // On a closed curve the walk would come round to b again, which ends it; the count bounds it
    // in any case. f is non-null only if a match was found.
    for (int guard = 0; u != nullptr && u != &b && guard < 100000; ++guard, u = u->prev_along()) {
        f = q.element(frame_element_id(u));
        if (f != nullptr) break;
    }
    const BaseBeadKnot* v = b.next_along();
    const BaseBeadKnot* h = nullptr;
    for (int guard = 0; v != nullptr && v != &b && guard < 100000; ++guard, v = v->next_along()) {
        h = q.element(frame_element_id(v));
        if (h != nullptr) break;
    }
    if (f == nullptr || h == nullptr) return false;
    // Dormant knots count by their parameter; any other neighbour counts as 0 behind and 1 ahead.
    const double g = u->is_inactive_knot() ? parameter_or(u, 0.0) : 0.0;
    const double e = v->is_inactive_knot() ? parameter_or(v, 1.0) : 1.0;
    const double fv = f->is_inactive_knot() ? parameter_or(f, 0.0) : 0.0;
    const double hv = h->is_inactive_knot() ? parameter_or(h, 1.0) : 1.0;
    if (std::fabs(e - g) < kTiny) return false;
    // Keeps b's proportion between its neighbours: with b at 0.6 between 0.2 and 1, and the same
    // neighbours at 0.4 and 1 in q, x is 0.4 + 0.4 * 0.6 / 0.8 = 0.7. An almost empty span or a
    // result outside 0 to 1 is refused.
    const double x = fv + (b.t() - g) * (hv - fv) / (e - g);
    if (!(x >= 0.0 && x <= 1.0)) return false;
    out = CurvePosition{b.knot(), x};
    return true;
}

void FrameSquidge::interpolate_beads(double w, const FrameSquidge& q, double t, bool flag) {
    // Gather first: moving beads reorders the lists being walked.
    std::vector<FrameBead*> beads;
    std::unordered_set<long> handled;
    handled.reserve(256);
    each_knot(*this, [&](Knot* k) {
        if (k->beads() == nullptr) return;
        for (Bead* b = k->beads()->head(); b != nullptr; b = b->next()) {
            auto* fb = dynamic_cast<FrameBead*>(b);
            if (fb == nullptr || fb->is_inactive_knot()) continue;
            // A repeated number is taken once, but beads without one are all kept, since 0
            // identifies none of them.
            if (handled.insert(fb->get_id()).second || fb->get_id() == 0) beads.push_back(fb);
        }
    });
    // With w = 1 - t this is simply t; dividing by the sum keeps it a fraction for other weights,
    // and a zero sum moves nothing.
    const double share = t + w != 0.0 ? t / (t + w) : 0.0;
    for (FrameBead* b : beads) {
        // Without flag, beads already marked interpolated keep their place; with it they are moved
        // again.
        if (b->interpolated && !flag) continue;
        const CurvePosition from{b->knot(), b->t()};
        CurvePosition target;
        bool placed = false;
        auto* c = dynamic_cast<const Bead*>(q.element(b->get_id()));
        if (c != nullptr && !c->is_knot()) {
            const BaseBeadKnot* cp = c->prev_along();
            const BaseBeadKnot* cn = c->next_along();
            // The neighbours of q's bead are looked up here by number, to express its place in
            // this curve's own parameters. When q's bead has no next element, the one after bp is
            // used.
            const BaseBeadKnot* bp = element(frame_element_id(cp));
            const BaseBeadKnot* bn = cn != nullptr ? element(frame_element_id(cn)) : (bp ? bp->next_along() : nullptr);
            if (bp != nullptr) {
                const double a = bp->is_knot() ? 0.0 : parameter_or(bp, 0.0);
                const double bb = bn == nullptr || bn->is_knot() ? 1.0 : parameter_or(bn, 1.0);
                const double cc = cp == nullptr || cp->is_knot() ? 0.0 : parameter_or(cp, 0.0);
                const double d = cn == nullptr || cn->is_knot() ? 1.0 : parameter_or(cn, 1.0);
                // Both divisors can vanish on degenerate neighbours: B then stays.
                if (std::fabs(d) >= kTiny) {
                    const double k = (bb / d) * cc;
                    if (std::fabs(1.0 - k) >= kTiny) {
                        // Between plain knots this is just c's parameter. With a dormant knot
                        // behind at 0.5 in q and 0.2 here, and knots ahead, a bead at 0.75 gives
                        // 0.2 + 0.25 * 0.8 / 0.5 = 0.6, halfway in both.
                        const double x = a + (bb * c->t() / d - k) * (1.0 - a) / (1.0 - k);
                        Knot* on = bp->is_knot() ? const_cast<Knot*>(static_cast<const Knot*>(bp))
                                                 : static_cast<const Bead*>(bp)->knot();
                        if (on != nullptr && x >= 0.0 && x <= 1.0) {
                            target = CurvePosition{on, x};
                            placed = true;
                        }
                    }
                }
            }
        } else if (c == nullptr && b->key) {
            // Only keyed beads are placed by their neighbours; others missing from q stay where
            // they are.
            placed = remap_position(*b, q, target);
        }
        // An element found through the table can belong to another curve of the drawing, and a
        // bead must not be moved there.
        if (placed && target.knot->squidge() == this) {
            const int dir = direction_to(*this, from, target);
            const double m = dir != 0 ? distance_along(from, target, dir) : -1.0;
            if (m >= 0.0) {
                // The bead covers its share of the distance along the curve, not of the parameter:
                // 40 units away with share 0.25, it moves 10. Direction 0 or a negative distance
                // leaves it in place.
                const CurvePosition to = step_along(from, dir, m * share);
                if (to.knot != nullptr && to.t >= 0.0 && to.t <= 1.0) move_bead(b, to.knot, to.t);
            }
        }
        if (auto* fc = dynamic_cast<const FrameBead*>(c); fc != nullptr && fc->changed) b->changed = true;
        // A bead that was neither matched nor keyed keeps its earlier mark.
        if (c != nullptr || b->key) b->interpolated = flag;
    }
}
