// Numeric tracks: the animated values of node parameters (positions, angles,
// scales, widths, small vectors), with limits and defaults per component, the
// unit type and precision used to show them, and the policy that computes the
// frames between keys. Node code reads parameters through value and value_at.
#pragma once
#include <functional>
#include <memory>

#include "MeasureUnits.h"
#include "SubColPrefs.h"
#include "SubColumn.h"
#include "Vector.h"

// Adds numbers to the key cells that SubColumn keeps: limits and defaults by component, a unit
// object, and a policy for the frames between keys. Small virtual answers such as is_angle, is_x
// and is_vertical tell callers what kind of number they are reading, without casts. The subclasses
// differ in those answers, in the keys they make through new_key_cell and in their component
// count: the x and y tracks pass 1 to the base constructor, the t track passes 2. Display settings
// travel separately, as a NumericSubColPrefs that make_prefs creates and apply_prefs takes back.
class Fairing;
class NumericColumnPolicy;
class RatioColumnData;

// True for the type codes of the numeric track family.
bool is_numeric_type(int code);

class NumericSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(NumericSubColumn)
public:
    explicit NumericSubColumn(int n = 1);
    // Written by hand because units_ is a unique_ptr and can't be copied by default. The defaulted
    // copy constructors of the subclasses run this one too, so a field added to this class must be
    // dealt with here or clones will lose it.
    NumericSubColumn(const NumericSubColumn& other);
    explicit NumericSubColumn(QORIStream& in);
    ~NumericSubColumn() override;
    void storer(QOROStream& out) const override;

    // SubColumn::copy forwards to clone, so a subclass that forgot to override this would be
    // copied as a plain NumericSubColumn and lose its type.
    SubColumn* clone() const override { return new NumericSubColumn(*this); }
    // Tracks and their key cells use matching codes: 3 here and in NumericKeyCell, 12 for angles,
    // 11 for scales, 13 for widths and 21 for the t track.
    int type_code() const override { return 3; }
    QORString title() const override;
    KeyCell* new_key_cell(int id) override;
    void insert_key_cell(KeyCell* key, int f) override;
    bool has_modified_cells() override;
    SubColPrefs* make_prefs() const override;
    // The argument has the base type, so a cast to NumericSubColPrefs is needed before its
    // measure_type and precision can be read.
    void apply_prefs(const SubColPrefs& prefs) override;
    void resolve_links() override;
    void drop_dead_links() override;

    // Component 1, the second, counts as vertical by default, so a two-component track answers
    // false for 0 and true for 1. A one-component track has just index 0 and must override this to
    // be vertical.
    virtual bool is_vertical(int component) const { return component == 1; }
    virtual bool is_x(int) const { return false; }
    virtual bool is_xy(int) const { return false; }
    virtual bool is_path(int) const { return false; }
    virtual int measure_type() const { return measure_type_; }
    virtual int precision() const { return precision_; }
    virtual double value(int component, int frame);
    virtual bool is_angle() const { return false; }
    virtual bool is_scale() const { return false; }
    virtual double default_value(int component) const;
    // Null unless the track has one component, enough points and frames.
    virtual Fairing* make_timing_graph();
    virtual void value_range(double& lo, double& hi) const;

    void set_measure_type(int type);
    void set_precision(int decimals);
    void set_policy(NumericColumnPolicy* policy);
    NumericColumnPolicy* policy() const { return policy_; }
    Vector value_at(int frame);
    // Computed afresh, with mid-frame sampling off.
    double value_unbuffered(int component, int frame);
    bool depends_on(const NumericSubColumn* other) const;
    std::vector<KeyCell*> linked_keys() const;

    int components() const { return components_; }
    // Dereferences units_ with no null test, so each constructor has to leave it filled before a
    // caller can ask for the units.
    const MeasureUnits& units() const { return *units_; }
    // The views set the aspect, decimals and field width they show with.
    MeasureUnits& units() { return *units_; }
    const Vector& minimum() const { return minimum_; }
    const Vector& maximum() const { return maximum_; }
    const Vector& defaults() const { return defaults_; }
    bool keys_interpolate() const { return keys_interpolate_; }
    void set_keys_interpolate(bool on) { keys_interpolate_ = on; }
    bool column_ratio_active() const { return column_ratio_active_; }
    RatioColumnData* column_ratio() const { return column_ratio_; }
    double graph_min() const { return graph_min_; }
    double graph_max() const { return graph_max_; }
    // For nodes that narrow or widen the range of their tracks.
    void set_limits(const Vector& lo, const Vector& hi) {
        // Both bounds are stored as given. The caller supplies one entry per component with lo not
        // above hi; keys already in the track are not revisited here.
        minimum_ = lo;
        maximum_ = hi;
    }
    // For nodes whose tracks start elsewhere than the kind's default.
    void set_defaults(const Vector& v) { defaults_ = v; }

protected:
    void set_minimum(const Vector& v) { minimum_ = v; }
    // Writable access, so that a subclass can change one component's default in place and leave
    // the others alone.
    Vector& defaults_vector() { return defaults_; }
    // For members whose new keys hold unless the track lets them interpolate.
    void hold_unless_interpolating(KeyCell* key) const;
    // The graph of the values keys give over [lo, hi], held keys taking two
    // points; its range is kept as the last graph's.
    Fairing* timing_graph(const std::function<double(KeyCell*)>& value_of,
                          const std::function<bool(KeyCell*)>& held, double lo, double hi);

private:
    void build_units();

    std::unique_ptr<MeasureUnits> units_;
    int components_ = 1;
    int measure_type_ = 1;
    int precision_ = 2;
    // A policy points back to a single track, so two tracks can't share one: a copied track needs
    // its own, made with clone_for.
    NumericColumnPolicy* policy_ = nullptr;
    bool column_ratio_active_ = false;
    // Also bound to one track, through its owner pointer, and therefore has a clone_for of its own
    // for when the track is copied.
    RatioColumnData* column_ratio_ = nullptr;
    // The range starts as 0 to 0, which is empty, so it is of use to a reader once a graph has
    // been made.
    double graph_min_ = 0.0;
    double graph_max_ = 0.0;
    bool keys_interpolate_ = true;
    Vector minimum_;
    Vector maximum_;
    Vector defaults_;
};

class AngleSubColumn : public NumericSubColumn {
    QOR_DECLARE_CLASS(AngleSubColumn)
public:
    AngleSubColumn();
    AngleSubColumn(const AngleSubColumn& other) = default;
    // Reads what the base reads, which matches the lack of a storer override in this class. A
    // class that does override storer must read the same fields in the same order in its stream
    // constructor, or what follows in the stream is misread.
    explicit AngleSubColumn(QORIStream& in) : NumericSubColumn(in) {}
    ~AngleSubColumn() override;
    SubColumn* clone() const override { return new AngleSubColumn(*this); }
    int type_code() const override { return 12; }
    KeyCell* new_key_cell(int id) override;
    bool is_angle() const override { return true; }
};

class ScaleSubColumn : public NumericSubColumn {
    QOR_DECLARE_CLASS(ScaleSubColumn)
public:
    ScaleSubColumn();
    ScaleSubColumn(const ScaleSubColumn& other) = default;
    explicit ScaleSubColumn(QORIStream& in);
    ~ScaleSubColumn() override;
    void storer(QOROStream& out) const override;
    SubColumn* clone() const override { return new ScaleSubColumn(*this); }
    int type_code() const override { return 11; }
    KeyCell* new_key_cell(int id) override;
    bool is_scale() const override { return true; }
};

class WidthSubColumn : public NumericSubColumn {
    QOR_DECLARE_CLASS(WidthSubColumn)
public:
    WidthSubColumn();
    WidthSubColumn(const WidthSubColumn& other) = default;
    explicit WidthSubColumn(QORIStream& in);
    ~WidthSubColumn() override;
    void storer(QOROStream& out) const override;
    SubColumn* clone() const override { return new WidthSubColumn(*this); }
    int type_code() const override { return 13; }
    KeyCell* new_key_cell(int id) override;
    // A width runs across the picture, so even component 1, which the base would call vertical, is
    // not.
    bool is_vertical(int) const override { return false; }
    // Bypasses the defaults vector, so set_defaults does not change this answer but set_width
    // does: after set_width(1000), default_value(0) is 1000.
    double default_value(int) const override { return width_; }
    void set_width(double w) { width_ = w; }
    double width() const { return width_; }

private:
    double width_ = 720.0;
};

class NumericXSubColumn : public NumericSubColumn {
    QOR_DECLARE_CLASS(NumericXSubColumn)
public:
    NumericXSubColumn() : NumericSubColumn(1) {}
    NumericXSubColumn(const NumericXSubColumn& other) = default;
    explicit NumericXSubColumn(QORIStream& in);
    ~NumericXSubColumn() override;
    void storer(QOROStream& out) const override;
    SubColumn* clone() const override { return new NumericXSubColumn(*this); }
    // The y track returns 22 as well, so the code alone can't tell the two apart. Ask is_x, which
    // is true here and false there.
    int type_code() const override { return 22; }
    KeyCell* new_key_cell(int id) override;
    bool is_x(int) const override { return true; }
};

class NumericYSubColumn : public NumericSubColumn {
    QOR_DECLARE_CLASS(NumericYSubColumn)
public:
    NumericYSubColumn() : NumericSubColumn(1) {}
    NumericYSubColumn(const NumericYSubColumn& other) = default;
    explicit NumericYSubColumn(QORIStream& in);
    ~NumericYSubColumn() override;
    void storer(QOROStream& out) const override;
    SubColumn* clone() const override { return new NumericYSubColumn(*this); }
    int type_code() const override { return 22; }
    KeyCell* new_key_cell(int id) override;
    // The track's sole component is 0, which the base would report as not vertical.
    bool is_vertical(int) const override { return true; }
};

class NumericTSubColumn : public NumericSubColumn {
    QOR_DECLARE_CLASS(NumericTSubColumn)
public:
    // Two components, of which the inherited is_vertical picks the second. is_xy is true for both,
    // while is_x stays false even for the first.
    NumericTSubColumn() : NumericSubColumn(2) {}
    NumericTSubColumn(const NumericTSubColumn& other) = default;
    explicit NumericTSubColumn(QORIStream& in) : NumericSubColumn(in) {}
    ~NumericTSubColumn() override;
    SubColumn* clone() const override { return new NumericTSubColumn(*this); }
    int type_code() const override { return 21; }
    KeyCell* new_key_cell(int id) override;
    bool is_xy(int) const override { return true; }
};

// The display settings of one numeric track.
class NumericSubColPrefs : public SubColPrefs {
    QOR_DECLARE_CLASS(NumericSubColPrefs)
public:
    // These defaults repeat the initial measure_type_ and precision_ of NumericSubColumn; change
    // them together.
    NumericSubColPrefs(int type = 1, int decimals = 2) : measure_type(type), precision(decimals) {}
    explicit NumericSubColPrefs(QORIStream& in);
    ~NumericSubColPrefs() override;
    void storer(QOROStream& out) const override;
    int measure_type;
    int precision;
};
