// Cuts the stretch of a stroke between two cross-sections into one quad per
// profile band and hands the quads to an imager; cross-sections that cross each
// other give two triangles per band meeting at the crossing.
#pragma once
#include <cmath>
#include <new>
#include <type_traits>

#include "Imager.h"
#include "PieceProfileTable.h"
#include "QuadPrimitive.h"

// A flat (kind 3) or shaded (kind 4) quad whose corners are reordered so that
// their shoelace sum is not negative (colours and opacities follow), made in
// the pool (the heap when null); null when out of memory.
QuadPrimitive* make_band_quad(int kind, const Vector2 corners[4], const QuadColour colours[4],
                              const QuadOpacity opacities[4]);
QuadPrimitive* make_band_quad(int kind, const Vector2 corners[4], const ColourValue colours[4],
                              const OpacityValue opacities[4]);
QuadPrimitive* make_band_quad(int kind, const QuadCorner corners[4], const QuadColour colours[4],
                              const QuadOpacity opacities[4], SlotPool* pool = nullptr);

class StrokeBands {
public:
    // The quads take this matte and invert flag.
    void set_matte(const ImagerMatte* m, int invert) { matting_ = {m, invert}; }
    // Emits the bands between start cross-section s0-s1 and end e0-e1; the
    // table holds the profiles at the start (previous) and at the end (current).
    void emit(Imager& sink, const PieceProfileTable& table, const Vector2& s0, const Vector2& s1,
              const Vector2& e0, const Vector2& e1) {
        emit(sink, sink.quad_pool(), table, s0, s1, e0, e1);
    }
    // As emit, the quads made in pool, sink's quad pool, which a walk along a
    // piece takes once rather than asking for it for every band quad. Inline in
    // the walk, as its steps below.
    // Pt: any point of plain x and y, as a piece's walk keeps its cross-sections
    // in: a Vector2 local runs an out-of-line destructor.
    template <class Pt>
    [[gnu::always_inline]] inline void emit(Imager& sink, SlotPool* pool, const PieceProfileTable& table, const Pt& s0,
                                            const Pt& s1, const Pt& e0, const Pt& e1);

    // The steps of emit, in order.
    void detect_twist(const PieceProfileTable& table, const Vector2& s0, const Vector2& s1, const Vector2& e0,
                      const Vector2& e1);
    template <class Pt>
    void begin_bands(const Pt& s0, const Pt& e0);
    void set_band(const PieceProfileTable& table, int k, const Vector2& p, const Vector2& q) {
        set_band(table, k, QuadCorner{p.x, p.y}, QuadCorner{q.x, q.y});
    }
    void set_band(const PieceProfileTable& table, int k, const QuadCorner& p, const QuadCorner& q);
    void emit_band(Imager& sink);

    bool twisted() const { return twist_; }
    // Where the sections cross, once twisted().
    Vector2 crossing() const { return Vector2(x_.v.x, x_.v.y); }

private:
    // Plain corners throughout: a Vector2 temporary costs an out-of-line destructor, and strokes make quads by the thousand.
    // set_band and emit_band, inline in emit: they run for every band of every cross-section.
    [[gnu::always_inline]] inline void take_band(const PieceProfileTable& table, int k, const QuadCorner& p,
                                                 const QuadCorner& q);
    [[gnu::always_inline]] inline void emit_taken_band(Imager& sink);
    // The band's quad, its values read from the table straight into it.
    [[gnu::always_inline]] inline void add_taken_band(Imager& sink);
    // The band's corner values into colour_ and opacity_, for the triangles of a twisted band.
    void take_values();
    // The two triangles of a band whose cross-sections cross.
    void emit_twisted_band(Imager& sink);
    // Inline: it makes and hands over every band quad.
    [[gnu::always_inline]] inline void add(Imager& sink, const QuadCorner c[4], const QuadColour col[4],
                                           const QuadOpacity op[4]);
    // detect_twist, inline in emit: it runs for every cross-section of every piece.
    template <class Pt>
    [[gnu::always_inline]] inline void find_twist(const PieceProfileTable& table, const Pt& s0, const Pt& s1,
                                                  const Pt& e0, const Pt& e1);
    // The crossing x at fraction s of the start section and u of the end one, and its values.
    void set_twist(const PieceProfileTable& table, const QuadCorner& x, double s, double u);

    ImagePrimitive::Matting matting_;
    SlotPool* pool_ = nullptr;  // the sink's quad pool, for the emit in progress
    int band_ = 0;
    const PieceProfileTable* table_ = nullptr;  // the table of the band taken
    bool constant_ = false;
    bool twist_ = false;
    int k1_ = 0, k2_ = 0;
    // Storage whose initialisers do not run: what it holds is written before
    // it is read, and zeroing it cost every piece of every stroke.
    template <class T>
    union Unset {
        T v;
        Unset() {}
    };
    // Written before read: c_ by begin_bands and take_band, colour_ and
    // opacity_ by take_values before a twisted band reads them, the
    // crossing's by set_twist, which alone sets twist_.
    Unset<QuadCorner[4]> c_;
    // A twisted band's values; a constant band's value is entry 0 alone.
    Unset<QuadColour[4]> colour_;
    Unset<QuadOpacity[4]> opacity_;
    Unset<QuadCorner> x_;
    Unset<QuadColour> x_colour_start_, x_colour_end_;
    Unset<QuadOpacity> x_opacity_start_, x_opacity_end_;
};

// The band quad maker and emit's steps, inline where a piece's walk emits
// every cross-section: a call for every cross-section of every piece otherwise.
namespace stroke_bands {
// make_band_quad, inline in the bands' own calls: one for every band quad. The
// values are four colours and four opacities, or a flat quad's one of each.
template <class C, class O>
[[gnu::always_inline]] inline QuadPrimitive* band_quad(int kind, const QuadCorner corners[4], const C& colours,
                                                       const O& opacities, SlotPool* pool,
                                                       const ImagePrimitive::Matting& matting = {}) {
    // Taken for every band quad.
    const double sum = shoelace_sum(corners);
    // An infinite or NaN coordinate makes its two terms infinite or NaN, and so
    // the sum: a finite sum vouches for the corners (an overflowing one does not).
    const bool finite = std::isfinite(sum);
    const bool forward = sum >= 0.0 || std::isnan(sum);
    // Reversed as it is made: most band quads come out anticlockwise.
    if constexpr (std::is_same_v<C, QuadColour>) {
        if (forward) return new (pool) QuadPrimitive(kind, corners, colours, opacities, finite, matting);
        return new (pool) QuadPrimitive(kind, corners, colours, opacities, QuadPrimitive::Reversed{}, finite, matting);
    } else {
        QuadPrimitive* q;
        if (forward)
            q = new (pool) QuadPrimitive(kind, corners, colours, opacities, finite);
        else
            q = new (pool) QuadPrimitive(kind, corners, colours, opacities, QuadPrimitive::Reversed{}, finite);
        if (q) {
            q->matte = matting.matte;
            q->invert = matting.invert;
        }
        return q;
    }
}

// A shaded band's corner values as the quad takes them, read where the table
// holds them: copied through the bands' own arrays, every shaded quad cost
// sixteen more loads and stores.
template <class V, class B>
struct BandValues {
    const B& previous;
    const B& current;
    V operator[](int i) const {
        switch (i) {
            case 0: return previous.start;
            case 1: return current.start;
            case 2: return current.end_value();
            default: return previous.end_value();
        }
    }
};
}  // namespace stroke_bands

template <class Pt>
inline void StrokeBands::find_twist(const PieceProfileTable& t, const Pt& s0, const Pt& s1, const Pt& e0,
                                    const Pt& e1) {
    twist_ = false;
    const QuadCorner D{s1.x - s0.x, s1.y - s0.y}, F{e1.x - e0.x, e1.y - e0.y}, QP{e0.x - s0.x, e0.y - s0.y};
    const double c = F.y * D.x - D.y * F.x;
    if (!(std::fabs(c) >= 1e-6)) return;
    const double s = (F.y * QP.x - F.x * QP.y) / c;
    const double u = (QP.x * D.y - QP.y * D.x) / c;
    if (!(s > 0.0 && s < 1.0 && u > 0.0 && u < 1.0)) return;
    set_twist(t, QuadCorner{s0.x + D.x * s, s0.y + D.y * s}, s, u);
}

template <class Pt>
inline void StrokeBands::begin_bands(const Pt& s0, const Pt& e0) {
    c_.v[3] = {s0.x, s0.y};
    c_.v[2] = {e0.x, e0.y};
}

inline void StrokeBands::take_band(const PieceProfileTable& t, int k, const QuadCorner& p, const QuadCorner& q) {
    c_.v[0] = c_.v[3];
    c_.v[1] = c_.v[2];
    c_.v[3] = p;
    c_.v[2] = q;
    band_ = k;
    table_ = &t;
    constant_ = t.constant(k);
}

inline void StrokeBands::add_taken_band(Imager& sink) {
    using stroke_bands::band_quad;
    using stroke_bands::BandValues;
    const PieceProfileTable& t = *table_;
    const int k = band_;
    // Each kind hands its quad over on its own: joined after the flat quad took
    // its matte as it was made, every shaded quad cost a jump more.
    if (constant_) {
        QuadPrimitive* q = band_quad(kFlatQuad, c_.v, t.current_colour(k).start, t.current_opacity(k).start, pool_, matting_);
        if (q) sink.add_primitive(q);
        return;
    }
    QuadPrimitive* q = band_quad(kShadedQuad, c_.v, BandValues<QuadColour, BandColour>{t.previous_colour(k), t.current_colour(k)},
                                 BandValues<QuadOpacity, BandOpacity>{t.previous_opacity(k), t.current_opacity(k)}, pool_,
                                 matting_);
    if (q) sink.add_primitive(q);
}

inline void StrokeBands::add(Imager& sink, const QuadCorner c[4], const QuadColour col[4], const QuadOpacity op[4]) {
    using stroke_bands::band_quad;
    QuadPrimitive* q = constant_ ? band_quad(kFlatQuad, c, colour_.v[0], opacity_.v[0], pool_, matting_)
                                 : band_quad<const QuadColour*, const QuadOpacity*>(kShadedQuad, c, col, op, pool_, matting_);
    if (q == nullptr) return;
    sink.add_primitive(q);
}

inline void StrokeBands::emit_taken_band(Imager& sink) {
    if (!twist_) {
        add_taken_band(sink);
        return;
    }
    take_values();
    emit_twisted_band(sink);
}

template <class Pt>
inline void StrokeBands::emit(Imager& sink, SlotPool* pool, const PieceProfileTable& table, const Pt& s0,
                              const Pt& s1, const Pt& e0, const Pt& e1) {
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
