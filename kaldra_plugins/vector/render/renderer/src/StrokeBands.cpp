#include "StrokeBands.h"

#include <cmath>
#include <new>

#include "Imager.h"

namespace {
// make_band_quad, inline in the bands' own calls: one for every band quad. The
// values are four colours and four opacities, or a flat quad's one of each.
template <class C, class O>
[[gnu::always_inline]] inline QuadPrimitive* band_quad(int kind, const QuadCorner corners[4], const C& colours,
                                                       const O& opacities, SlotPool* pool) {
    // The shoelace sum in corner order, unrolled: it is taken for every band quad.
    const auto term = [](const QuadCorner& a, const QuadCorner& b) { return a.x * b.y - b.x * a.y; };
    double sum = 0.0;
    sum += term(corners[0], corners[1]);
    sum += term(corners[1], corners[2]);
    sum += term(corners[2], corners[3]);
    sum += term(corners[3], corners[0]);
    // An infinite or NaN coordinate makes its two terms infinite or NaN, and so
    // the sum: a finite sum vouches for the corners (an overflowing one does not).
    const bool finite = std::isfinite(sum);
    if (sum >= 0.0 || std::isnan(sum)) return new (pool) QuadPrimitive(kind, corners, colours, opacities, finite);
    // Reversed as it is made: most band quads come out anticlockwise.
    return new (pool) QuadPrimitive(kind, corners, colours, opacities, QuadPrimitive::Reversed{}, finite);
}
}  // namespace

QuadPrimitive* make_band_quad(int kind, const QuadCorner corners[4], const QuadColour colours[4],
                              const QuadOpacity opacities[4], SlotPool* pool) {
    return band_quad<const QuadColour*, const QuadOpacity*>(kind, corners, colours, opacities, pool);
}

QuadPrimitive* make_band_quad(int kind, const Vector2 corners[4], const QuadColour colours[4],
                              const QuadOpacity opacities[4]) {
    const QuadCorner c[4] = {{corners[0].x, corners[0].y}, {corners[1].x, corners[1].y},
                             {corners[2].x, corners[2].y}, {corners[3].x, corners[3].y}};
    return make_band_quad(kind, c, colours, opacities);
}

QuadPrimitive* make_band_quad(int kind, const Vector2 corners[4], const ColourValue colours[4],
                              const OpacityValue opacities[4]) {
    QuadColour col[4];
    QuadOpacity op[4];
    for (int i = 0; i < 4; ++i) {
        col[i] = quad_colour(colours[i]);
        op[i] = quad_opacity(opacities[i]);
    }
    return make_band_quad(kind, corners, col, op);
}

namespace {
double local(const PieceProfileTable& t, int k, double x) {
    const double a = t.breakpoint(k), b = t.breakpoint(k + 1);
    return b > a ? (x - a) / (b - a) : 0.0;
}
}  // namespace

inline void StrokeBands::find_twist(const PieceProfileTable& t, const Vector2& s0, const Vector2& s1,
                                    const Vector2& e0, const Vector2& e1) {
    twist_ = false;
    const QuadCorner D{s1.x - s0.x, s1.y - s0.y}, F{e1.x - e0.x, e1.y - e0.y}, QP{e0.x - s0.x, e0.y - s0.y};
    const double c = F.y * D.x - D.y * F.x;
    if (!(std::fabs(c) >= 1e-6)) return;
    const double s = (F.y * QP.x - F.x * QP.y) / c;
    const double u = (QP.x * D.y - QP.y * D.x) / c;
    if (!(s > 0.0 && s < 1.0 && u > 0.0 && u < 1.0)) return;
    twist_ = true;
    x_ = {s0.x + D.x * s, s0.y + D.y * s};
    k1_ = t.band_at(s);
    k2_ = t.band_at(u);
    const double l1 = local(t, k1_, s), l2 = local(t, k2_, u);
    x_colour_start_ = t.previous_colour(k1_).value_at(l1);
    x_opacity_start_ = t.previous_opacity(k1_).value_at(l1);
    x_colour_end_ = t.current_colour(k2_).value_at(l2);
    x_opacity_end_ = t.current_opacity(k2_).value_at(l2);
}

void StrokeBands::detect_twist(const PieceProfileTable& t, const Vector2& s0, const Vector2& s1, const Vector2& e0,
                               const Vector2& e1) {
    find_twist(t, s0, s1, e0, e1);
}

void StrokeBands::begin_bands(const Vector2& s0, const Vector2& e0) {
    c_[3] = {s0.x, s0.y};
    c_[2] = {e0.x, e0.y};
}

inline void StrokeBands::take_band(const PieceProfileTable& t, int k, const QuadCorner& p, const QuadCorner& q) {
    c_[0] = c_[3];
    c_[1] = c_[2];
    c_[3] = p;
    c_[2] = q;
    band_ = k;
    constant_ = t.constant(k);
    if (constant_) {
        const QuadColour c = t.current_colour(k).start;
        const QuadOpacity o = t.current_opacity(k).start;
        // Entry 0 alone: a constant band's quad takes its one value to every corner.
        colour_[0] = c;
        opacity_[0] = o;
        return;
    }
    colour_[0] = t.previous_colour(k).start;
    colour_[1] = t.current_colour(k).start;
    colour_[2] = t.current_colour(k).end_value();
    colour_[3] = t.previous_colour(k).end_value();
    opacity_[0] = t.previous_opacity(k).start;
    opacity_[1] = t.current_opacity(k).start;
    opacity_[2] = t.current_opacity(k).end_value();
    opacity_[3] = t.previous_opacity(k).end_value();
}

inline void StrokeBands::add(Imager& sink, const QuadCorner c[4], const QuadColour col[4], const QuadOpacity op[4]) {
    QuadPrimitive* q = constant_ ? band_quad(kFlatQuad, c, colour_[0], opacity_[0], pool_)
                                 : band_quad<const QuadColour*, const QuadOpacity*>(kShadedQuad, c, col, op, pool_);
    if (q == nullptr) return;
    q->matte = matte_;
    q->invert = invert_;
    sink.add_primitive(q);
}

inline void StrokeBands::emit_taken_band(Imager& sink) {
    if (!twist_) {
        add(sink, c_, colour_, opacity_);
        return;
    }
    emit_twisted_band(sink);
}

void StrokeBands::emit_twisted_band(Imager& sink) {
    const int k = band_;
    if (k <= k1_ && k <= k2_) {
        QuadCorner c[4] = {c_[0], c_[1], c_[2], c_[3]};
        QuadColour col[4] = {colour_[0], colour_[1], colour_[2], colour_[3]};
        QuadOpacity op[4] = {opacity_[0], opacity_[1], opacity_[2], opacity_[3]};
        if (k >= k2_) {
            c[2] = x_;
            col[2] = x_colour_end_;
            op[2] = x_opacity_end_;
        }
        if (k >= k1_) {
            c[3] = x_;
            col[3] = x_colour_start_;
            op[3] = x_opacity_start_;
        }
        add(sink, c, col, op);
    }
    if (k >= k1_ && k >= k2_) {
        QuadCorner c[4] = {c_[0], c_[1], c_[2], c_[3]};
        QuadColour col[4] = {colour_[0], colour_[1], colour_[2], colour_[3]};
        QuadOpacity op[4] = {opacity_[0], opacity_[1], opacity_[2], opacity_[3]};
        if (k1_ >= k) {
            c[0] = x_;
            col[0] = x_colour_start_;
            op[0] = x_opacity_start_;
        }
        if (k2_ >= k) {
            c[1] = x_;
            col[1] = x_colour_end_;
            op[1] = x_opacity_end_;
        }
        add(sink, c, col, op);
    }
}

void StrokeBands::set_band(const PieceProfileTable& t, int k, const QuadCorner& p, const QuadCorner& q) {
    take_band(t, k, p, q);
}

void StrokeBands::emit_band(Imager& sink) {
    pool_ = sink.quad_pool();
    emit_taken_band(sink);
}

void StrokeBands::emit(Imager& sink, SlotPool* pool, const PieceProfileTable& table, const Vector2& s0,
                       const Vector2& s1, const Vector2& e0, const Vector2& e1) {
    pool_ = pool;
    find_twist(table, s0, s1, e0, e1);
    begin_bands(s0, e0);
    const int n = table.band_count();
    for (int k = 0; k < n; ++k) {
        const double f = table.breakpoint(k + 1);
        take_band(table, k, QuadCorner{s0.x + (s1.x - s0.x) * f, s0.y + (s1.y - s0.y) * f},
                  QuadCorner{e0.x + (e1.x - e0.x) * f, e0.y + (e1.y - e0.y) * f});
        emit_taken_band(sink);
    }
}
