// How colour or opacity varies across a stroke's width: breakpoints cutting
// [0, 1] into intervals, each carrying a region. LProfile owns the
// breakpoints; ColourLProfile and OpacityLProfile add one region per interval.
#pragma once
#include "Regions.h"
#include "SmallArray.h"

class LProfile : public QORObject {
    QOR_DECLARE_CLASS(LProfile)
public:
    LProfile() = default;
    LProfile(const LProfile&) = default;
    LProfile& operator=(const LProfile&) = default;

    virtual void split_segment(int, double) {}
    virtual void merge_segments(int) {}
    virtual void reverse();

    int count() const { return count_; }
    const double* breakpoints() const { return breakpoints_.data(); }
    double breakpoint(int i) const { return breakpoints_[static_cast<size_t>(i)]; }
    // n intervals from n + 1 values; none for n <= 0.
    void set_breakpoints(int n, const double* values);
    void assign_breakpoints(const LProfile& other);
    int find_segment(double t) const;
    void split_at(double t);
    bool breakpoints_equal(const LProfile& other) const;
    // The same count and the very same values, as align leaves two profiles.
    bool breakpoints_identical(const LProfile& other) const;

protected:
    explicit LProfile(QORIStream& in) : QORObject(in) {}
    // Reads count and the stored breakpoints; false (stream error set) when the
    // count or the values are damaged.
    bool read_breakpoints(QORIStream& in);
    void write_breakpoints(QOROStream& out) const;
    void insert_breakpoint(int i, double value);
    void erase_breakpoint(int i);
    void reverse_breakpoints();

    int count_ = 0;
    SmallArray<double, 5> breakpoints_;
};

template <class R>
class RegionProfile : public LProfile {
public:
    using Value = decltype(R().start);
    RegionProfile() = default;
    explicit RegionProfile(const Value& c);
    RegionProfile(int n, const double* breakpoints, const R* regions);
    // As assigning RegionProfile(c), in place: every bead a stroke gives its
    // default profile would build, move and drop a profile and its regions.
    void set_constant(const Value& c);

    void split_segment(int i, double u) override;
    void merge_segments(int i) override;
    void reverse() override;

    const R& region_ref(int i) const { return regions_[static_cast<size_t>(i)]; }
    R region(int i) const { return regions_[static_cast<size_t>(i)]; }
    R sub_region(int i, double u0, double u1) const;
    // The value at profile parameter t, as the editors read it.
    Value value_at(double t) const;

    RegionProfile& operator+=(const RegionProfile& q);
    // As += a copy of q scaled by f; no copy when the breakpoints already agree.
    RegionProfile& add_scaled(const RegionProfile& q, double f);
    RegionProfile& operator-=(const RegionProfile& q);
    RegionProfile& operator*=(double f);
    bool operator==(const RegionProfile& o) const;
    bool operator!=(const RegionProfile& o) const { return !(*this == o); }
    // Keeps the first n intervals.
    void truncate(int n);
    // Reads an embedded profile into this one (the stream's embedded form),
    // falling back to one interval of fallback when the body is damaged.
    void read_in_place(QORIStream& in, const Value& fallback);

protected:
    RegionProfile(QORIStream& in, const Value& fallback) : LProfile(in) { read_body(in, fallback); }
    // The stream body after the root part; a damaged body leaves the one-interval
    // default profile of fallback and sets the stream's error.
    void read_body(QORIStream& in, const Value& fallback);
    void write_body(QOROStream& out) const;
    SmallArray<R, 4> regions_;

private:
    // Aligns this and c, a copy of its own, and adds c's regions.
    void add_aligned(RegionProfile& c);
};

class ColourLProfile : public RegionProfile<ColourRegion> {
    QOR_DECLARE_CLASS(ColourLProfile)
public:
    using RegionProfile::RegionProfile;
    ColourLProfile() = default;
    explicit ColourLProfile(QORIStream& in) : RegionProfile(in, ColourValue(0.0, 0.0, 0.0)) {}
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new ColourLProfile(*this); }
};

class OpacityLProfile : public RegionProfile<OpacityRegion> {
    QOR_DECLARE_CLASS(OpacityLProfile)
public:
    using RegionProfile::RegionProfile;
    OpacityLProfile() = default;
    explicit OpacityLProfile(QORIStream& in) : RegionProfile(in, OpacityValue(1.0)) {}
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new OpacityLProfile(*this); }
};

// Gives both profiles the union of their breakpoints.
template <class P>
void align(P& a, P& b);
