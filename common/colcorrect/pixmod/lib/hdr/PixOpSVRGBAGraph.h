// Applies the curves of the graph modifier to a pixmap through integer lookup
// tables: a saturation curve and a brightness curve on the HSV form of each
// pixel, then one curve per colour channel and one for opacity. It does not
// own the curves.
#pragma once
#include "PixOp.h"

class Graph;

class PixOpSVRGBAGraph : public PixOp {
public:
    PixOpSVRGBAGraph(const Graph* saturation, const Graph* brightness, const Graph* red, const Graph* green,
                     const Graph* blue, const Graph* opacity);
    PixOpSVRGBAGraph(const PixOpSVRGBAGraph&) = default;
    ~PixOpSVRGBAGraph() override;

    PixOp* copy() const override;
    // A new pixmap for 8- and 16-bit RGB and RGBA; any other type is reported
    // and comes back as an unchanged copy. Null without all six curves.
    QORPixmap* apply(QORPixmap* pixmap) override;

private:
    const Graph* saturation_;
    const Graph* brightness_;
    const Graph* red_;
    const Graph* green_;
    const Graph* blue_;
    const Graph* opacity_;
};
