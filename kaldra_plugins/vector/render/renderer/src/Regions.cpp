/*
 * Reads and writes a region in the object stream: the base's own data, the flat flag as an int,
 * then start and delta, in the same order both ways.
 */
#include "Regions.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(QORRegion, "QORObject", -1)
QOR_DEFINE_CLASS(ColourRegion, "QORRegion", -1)
QOR_DEFINE_CLASS(OpacityRegion, "QORRegion", -1)

QORRegion::QORRegion(QORIStream& in) : QORObject(in) {
    int f = 0;
    in >> f;
    // Any nonzero int reads as flat; storer writes 1 or 0.
    flat = f != 0;
}

void QORRegion::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << (flat ? 1 : 0);
}

// The flag is taken as stored.
template <class V>
RegionOf<V>::RegionOf(QORIStream& in) : QORRegion(in), start(in), delta(in) {}

template <class V>
void RegionOf<V>::storer(QOROStream& out) const {
    QORRegion::storer(out);
    out.store(start);
    out.store(delta);
}

template class RegionOf<ColourValue>;
template class RegionOf<OpacityValue>;
