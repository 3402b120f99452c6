/*
 * Defines the ripple nodes: their animated tracks, the op that renders them and the warp map for a
 * given frame. Constructors register five tracks under fixed ids through add_tracks. At render
 * time make_warp_map reads those ids back through the RippleParameters functions, which replace
 * unusable values and clamp the rest, and passes the results to a map constructor.
 */
#include "RippleNodes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "CNodeWarpOp.h"
#include "NumericSubColumn.h"
#include "QORString.h"
#include "RippleLibrary.h"
#include "RippleMap.h"

namespace {

// The scene-distance unit of a track.
constexpr int kDistanceUnits = 2;

NumericSubColumn* limited(NumericSubColumn* t, double lo, double hi, double def) {
    t->set_limits(Vector(1, lo), Vector(1, hi));
    t->set_defaults(Vector(1, def));
    return t;
}

// A missing sub-column or one of another type makes the cast null, and the fallback is used.
// Non-finite values are replaced too, because the callers' std::clamp would let NaN through.
double track(const DWNode& node, int id, int frame, double fallback) {
    auto* t = dynamic_cast<NumericSubColumn*>(node.get_sub_column(id));
    const double v = t != nullptr ? t->value(0, frame) : fallback;
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

CNodeWarp::~CNodeWarp() = default;

// The ids 1 to 5 are the link to the readers below, so both must change together. second titles
// track 2, which holds an angle or a phase, in degrees either way. The defaults 60 and 1 are
// repeated as the readers' fallbacks.
void RippleParameters::add_tracks(DWNode& node, const char* second) {
    auto* spacing = limited(new NumericSubColumn(1), kMinSpacing, kMaxValue, 60.0);
    spacing->set_measure_type(kDistanceUnits);
    node.add_sub_column(1, spacing, QORString("Spacing"));
    node.add_sub_column(2, new AngleSubColumn(), QORString(second));
    node.add_sub_column(3, limited(new ScaleSubColumn(), kMinIntensity, kMaxValue, 1.0), QORString("Intensity"));
    node.add_sub_column(4, limited(new NumericSubColumn(1), -kMaxValue, kMaxValue, 0.0), QORString("E/W"));
    node.add_sub_column(5, new NumericYSubColumn(), QORString("N/S"));
}

// Values read from a stream may lie outside the limits the tracks are made with.
double RippleParameters::spacing_at(const DWNode& node, int frame) {
    return std::clamp(track(node, 1, frame, 60.0), kMinSpacing, kMaxValue);
}

double RippleParameters::second_at(const DWNode& node, int frame) {
    return std::clamp(track(node, 2, frame, 0.0), -kMaxValue, kMaxValue);
}

double RippleParameters::intensity_at(const DWNode& node, int frame) {
    return std::clamp(track(node, 3, frame, 1.0), kMinIntensity, kMaxValue);
}

Vector2 RippleParameters::centre_at(const DWNode& node, int frame) {
    return {std::clamp(track(node, 4, frame, 0.0), -kMaxValue, kMaxValue),
            std::clamp(track(node, 5, frame, 0.0), -kMaxValue, kMaxValue)};
}

CNodeRipple::CNodeRipple() { RippleParameters::add_tracks(*this, "Angle"); }
CNodeRipple::~CNodeRipple() = default;
// Yields null when memory runs out instead of throwing, as the make_warp_map functions do.
CNodeOp* CNodeRipple::make_op(int) { return new (std::nothrow) CNodeWarpOp(this); }

CNODE_DEFINE_LIBRARY_CLASS(CNodeRipple1D, ripple_plugin_start_up)
CNodeRipple1D::~CNodeRipple1D() = default;
// Builds a new map from the tracks at frame f. Its transform is not set here.
WarpMap* CNodeRipple1D::make_warp_map(int f) {
    return new (std::nothrow) RippleMap1D(spacing_at(f), angle_at(f), intensity_at(f), centre_at(f));
}

CNODE_DEFINE_LIBRARY_CLASS(CNodeRipple2D, ripple_plugin_start_up)
CNodeRipple2D::~CNodeRipple2D() = default;
WarpMap* CNodeRipple2D::make_warp_map(int f) {
    return new (std::nothrow) RippleMap2D(spacing_at(f), angle_at(f), intensity_at(f), centre_at(f));
}

CNODE_DEFINE_LIBRARY_CLASS(CNodeRippleRadial, ripple_plugin_start_up)
CNodeRippleRadial::CNodeRippleRadial() { RippleParameters::add_tracks(*this, "Phase"); }
CNodeRippleRadial::~CNodeRippleRadial() = default;
CNodeOp* CNodeRippleRadial::make_op(int) { return new (std::nothrow) CNodeWarpOp(this); }
WarpMap* CNodeRippleRadial::make_warp_map(int f) {
    return new (std::nothrow) RippleMapRadial(spacing_at(f), phase_at(f), intensity_at(f), centre_at(f));
}
