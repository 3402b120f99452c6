#include <algorithm>
#include <cmath>
#include <cstring>

#include "FillOutlinePrimitive.h"
#include "FlatPolygonPrimitive.h"
#include "Imager.h"
#include "ImageQuadPrimitive.h"
#include "QuadPrimitive.h"
#include "RendererDefaults.h"

namespace {
// Row numbers of far-off paint stay well inside int range. Within it the
// floor is the truncation, one less below zero off a whole number: no floor
// call for every quad.
int floor_row(double y) {
    if (!(y > -1e8)) return -100000000;
    if (y > 1e8) return 100000000;
    const int t = static_cast<int>(y);
    return y < t ? t - 1 : t;
}

bool box_culled(const Imager& imager, const QORRectangle& b) {
    const int a = imager.outcode(b.inq_min()), c = imager.outcode(b.inq_max());
    return (a & c) != 0;
}
}  // namespace

FillOutlinePrimitive::FillOutlinePrimitive(const std::vector<Vector2>& points, const ColourValue& c,
                                           const OpacityValue& o, bool nz)
    : colour(c), opacity(o), non_zero(nz) {
    SubOutline s;
    s.pieces.push_back(points);
    if (!points.empty()) s.pieces.back().push_back(points.front());
    s.fill_rule = nz ? 1 : 0;
    subs.push_back(std::move(s));
    finish();
}

void FillOutlinePrimitive::finish() {
    bool any = false;
    finite = true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const SubOutline& s : subs)
        for (const auto& piece : s.pieces)
            for (const Vector2& p : piece) {
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                    finite = false;
                    continue;
                }
                if (!any) {
                    x0 = x1 = p.x;
                    y0 = y1 = p.y;
                    any = true;
                }
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
    bounds = QORRectangle(Vector2(x0, y0), Vector2(x1, y1));
}

bool FillOutlinePrimitive::is_culled(const Imager& imager) const { return !finite || box_culled(imager, bounds); }

int FillOutlinePrimitive::first_row() const { return floor_row(bounds.min_y()); }

namespace {
// Deep enough for a curve spanning far beyond any image at an eighth of a pixel.
constexpr int kMaxFlattenDepth = 20;

double flatten_into(const CurvePoint c[4], double tolerance, std::vector<Vector2>& piece, int depth) {
    double chord = 0.0;
    if (depth >= kMaxFlattenDepth || bezier_is_flat_of(c, tolerance, &chord)) {
        piece.emplace_back(c[3].x, c[3].y);
        if (depth < kMaxFlattenDepth) return chord;
        const double dx = c[0].x - c[3].x, dy = c[0].y - c[3].y;
        return std::sqrt(dx * dx + dy * dy);
    }
    CurvePoint first[4], second[4];
    split_bezier_of(c, first, second);
    const double a = flatten_into(first, tolerance, piece, depth + 1);
    return a + flatten_into(second, tolerance, piece, depth + 1);
}
}  // namespace

double flatten_cubic(const Vector2 cubic[4], double tolerance, std::vector<Vector2>& piece) {
    const CurvePoint c[4] = {curve_point(cubic[0]), curve_point(cubic[1]), curve_point(cubic[2]), curve_point(cubic[3])};
    return flatten_into(c, tolerance, piece, 0);
}

std::vector<Vector2> to_pixels(const Matrix33& view, const std::vector<Vector2>& points) {
    std::vector<Vector2> out;
    out.reserve(points.size());
    for (const Vector2& p : points) out.push_back(transform_point(view, p));
    return out;
}

QuadPrimitive::QuadPrimitive(int kind, const Vector2 corners[4], const ColourValue colours[4],
                             const OpacityValue opacities[4])
    : kind_(kind) {
    for (int i = 0; i < 4; ++i) {
        corner[i] = {corners[i].x, corners[i].y};
        colour[i] = quad_colour(colours[i]);
        opacity[i] = quad_opacity(opacities[i]);
    }
    set_up();
}

QuadPrimitive::QuadPrimitive(int kind, const Vector2 corners[4], const QuadColour colours[4],
                             const QuadOpacity opacities[4])
    : kind_(kind) {
    for (int i = 0; i < 4; ++i) {
        corner[i] = {corners[i].x, corners[i].y};
        colour[i] = colours[i];
        opacity[i] = opacities[i];
    }
    set_up();
}

namespace {
// Inline in both its callers (admit asks it of every quad added), with the
// top corner's y, which admit goes on to use, read once.
// Whether an extent lies wholly off the image (past one edge). Inline: admit
// asks it of every quad added.
[[gnu::always_inline]] inline bool extent_culled(const Imager& imager, double x0, double x1, double top_y,
                                                 double bottom_y) {
    const ImagerSettings* s = imager.settings();
    const int w = s ? s->width : 0, h = s ? s->height : 0;
    return x1 < 0 || x0 >= w || bottom_y < 0 || top_y >= h;
}

// Inline in both its callers (admit asks it of every quad added), with the
// top corner's y, which admit goes on to use, read once.
[[gnu::always_inline]] inline bool quad_culled(const QuadPrimitive& q, const Imager& imager, double top_y) {
    if (!q.finite) return true;
    // The y extremes are the top and bottom corners'. By value: std::min's
    // references, inlined, became branches on addresses.
    const QuadCorner* c = q.corner;
    const auto lo = [](double a, double b) { return b < a ? b : a; };
    const auto hi = [](double a, double b) { return a < b ? b : a; };
    const double x0 = lo(lo(c[0].x, c[1].x), lo(c[2].x, c[3].x));
    const double x1 = hi(hi(c[0].x, c[1].x), hi(c[2].x, c[3].x));
    return extent_culled(imager, x0, x1, top_y, c[q.bottom].y);
}
}  // namespace

bool QuadPrimitive::is_culled(const Imager& imager) const { return quad_culled(*this, imager, corner[top].y); }

int QuadPrimitive::first_row() const { return floor_row(corner[top].y); }

ImagePrimitive::Admission QuadPrimitive::admit(const Imager& imager) const {
    const double top_y = corner[top].y;
    if (quad_culled(*this, imager, top_y)) return {kCulled, 0};
    return {kind_, floor_row(top_y)};
}

namespace {
const QuadColour kNoColours[4];
const QuadOpacity kNoOpacities[4];
}  // namespace

ImageQuadPrimitive::ImageQuadPrimitive(const Vector2 corners[4], const Vector2 image_positions[4], double opacity,
                                       ImageRowSource* s)
    : QuadPrimitive(kImageQuad, corners, kNoColours, kNoOpacities), image_opacity(opacity), source(s) {
    for (int i = 0; i < 4; ++i) image_position[i] = image_positions[i];
}

namespace {
// Whether the path a-b-c turns clockwise on the screen at b, or runs straight on.
bool turns_on(const QuadCorner& a, const QuadCorner& b, const QuadCorner& c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) >= 0.0;
}
}  // namespace

bool FlatPolygonPrimitive::starts(const QuadPrimitive& q) {
    const QuadCorner* c = q.corner;
    if (same_corner(c[1], c[2])) return false;
    return turns_on(c[3], c[0], c[1]) && turns_on(c[0], c[1], c[2]) && turns_on(c[1], c[2], c[3]) &&
           turns_on(c[2], c[3], c[0]) && shoelace_sum(c) > 0.0;
}

bool FlatPolygonPrimitive::joins_across(const QuadCorner& a0, const QuadCorner& a1, const QuadCorner& b1,
                                        const QuadCorner& b0, const ImagePrimitive& matted, const QuadColour& colour,
                                        const QuadOpacity& opacity, const QuadPrimitive& next) {
    const QuadCorner* n = next.corner;
    // The cheap test first: most of a stroke's quads along its curve turn inwards on one side.
    if (!turns_on(a0, a1, n[1]) || !turns_on(n[2], b1, b0)) return false;
    // An edge to join along, not a point (after a tip).
    if (same_corner(a1, b1)) return false;
    if (next.matte != matted.matte || next.invert != matted.invert) return false;
    const QuadColour& c = next.colour[0];
    if (c.red != colour.red || c.green != colour.green || c.blue != colour.blue ||
        next.opacity[0].opacity != opacity.opacity)
        return false;
    // Convex itself, and on the far side of the edge: the union is convex.
    return turns_on(a1, n[1], n[2]) && turns_on(n[1], n[2], b1) && shoelace_sum(n) > 0.0;
}

FlatPolygonPrimitive::FlatPolygonPrimitive(const QuadPrimitive& q) : ImagePrimitive(Matting{q.matte, q.invert}) {
    corner[0] = q.corner[0];
    corner[1] = q.corner[1];
    corner[kMostCorners - 1] = q.corner[3];
    corner[kMostCorners - 2] = q.corner[2];
    front_ = back_ = 2;
    colour[0] = q.colour[0];
    opacity[0] = q.opacity[0];
}

bool FlatPolygonPrimitive::join(const QuadPrimitive& next) {
    if (count > 0 || front_ + back_ + 2 > kMostCorners) return false;
    const QuadCorner* c = corner;
    const int b = kMostCorners - back_;
    if (!on_edge(c[front_ - 1], c[b], next) ||
        !joins_across(c[front_ - 2], c[front_ - 1], c[b], c[b + 1], *this, colour[0], opacity[0], next))
        return false;
    corner[front_++] = next.corner[1];
    corner[kMostCorners - 1 - back_++] = next.corner[2];
    return true;
}

void FlatPolygonPrimitive::finish() {
    if (count > 0) return;
    // The far side's corners, stored from the end down, follow the near side's in order.
    std::memmove(corner + front_, corner + kMostCorners - back_, sizeof(QuadCorner) * static_cast<size_t>(back_));
    const int n = front_ + back_;
    // Corners nearer than kNearCorner to the last one kept are dropped (a
    // cap's last steps before its tip): rounded to the scanners' 1/256 pixel,
    // so short an edge could point anywhere, and its cells, taken across the
    // whole pixel, would cut into the polygon. Dropping a corner of a convex
    // polygon keeps it convex, and so near one loses less than a sample.
    const auto near = [](const QuadCorner& a, const QuadCorner& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy < kNearCorner * kNearCorner;
    };
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (m == 0 || !near(corner[i], corner[m - 1])) corner[m++] = corner[i];
    while (m > 3 && near(corner[m - 1], corner[0])) --m;
    count = m;
    int t = 0, b = 0;
    for (int i = 1; i < m; ++i) {
        if (corner[i].y < corner[t].y) t = i;
        if (corner[i].y > corner[b].y) b = i;
    }
    top = t;
    bottom = b;
}

bool FlatPolygonPrimitive::is_culled(const Imager& imager) const {
    if (count == 0) return true;
    double x0 = corner[0].x, x1 = x0;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, corner[i].x);
        x1 = std::max(x1, corner[i].x);
    }
    return extent_culled(imager, x0, x1, corner[top].y, corner[bottom].y);
}

int FlatPolygonPrimitive::first_row() const { return floor_row(corner[top].y); }
