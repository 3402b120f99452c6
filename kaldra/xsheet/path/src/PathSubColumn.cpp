/*
 * A two-component track with path keys and a path policy, created together so that values come
 * from beads on curves. Distance along the curve is its timing measure: path_distance_at() gives
 * it for a frame, value_range() finds its upper bound over the keys, and make_timing_graph() plots
 * it within that range.
 */
#include "PathSubColumn.h"

#include <new>

#include "BaseCellList.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PathKeyCell.h"
#include "PathNumericColumnPolicy.h"
#include "QORIStream.h"

QOR_DEFINE_CLASS(PathSubColumn, "NumericSubColumn", -1)

PathSubColumn::PathSubColumn() : NumericSubColumn(2) { set_policy(new PathNumericColumnPolicy(this)); }

PathSubColumn::~PathSubColumn() = default;

KeyCell* PathSubColumn::new_key_cell(int id) { return new PathKeyCell(this, -1, id); }

PathNumericColumnPolicy* PathSubColumn::path_policy() const { return dynamic_cast<PathNumericColumnPolicy*>(policy()); }

double PathSubColumn::path_distance_at(int f) {
    BaseCell* c = cell_at(f);
    if (c == nullptr || c->data() == nullptr) return 0.0;
    if (auto* k = dynamic_cast<PathKeyCell*>(c)) return k->path_distance();
    if (auto* b = dynamic_cast<PathInbetweenCell*>(c)) return b->path_distance();
    return 0.0;
}

void PathSubColumn::value_range(double& lo, double& hi) const {
    lo = 0.0;
    hi = 0.0;
    for (BaseCell* c = keys().head(); c; c = c->next()) {
        auto* k = dynamic_cast<PathKeyCell*>(c);
        if (k == nullptr) continue;
        const double d = k->path_distance();
        const double len = k->curve_length();
        // Distances summed over keys on a closed curve can exceed its length, so the larger of the
        // two counts: 50 on a curve of 40 gives 50.
        const double m = d > len ? d : len;
        if (m > hi) hi = m;
    }
}

Fairing* PathSubColumn::make_timing_graph() {
    double lo = 0.0;
    double hi = 0.0;
    value_range(lo, hi);
    if (hi - lo < 1e-6) {
        lo -= 1.0;
        hi += 1.0;
    }
    auto value_of = [](KeyCell* k) {
        auto* pk = dynamic_cast<PathKeyCell*>(k);
        return pk ? pk->path_distance() : 0.0;
    };
    auto held = [](KeyCell* k) {
        auto* pk = dynamic_cast<PathKeyCell*>(k);
        // A break is held as well, because no curve leads from this key to a next one.
        return k->interpolation_mode() != kKeyInterpolate || (pk && pk->is_break());
    };
    return timing_graph(value_of, held, lo, hi);
}
