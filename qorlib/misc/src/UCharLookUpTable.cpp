/*
 * Maps each byte value to another through a 256-entry table, which starts as the identity, a ramp
 * between two bounds or data from a stream, and can be inverted in place.
 */
#include "UCharLookUpTable.h"

#include <cstring>

#include "ByteBuffer.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(UCharLookUpTable, "QORObject", -1)

namespace {
void fill_identity(unsigned char* table) {
    for (int k = 0; k < 256; ++k) table[k] = static_cast<unsigned char>(k);
}
}  // namespace

UCharLookUpTable::UCharLookUpTable() { fill_identity(table); }

UCharLookUpTable::UCharLookUpTable(const UCharLookUpTable& other) : QORObject(other) {
    std::memcpy(table, other.table, sizeof table);
}

UCharLookUpTable& UCharLookUpTable::operator=(const UCharLookUpTable& other) {
    if (this != &other) std::memcpy(table, other.table, sizeof table);
    return *this;
}

UCharLookUpTable::UCharLookUpTable(unsigned char low_byte, unsigned char high_byte) {
    int low = low_byte;
    int high = high_byte;
    // Equal or reversed bounds become a one-step edge, which keeps span at least 1 for the
    // division below: 5 and 5 turn into 5 and 6, and a low of 255 into 254 and 255.
    if (low >= high) {
        if (low == 255) {
            low = 254;
            high = 255;
        } else {
            high = low + 1;
        }
    }
    // With bounds 100 and 200, entry 150 becomes (510 * 50 + 100) / 200 = 128.
    const int span = high - low;
    for (int k = 0; k < 256; ++k) {
        int v;
        if (k < low) {
            v = 0;
        } else if (k >= high) {
            v = 255;
        } else {
            // 255 (k - low) / span, rounded half away from zero (all terms are positive).
            v = (2 * 255 * (k - low) + span) / (2 * span);
            if (v > 255) v = 255;
        }
        table[k] = static_cast<unsigned char>(v);
    }
}

UCharLookUpTable::UCharLookUpTable(QORIStream& in) : QORObject(in) {
    // Set first, so a read that fails or has the wrong length leaves the identity table.
    fill_identity(table);
    unsigned char bytes[256];
    ByteBuffer block(bytes, static_cast<int>(sizeof bytes));
    in >> block;
    if (in.error() != 0) return;
    if (block.length() != static_cast<int>(sizeof bytes)) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    std::memcpy(table, bytes, sizeof table);
}

void UCharLookUpTable::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << ByteBuffer(const_cast<unsigned char*>(table), static_cast<int>(sizeof table));
}

void UCharLookUpTable::invert() {
    for (unsigned char& e : table) e = static_cast<unsigned char>(255 - e);
}
