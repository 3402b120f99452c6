/*
 * Reads and writes one control point as flags, point, in_handle and out_handle, an order that the
 * reading constructor and storer must share; key is not stored.
 */
#include "FairingCP.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(FairingCP, "QORObject", -1)

FairingCP::FairingCP(QORIStream& in) : QORObject(in) {
    in >> flags;
    // Read in place: the stream may keep the vectors' addresses as back references.
    point.~Vector2();
    ::new (static_cast<void*>(&point)) Vector2(in);
    in_handle.~Vector2();
    ::new (static_cast<void*>(&in_handle)) Vector2(in);
    out_handle.~Vector2();
    ::new (static_cast<void*>(&out_handle)) Vector2(in);
}

void FairingCP::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << flags;
    out.store(point);
    out.store(in_handle);
    out.store(out_handle);
}

// Takes the same numbers as the kind from Fairing::pick_handle; other values report an error and
// return point.
Vector2 FairingCP::inq_tang(int which) const {
    if (which == 1) return in_handle;
    if (which == 2) return out_handle;
    program_error_stream("common/curves/fairing/src/FairingCP", __LINE__) << "Invalid index in FairingCP::inq_tang\n";
    return point;
}
