// The gradient source nodes: a 720 x 720 square about the node's origin,
// coloured from its corner colours (north along the top edge, south along the
// bottom), animated in the node's colour tracks.
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"
#include "QORColour.h"

class QORNodeGradientBase : public DWNode {
public:
    // Half the side of the square, in scene units.
    static constexpr double kHalfSide = 360.0;

    QORNodeGradientBase() = default;
    QORNodeGradientBase(const QORNodeGradientBase& other) = default;
    explicit QORNodeGradientBase(QORIStream& in) : DWNode(in) {}
    ~QORNodeGradientBase() override;

    CNodeOp* make_op(int output_index) override;
    // The square, whatever the frame.
    bool is_drawable() const override { return true; }
    BoundRect canvas_bounds(int frame) const override;

    virtual void corner_colours(QORColour& nw, QORColour& ne, QORColour& sw, QORColour& se, int frame) = 0;

protected:
    // The colour of track id at the frame; transparent black without the track.
    QORColour track_colour(int id, int frame) const;
};

// "N" and "S": a vertical blend.
class QORNodeGradient2 : public QORNodeGradientBase {
    CNODE_DECLARE_LIBRARY_CLASS(QORNodeGradient2)
public:
    QORNodeGradient2();
    QORNodeGradient2(const QORNodeGradient2& other) = default;
    explicit QORNodeGradient2(QORIStream& in) : QORNodeGradientBase(in) {}
    ~QORNodeGradient2() override;
    QORObject* copy() const override { return new (std::nothrow) QORNodeGradient2(*this); }
    void corner_colours(QORColour& nw, QORColour& ne, QORColour& sw, QORColour& se, int frame) override;
};

// "NW", "NE", "SW", "SE": a bilinear blend.
class QORNodeGradient4 : public QORNodeGradientBase {
    CNODE_DECLARE_LIBRARY_CLASS(QORNodeGradient4)
public:
    QORNodeGradient4();
    QORNodeGradient4(const QORNodeGradient4& other) = default;
    explicit QORNodeGradient4(QORIStream& in) : QORNodeGradientBase(in) {}
    ~QORNodeGradient4() override;
    QORObject* copy() const override { return new (std::nothrow) QORNodeGradient4(*this); }
    void corner_colours(QORColour& nw, QORColour& ne, QORColour& sw, QORColour& se, int frame) override;
};
