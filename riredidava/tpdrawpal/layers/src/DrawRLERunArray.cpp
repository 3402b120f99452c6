/*
 * Base for run arrays that carries the bounding rectangle shared by its derived classes, storing
 * it and checking it on reading.
 */
#include "DrawRLERunArray.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ElementTraits.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_ABSTRACT_CLASS(DrawRLERunArray, "QORObject", 55)

DrawRLERunArray::DrawRLERunArray(int width, int height)
    : bounds_(height & 0xffff, 0, 0, width & 0xffff) {}

DrawRLERunArray::DrawRLERunArray(QORIStream& in) : QORObject(in), bounds_(in) {
    // Rows are 16-bit counts of 16-bit wide rows: anything else cannot be a layer.
    const long long w = static_cast<long long>(bounds_.max_x()) - bounds_.min_x();
    // Taken in 64 bits, so extreme corners cannot overflow the subtraction.
    const long long h = static_cast<long long>(bounds_.max_y()) - bounds_.min_y();
    if (in.error() != 0 || w < 0 || w > 0xffff || h < 0 || h > 0xffff) {
        collection_read_error(in);
        bounds_ = IntRect();
    }
}

// Writes in the order the stream constructor reads.
void DrawRLERunArray::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(bounds_);
}
