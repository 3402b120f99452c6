/*
 * Builds limited scale tracks and reads a node's sub-columns by id, with a fallback where the id
 * is absent or holds another type, so that filters need no checks of their own.
 */
#include "FilterTracks.h"

#include <cmath>

#include "CDataImage.h"
#include "CNodeOp.h"
#include "ColourSubColumn.h"
#include "NumericSubColumn.h"
#include "XSNode.h"

ScaleSubColumn* filter_scale_track(double minimum, double maximum, double def) {
    auto* t = new ScaleSubColumn();
    t->set_limits(Vector(1, minimum), Vector(1, maximum));
    t->set_defaults(Vector(1, def));
    return t;
}

double track_value(const XSNode& node, int id, int frame, double fallback) {
    auto* t = dynamic_cast<NumericSubColumn*>(node.get_sub_column(id));
    if (t == nullptr) return fallback;
    const double v = t->value_at(frame).value(0);
    // NaN and infinity are replaced too, which keeps them out of the pixel arithmetic.
    return std::isfinite(v) ? v : fallback;
}

QORColour track_colour(const XSNode& node, int id, int frame) {
    auto* t = dynamic_cast<ColourSubColumn*>(node.get_sub_column(id));
    if (t == nullptr) return QORColour(0.5, 0.5, 0.5, 1.0, false);
    return t->colour_at(frame);
}

QORString track_title(const XSNode& node, int id) {
    SubColumn* t = node.get_sub_column(id);
    return t != nullptr ? t->title() : QORString("");
}

CDataImage* image_of(OpInput* input) {
    // Null stands for both a missing input and data that is not an image.
    return input != nullptr ? dynamic_cast<CDataImage*>(input->data()) : nullptr;
}
