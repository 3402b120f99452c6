/*
 * Places, draws and hit-tests a name label attached to the border of a glyph's box. A position on
 * the border is one number: the whole part picks the side and the fraction the distance along it.
 * draw turns that number into a canvas anchor and a corner, and contains tests against the label's
 * rectangle from those values.
 */
#include "DWNodeTag.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "CNode.h"
#include "DWGlyph.h"
#include "GlyphFont.h"
#include "GlyphPainter.h"
#include "KaldraColourPrefs.h"
#include "NodeQueries.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// A position of 2.75 gives side 2. Values below 0 are held to side 0 and those from 4 up to side
// 3, so the result can index the four corners.
int side_of(double t) {
    double whole = 0;
    std::modf(t, &whole);
    return whole < 0 ? 0 : whole > 3 ? 3 : static_cast<int>(whole);
}
}  // namespace

GlyphFont* DWTagLabel::font() {
    static GlyphWindowFont* shared = new GlyphWindowFont(0, 10);  // kept for the program's life
    return shared;
}

double DWTagLabel::width() const { return font()->inq_width(text) + 2 * margin; }

double DWTagLabel::height() const { return font()->inq_size() + 2 * margin; }

QORRectangle DWTagLabel::rect() const {
    const double w = width(), h = height();
    static const int sx[4] = {-1, -1, 1, 1};
    static const int sy[4] = {1, -1, -1, 1};
    // The corner picks the quadrant into which the label extends from its anchor. With corner 0,
    // anchor (10, 10), width 30 and height 12, x runs from -20 to 10 and y from 10 to 22.
    const int c = anchor_corner & 3;
    const Vector2 far(anchor.x + sx[c] * w, anchor.y + sy[c] * h);
    return QORRectangle(Vector2(std::min(anchor.x, far.x), std::min(anchor.y, far.y)),
                        Vector2(std::max(anchor.x, far.x), std::max(anchor.y, far.y)));
}

void DWTagLabel::draw(GlyphPainter* painter) {
    const QORRectangle r = rect();
    painter->set_colour(highlight ? QORColour(1, 1, 1) : fill_colour);
    painter->fill_rect_canvas(r);
    painter->set_colour(highlight ? highlight_frame_colour : frame_colour);
    painter->stroke_rect_canvas(r);
    // In a highlighted label the text keeps the highlight frame colour set above.
    if (!highlight) painter->set_colour(text_colour);
    painter->set_font(font());
    painter->text_centred_canvas(r.centre(), text);
    // The highlight lasts for one drawing; DWNodeTag::draw must ask for it again each time.
    highlight = false;
    placed = true;
}

double DWNodeTag::position() const { return glyph_->node() != nullptr ? glyph_->node()->drawing_window_tag() : 0.0; }

void DWNodeTag::set_position(double t) {
    if (glyph_->node() != nullptr) glyph_->node()->set_drawing_window_tag(t);
}

QORString DWNodeTag::node_name() const { return glyph_->node() != nullptr ? glyph_->node()->name() : QORString(""); }

// Blends the side's two corners by the fraction: 1.25 lies a quarter of the way from corner 1 to
// corner 2.
Vector2 DWNodeTag::point_at(double t) const {
    const std::array<Vector2, 4> c = glyph_->box_corners();
    double whole = 0;
    const double f = std::modf(t, &whole);
    const int a = side_of(t);
    const Vector2& p = c[(a + 1) % 4];
    const Vector2& q = c[a];
    return Vector2(p.x * f + q.x * (1 - f), p.y * f + q.y * (1 - f));
}

// The inverse of point_at: finds the closest point on each side and keeps the nearest. On a tie
// the lower side wins.
double DWNodeTag::nearest_position(const Vector2& p) const {
    const std::array<Vector2, 4> c = glyph_->box_corners();
    double best = 0, best_d = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector2& a = c[i];
        const Vector2& b = c[(i + 1) % 4];
        double u = p.param_on_segment(a, b);
        if (u < 0) u = 0;
        // Kept just below 1 so that the whole part still names this side: the end of side 1 is
        // 1.99999, not 2.
        if (u >= 1) u = 0.99999;
        const Vector2 q(a.x + u * (b.x - a.x), a.y + u * (b.y - a.y));
        const double d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
        if (i == 0 || d < best_d) {
            best_d = d;
            best = i + u;
        }
    }
    return best;
}

// Chooses the corner from the direction of the side on the canvas, so that the label lies outside
// the box. For an unprojected square (0,0), (1,0), (1,1), (0,1), side 0 is flipped to (-1,0); its
// angle is just under pi, which gives corner 1, and the label extends towards smaller y.
int DWNodeTag::corner_for(double t) const {
    const std::array<Vector2, 4> c = glyph_->box_corners();
    const int a = side_of(t);
    Vector2 e1 = to_canvas(c[(a + 1) % 4] - c[a], true);
    Vector2 e2 = to_canvas(c[a] - c[(a + 3) % 4], true);
    e1.normalise();
    e2.normalise();
    // The sign of the cross product tells which way round the corners run on the canvas, so a
    // mirrored view still gets the outer side.
    if (e1.x * e2.y - e1.y * e2.x < 0) e1 = Vector2(-e1.x, -e1.y);
    // The small step back puts an angle exactly on a quadrant's edge into the quadrant below it; 0
    // wraps round to quadrant 3.
    double angle = std::atan2(e1.y, e1.x) - 0.00001;
    if (angle < 0) angle += 2 * kPi;
    const int q = static_cast<int>(angle / (kPi / 2));
    return q >= 0 && q <= 3 ? q : 0;
}

Vector2 DWNodeTag::to_canvas(const Vector2& v, bool as_direction) const {
    const Vector2 p = project_point(canvas_matrix_, v);
    if (!as_direction) return p;
    const Vector2 o = project_point(canvas_matrix_, Vector2(0, 0));
    // Taking off the projected origin cancels the matrix's shift and leaves a direction.
    return Vector2(p.x - o.x, p.y - o.y);
}

QORColour DWNodeTag::fill_colour() const {
    CNode* n = glyph_->node();
    KaldraColourPrefs& prefs = KaldraColourPrefs::instance();
    if (n == nullptr) return QORColour(1.0);
    if (n->is_selected()) return prefs.colour_at(KaldraColourPrefs::kSelectedColumns, false);
    if (n->disabled()) return QORColour(1.0);
    if (n->view_disabled()) return QORColour(0.7);
    // The category's colour, as the scene-graph window fills the node's box.
    return prefs.colour_at(sgraph::category_colour_index(*n), false);
}

void DWNodeTag::draw(GlyphPainter* painter, const Matrix44* drag, double t, const QORColour& box_colour,
                     bool highlight) {
    if (painter == nullptr) return;
    if (highlight) {
        label_.highlight = true;
    } else {
        label_.frame_colour = box_colour;
    }
    label_.fill_colour = fill_colour();
    label_.text = node_name();
    Vector2 anchor = point_at(t);
    // The drag applies in the box's space, before the canvas projection.
    if (drag != nullptr) anchor = project_point(*drag, anchor);
    label_.anchor = to_canvas(anchor, false);
    label_.anchor_corner = corner_for(t);
    label_.draw(painter);
}

bool DWNodeTag::contains(const Vector2& local_point) const {
    // Before the first drawing the label has no anchor to test against.
    if (!label_.placed) return false;
    const Vector2 p = to_canvas(local_point, false);
    const QORRectangle r = label_.rect();
    return p.x >= r.min_x() && p.x <= r.max_x() && p.y >= r.min_y() && p.y <= r.max_y();
}
