// A convex polygon of one colour and opacity in pixel coordinates, corners
// clockwise on the screen as a quad's: flat quads added one after another and
// sharing an edge (a round cap's steps), joined so that an imager scans them
// once, with no cells along the edges between them.
#pragma once
#include "QuadPrimitive.h"

class FlatPolygonPrimitive final : public ImagePrimitive, public Pooled {
public:
    static constexpr int kMostCorners = 24;
    // Corners kept apart by finish, in pixels.
    static constexpr double kNearCorner = 1.0 / 16;

    // The quads below are flat and finite, as an imager admits them.
    // Whether q can start a polygon: convex, with some area, and an edge to
    // join along (corners 1 and 2 apart).
    static bool starts(const QuadPrimitive& q);
    // Whether next starts on the edge q ends in (its corners 0 and 3 on q's
    // 1 and 2), the first of join's tests: inline, as an imager asks it of
    // every flat quad, and most follow no neighbour.
    static bool follows(const QuadPrimitive& q, const QuadPrimitive& next) {
        return on_edge(q.corner[1], q.corner[2], next);
    }
    // Whether next, which follows q, joins what q started: see join.
    static bool joins(const QuadPrimitive& q, const QuadPrimitive& next) {
        return joins_across(q.corner[0], q.corner[1], q.corner[2], q.corner[3], q, q.colour[0], q.opacity[0], next);
    }
    // From a quad that starts one.
    explicit FlatPolygonPrimitive(const QuadPrimitive& q);
    // Takes next in when it is of the same colour, opacity and matte, its
    // corners 0 and 3 are the last quad's corners 1 and 2 (the edge they
    // share, as a stroke's steps follow each other), the union stays convex
    // and its corners fit; false, and unchanged, otherwise.
    bool join(const QuadPrimitive& next);
    // Ends the joining: the corners in order, those near the one before
    // dropped, the top and bottom corners found.
    void finish();

    int kind() const final { return kFlatQuad; }
    bool is_culled(const Imager& imager) const final;
    int first_row() const final;

    // After finish, count corners from corner[0].
    QuadCorner corner[kMostCorners];
    int count = 0;
    int top = 0;     // index of the corner of least y
    int bottom = 0;  // and of greatest y
    QuadColour colour[1];
    QuadOpacity opacity[1];

private:
    static bool same_corner(const QuadCorner& a, const QuadCorner& b) { return a.x == b.x && a.y == b.y; }
    // Whether next's corners 0 and 3 are a1 and b1.
    static bool on_edge(const QuadCorner& a1, const QuadCorner& b1, const QuadPrimitive& next) {
        return same_corner(next.corner[0], a1) && same_corner(next.corner[3], b1);
    }
    // Whether next, on edge a1-b1, joins a run whose last corners are a0, a1
    // along one side and b1, b0 along the other, whose matte is matted's, in
    // colour and opacity.
    static bool joins_across(const QuadCorner& a0, const QuadCorner& a1, const QuadCorner& b1, const QuadCorner& b0,
                             const ImagePrimitive& matted, const QuadColour& colour, const QuadOpacity& opacity,
                             const QuadPrimitive& next);
    // Until finish: the first quad's corners 0, 1 and on along one side,
    // front_ of them from corner[0] up, and its 3, 2 and on along the other,
    // back_ of them from corner[kMostCorners - 1] down.
    int front_ = 0, back_ = 0;
};
