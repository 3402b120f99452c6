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

class ColourValue : public ShadeValue {
    QOR_DECLARE_CLASS(ColourValue)
public:
    ColourValue() = default;
    ColourValue(double r, double g, double b) : red(r), green(g), blue(b) {}
    explicit ColourValue(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new ColourValue(*this); }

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

    double opacity = 1.0;
};

// The straight 16-bit colour of a shade record.
inline RGBAPixel16 colour16_of(const ColourValue& c, const OpacityValue& o) {
    return RGBAPixel16::from_doubles(c.red, c.green, c.blue, o.opacity);
}
