// Cuts the stretch of a stroke between two cross-sections into one quad per
// profile band and hands the quads to an imager; cross-sections that cross each
// other give two triangles per band meeting at the crossing.
#pragma once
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
    void set_matte(const ImagerMatte* m, int invert) {
        matte_ = m;
        invert_ = invert;
    }
    // Emits the bands between start cross-section s0-s1 and end e0-e1; the
    // table holds the profiles at the start (previous) and at the end (current).
    void emit(Imager& sink, const PieceProfileTable& table, const Vector2& s0, const Vector2& s1,
              const Vector2& e0, const Vector2& e1) {
        emit(sink, sink.quad_pool(), table, s0, s1, e0, e1);
    }
    // As emit, the quads made in pool, sink's quad pool, which a walk along a
    // piece takes once rather than asking for it for every band quad.
    void emit(Imager& sink, SlotPool* pool, const PieceProfileTable& table, const Vector2& s0, const Vector2& s1,
              const Vector2& e0, const Vector2& e1);

    // The steps of emit, in order.
    void detect_twist(const PieceProfileTable& table, const Vector2& s0, const Vector2& s1, const Vector2& e0,
                      const Vector2& e1);
    void begin_bands(const Vector2& s0, const Vector2& e0);
    void set_band(const PieceProfileTable& table, int k, const Vector2& p, const Vector2& q) {
        set_band(table, k, QuadCorner{p.x, p.y}, QuadCorner{q.x, q.y});
    }
    void set_band(const PieceProfileTable& table, int k, const QuadCorner& p, const QuadCorner& q);
    void emit_band(Imager& sink);

    bool twisted() const { return twist_; }
    Vector2 crossing() const { return Vector2(x_.x, x_.y); }

private:
    // Plain corners throughout: a Vector2 temporary costs an out-of-line destructor, and strokes make quads by the thousand.
    // set_band and emit_band, inline in emit: they run for every band of every cross-section.
    [[gnu::always_inline]] inline void take_band(const PieceProfileTable& table, int k, const QuadCorner& p,
                                                 const QuadCorner& q);
    [[gnu::always_inline]] inline void emit_taken_band(Imager& sink);
    // The two triangles of a band whose cross-sections cross.
    void emit_twisted_band(Imager& sink);
    // Inline: it makes and hands over every band quad.
    [[gnu::always_inline]] inline void add(Imager& sink, const QuadCorner c[4], const QuadColour col[4],
                                           const QuadOpacity op[4]);
    // detect_twist, inline in emit: it runs for every cross-section of every piece.
    [[gnu::always_inline]] inline void find_twist(const PieceProfileTable& table, const Vector2& s0, const Vector2& s1,
                                                  const Vector2& e0, const Vector2& e1);

    const ImagerMatte* matte_ = nullptr;
    int invert_ = 1;
    SlotPool* pool_ = nullptr;  // the sink's quad pool, for the emit in progress
    QuadCorner c_[4];
    int band_ = 0;
    // A constant band's value is entry 0 alone.
    QuadColour colour_[4];
    QuadOpacity opacity_[4];
    bool constant_ = false;
    bool twist_ = false;
    QuadCorner x_;
    int k1_ = 0, k2_ = 0;
    QuadColour x_colour_start_, x_colour_end_;
    QuadOpacity x_opacity_start_, x_opacity_end_;
};
