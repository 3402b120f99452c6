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

template <class V>
class RegionOf : public QORRegion {
public:
    RegionOf() = default;
    RegionOf(const V& s, const V& e) : start(s), delta(e - s) { recompute_flat(); }
    explicit RegionOf(QORIStream& in);
    // From the stored ints (see take_stored).
    explicit RegionOf(const int* stored) : start(), delta() { take_stored(stored); }
    void storer(QOROStream& out) const override;

    V start_value() const { return start; }
    V end_value() const { return start + delta; }
    // start + delta * u, added in place: the product and sum temporaries cost
    // out-of-line destructors, and piece tables take values by the thousand.
    V value_at(double u) const {
        V v = start;
        if (!flat) add_product(v, delta, u);
        return v;
    }
    // Keeps the end value.
    void set_start(const V& v) {
        delta = delta + (start - v);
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
    void add(const RegionOf& r);
    // As adding a copy of r scaled by f, without the copy.
    void add_scaled(const RegionOf& r, double f);
    void subtract(const RegionOf& r);
    void scale(double f) {
        start *= f;
        if (!flat) {
            delta *= f;
            recompute_flat();
        }
    }
    void recompute_flat() { flat = shade_is_small(delta); }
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

template <class V>
void RegionOf<V>::add(const RegionOf& r) {
    start += r.start;
    if (r.flat) return;
    if (flat) {
        delta = r.delta;
        flat = false;
    } else {
        delta += r.delta;
        recompute_flat();
    }
}

template <class V>
void RegionOf<V>::add_scaled(const RegionOf& r, double f) {
    add_product(start, r.start, f);
    if (r.flat) return;
    V d = r.delta;
    d *= f;
    // The scaled copy would be flat, and add passes over flat regions' deltas.
    if (shade_is_small(d)) return;
    if (flat) {
        delta = d;
        flat = false;
    } else {
        delta += d;
        recompute_flat();
    }
}

template <class V>
void RegionOf<V>::subtract(const RegionOf& r) {
    start = start - r.start;
    if (r.flat) return;
    if (flat) {
        delta = -r.delta;
        flat = false;
    } else {
        delta = delta - r.delta;
        recompute_flat();
    }
}
