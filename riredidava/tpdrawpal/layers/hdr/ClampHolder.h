// The two clamp bytes of a drawing's grey layer, kept in the drawing's ".lut"
// member: grey at or below low is full ink, at or above high no ink.
#pragma once
#include "QORObject.h"

class QORString;
class UCharLookUpTable;

class ClampHolder : public QORObject {
    QOR_DECLARE_CLASS(ClampHolder)
public:
    ClampHolder(unsigned char low, unsigned char high) : low_(low), high_(high) {}
    explicit ClampHolder(QORIStream& in);
    void storer(QOROStream& out) const override;

    unsigned char low() const { return low_; }
    unsigned char high() const { return high_; }

private:
    unsigned char low_ = 0;
    unsigned char high_ = 0;
};

// The ".lut" member of a drawing, or "draw.lut" beside a path whose leaf is
// itself a drawing member ("draw...").
QORString grayscale_clamps_path(const QORString& drawing_path);

// low 0 and high 255, then the clamps member's bytes: true when it holds a
// holder whose bytes are not both 0. A damaged member is reported on the error
// stream and left in place.
bool read_grayscale_clamps(const QORString& drawing_path, unsigned char* low, unsigned char* high);

// The coverage table of a grey layer read from a drawing member path: the ramp
// of the path's clamps when found, else a copy of the default table when given,
// else the identity; then inverted, so that 255 is full ink.
UCharLookUpTable grey_coverage_table(const QORString& drawing_path, const UCharLookUpTable* default_table);
