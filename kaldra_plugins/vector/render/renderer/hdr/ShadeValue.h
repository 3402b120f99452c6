// The colour and opacity values of paint: ColourValue (red, green, blue) and
// OpacityValue, streamed as value x 4096 in ints, under the abstract ShadeValue.
#pragma once
#include "QORObject.h"
#include "QORPixelRow.h"

class ShadeValue : public QORObject {
    QOR_DECLARE_CLASS(ShadeValue)
public:
    ShadeValue() = default;
    explicit ShadeValue(QORIStream& in) : QORObject(in) {}
};

// A stored value x 4096 back as a double.
inline double shade_from_fixed(int v) { return v / 4096.0; }

class ColourValue : public ShadeValue {
    QOR_DECLARE_CLASS(ColourValue)
public:
    ColourValue() = default;
    ColourValue(double r, double g, double b) : red(r), green(g), blue(b) {}
    explicit ColourValue(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new ColourValue(*this); }
    // The stored ints, as the read constructor takes them.
    static constexpr int kStoredInts = 3;
    void take_stored(const int* v) {
        red = shade_from_fixed(v[0]);
        green = shade_from_fixed(v[1]);
        blue = shade_from_fixed(v[2]);
    }

    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

class OpacityValue : public ShadeValue {
    QOR_DECLARE_CLASS(OpacityValue)
public:
    OpacityValue() = default;
    explicit OpacityValue(double o) : opacity(o) {}
    explicit OpacityValue(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new OpacityValue(*this); }
    static constexpr int kStoredInts = 1;
    void take_stored(const int* v) { opacity = shade_from_fixed(v[0]); }

    double opacity = 1.0;
};

// The straight 16-bit colour of a shade record.
inline RGBAPixel16 colour16_of(const ColourValue& c, const OpacityValue& o) {
    return RGBAPixel16::from_doubles(c.red, c.green, c.blue, o.opacity);
}
