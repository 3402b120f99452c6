// Flattens a pixmap of any layout to grey: colour by its luminance, alpha by
// laying the colour over a grey background level (for mattes from colour).
#pragma once
#include <cstdint>

#include "PixOp.h"

class PixOpMonoConvertor : public PixOp {
public:
    // The background level, 0..1, kept as 0..65535; 8-bit work uses its high byte.
    explicit PixOpMonoConvertor(double background);

    PixOp* copy() const override;
    // A new grey pixmap of the same size and sample width (default geometry), a
    // copy for a grey source ("Warning: null transform."), or null: pixels that
    // cannot be loaded, or (reported) bits other than 8 and 16.
    QORPixmap* apply(QORPixmap* pixmap) override;

    uint16_t background() const { return background_; }

private:
    uint16_t background_ = 0;
};
