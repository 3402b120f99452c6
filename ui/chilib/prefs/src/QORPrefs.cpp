/*
 * Moves a preferences object to and from a stream and hands the units type it reads to the
 * process-wide MeasureUnits converter.
 */
#include "QORPrefs.h"

#include <new>

#include "MeasureUnits.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_ABSTRACT_CLASS(QORPrefs_PBC, "QORObject", 60)
QOR_DEFINE_CLASS(QORPrefs, "QORObject", 60)

void QORPrefs_PBC::set_units(int type) {
    units_ = type;
    MeasureUnits::instance().set_type(type);
}

QORPrefs::QORPrefs(QORIStream& in) : QORPrefs_PBC(in) {
    in >> stored_;
    int type = MeasureUnits::kFields;
    if (in.version() >= kUnitsVersion) in >> type;
    // A type the converter does not know means fields.
    if (in.error() != 0 || type < MeasureUnits::kFields || type > MeasureUnits::kJapaneseFields)
        type = MeasureUnits::kFields;
    // A failed read leaves the converter as it was.
    if (in.error() == 0) set_units(type);
}

void QORPrefs::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << stored_value();
    out << units_;
}

QORObject* QORPrefs::copy() const {
    auto* p = new (std::nothrow) QORPrefs(stored_);
    // Set directly, since set_units would also change the process-wide converter.
    if (p) p->units_ = units_;
    return p;
}
