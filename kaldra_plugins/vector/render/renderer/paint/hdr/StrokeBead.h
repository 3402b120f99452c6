// One shaping point of a stroke: it sits on a curve bead and carries the
// stroke's extent, colour profile and opacity profile there, each either a key
// set by the user or a value the stroke blends from the nearest keys.
#pragma once
#include <vector>

#include "Extent.h"
#include "LineProfiles.h"
#include "Vector.h"

class Bead;
class BeadCargo;
struct CurvePoint;
class SquidgeSet;
class SquidgeTable;
class Stroke;
class StrokeBead;

namespace bead_kinds {
constexpr int kWidths = 1, kColour = 2, kOpacity = 4, kChanged = 8, kAngle = 16, kNotCopied = 32, kSpans = 64;
constexpr int kCurveUnits = 512;
constexpr int kKeys = kWidths | kColour | kOpacity | kAngle;
}  // namespace bead_kinds

// The stroke beads made while one stroke is read, so that the stroke keeps the
// chain it names and frees the rest; beads read outside a stroke take no
// neighbours read with them.
struct StrokeBeadReads {
    StrokeBeadReads();
    ~StrokeBeadReads();
    StrokeBeadReads(const StrokeBeadReads&) = delete;
    StrokeBeadReads& operator=(const StrokeBeadReads&) = delete;
    static StrokeBeadReads* current();
    std::vector<StrokeBead*> made;
    StrokeBeadReads* outer;
};

class StrokeBead : public QORObject {
    QOR_DECLARE_CLASS(StrokeBead)
public:
    explicit StrokeBead(Bead* bead = nullptr);
    StrokeBead(const StrokeBead& o);
    StrokeBead& operator=(const StrokeBead&) = delete;
    explicit StrokeBead(QORIStream& in);
    ~StrokeBead() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new StrokeBead(*this); }

    void insert_after(StrokeBead* b);
    void insert_before(StrokeBead* b);

    double left();
    double right();
    double angle();
    const ColourLProfile& colour_profile();
    const OpacityLProfile& opacity_profile();
    // The bead's own copy, refreshed by every call: a piece reads it in place,
    // where a copy handed back cost an out-of-line destructor for every bead of every piece.
    const Extent& world_extent();
    // The world extent as the last call of world_extent() left it.
    const Extent& last_world_extent() const { return world_extent_; }
    double span_length();
    Vector2 position() const;
    Vector2 tangent() const;
    Vector2 normal() const;
    Vector2 cross_direction();
    void edge_points(Vector2& first, Vector2& second);
    // As edge_points, given tangent(): the normal is the tangent turned, and a
    // cap that has the tangent already need not evaluate the curve again.
    void edge_points(const Vector2& tangent, Vector2& first, Vector2& second);
    // As that, given world_extent() too, which a cap has taken already; in
    // plain points, which a cap keeps without a destructor for each.
    void edge_points(const Vector2& tangent, const Extent& world, CurvePoint& first, CurvePoint& second);
    double absolute_angle(double a) const;
    double relative_angle(double x) const;
    // Stored widths times this give drawing units; 1 without a transform.
    double transform_scale() const;

    void set_extent(const Extent& e);
    void set_left(double x);
    void set_right(double x);
    void set_angle(double x);
    void set_colour_profile(const ColourLProfile& p);
    void set_opacity_profile(const OpacityLProfile& p);
    void clear_key(int kind);
    void make_key(int kind);
    void notify_changed();
    void clear_changed();

    void interpolate(StrokeBead* a, StrokeBead* b, double s, double h, int kind);
    void copy_from_key(StrokeBead* k, int kind);
    void set_default(int kind);
    void scale_widths(double x);
    void add(const StrokeBead* o, bool take_held);
    void subtract(const StrokeBead* o);
    void blend(const StrokeBead* o, double t);
    void set_bead(Bead* b);
    bool rebind(SquidgeTable* table, SquidgeSet* set);
    int bead_state() const;

    StrokeBead* next() const { return next_; }
    StrokeBead* prev() const { return prev_; }
    void set_links(StrokeBead* p, StrokeBead* n) {
        prev_ = p;
        next_ = n;
    }
    Stroke* stroke() const { return stroke_; }
    void set_stroke(Stroke* s) { stroke_ = s; }
    Bead* bead() const { return bead_; }
    int flags() const { return flags_; }
    int changed() const { return changed_; }
    int held() const { return held_; }
    void set_changed_mask(int c) { changed_ = c; }
    void set_held(int h) { held_ = h; }
    long id() const { return id_; }
    void set_id(long id) { id_ = id; }
    const Extent& stored_extent() const { return extent_; }
    void set_span_length(double l) { span_length_ = l; }
    BeadCargo* cargo() const { return cargo_; }
    void set_cargo(BeadCargo* c) { cargo_ = c; }
    // Takes the bead's cargo off its curve bead and deletes it.
    void release_cargo();

private:
    void refresh(int kind);
    void invalidate_on_stroke(int kind);
    void keyed(int kind);
    bool forward() const;
    bool italic() const;

    StrokeBead* next_ = nullptr;
    StrokeBead* prev_ = nullptr;
    Stroke* stroke_ = nullptr;
    BeadCargo* cargo_ = nullptr;  // belongs to the curve bead
    double span_length_ = 0.0;
    Extent world_extent_;
    Bead* bead_ = nullptr;  // not owned
    int flags_ = 0;
    int changed_ = 0;
    int held_ = 0;
    Extent extent_;
    ColourLProfile colour_;
    OpacityLProfile opacity_;
    long id_ = 0;
};
