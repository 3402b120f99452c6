/*
 * Streams a slot's name and its paint and ink flags.
 */
#include "SlotInfo.h"

QOR_DEFINE_CLASS(VisAttAbility, "QORObject", 74)
QOR_DEFINE_CLASS(PalLColInfo, "QORObject", 55)

VisAttAbility::VisAttAbility(QORIStream& in) : QORObject(in) {
    int p = 0;
    int i = 0;
    in >> p >> i;
    paint = p != 0;
    ink = i != 0;
}

void VisAttAbility::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << (paint ? 1 : 0) << (ink ? 1 : 0);
}

// Members are initialised in declaration order, so name_ must be declared before ability_ to match
// the order in storer.
PalLColInfo::PalLColInfo(QORIStream& in) : QORObject(in), name_(in), ability_(in) {}

void PalLColInfo::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(name_);
    out.store(ability_);
}
