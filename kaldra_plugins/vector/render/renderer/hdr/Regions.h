// The content of one interval of a line profile: a start value and a slope
// across the interval, flagged flat when constant; ColourRegion and
// OpacityRegion share their arithmetic through RegionOf.
#pragma once
#include "QORObject.h"
#include "ShadeArithmetic.h"

class QORRegion : public QORObject {
    QOR_DECLARE_CLASS(QORRegion)
public:
    QORRegion() = default;
    explicit QORRegion(QORIStream& in);
    void storer(QOROStream& out) const override;

    bool flat = true;
};

// A region's arithmetic on the start, delta and flat flag of Self: region
// objects and the plain band regions piece tables step at every cross-section
// round alike.
template <class Self, class V>
class RegionSteps {
public:
    V start_value() const { return self().start; }
    V end_value() const { return self().start + self().delta; }
    // start + delta * u, added in place: the product and sum temporaries cost
    // out-of-line destructors, and piece tables take values by the thousand.
    V value_at(double u) const {
        V v = self().start;
        if (!self().flat) add_product(v, self().delta, u);
        return v;
    }
    void add(const Self& r) {
        Self& m = self();
        m.start += r.start;
        if (r.flat) return;
        if (m.flat) {
            m.delta = r.delta;
            m.flat = false;
        } else {
            m.delta += r.delta;
            recompute_flat();
        }
    }
    void subtract(const Self& r) {
        Self& m = self();
        m.start = m.start - r.start;
        if (r.flat) return;
        if (m.flat) {
            m.delta = -r.delta;
            m.flat = false;
        } else {
            m.delta = m.delta - r.delta;
            recompute_flat();
        }
    }
    // As adding a copy of r scaled by f, without the copy.
    void add_scaled(const Self& r, double f) {
        Self& m = self();
        add_product(m.start, r.start, f);
        if (r.flat) return;
        V d = r.delta;
        d *= f;
        // The scaled copy would be flat, and add passes over flat regions' deltas.
        if (shade_is_small(d)) return;
        if (m.flat) {
            m.delta = d;
            m.flat = false;
        } else {
            m.delta += d;
            recompute_flat();
        }
    }
    void scale(double f) {
        Self& m = self();
        m.start *= f;
        if (!m.flat) {
            m.delta *= f;
            recompute_flat();
        }
    }
    void recompute_flat() { self().flat = shade_is_small(self().delta); }

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
};

template <class V>
class RegionOf : public QORRegion, public RegionSteps<RegionOf<V>, V> {
public:
    using Steps = RegionSteps<RegionOf<V>, V>;
    using Steps::recompute_flat;
    RegionOf() = default;
    RegionOf(const V& s, const V& e) : start(s), delta(e - s) { recompute_flat(); }
    explicit RegionOf(QORIStream& in);
    // From the stored ints (see take_stored).
    explicit RegionOf(const int* stored) : start(), delta() { take_stored(stored); }
    void storer(QOROStream& out) const override;

    // Keeps the end value.
    void set_start(const V& v) {
        delta += start - v;
        start = v;
        recompute_flat();
    }
    void set_end(const V& v) {
        delta = v - start;
        recompute_flat();
    }
    void reverse() {
        if (flat) return;
        start = start + delta;
        delta = -delta;
    }
    // The stored form of a region, all ints: the flag, then start's and delta's
    // (the flag taken as stored). Its record holds three objects: itself and
    // its two values.
    static constexpr int kStoredInts = 1 + 2 * V::kStoredInts;
    static constexpr int kStoredObjects = 3;
    void take_stored(const int* v) {
        flat = v[0] != 0;
        start.take_stored(v + 1);
        delta.take_stored(v + 1 + V::kStoredInts);
    }

    V start;
    V delta = V() * 0.0;
};

class ColourRegion : public RegionOf<ColourValue> {
    QOR_DECLARE_CLASS(ColourRegion)
public:
    using RegionOf::RegionOf;
    ColourRegion() = default;
    explicit ColourRegion(QORIStream& in) : RegionOf(in) {}
    QORObject* copy() const override { return new ColourRegion(*this); }
};

class OpacityRegion : public RegionOf<OpacityValue> {
    QOR_DECLARE_CLASS(OpacityRegion)
public:
    using RegionOf::RegionOf;
    OpacityRegion() { start.opacity = 0.0; }
    explicit OpacityRegion(QORIStream& in) : RegionOf(in) {}
    QORObject* copy() const override { return new OpacityRegion(*this); }
};
