/*
 * Finds and edits the knots and markers of one squidge set. Searches walk the set's curves through
 * each_curve and each_knot_of, so a null set finds nothing. The edits return false or null when
 * nothing was altered; otherwise they call changed() on the curve after the data is in its new
 * state. The set itself is told of markers added or about to go, and finish_edit passes it the end
 * of a gesture.
 */
#include "CurveToolkit.h"

#include <cmath>

#include "CurveTools.h"
#include "QORLinkedList.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"

namespace {

// Objects in the set's list that are not SetSquidge are passed over.
template <class F>
void each_curve(SquidgeSet* set, F f) {
    if (set == nullptr) return;
    for (QORLinkOb* l = set->squidges().head(); l != nullptr; l = l->next())
        if (auto* s = dynamic_cast<SetSquidge*>(l->object())) f(s);
}

template <class F>
void each_knot_of(const Squidge* s, F f) {
    for (Knot* k = s->head(); k != nullptr; k = k->next()) {
        f(k);
        // On a closed curve the last knot leads back to the head, so the walk stops here; an open
        // one ends at null.
        if (k->next() == s->head()) break;
    }
}

double distance_squared(const Vector2& a, const Vector2& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

CurveToolkit::CurveToolkit(GlyphCanvasRoot* host, const GlyphCanvas& cursor, SquidgeSet* curves)
    : GlyphToolkit(host, cursor), curves_(curves) {}

CurveToolkit::~CurveToolkit() = default;

GlyphTool* CurveToolkit::make_tool(int id) {
    switch (id) {
        case kSelectionTool: return new CurveKnotTool(this);
        case kAddMarkerTool:
        case kMoveMarkerTool:
        case kRemoveMarkerTool: return new CurveMarkerTool(this, id);
        default: return GlyphToolkit::make_tool(id);
    }
}

Knot* CurveToolkit::knot_near(const Vector2& p, double distance) const {
    Knot* best = nullptr;
    // The squared limit is also the first best: a distance of 6 gives 36, a knot 3 across and 4 up
    // scores 25 and passes, and after it 25 is the limit. On a tie the later knot wins.
    double best_d = distance * distance;
    each_curve(curves_, [&](SetSquidge* s) {
        each_knot_of(s, [&](Knot* k) {
            const double d = distance_squared(k->point(), p);
            if (d <= best_d) {
                best_d = d;
                best = k;
            }
        });
    });
    return best;
}

Bead* CurveToolkit::marker_near(const Vector2& p, double distance) const {
    Bead* best = nullptr;
    double best_d = distance * distance;
    each_curve(curves_, [&](SetSquidge* s) {
        each_knot_of(s, [&](Knot* k) {
            if (k->beads() == nullptr) return;
            for (Bead* b = k->beads()->head(); b != nullptr; b = b->next()) {
                if (b->is_inactive_knot()) continue;
                const double d = distance_squared(b->position(), p);
                if (d <= best_d) {
                    best_d = d;
                    best = b;
                }
            }
        });
    });
    return best;
}

bool CurveToolkit::move_knot(Knot* knot, const Vector2& to) {
    // NaN or infinite coordinates are refused before they can reach the knot through translate().
    if (knot == nullptr || !std::isfinite(to.x) || !std::isfinite(to.y)) return false;
    const Vector2 from = knot->point();
    if (from.x == to.x && from.y == to.y) return false;
    knot->translate(Vector2(to.x - from.x, to.y - from.y));
    // The beads are refreshed after the knot has moved, so that they follow its new place.
    knot->refresh_all_beads();
    if (auto* s = dynamic_cast<SetSquidge*>(knot->squidge())) s->changed();
    return true;
}

Bead* CurveToolkit::add_marker(const Vector2& p, double distance) {
    SquidgeHit best;
    best.distance_squared = distance * distance;
    each_curve(curves_, [&](SetSquidge* s) {
        if (s->head() == nullptr) return;
        const SquidgeHit hit = s->nearest(p);
        if (hit.knot != nullptr && hit.distance_squared <= best.distance_squared) best = hit;
    });
    if (best.knot == nullptr) return nullptr;
    Bead* b = best.knot->add_bead_at(best.t);
    if (b == nullptr) return nullptr;
    if (curves_ != nullptr) curves_->bead_added(b);
    if (auto* s = dynamic_cast<SetSquidge*>(best.knot->squidge())) s->changed();
    return b;
}

bool CurveToolkit::move_marker(Bead* marker, const Vector2& p) {
    // The search stays on the marker's own curve, so a drag may carry it to another knot there but
    // not to another curve.
    auto* s = marker != nullptr && marker->knot() != nullptr ? dynamic_cast<SetSquidge*>(marker->knot()->squidge())
                                                           : nullptr;
    if (s == nullptr) return false;
    const SquidgeHit hit = s->nearest(p);
    if (hit.knot == nullptr || (hit.knot == marker->knot() && hit.t == marker->t())) return false;
    s->move_bead(marker, hit.knot, hit.t);
    s->changed();
    return true;
}

bool CurveToolkit::remove_marker(Bead* marker) {
    // The knot is fetched first because it is still needed after the marker is deleted.
    Knot* k = marker != nullptr ? marker->knot() : nullptr;
    if (k == nullptr || k->beads() == nullptr) return false;
    // The set hears while the marker is still alive and in its list. Unlinking comes before the
    // delete so that the list keeps no dangling pointer.
    if (curves_ != nullptr) curves_->bead_removing(marker);
    k->beads()->remove(marker);
    delete marker;
    if (auto* s = dynamic_cast<SetSquidge*>(k->squidge())) s->changed();
    return true;
}

void CurveToolkit::finish_edit(const char* change_name) {
    if (curves_ != nullptr) curves_->edit_finished(change_name);
}
