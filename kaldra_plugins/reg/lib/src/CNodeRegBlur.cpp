/*
 * Carries a blur radius from an animated track to the registration that reads it. The op works out
 * a horizontal and a vertical radius for the output's placement in reset() and stamps them on the
 * drawing as values 0 and 1; no pixel is blurred here. CNodeRegOp::init_data() reads these values
 * to grow its region.
 */
#include "CNodeRegBlur.h"

#include <new>

#include "CDataDrawing.h"
#include "NumericSubColumn.h"
#include "ProgramError.h"
#include "RegPlugin.h"
#include "Vector.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeRegBlur, reg_plugin_start_up)

namespace {
constexpr const char* kSource = "kaldra_plugins/reg/lib/src/CNodeRegBlur";
constexpr int kRadiusUnits = 6;
}  // namespace

CNodeRegBlur::CNodeRegBlur() {
    auto* radius = new NumericSubColumn(1);
    radius->set_measure_type(kRadiusUnits);
    radius->set_limits(Vector(1, 0.0), Vector(1, 1e10));
    add_sub_column(1, radius, QORString("Radius"));
}

CNodeRegBlur::~CNodeRegBlur() = default;

CNodeOp* CNodeRegBlur::make_op(int) { return new (std::nothrow) CNodeRegBlurOp(this); }

double CNodeRegBlur::radius_at(int frame) {
    auto* track = dynamic_cast<NumericSubColumn*>(get_sub_column(1));
    if (track == nullptr) return 0.0;
    const double r = track->value_at(frame).value(0);
    return r > 0.0 ? r : 0.0;
}

CNodeRegBlurOp::~CNodeRegBlurOp() = default;

// Measures how long a unit step along each output axis is before placement. If the placement
// doubles sizes, the step is 0.5 and a radius of 3 becomes 6.
void CNodeRegBlurOp::radii_for(double r, const Matrix44& placement, double& h, double& v) {
    Matrix44 inverse = placement;
    if (!inverse.invert()) {
        program_error_stream(kSource, __LINE__) << "Failed to invert view matrix.\n";
        h = v = 0.0;
        return;
    }
    const Vector2 o = project_point(inverse, Vector2(0, 0));
    const Vector2 x = project_point(inverse, Vector2(1, 0));
    const Vector2 y = project_point(inverse, Vector2(0, 1));
    double ex = (x - o).length();
    double ey = (y - o).length();
    // An axis that has collapsed to almost nothing counts as length 1, which keeps the division
    // finite.
    if (ex < 1e-10) ex = 1.0;
    if (ey < 1e-10) ey = 1.0;
    h = r / ex;
    v = r / ey;
}

void CNodeRegBlurOp::reset(CNode& node) {
    // Cleared first, so an early return leaves no radius from the frame before.
    horizontal = vertical = 0.0;
    auto* blur = dynamic_cast<CNodeRegBlur*>(&node);
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (blur == nullptr || out == nullptr) return;
    radii_for(blur->radius_at(out->frame()), out->transform(), horizontal, vertical);
}

void CNodeRegBlurOp::stamp() {
    if (auto* out = dynamic_cast<CDataDrawing*>(own_data())) {
        out->set_value(0, horizontal);
        out->set_value(1, vertical);
    }
}

void CNodeRegBlurOp::init_data(ProgressMonitor* progress) {
    CNodeOp::init_data(progress);
    // Stamped after the base call, so that nothing it writes to the data replaces the radii.
    stamp();
}

void CNodeRegBlurOp::generate_data(ProgressMonitor* progress) {
    CNodeOp::generate_data(progress);
    stamp();
}
