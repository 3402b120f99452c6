// The operation of both gradient nodes: reads the corner colours once per
// evaluation and fills the placed square's pixels in the output's raster.
#pragma once
#include "CNodeOp.h"
#include "Matrix.h"
#include "QORColour.h"

class IntRect;
class QORPixmap;

class QORNodeGradientOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    ~QORNodeGradientOp() override;
    void reset(CNode& node) override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    // The gradient of the corners (north-west, north-east, south-west,
    // south-east) over the raster rectangle r, node space placed by m; 16-bit
    // samples when sixteen. Transparent where the square does not reach, and
    // everywhere when m cannot be inverted. Rows stop when the progress
    // object asks (what was filled is kept). Null when it cannot be made.
    static QORPixmap* render(const QORColour corners[4], const Matrix44& m, const IntRect& r, bool sixteen,
                             ProgressMonitor* progress);

    QORColour corners[4];
};
