// The alpha channel of a pixmap as a grey pixmap of the same size and sample
// width (white where the source has no alpha): a matte from an image.
#pragma once
#include "PixOp.h"

class PixOpExtractAlpha : public PixOp {
public:
    PixOp* copy() const override;
    // A new grey pixmap with the source's dpi, aspect and origin, or null when
    // the pixels cannot be loaded, memory runs out, or (reported) for bits per
    // sample other than 8 and 16.
    QORPixmap* apply(QORPixmap* pixmap) override;
};
