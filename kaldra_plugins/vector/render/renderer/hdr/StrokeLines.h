// Where a stroke walk takes its samples: CurveFlattener cuts one cubic into
// straight pieces within a tolerance, StrokeLines refines a straight piece until
// both stroke edges can be drawn straight across it. Their tolerances and the
// recursion depth live in a StrokeRenderContext, one per render, so renders on
// different threads do not share them.
#pragma once
#include <algorithm>
#include <cmath>

#include "Extent.h"
#include "RendererDefaults.h"
#include "SmallArray.h"
#include "Vector.h"

class StrokeBead;

struct StrokeRenderContext {
    double flatness_tolerance = 1.0;
    double width_tolerance = 1.0;
    int depth = 0;
    // The last beads whose world extents the render's pieces took, each holding
    // its own until asked again: a bead's extent is the same throughout one
    // render, and the pieces on either side of it and its cap each ask for it.
    static constexpr int kExtentBeads = 4;
    const StrokeBead* extent_beads[kExtentBeads] = {};
    int extent_bead_count = 0;
};

class CurveFlattener {
public:
    // Flattens p0..p3 at once; the tolerance becomes the context's flatness tolerance.
    CurveFlattener(const Vector2 segment[4], double tolerance, StrokeRenderContext& context);
    CurveFlattener(const CurvePoint segment[4], double tolerance, StrokeRenderContext& context);

    // Entry 0; rewinds the cursor to 1.
    void first(Vector2& point, Vector2& direction);
    // The entry at the cursor, moving it on; false past the last.
    bool next(Vector2& point, Vector2& direction, double& fraction);

    int count() const { return static_cast<int>(cuts_.size()); }
    double total() const { return total_; }
    const CurvePoint& point(int i) const { return cuts_[static_cast<size_t>(i)].point; }
    const CurvePoint& direction(int i) const { return cuts_[static_cast<size_t>(i)].direction; }
    double fraction(int i) const { return cuts_[static_cast<size_t>(i)].fraction; }

private:
    void flatten(const CurvePoint c[4]);

    // Plain points: a Vector2 runs an out-of-line destructor each. Held inline
    // for a usual curve: every segment piece of every frame flattens one. The
    // halvings cut a curve into a power of two pieces mostly, one point more
    // than the pieces: 32 pieces fit, where room for 16 points moved a stroke's
    // 16-piece segments to the heap.
    static constexpr std::size_t kInlinePoints = 33;
    // A cut's point, direction and fraction in one record: one append a cut.
    struct Cut {
        CurvePoint point, direction;
        double fraction;
    };
    SmallArray<Cut, kInlinePoints> cuts_;
    double total_ = 0.0;
    int cursor_ = 0;
    StrokeRenderContext& context_;
};

class StrokeLines {
public:
    static constexpr int kDepthLimit = 21;

    // The tolerance becomes the context's width tolerance.
    StrokeLines(double tolerance, StrokeRenderContext& context);

    // Samples the straight piece from points[0] to points[1] (parameters
    // params[0] to params[1] of the width cubics); the samples are the ends of the
    // accepted pieces, the last being the piece's end.
    void build(const CurvePoint points[2], const CurvePoint directions[2], const WidthCubic& left,
               const WidthCubic& right, const double params[2]) {
        build(points[0], points[1], directions[0], directions[1], left, right, params[0], params[1],
              left.at(params[0]), right.at(params[0]));
    }
    // As build, given the edges' widths at t0: a walk along a flattening has
    // them from the piece before, whose end was at the same parameter. Inline
    // in a segment piece's walk: it runs for every flattened piece.
    [[gnu::always_inline]] void build(const CurvePoint& p0, const CurvePoint& p1, const CurvePoint& d0,
                                      const CurvePoint& d1, const WidthCubic& left, const WidthCubic& right,
                                      double t0, double t1, double left0, double right0) {
        CurvePoint point, direction;
        double param = 0.0, l = 0.0, r = 0.0;
        const double l1 = left.at(t1), r1 = right.at(t1);
        if (build_whole(p0, p1, d0, d1, left, right, t0, t1, left0, right0, l1, r1, widest(left0, right0, l1, r1),
                        false, point, direction, param, l, r)) {
            restart();
            samples_.push_back(Sample{point, direction, param, l, r});
        }
    }
    // As build, but a piece that passes whole is handed back as its one
    // sample, with its edge widths, and true, the samples left as they were:
    // a segment piece's walk takes it as its next cross-section at once, where
    // it went through the samples for every flattened piece of every segment,
    // and builds a piece only once it has taken every sample, so none is left
    // to take. linear_edges: both edges are at most linear, as their caller
    // has found once for all its pieces, so that their tests pass. l1 and r1:
    // the edges' widths at t1, and widest their widest(left0, right0, l1, r1),
    // which a caller of constant edges has already for every piece.
    [[gnu::always_inline]] bool build_whole(const CurvePoint& p0, const CurvePoint& p1, const CurvePoint& d0,
                                            const CurvePoint& d1, const WidthCubic& left, const WidthCubic& right,
                                            double t0, double t1, double left0, double right0, double l1, double r1,
                                            double widest, bool linear_edges, CurvePoint& point,
                                            CurvePoint& direction, double& param, double& l, double& r) {
        // The widths alone for the test: the halving's set-up waits for a
        // piece that fails it, where it was stored for every flattened piece.
        max_width_ = widest;
        // Most flattened pieces pass whole, as their own one sample: taken inline,
        // without the halving's call, for every flattened piece of every segment;
        // the whole piece is put together for the halving alone, where it was
        // stored for every flattened piece.
        if (turn_passes(d0, d1) && (linear_edges || (edge_passes(left, t0, t1, left0, l1) &&
                                                     edge_passes(right, t0, t1, right0, r1)))) {
            point = p1;
            direction = d1;
            param = t1;
            l = l1;
            r = r1;
            return true;
        }
        start_halving(left, right);
        subdivide(Segment{p0, p1, d0, d1, t0, t1, left0, l1, right0, r1}, 0);
        return false;
    }
    // No samples, as before the first build.
    void restart() {
        samples_.clear();
        cursor_ = 0;
    }
    // As build, always through the halving: the samples build must give.
    void build_by_halving(const CurvePoint points[2], const CurvePoint directions[2], const WidthCubic& left,
                          const WidthCubic& right, const double params[2]) {
        subdivide(begin(points[0], points[1], directions[0], directions[1], left, right, params[0], params[1],
                        left.at(params[0]), right.at(params[0])),
                  0);
    }
    // The edges' widths at the end of the piece last built: its last sample's.
    double end_left() const { return samples_.back().left; }
    double end_right() const { return samples_.back().right; }
    bool next(CurvePoint& point, CurvePoint& direction, double& param);
    // With the edge widths at the sample, the edge cubics at its parameter.
    // Inline: a segment piece takes every cross-section through it.
    bool next(CurvePoint& point, CurvePoint& direction, double& param, double& left, double& right) {
        if (cursor_ >= sample_count()) return false;
        const Sample& s = samples_[static_cast<size_t>(cursor_++)];
        point = s.point;
        direction = s.direction;
        param = s.param;
        left = s.left;
        right = s.right;
        return true;
    }
    int sample_count() const { return static_cast<int>(samples_.size()); }
    double max_width() const { return max_width_; }
    // The largest size of the edges' widths at both ends, which the turn test takes.
    static double widest(double l0, double r0, double l1, double r1) {
        // std::max in values, NaNs and ties as it takes them: its references kept
        // the widths in memory for every flattened piece.
        const auto larger = [](double a, double b) { return a < b ? b : a; };
        return larger(larger(std::fabs(l0), std::fabs(r0)), larger(std::fabs(l1), std::fabs(r1)));
    }

private:
    // Plain points, as the samples below: the recursion makes and drops them by the thousand.
    struct Segment {
        CurvePoint p0, p1, d0, d1;
        double t0, t1;
        double l0, l1, r0, r1;  // edge widths at t0 and t1
    };
    // Takes the edges and clears the samples for a build; the whole piece.
    Segment begin(const CurvePoint& p0, const CurvePoint& p1, const CurvePoint& d0, const CurvePoint& d1,
                  const WidthCubic& left, const WidthCubic& right, double t0, double t1, double l0, double r0) {
        const Segment s{p0, p1, d0, d1, t0, t1, l0, left.at(t1), r0, right.at(t1)};
        start(left, right, s.l0, s.r0, s.l1, s.r1);
        return s;
    }
    // begin's steps but the piece: the edges, given their widths at both ends.
    void start(const WidthCubic& left, const WidthCubic& right, double l0, double r0, double l1, double r1) {
        max_width_ = widest(l0, r0, l1, r1);
        start_halving(left, right);
    }
    // start's steps but the widths: the edges, no samples, the depth from 0.
    void start_halving(const WidthCubic& left, const WidthCubic& right) {
        left_ = &left;
        right_ = &right;
        context_.depth = 0;
        limit_reported_ = false;
        samples_.clear();
        cursor_ = 0;
    }
    void subdivide(const Segment& s, int m);
    // The widest edge stays within the tolerance of straight across the turn between the ends.
    bool turn_passes(const Segment& s) const { return turn_passes(s.d0, s.d1); }
    bool turn_passes(const CurvePoint& d0, const CurvePoint& d1) const {
        return !((1.0 - (d0.x * d1.x + d0.y * d1.y)) * max_width_ > context_.width_tolerance);
    }
    // No turning point on an edge at most linear (any constant-width
    // stroke's): nothing to test, and no call for every sample of every piece.
    bool edge_passes(const WidthCubic& c, double t0, double t1, double w0, double w1) const {
        return t1 == t0 || c.linear() || curved_edge_passes(c, t0, t1, w0, w1);
    }
    bool curved_edge_passes(const WidthCubic& c, double t0, double t1, double w0, double w1) const;

    // The widths come with the sample, as the subdivision found them: every
    // cross-section of every segment piece would take both cubics again.
    struct Sample {
        CurvePoint point, direction;
        double param, left, right;
    };
    // Inline for the few samples a flattened piece mostly needs.
    SmallArray<Sample, 8> samples_;
    // The edges of the build in progress, read where they are: a piece is built
    // for every flattened piece of every segment.
    const WidthCubic* left_ = nullptr;
    const WidthCubic* right_ = nullptr;
    double max_width_ = 0.0;
    int cursor_ = 0;
    bool limit_reported_ = false;
    StrokeRenderContext& context_;
};
