/*
 * Draws the camera frame as corner brackets, plus safe-area outlines and a crosshair where the
 * view's switches ask for them. Drawing first settles whether a faded scene shows the camera and
 * whether the rectangle meets the clip area, then passes to a routine that can also map the shapes
 * through a matrix.
 */
#include "DWCameraGlyph.h"

#include "DWGlyphScene.h"
#include "DWView.h"
#include "GlyphPainter.h"
#include "KaldraColourPrefs.h"
#include "Matrix.h"
#include "QORColour.h"

namespace {

constexpr double kFourThirds = 1.3333333333333333;

// A null matrix leaves the point as it is, so callers needn't supply an identity.
Vector2 mapped(const Matrix44* m, const Vector2& p) { return m != nullptr ? project_point(*m, p) : p; }

}  // namespace

DWCameraGlyph::DWCameraGlyph(DWGlyphScene* scene)
    : scene_(scene), rect_(Vector2(-200.0, -200.0), Vector2(200.0, 200.0)) {
    update_bounds();
}

DWCameraGlyph::~DWCameraGlyph() = default;

void DWCameraGlyph::compute_bounds() { set_bounds(BoundRect(rect_)); }

void DWCameraGlyph::set_rect(const QORRectangle& rect) {
    rect_ = rect;
    update_bounds();
}

// The order runs round the rectangle; the brackets and the crosshair rely on neighbours being
// adjacent and on 0 and 2 being opposite.
std::array<Vector2, 4> DWCameraGlyph::corners() const {
    return {rect_.inq_min_x_max_y(), rect_.inq_max(), rect_.inq_max_x_min_y(), rect_.inq_min()};
}

double DWCameraGlyph::aspect() const { return rect_.width() / rect_.height(); }

QORRectangle DWCameraGlyph::safe_rect(double fraction) const {
    double w = rect_.width(), h = rect_.height();
    const Vector2 c = rect_.centre();
    // Shrinks the longer side to the largest centred 4:3 area before the fraction applies: a 400
    // by 400 rectangle becomes 400 by 300, and 360 by 270 at 0.9.
    if (w / h > kFourThirds) {
        w = h * kFourThirds;
    } else if (w / h < kFourThirds) {
        h = w / kFourThirds;
    }
    w *= fraction;
    h *= fraction;
    return QORRectangle(Vector2(c.x - w / 2, c.y - h / 2), Vector2(c.x + w / 2, c.y + h / 2));
}

void DWCameraGlyph::draw(GlyphPainter* painter) {
    DWView* view = scene_ != nullptr ? scene_->view() : nullptr;
    if (scene_ != nullptr && scene_->faded() && (view == nullptr || !view->light_box_has_camera())) return;
    // The rectangle's own bounds: set_rect already told the parents of any change.
    compute_bounds();
    if (inq_bounds().overlaps(painter->inq_clip_rect())) draw_camera(painter, nullptr);
}

void DWCameraGlyph::draw_camera(GlyphPainter* painter, const Matrix44* matrix) {
    DWView* view = scene_ != nullptr ? scene_->view() : nullptr;
    if (painter == nullptr || view == nullptr || !view->show_camera()) return;
    QORColour colour = KaldraColourPrefs::instance().colours();
    // The scene can't be null here, because a non-null view was obtained from it.
    if (scene_->faded()) colour.fade_to_white(scene_->fade_amount());
    painter->set_colour(colour);

    std::array<Vector2, 4> c = corners();
    for (Vector2& p : c) p = mapped(matrix, p);
    // Brackets: the outer third of each side at every corner.
    for (int i = 0; i < 4; ++i) {
        // Adding 3 reaches the previous corner without a negative index: corner 0 has neighbours 1
        // and 3.
        const Vector2 p = c[i], a = c[(i + 1) % 4], b = c[(i + 3) % 4];
        painter->move_to(p + (a - p) * 0.3333);
        painter->line_to(p);
        painter->line_to(p + (b - p) * 0.3333);
        painter->stroke_path();
    }
    if (view->action_safe()) draw_rounded_rect(painter, matrix, safe_rect(0.9));
    if (view->title_safe()) draw_rounded_rect(painter, matrix, safe_rect(0.8));
    if (view->crosshair()) {
        const Vector2 centre = (c[0] + c[2]) * 0.5;
        const double a = aspect();
        const Vector2 h = c[1] - c[0], v = c[2] - c[1];
        struct Arm {
            Vector2 e;
            double p, q;
        };
        // The aspect factor makes vertical arms as long as horizontal ones: in an unmapped 400 by
        // 200 rectangle both run from 10 to 40 units off the centre, leaving a gap in the middle.
        for (const Arm& arm : {Arm{h, 0.025, 0.1}, Arm{v, 0.025 * a, 0.1 * a}}) {
            painter->move_to(centre - arm.e * arm.p);
            painter->line_to(centre - arm.e * arm.q);
            painter->move_to(centre + arm.e * arm.p);
            painter->line_to(centre + arm.e * arm.q);
        }
        painter->stroke_path();
        // The arrowhead's tip is the outer end of the arm towards the maximum y edge, so 0.1 must
        // match that arm's outer factor.
        const Vector2 t = centre - v * (0.1 * a);
        painter->move_to(t + (v - h * 0.5) * 0.03);
        painter->line_to(t);
        painter->line_to(t + (v + h * 0.5) * 0.03);
        painter->stroke_path();
    }
}

void DWCameraGlyph::draw_rounded_rect(GlyphPainter* painter, const Matrix44* matrix, const QORRectangle& rect) {
    const double x0 = rect.min_x(), y0 = rect.min_y(), x1 = rect.max_x(), y1 = rect.max_y();
    // Straight edges stop at 0.9 of each coordinate, and the handles at 0.9551 lie about 55% of
    // the remaining way, close to a quarter ellipse. Scaling is about the origin: for x from -180
    // to 180 the top edge spans -162 to 162.
    constexpr double s = 0.9, k = 0.9551;
    auto at = [matrix](double x, double y) { return mapped(matrix, Vector2(x, y)); };
    painter->move_to(at(s * x0, y1));
    painter->line_to(at(s * x1, y1));
    painter->curve_to(at(k * x1, y1), at(x1, k * y1), at(x1, s * y1));
    painter->line_to(at(x1, s * y0));
    painter->curve_to(at(x1, k * y0), at(k * x1, y0), at(s * x1, y0));
    painter->line_to(at(s * x0, y0));
    painter->curve_to(at(k * x0, y0), at(x0, k * y0), at(x0, s * y0));
    painter->line_to(at(x0, s * y1));
    painter->curve_to(at(x0, k * y1), at(k * x0, y1), at(s * x0, y1));
    painter->stroke_path();
}
