/*
 * Stores the numbers of a cell, with classes for one to four components and one for other counts.
 * set_component limits a value to the range of the owner's track, stores it and then reports the
 * change, and set_values goes through it for each component. make_numeric_cell_data picks the
 * class from the component count.
 */
#include "NumericCellData.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "KeyCell.h"
#include "NumericSubColumn.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_ABSTRACT_CLASS(BaseNumericCellData, "CellData", -1)
QOR_DEFINE_CLASS(Numeric1CellData, "BaseNumericCellData", -1)
QOR_DEFINE_CLASS(Numeric2CellData, "BaseNumericCellData", -1)
QOR_DEFINE_CLASS(Numeric3CellData, "BaseNumericCellData", -1)
QOR_DEFINE_CLASS(Numeric4CellData, "BaseNumericCellData", -1)
QOR_DEFINE_CLASS(NumericNCellData, "BaseNumericCellData", -1)

BaseNumericCellData::~BaseNumericCellData() = default;
Numeric1CellData::~Numeric1CellData() = default;
Numeric2CellData::~Numeric2CellData() = default;
Numeric3CellData::~Numeric3CellData() = default;
Numeric4CellData::~Numeric4CellData() = default;
NumericNCellData::~NumericNCellData() = default;

namespace {

// Only keys yield a track here; for in-betweens and data without an owner the result is null, and
// clamp then leaves their values alone.
NumericSubColumn* key_track(const BaseCell* owner) {
    if (owner == nullptr || !owner->is_key()) return nullptr;
    return dynamic_cast<NumericSubColumn*>(static_cast<const KeyCell*>(owner)->subcolumn());
}

}  // namespace

// Returns false when v had to be moved. With limits 0 and 10, a 12 becomes 10 and the answer is
// false; an index outside the components leaves v as it is and answers true.
bool BaseNumericCellData::clamp(double& v, int i) const {
    NumericSubColumn* track = key_track(owner());
    if (track == nullptr || i < 0 || i >= count()) return true;
    bool inside = true;
    // Written so that a value that is not a number becomes the minimum.
    if (!(v >= track->minimum().value(i))) {
        v = track->minimum().value(i);
        inside = false;
    }
    if (!(v <= track->maximum().value(i))) {
        v = track->maximum().value(i);
        inside = false;
    }
    return inside;
}

void BaseNumericCellData::set_component(int i, double v) {
    clamp(v, i);
    store_component(i, v);
    changed();
}

// Copies as many components as both sides have: two values given to three components leave the
// third unchanged.
void BaseNumericCellData::set_values(const Vector& values) {
    const int n = values.size() < count() ? values.size() : count();
    for (int i = 0; i < n; ++i) set_component(i, values.value(i));
    changed();
}

Numeric1CellData::Numeric1CellData(QORIStream& in) : BaseNumericCellData(in), value_(0.0) {
    if (in.error() != 0) return;
    in >> value_;
}

void Numeric1CellData::storer(QOROStream& out) const {
    BaseNumericCellData::storer(out);
    out << value_;
}

NumericNCellData::NumericNCellData(QORIStream& in) : BaseNumericCellData(in), values_(0) {
    if (in.error() != 0) return;
    // The empty vector is replaced in place by one read from the stream. On the early return above
    // it stays empty but valid for the destructor.
    values_.~Vector();
    ::new (static_cast<void*>(&values_)) Vector(in);
}

void NumericNCellData::storer(QOROStream& out) const {
    BaseNumericCellData::storer(out);
    out.store(values_);
}

// The track's component count takes precedence over the stored vector's size, which serves only
// when no numeric track is found.
int NumericNCellData::count() const {
    const BaseCell* o = owner();
    const SubColumn* s = o ? o->owning_subcolumn() : nullptr;
    if (const auto* track = dynamic_cast<const NumericSubColumn*>(s)) return track->components();
    return values_.size();
}

// The caller owns the result. Any n outside 1 to 4 gets the general class.
BaseNumericCellData* make_numeric_cell_data(BaseCell* owner, int n) {
    switch (n) {
    case 1: return new Numeric1CellData(owner);
    case 2: return new Numeric2CellData(owner);
    case 3: return new Numeric3CellData(owner);
    case 4: return new Numeric4CellData(owner);
    default: return new NumericNCellData(owner, n);
    }
}
