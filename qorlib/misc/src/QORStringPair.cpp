#include "QORStringPair.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(QORStringPair, "QORObject", -1)

// Both strings travel in place, so their read constructors run on the stream
// (each takes a back-reference number, as the writer's store gave one).
QORStringPair::QORStringPair(QORIStream& in) : QORObject(in), first_(in), second_(in) {}

QORStringPair::~QORStringPair() = default;

void QORStringPair::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(first_);
    out.store(second_);
}
