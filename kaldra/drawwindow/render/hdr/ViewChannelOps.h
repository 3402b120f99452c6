// The drawing window's Alpha and Value displays: pixel operations that make a
// one-sample pixmap of the source's size and depth (8 or 16 bits) with its
// geometry, from its alpha or from its largest colour sample.
#pragma once
#include "PixOp.h"

// The last sample (alpha) of every pixel; a source without alpha gives white.
class AlphaViewOp : public PixOp {
public:
    PixOp* copy() const override { return new AlphaViewOp(*this); }
    QORPixmap* apply(QORPixmap* pixmap) override;
};

// The largest colour sample of every pixel (the grey sample of grey pixmaps);
// alpha is skipped.
class ValueViewOp : public PixOp {
public:
    PixOp* copy() const override { return new ValueViewOp(*this); }
    QORPixmap* apply(QORPixmap* pixmap) override;
};
