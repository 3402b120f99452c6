// The pieces a stroke is imaged as: segment pieces along the curve between
// beads and knots, corner pieces at sharp knots and cap pieces at open ends.
// Each walks a run of cross-sections and emits the band quads between them
// when the imager takes it.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "Extent.h"
#include "ImagePrimitive.h"
#include "PieceProfileTable.h"
#include "SlotPool.h"
#include "SmallArray.h"
#include "StrokeBands.h"
#include "StrokeLines.h"
#include "Vector.h"

class Imager;
class Knot;
class Stroke;
class StrokeBead;

// Made in the imager's piece pool, so deleted with a plain delete wherever they end.
class StrokePiece : public ImagePrimitive, public Pooled {
public:
    StrokePiece(Imager& imager, Stroke& stroke, StrokeRenderContext& context);

    int first_row() const override { return -1; }
    bool is_culled(const Imager&) const override { return false; }
    // Through the virtual sections; each kind of piece walks its own directly.
    void decompose(Imager& imager) override;
    // The cull test and kind of a final piece type, called directly: the
    // default asks both, and the row, through the table for every piece.
    template <class P>
    static Admission admit_as(const P& p, const Imager& imager) {
        return {p.P::is_culled(imager) ? kCulled : p.P::kind(), 0};
    }

    virtual void prepare(Imager& imager) = 0;
    virtual bool is_empty() const { return !table; }
    // The cross-section at the start, in image coordinates.
    void first_section(Imager& imager, Vector2& first, Vector2& second);
    // The next cross-section; answers its parameter (1 or more at the last).
    double next_section(Imager& imager, Vector2& first, Vector2& second);
    // As those, in plain points, as a walk takes them: a Vector2 runs an
    // out-of-line destructor for every walk.
    virtual void first_points(Imager& imager, CurvePoint& first, CurvePoint& second) = 0;
    virtual double next_points(Imager& imager, CurvePoint& first, CurvePoint& second) = 0;
    // The bead where a segment piece starts or ends (or a cap's), else null.
    virtual StrokeBead* start_key() const { return nullptr; }
    virtual StrokeBead* end_key() const { return nullptr; }

    Stroke* stroke;
    StrokePiece* next = nullptr;
    StrokePiece* previous = nullptr;
    // Inline: a heap block of this size for every piece of every frame costs a slow allocation.
    std::optional<PieceProfileTable> table;
    double length = 0.0;

protected:
    // The walk of decompose over p's sections, emitting the bands between them:
    // for a final piece type its sections are called directly, where a virtual
    // call for every section of every piece stood.
    template <class P>
    static void walk(P& p, Imager& imager);
    // The key beads before and after this piece, with the curve lengths between
    // them and this piece; false when either is missing.
    bool key_beads(StrokeBead*& a, double& before, StrokeBead*& b, double& after) const;
    // Plain points in: a Vector2 temporary runs an out-of-line destructor.
    // Inline: it maps both ends of every cross-section of every piece.
    [[gnu::always_inline]] inline void map(Imager& imager, const CurvePoint& p, const CurvePoint& d, double w1,
                                           double w2, CurvePoint& first, CurvePoint& second) const;

    StrokeRenderContext& context_;
    StrokeBands bands_;
};

class SegmentPiece final : public StrokePiece {
public:
    SegmentPiece(Imager& imager, Stroke& stroke, StrokeRenderContext& context, Knot* knot, StrokeBead* start,
                 StrokeBead* end, double t0, double t1);
    int kind() const override { return kStrokePiece2; }
    Admission admit(const Imager& imager) const override { return admit_as(*this, imager); }
    void decompose(Imager& imager) override;
    void prepare(Imager& imager) override;
    bool is_empty() const override { return !flattener_ || !table; }
    void first_points(Imager& imager, CurvePoint& first, CurvePoint& second) override;
    // Inline in the piece's own walk, which takes every cross-section through it.
    [[gnu::always_inline]] inline double next_points(Imager& imager, CurvePoint& first, CurvePoint& second) override;
    StrokeBead* start_key() const override { return start_; }
    StrokeBead* end_key() const override { return end_; }

    Knot* knot() const { return knot_; }
    double t0() const { return t0_; }
    double t1() const { return t1_; }
    int pen_mode() const { return pen_mode_; }

private:
    // Both inline in the walk's sections, for every cross-section of every segment.
    // True, with the piece's end as the next section, when the piece passes whole.
    [[gnu::always_inline]] inline bool build_lines(int piece, CurvePoint& p, CurvePoint& d, double& s, double& w1,
                                                   double& w2);
    // w1 and w2: the edges' widths at s.
    [[gnu::always_inline]] inline void section_at(Imager& imager, const CurvePoint& p, const CurvePoint& travel,
                                                  double s, double w1, double w2, CurvePoint& first,
                                                  CurvePoint& second) const;

    Knot* knot_;
    StrokeBead* start_;
    StrokeBead* end_;
    double t0_, t1_;
    // The sub-curve over s in [0, 1], in plain points: Vector2 members ran
    // four out-of-line destructors for every segment piece.
    CurvePoint curve_[4];
    // Inline, as the table: two more heap blocks for every segment piece otherwise.
    std::optional<CurveFlattener> flattener_;
    std::optional<StrokeLines> lines_;
    int line_piece_ = 0;  // the flattener piece the lines were built over
    // The edges' widths where the next flattener piece starts: where the last
    // one ended, which its lines found already.
    double start_widths_[2] = {0.0, 0.0};
    WidthCubic first_edge_, second_edge_;
    // Both edges at most linear, found once for the piece: the lines' edge
    // tests pass then, for every flattened piece.
    bool linear_edges_ = false;
    // Both edges constant (any constant-width stroke's) over a flattening of
    // finite length, whose fractions are all finite in [0, 1]: each edge's
    // width is its cubic's c0 at every section, without the cubic's terms.
    bool constant_edges_ = false;
    double constant_widest_ = 0.0;  // their widest, the same for every flattened piece
    int pen_mode_ = 0;
    double pen0_ = 0.0, pen1_ = 0.0;
};

class CornerPiece final : public StrokePiece {
public:
    enum Style { kBevel, kRound, kMiter };
    CornerPiece(Imager& imager, Stroke& stroke, StrokeRenderContext& context, Knot* knot, Style style);
    int kind() const override { return kStrokePiece1; }
    Admission admit(const Imager& imager) const override { return admit_as(*this, imager); }
    void decompose(Imager& imager) override;
    void prepare(Imager& imager) override;
    void first_points(Imager& imager, CurvePoint& first, CurvePoint& second) override;
    double next_points(Imager& imager, CurvePoint& first, CurvePoint& second) override;

    Knot* knot() const { return knot_; }
    Style style() const { return style_; }
    int steps() const { return steps_; }
    bool clipped() const { return clipped_; }

private:
    Knot* knot_;
    Style style_;
    Vector2 point_;
    double w1_ = 0.0, w2_ = 0.0;
    double in_angle_ = 0.0, out_angle_ = 0.0;
    double param_ = 0.0, step_ = 1.0;
    int steps_ = 1;
    int section_ = 0;
    bool clipped_ = false;
    Vector2 miter_[2][2];  // the tip cross-section, or the two clipped ones
};

class CapPiece final : public StrokePiece {
public:
    CapPiece(Imager& imager, Stroke& stroke, StrokeRenderContext& context, StrokeBead* bead, bool is_start, int code);
    int kind() const override { return kStrokePiece0; }
    Admission admit(const Imager& imager) const override { return admit_as(*this, imager); }
    bool is_culled(const Imager& imager) const override;
    void decompose(Imager& imager) override;
    void prepare(Imager& imager) override;
    void first_points(Imager& imager, CurvePoint& first, CurvePoint& second) override;
    // Inline in the piece's own walk, which takes every cross-section through it.
    [[gnu::always_inline]] inline double next_points(Imager& imager, CurvePoint& first, CurvePoint& second) override;
    StrokeBead* start_key() const override { return bead_; }
    StrokeBead* end_key() const override { return bead_; }

    bool is_start() const { return start_; }
    double step() const { return step_; }

private:
    // Inline in the walk's sections: it maps every cross-section of every cap.
    [[gnu::always_inline]] inline void section(Imager& imager, CurvePoint& first, CurvePoint& second) const;

    StrokeBead* bead_;
    bool start_;
    int code_;
    // Plain points: four Vector2 members ran four out-of-line destructors for every cap.
    CurvePoint edge_[2], outer_[2];
    double u_ = 0.0, step_ = 1.0;
    bool prepared_ = false;
};

// Inline for a usual stroke's caps and segments: a heap block for every stroke of every frame otherwise.
using StrokePieceList = SmallArray<std::unique_ptr<StrokePiece>, 8>;

// q turned by the angle of a width slope, atan2(-slope, 1), as a cap turns
// its reach along each edge.
CurvePoint turned_by_slope(const CurvePoint& q, double slope);

// The stroke's pieces in order, linked; false (with the report written and no
// pieces) when the stroke cannot be walked along its curve.
bool split_stroke(Stroke& stroke, Imager& imager, StrokeRenderContext& context, StrokePieceList& pieces);
