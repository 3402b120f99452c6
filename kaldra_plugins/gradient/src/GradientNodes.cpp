#include "GradientNodes.h"

#include <new>

#include "ColourSubColumn.h"
#include "GradientLibrary.h"
#include "QORNodeGradientOp.h"
#include "QORString.h"
#include "Rectangle.h"

namespace {

void add_colour_track(XSNode& node, int id, const char* name, const QORColour& colour) {
    auto* t = new ColourSubColumn(true);
    t->set_default_colour(colour);
    node.add_sub_column(id, t, QORString(name));
}

const QORColour kWhite(1.0, 1.0, 1.0, 1.0, false);
const QORColour kBlack(0.0, 0.0, 0.0, 1.0, false);

}  // namespace

QORNodeGradientBase::~QORNodeGradientBase() = default;

CNodeOp* QORNodeGradientBase::make_op(int) { return new (std::nothrow) QORNodeGradientOp(this); }

BoundRect QORNodeGradientBase::canvas_bounds(int) const {
    return BoundRect(QORRectangle(-kHalfSide, -kHalfSide, kHalfSide, kHalfSide));
}

QORColour QORNodeGradientBase::track_colour(int id, int frame) const {
    auto* t = dynamic_cast<ColourSubColumn*>(get_sub_column(id));
    return t != nullptr ? t->colour_at(frame) : QORColour();
}

CNODE_DEFINE_LIBRARY_CLASS(QORNodeGradient2, gradient_plugin_start_up)

QORNodeGradient2::QORNodeGradient2() {
    add_colour_track(*this, 1, "N", kWhite);
    add_colour_track(*this, 2, "S", kBlack);
}

QORNodeGradient2::~QORNodeGradient2() = default;

void QORNodeGradient2::corner_colours(QORColour& nw, QORColour& ne, QORColour& sw, QORColour& se, int frame) {
    nw = ne = track_colour(1, frame);
    sw = se = track_colour(2, frame);
}

CNODE_DEFINE_LIBRARY_CLASS(QORNodeGradient4, gradient_plugin_start_up)

QORNodeGradient4::QORNodeGradient4() {
    add_colour_track(*this, 1, "NW", kWhite);
    add_colour_track(*this, 2, "NE", kWhite);
    add_colour_track(*this, 3, "SW", kBlack);
    add_colour_track(*this, 4, "SE", kBlack);
}

QORNodeGradient4::~QORNodeGradient4() = default;

void QORNodeGradient4::corner_colours(QORColour& nw, QORColour& ne, QORColour& sw, QORColour& se, int frame) {
    nw = track_colour(1, frame);
    ne = track_colour(2, frame);
    sw = track_colour(3, frame);
    se = track_colour(4, frame);
}
