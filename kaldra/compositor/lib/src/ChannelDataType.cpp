/*
 * Reads and writes a value followed by either a shared channel or the object's own counted list of
 * ints, never both: a non-null channel ends the record, and count and types follow only a null
 * one.
 */
#include "ChannelDataType.h"

#include "CNodeChannel.h"
#include "QORClass.h"

namespace {
constexpr int kMaxStoredTypes = 4096;
}

QOR_DEFINE_CLASS(ChannelDataType, "QORObject", -1)

ChannelDataType::ChannelDataType(QORIStream& in) : QORObject(in) {
    in >> value;
    QORObject* ob = in.read_object(CNodeChannel::descriptor());
    shared = dynamic_cast<CNodeChannel*>(ob);
    if (ob != nullptr && shared == nullptr && in.error() == 0) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    if (shared != nullptr || in.error() != 0) return;
    in >> count;
    if (in.error() != 0) return;
    if (count < 0 || count > kMaxStoredTypes) {
        count = 0;
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    // The extra zeroed slot keeps the array non-empty for count 0, and entries not reached after a
    // stream error stay 0.
    types = new int[static_cast<size_t>(count) + 1]();
    for (int i = 0; i < count && in.error() == 0; ++i) in >> types[i];
}

ChannelDataType::~ChannelDataType() { delete[] types; }

void ChannelDataType::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << value << static_cast<const QORObject*>(shared);
    if (shared == nullptr) {
        out << count;
        for (int i = 0; i < count; ++i) out << types[i];
    }
}
