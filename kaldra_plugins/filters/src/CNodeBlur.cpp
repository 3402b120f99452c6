/*
 * Blurs an image by a radius given in the view's units, shrinking wide blurs so that the kernel
 * stays within 16 or 4 pixels on each axis. The operation's reset turns the node's radius and the
 * output's matrix into one BlurGeometry, which the request, region and pixel steps then read, so
 * it must be set first. The input is requested at the working scale and shifted by a margin,
 * blurred there, and resampled to the output's size if it was reduced. Where the geometry calls
 * the blur negligible, these steps fall back to the base operation.
 */
#include "CNodeBlur.h"

#include <cmath>
#include <new>

#include "CDataImage.h"
#include "FiltersLibrary.h"
#include "NumericSubColumn.h"
#include "PixOpResample.h"
#include "ProgramError.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"
#include "QORString.h"
#include "SincBlur.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeBlur, filters_plugin_start_up)

namespace {

constexpr const char* kSource = "\\kaldra_plugins\\filters\\lib\\src\\CNodeBlurOp";
constexpr int kInvertLine = 276;
constexpr int kRadiusUnits = 6;

CDataImage* image_data(OpInput* in) { return in != nullptr ? dynamic_cast<CDataImage*>(in->data()) : nullptr; }

}  // namespace

CNodeBlur::CNodeBlur() {
    auto* radius = new NumericSubColumn(1);
    radius->set_measure_type(kRadiusUnits);
    radius->set_limits(Vector(1, 0.0), radius->maximum());
    add_sub_column(1, radius, QORString("Radius"));
}

CNodeBlur::CNodeBlur(QORIStream& in) : DWNode(in) {
    // A stream older than kVersion holds one more integer after the base node's data; it is read
    // and dropped so that whatever follows starts at the right place.
    if (in.error() != 0 || in.version() >= kVersion) return;
    int dropped = 0;
    in >> dropped;
}

CNodeBlur::~CNodeBlur() = default;

void CNodeBlur::storer(QOROStream& out) const {
    out.note_version(kVersion);
    DWNode::storer(out);
}

CNodeOp* CNodeBlur::make_op(int) { return new (std::nothrow) CNodeBlurOp(this); }

double CNodeBlur::radius_at(int frame) {
    auto* track = dynamic_cast<NumericSubColumn*>(get_sub_column(1));
    if (track == nullptr) return 0.0;
    const double r = track->value_at(frame).value(0);
    // Negative, infinite and not-a-number values become 0, so callers get a finite radius.
    return std::isfinite(r) && r > 0.0 ? r : 0.0;
}

// ---- geometry ----

bool BlurGeometry::set(double radius, const Matrix44& view, int render_mode) {
    return set(radius, view, render_mode, kSource, kInvertLine);
}

bool BlurGeometry::set(double radius, const Matrix44& view, int render_mode, const char* source, int line) {
    *this = BlurGeometry();
    max_radius = render_mode <= 0 ? 16.0 : 4.0;
    const double r = std::isfinite(radius) && radius > 0.0 ? radius : 0.0;
    Matrix44 inverse = view;
    if (!inverse.invert()) {
        program_error_stream(source, line) << "Failed to invert view matrix.\n";
        return false;
    }
    const Vector2 o = project_point(inverse, Vector2(0, 0));
    // One pixel's step is measured back in view units on each axis, so a stretched view gets
    // different radii in x and y.
    double ux = (project_point(inverse, Vector2(1, 0)) - o).length();
    double uy = (project_point(inverse, Vector2(0, 1)) - o).length();
    // The negated test also catches a length that is not a number, which would pass a plain "less
    // than" check.
    if (!(ux >= 1e-10)) ux = 1.0;
    if (!(uy >= 1e-10)) uy = 1.0;
    double rx = r / ux, ry = r / uy;
    if (!std::isfinite(rx) || !std::isfinite(ry)) return true;  // no blur
    // The cap is met by shrinking the image, not the blur: at two pixels per unit a radius of 20
    // gives ux 0.5 and rx 40, so under a cap of 16 scale.x becomes 0.4, margin.x 17 and
    // margin_full.x 42.5.
    if (rx > max_radius) {
        scale.x = max_radius / rx;
        rx = max_radius;
    }
    if (ry > max_radius) {
        scale.y = max_radius / ry;
        ry = max_radius;
    }
    radius_px = Vector2(rx, ry);
    // The taps reach floor(r) pixels; ceil(r) + 1 also leaves room for the one-pixel border blur()
    // adds when reduced.
    margin = IntVector2(static_cast<int>(std::ceil(rx)) + 1, static_cast<int>(std::ceil(ry)) + 1);
    margin_full = Vector2(margin.x / scale.x, margin.y / scale.y);
    return true;
}

IntRect BlurGeometry::to_working(const IntRect& r) const {
    // Rounds outward so that no partly covered pixel is lost: with scale 0.4 and margin 17, x from
    // 0 to 101 becomes 17 to 58.
    return IntRect(static_cast<int>(std::ceil(scale.y * r.max_y())) + margin.y,
                   static_cast<int>(std::floor(scale.y * r.min_y())) + margin.y,
                   static_cast<int>(std::floor(scale.x * r.min_x())) + margin.x,
                   static_cast<int>(std::ceil(scale.x * r.max_x())) + margin.x);
}

IntRect BlurGeometry::to_output(const IntRect& r) const {
    return IntRect(static_cast<int>(std::ceil((r.max_y() - margin.y) / scale.y)),
                   static_cast<int>(std::floor((r.min_y() - margin.y) / scale.y)),
                   static_cast<int>(std::floor((r.min_x() - margin.x) / scale.x)),
                   static_cast<int>(std::ceil((r.max_x() - margin.x) / scale.x)));
}

Matrix44 BlurGeometry::reduce() const {
    Matrix44 s, t;
    s.set_scale(scale);
    t.set_translation(margin_full);
    // The translation acts first, then the scale, giving scale * p + margin. This must stay the
    // same mapping as to_working(), or the blur would read shifted pixels.
    return multiply(s, t);
}

void BlurGeometry::request_input(CDataImageBase& input, const CDataImageBase& output) const {
    IntRect rect = to_working(output.region().rect());
    rect.inflate_by_vector(margin);
    input.set_matrix(multiply(reduce(), output.transform()));
    input.set_region(BoundIntRect(rect));
}

BoundIntRect BlurGeometry::output_region(const BoundIntRect& input, const BoundIntRect& requested) const {
    BoundIntRect r = input;
    if (!r.is_empty()) {
        IntRect w = r.rect();
        w.inflate_by_vector(margin);
        r = BoundIntRect(to_output(w));
    }
    return r.intersection(requested);
}

// Takes ownership of input and deletes it whatever the outcome; the result is the caller's and may
// be null.
QORPixmap* BlurGeometry::blur(QORPixmap* input, const IntRect& input_region, const IntRect& output_region,
                              ProgressMonitor* cancel) const {
    IntRect q = to_working(output_region);
    if (reduced()) q.inflate(1);
    IntRect work = q;
    // SincBlur counts from the source's own bottom left pixel, so the rectangle is made relative
    // to the input region.
    work.translate(IntVector2(-input_region.min_x(), -input_region.min_y()));
    QORPixmap* blurred = nullptr;
    {
        SincBlur sinc(input, radius_px.x, radius_px.y, work);
        blurred = sinc.run(cancel);
    }
    delete input;
    // Unreduced, q has exactly the output's size, so the blurred pixmap is already the result.
    if (blurred == nullptr || !reduced()) return blurred;
    auto corner = [&](int x, int y) {
        // The unrounded position is kept here: using q's rounded edges as corners would stretch
        // the picture slightly.
        return Vector2(scale.x * x + margin.x - q.min_x(), scale.y * y + margin.y - q.min_y());
    };
    const IntRect& o = output_region;
    QORPixmap* back = PixOpResample(o.width(), o.height())
                          .apply(blurred, corner(o.min_x(), o.max_y()), corner(o.max_x(), o.max_y()),
                                 corner(o.min_x(), o.min_y()), corner(o.max_x(), o.min_y()));
    delete blurred;
    return back;
}

// ---- the op ----

void CNodeBlurOp::reset(CNode& node) {
    geometry_ = BlurGeometry();
    auto* blur = dynamic_cast<CNodeBlur*>(&node);
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (blur == nullptr || out == nullptr) return;
    geometry_.set(blur->radius_at(out->frame()), out->transform(), out->no_smooth());
}

void CNodeBlurOp::copy_request_data_to_inputs() {
    // The disabled variants call back into these; their defaults are what a
    // disabled single-input node does.
    if (geometry_.negligible()) {
        CNodeOp::copy_request_data_to_inputs();
        return;
    }
    CDataImage* in = image_data(input(0));
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (in == nullptr || out == nullptr) return;
    in->copy_request_from(*out);
    if (out->region().is_empty()) return;
    // Replaces the matrix and region; the rest of the request stays as copied from the output.
    geometry_.request_input(*in, *out);
}

void CNodeBlurOp::init_data(ProgressMonitor* progress) {
    if (geometry_.negligible()) {
        if (types_match()) {
            CNodeOp::disabled_init_data(progress);
        } else {
            CNodeOp::init_data(progress);
        }
        return;
    }
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (out == nullptr) return;
    CDataImage* in = image_data(input(0));
    if (in == nullptr) {
        out->set_region(BoundIntRect());
        return;
    }
    // Blurred edges fade out, so the result is never opaque.
    out->set_region_and_opacity(geometry_.output_region(in->region(), out->region()), false);
}

void CNodeBlurOp::generate_data(ProgressMonitor* progress) {
    if (geometry_.negligible()) {
        if (types_match()) {
            CNodeOp::disabled_generate_data(progress);
        } else {
            CNodeOp::generate_data(progress);
        }
        return;
    }
    auto* out = dynamic_cast<CDataImage*>(own_data());
    CDataImage* in = image_data(input(0));
    if (out == nullptr || in == nullptr || out->region().is_empty()) return;
    const IntRect in_region = in->region().rect();
    QORPixmap* source = in->take_image();
    if (source == nullptr) return;
    if (QORPixmap* r = geometry_.blur(source, in_region, out->region().rect(), progress)) out->set_image(r);
}
