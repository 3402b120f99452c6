/*
 * Turns the bands of a stroke piece, each between two neighbouring breakpoints of a profile table,
 * into quads with a colour and an opacity at every corner. The plain functions bring their inputs
 * to one corner and value form and pass them to a shared builder. StrokeBands keeps the current
 * band in fields: values are taken from the table first and emitted to an Imager afterwards, and
 * the fields left by set_twist decide which bands are cut at the crossing point.
 */
#include "StrokeBands.h"

#include <cmath>

QuadPrimitive* make_band_quad(int kind, const QuadCorner corners[4], const QuadColour colours[4],
                              const QuadOpacity opacities[4], SlotPool* pool) {
    return stroke_bands::band_quad<const QuadColour*, const QuadOpacity*>(kind, corners, colours, opacities, pool);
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
// Where x lies in band k, 0 at its start and 1 at its end: from 0.2 to 0.6, x = 0.3 gives 0.25. An
// empty band gives 0 instead of dividing by zero.
double local(const PieceProfileTable& t, int k, double x) {
    const double a = t.breakpoint(k), b = t.breakpoint(k + 1);
    return b > a ? (x - a) / (b - a) : 0.0;
}
}  // namespace

// s places the crossing on the previous profile and u on the current one, so k1_ pairs with
// previous values and k2_ with current ones.
void StrokeBands::set_twist(const PieceProfileTable& t, const QuadCorner& x, double s, double u) {
    twist_ = true;
    x_.v = x;
    k1_ = t.band_at(s);
    k2_ = t.band_at(u);
    const double l1 = local(t, k1_, s), l2 = local(t, k2_, u);
    x_colour_start_.v = t.previous_colour(k1_).value_at(l1);
    x_opacity_start_.v = t.previous_opacity(k1_).value_at(l1);
    x_colour_end_.v = t.current_colour(k2_).value_at(l2);
    x_opacity_end_.v = t.current_opacity(k2_).value_at(l2);
}

void StrokeBands::detect_twist(const PieceProfileTable& t, const Vector2& s0, const Vector2& s1, const Vector2& e0,
                               const Vector2& e1) {
    find_twist(t, s0, s1, e0, e1);
}

void StrokeBands::take_values() {
    const PieceProfileTable& t = *table_;
    const int k = band_;
    if (constant_) {
        // Its quad takes entry 0 to every corner; all four set, as the
        // triangles copy all four (a twisted band is rare).
        for (int i = 0; i < 4; ++i) {
            colour_.v[i] = t.current_colour(k).start;
            opacity_.v[i] = t.current_opacity(k).start;
        }
        return;
    }
    // Corners run previous start, current start, current end, previous end; emit_twisted_band
    // relies on this order when it replaces corners.
    colour_.v[0] = t.previous_colour(k).start;
    colour_.v[1] = t.current_colour(k).start;
    colour_.v[2] = t.current_colour(k).end_value();
    colour_.v[3] = t.previous_colour(k).end_value();
    opacity_.v[0] = t.previous_opacity(k).start;
    opacity_.v[1] = t.current_opacity(k).start;
    opacity_.v[2] = t.current_opacity(k).end_value();
    opacity_.v[3] = t.previous_opacity(k).end_value();
}

// Emits the part before the crossing, then the part after it. With k1_ = k2_ = 2, band 2 gives two
// quads, each with two corners drawn together at x_. With k1_ = 1 and k2_ = 3, band 1 gives one
// quad ending at x_ on corner 3, band 2 gives none, and band 3 gives one starting at x_ on corner
// 1.
void StrokeBands::emit_twisted_band(Imager& sink) {
    const int k = band_;
    if (k <= k1_ && k <= k2_) {
        QuadCorner c[4] = {c_.v[0], c_.v[1], c_.v[2], c_.v[3]};
        QuadColour col[4] = {colour_.v[0], colour_.v[1], colour_.v[2], colour_.v[3]};
        QuadOpacity op[4] = {opacity_.v[0], opacity_.v[1], opacity_.v[2], opacity_.v[3]};
        if (k >= k2_) {
            c[2] = x_.v;
            col[2] = x_colour_end_.v;
            op[2] = x_opacity_end_.v;
        }
        if (k >= k1_) {
            c[3] = x_.v;
            col[3] = x_colour_start_.v;
            op[3] = x_opacity_start_.v;
        }
        add(sink, c, col, op);
    }
    if (k >= k1_ && k >= k2_) {
        QuadCorner c[4] = {c_.v[0], c_.v[1], c_.v[2], c_.v[3]};
        QuadColour col[4] = {colour_.v[0], colour_.v[1], colour_.v[2], colour_.v[3]};
        QuadOpacity op[4] = {opacity_.v[0], opacity_.v[1], opacity_.v[2], opacity_.v[3]};
        if (k1_ >= k) {
            c[0] = x_.v;
            col[0] = x_colour_start_.v;
            op[0] = x_opacity_start_.v;
        }
        if (k2_ >= k) {
            c[1] = x_.v;
            col[1] = x_colour_end_.v;
            op[1] = x_opacity_end_.v;
        }
        add(sink, c, col, op);
    }
}

void StrokeBands::set_band(const PieceProfileTable& t, int k, const QuadCorner& p, const QuadCorner& q) {
    take_band(t, k, p, q);
}

void StrokeBands::emit_band(Imager& sink) {
    // The pool comes from this sink, so it is set before any quad of the band is emitted.
    pool_ = sink.quad_pool();
    emit_taken_band(sink);
}

