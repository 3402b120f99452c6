/*
 * Computes the value of an in-between from the key before it and the key after it. A policy points
 * to its track without owning it, whereas the track deletes the policy and sets itself as the
 * track again after reading.
 */
#include "NumericColumnPolicy.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_ABSTRACT_CLASS(NumericColumnPolicy, "QORObject", -1)
QOR_DEFINE_CLASS(NormalNumericColumnPolicy, "NumericColumnPolicy", -1)

NumericColumnPolicy::NumericColumnPolicy(QORIStream& in) : QORObject(in), track_(nullptr) {
    QORObject* ob = in.read_object(NumericSubColumn::descriptor());
    // The track is the one whose record holds the policy: read already.
    if (ob != nullptr && !in.last_read_was_back_reference()) {
        delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    track_ = static_cast<NumericSubColumn*>(ob);
}

NumericColumnPolicy::~NumericColumnPolicy() = default;
NormalNumericColumnPolicy::~NormalNumericColumnPolicy() = default;

void NumericColumnPolicy::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(track_);
}

// Mixes both keys linearly by the cell's ratio: from 10 to 20 at ratio 0.25 gives 12.5. Without a
// next key both ends are the same, so the value stays constant.
Vector NormalNumericColumnPolicy::interpolate(InbetweenCell& cell) {
    KeyCell* key = cell.key();
    KeyCell* next = key ? key->next_key() : nullptr;
    auto values = [](KeyCell* k) {
        auto* d = k ? dynamic_cast<BaseNumericCellData*>(k->data()) : nullptr;
        // A key without numeric data counts as a single zero.
        return d ? d->value_vector() : Vector(1, 0.0);
    };
    const Vector a = values(key);
    const Vector b = next ? values(next) : a;
    const double f = cell.ratio();
    Vector r = (1.0 - f) * a + f * b;
    // A length mismatch is reported by the sum; the result is zeros of a's size.
    if (r.size() != a.size()) return Vector(a.size());
    return r;
}
