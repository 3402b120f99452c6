/*
 * Reads and writes one approval as flag, user and date, in the same order on both sides; from a
 * version 0 stream none of the three is read and the date becomes today.
 */
#include "Approval.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(Approval, "QORObject", -1)

Approval::Approval(QORIStream& in) : QORObject(in) {
    if (in.version() == 0) {
        date.set_today();
        return;
    }
    int flag = 0;
    in >> flag;
    // Any nonzero value counts as approved; storer writes 1 or 0.
    approved = flag != 0;
    // Embedded members are read in place, so that back references find them.
    in.register_object(&user);
    if (!read_string(in, user)) return;
    in.register_object(&date);
    in >> date.day >> date.month >> date.year;
}

void Approval::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << (approved ? 1 : 0);
    out.store(user);
    out.store(date);
}
