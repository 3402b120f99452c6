// UCharLookUpTable: a 256-entry byte-to-byte table, for grey-level ramps and
// inversions.
#pragma once
#include "QORObject.h"

class UCharLookUpTable : public QORObject {
    QOR_DECLARE_CLASS(UCharLookUpTable)
public:
    // The identity.
    UCharLookUpTable();
    UCharLookUpTable(const UCharLookUpTable& other);
    UCharLookUpTable& operator=(const UCharLookUpTable& other);
    // 0 below low, a rounded linear ramp from low up to high, 255 from high on.
    // When low is not below high the ramp becomes one step (254 to 255 for a
    // low of 255, else low to low + 1).
    UCharLookUpTable(unsigned char low, unsigned char high);
    // A block of other than 256 bytes is bad data: the table stays the identity.
    explicit UCharLookUpTable(QORIStream& in);
    void storer(QOROStream& out) const override;

    // Every entry e becomes 255 - e.
    void invert();

    unsigned char operator[](int k) const { return table[k & 0xFF]; }

    unsigned char table[256];
};
