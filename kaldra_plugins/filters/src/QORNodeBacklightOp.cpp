/*
 * Turns an input image into a light: blurs it, tints it and stamps the result with the lighting
 * mode and exposure. The reset samples the tracks at the output's frame, and the request, init and
 * generate steps share the geometry it leaves, so it has to run first. The disabled steps do the
 * same work unless the mode is 1; then the input passes on without blur or tint, yet still gets
 * the lighting.
 */
#include "QORNodeBacklightOp.h"

#include <cmath>

#include "ColourManager.h"
#include "ColourSubColumn.h"
#include "FilterTracks.h"
#include "NumericSubColumn.h"
#include "PixOpTint.h"
#include "QORDataBacklight.h"
#include "QORPixmap.h"
#include "QORString.h"

namespace {

constexpr const char* kSource = "\\kaldra_plugins\\filters\\lib\\src\\QORNodeBacklightOp";
constexpr int kInvertLine = 381;
constexpr int kSceneUnits = 6;

}  // namespace

// ---- the node's tracks ----

QORNodeBacklight::QORNodeBacklight() {
    auto* blur = new NumericSubColumn(1);
    blur->set_measure_type(kSceneUnits);
    blur->set_limits(Vector(1, 0.0), blur->maximum());
    blur->set_defaults(Vector(1, 0.0));
    add_sub_column(2, blur, QORString("Blur"));
    add_sub_column(3, new ColourSubColumn(false), QORString("Color"));
    add_sub_column(4, filter_scale_track(0.0, 1.0, 0.0), QORString("Factor"));
}

CNodeOp* QORNodeBacklight::make_op(int) { return new (std::nothrow) QORNodeBacklightOp(this); }

// fmax keeps the radius at zero or above: a track value of -2 gives 0, and so does a NaN.
double QORNodeBacklight::blur_at(int frame) const { return std::fmax(track_value(*this, 2, frame, 0.0), 0.0); }
QORColour QORNodeBacklight::colour_at(int frame) const { return track_colour(*this, 3, frame); }
double QORNodeBacklight::factor_at(int frame) const { return track_value(*this, 4, frame, 0.0); }

// ---- the op ----

void QORNodeBacklightOp::reset(CNode& node) {
    // Cleared before the checks, so an early return can't leave the previous frame's blur in
    // place.
    geometry_ = BlurGeometry();
    auto* n = dynamic_cast<QORNodeBacklight*>(&node);
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (n == nullptr || out == nullptr) return;
    const int f = out->frame();
    geometry_.set(n->blur_at(f), out->transform(), out->no_smooth(), kSource, kInvertLine);
    colour_ = n->colour_at(f);
    if (ColourManager* cm = ColourManager::instance()) cm->apply_gamma_to_colour(colour_);
    factor_ = n->factor_at(f);
    QORNodeExposureOp::reset(node);
}

// Writes the values to the output only if it is a backlight; other image data is left as it is.
void QORNodeBacklightOp::set_lighting() {
    if (auto* out = dynamic_cast<QORDataBacklight*>(own_data())) {
        out->lighting_mode = lighting_mode_;
        out->exposure = exposure_;
    }
}

void QORNodeBacklightOp::copy_request_data_to_inputs() {
    CDataImage* in = image_of(input(0));
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (in == nullptr || out == nullptr) return;
    // The plain copy is enough when nothing is to be drawn or the blur is negligible; otherwise
    // the geometry goes on to set the request.
    in->copy_request_from(*out);
    if (out->region().is_empty() || geometry_.negligible()) return;
    geometry_.request_input(*in, *out);
}

void QORNodeBacklightOp::init_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (out == nullptr) return;
    CDataImage* in = image_of(input(0));
    if (in == nullptr) {
        out->set_region(BoundIntRect());
        return;
    }
    if (geometry_.negligible()) {
        // Without blur nothing spreads past the input: an input spanning x 0 to 100 and a request
        // of 50 to 150 leave 50 to 100, and the input's opacity still holds.
        out->set_region_and_opacity(in->region().intersection(out->region()), in->opaque());
        return;
    }
    // A blurred light fades at its edges.
    out->set_region_and_opacity(geometry_.output_region(in->region(), out->region()), false);
}

void QORNodeBacklightOp::generate_data(ProgressMonitor* progress) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    CDataImage* in = image_of(input(0));
    if (out != nullptr && in != nullptr && !out->region().is_empty()) {
        const IntRect in_region = in->region().rect();
        QORPixmap* image = in->take_image();
        if (image != nullptr && !geometry_.negligible())
            image = geometry_.blur(image, in_region, out->region().rect(), progress);
        // Tested again because the blur's result has replaced the pointer; a factor of 0 skips the
        // tint.
        if (image != nullptr && factor_ > 0.0) PixOpTint(colour_, factor_).apply_in_place(image);
        out->set_image(image);
    }
    // Outside the condition, so the output carries its mode and exposure even when no pixels were
    // made.
    set_lighting();
}

// Combining (mode 2) renders as enabled; only passing (mode 1) is the
// disabled light.
void QORNodeBacklightOp::disabled_copy_request_data_to_inputs() {
    if (mode() != 1) {
        copy_request_data_to_inputs();
        return;
    }
    // A passing op is not reset, yet its light still carries the mode and exposure.
    if (node() != nullptr) QORNodeExposureOp::reset(*node());
    // Calls the base step by name to bypass this class's blur request; a passed image needs no
    // extra reach.
    CNodeOp::copy_request_data_to_inputs();
}

void QORNodeBacklightOp::disabled_init_data(ProgressMonitor* progress) {
    if (mode() != 1) {
        init_data(progress);
        return;
    }
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (out == nullptr) return;
    if (image_of(input(0)) == nullptr) {
        out->set_region(BoundIntRect());
        return;
    }
    CNodeOp::init_data(progress);
}

void QORNodeBacklightOp::disabled_generate_data(ProgressMonitor* progress) {
    if (mode() != 1) {
        generate_data(progress);
        return;
    }
    auto* out = own_data();
    CDataImage* in = image_of(input(0));
    auto* img = dynamic_cast<CDataImageBase*>(out);
    if (out != nullptr && in != nullptr && img != nullptr && !img->region().is_empty()) in->pass_result_to(*out, progress);
    // Must follow the pass: an input that is itself a backlight copies its own mode and exposure
    // to the output, and this puts the op's values over them.
    set_lighting();
}
