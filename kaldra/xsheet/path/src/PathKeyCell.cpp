/*
 * Key and in-between cells that sit on a curve by way of a bead id. They ask the path policy of
 * their track for distance, length and breaks, look that policy up on each query, and fall back to
 * 0 or false when there is none. retime() copies the bead's position into the cell data, so a
 * moved bead shows in the cell only after a retime.
 */
#include "PathKeyCell.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "NumericCellData.h"
#include "NumericSubColumn.h"
#include "PathNumericColumnPolicy.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(PathKeyCell, "NumericKeyCell", -1)

PathKeyCell::PathKeyCell(QORIStream& in) : NumericKeyCell(in) {
    // The base constructor has read its own fields by now; the bead id follows them, in the order
    // storer() writes.
    if (in.error() != 0) return;
    in >> bead_id_;
}

PathKeyCell::~PathKeyCell() = default;
PathInbetweenCell::~PathInbetweenCell() = default;

void PathKeyCell::storer(QOROStream& out) const {
    NumericKeyCell::storer(out);
    out << bead_id_;
}

PathNumericColumnPolicy* PathKeyCell::path_policy() const {
    NumericSubColumn* t = numeric_track();
    return t ? dynamic_cast<PathNumericColumnPolicy*>(t->policy()) : nullptr;
}

BaseCell* PathKeyCell::make_inbetween(int k) { return new PathInbetweenCell(this, k); }

void PathKeyCell::retime() {
    NumericSubColumn* t = numeric_track();
    if (t && t->policy()) {
        const Vector v = t->policy()->key_value(*this);
        if (auto* d = dynamic_cast<BaseNumericCellData*>(data())) {
            d->set_component(0, v.value(0));
            d->set_component(1, v.value(1));
        }
    }
    KeyCell::retime();
}

double PathKeyCell::path_distance() {
    PathNumericColumnPolicy* p = path_policy();
    return p ? p->distance_to_key(this) : 0.0;
}

void PathKeyCell::place_at_distance(double d) {
    if (PathNumericColumnPolicy* p = path_policy()) p->place_key_at(this, d);
}

double PathKeyCell::curve_length() {
    PathNumericColumnPolicy* p = path_policy();
    return p ? p->curve_length_of(this) : 0.0;
}

bool PathKeyCell::is_break() {
    PathNumericColumnPolicy* p = path_policy();
    return p ? p->is_break(this) : false;
}

CellData* PathInbetweenCell::make_data() { return NumericInbetweenCell::make_data(); }

double PathInbetweenCell::path_distance() {
    auto* k = dynamic_cast<PathKeyCell*>(key());
    if (k == nullptr) return 0.0;
    const double a = k->path_distance();
    auto* next = dynamic_cast<PathKeyCell*>(k->next_key());
    // Without a following path key the distance holds at a. With a = 4, b = 15 and a ratio of 0.5
    // the result is 4 + 11 * 0.5 = 9.5.
    const double b = next ? next->path_distance() : a;
    return a + (b - a) * ratio();
}
