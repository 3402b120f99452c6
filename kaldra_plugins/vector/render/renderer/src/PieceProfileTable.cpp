#include "PieceProfileTable.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {
constexpr double kEps = 1e-6;

QuadColour plain(const ColourValue& c) { return quad_colour(c); }
QuadOpacity plain(const OpacityValue& o) { return quad_opacity(o); }

// A region as a band of plain numbers.
template <class Region>
auto band_of(const Region& r) {
    BandRegion<decltype(plain(r.start))> b;
    b.start = plain(r.start);
    b.delta = plain(r.delta);
    b.flat = r.flat;
    return b;
}

// A band as a profile without intervals gives it, the region's default.
void set_default(BandColour& b) { b = band_of(ColourRegion()); }
void set_default(BandOpacity& b) { b = band_of(OpacityRegion()); }

// Region b cut to its part over u0..u1, as a profile's sub_region makes it;
// in place, where a band taken and given back by value cost two copies of it
// for every band of every piece's table.
template <class B>
void cut_band(B& b, double u0, double u1) {
    if (b.flat) return;
    const auto s = b.value_at(u0), e = b.value_at(u1);
    b.start = s;
    b.delta = e - s;
    b.recompute_flat();
}

ColourRegion region_of(const BandColour& b) {
    ColourRegion r;
    r.start = ColourValue(b.start.red, b.start.green, b.start.blue);
    r.delta = ColourValue(b.delta.red, b.delta.green, b.delta.blue);
    r.flat = b.flat;
    return r;
}
OpacityRegion region_of(const BandOpacity& b) {
    OpacityRegion r;
    r.start = OpacityValue(b.start.opacity);
    r.delta = OpacityValue(b.delta.opacity);
    r.flat = b.flat;
    return r;
}

template <class P, class B, std::size_t N>
P profile_of(int bands, const double* breakpoints, const SmallArray<B, N>& regions) {
    std::vector<decltype(region_of(regions[0]))> r;
    r.reserve(regions.size());
    for (const B& b : regions) r.push_back(region_of(b));
    return P(bands, breakpoints, r.data());
}

// As the profiles blend: a copy of a scaled by 1 - f, with b scaled by f added.
template <class P>
P blend(const P& a, const P& b, double f) {
    P x(a);
    x *= 1.0 - f;
    x.add_scaled(b, f);
    return x;
}

// A profile read as it is.
template <class P>
struct Profile {
    const P& p;
    int count() const { return p.count(); }
    const double* breakpoints() const { return p.breakpoints(); }
    auto band(int i) const { return band_of(p.region_ref(i)); }
};

// Whether two profiles read are one: a cap's table has its bead's on both
// sides, and the second resamples as the first did.
template <class C>
bool same_source(const C&, const C&) {
    return false;
}
template <class P>
bool same_source(const Profile<P>& a, const Profile<P>& b) {
    return &a.p == &b.p;
}

// The blend of profiles a and b at f, for profiles of the very same
// breakpoints: the blend keeps a's, and each region is a's scaled by 1 - f
// with b's scaled by f added, as the profiles' own arithmetic does it. Each
// band is blended as the table reads it, where a list of them was built and
// copied again for every blend of every piece.
template <class P, class B>
struct Blend {
    Blend(const P& a, const P& b, double f) : a(a), b(b), f(f) {}
    int count() const { return a.count(); }
    const double* breakpoints() const { return a.breakpoints(); }
    B band(int i) const {
        B r = band_of(a.region_ref(i));
        r.scale(1.0 - f);
        r.add_scaled(band_of(b.region_ref(i)), f);
        return r;
    }
    const P& a;
    const P& b;
    double f;
};

// A profile's breakpoints and bands in plain numbers, cut and added as the
// profiles' own split_at, align and add do it, step for step: beads of other
// bands (any shaded stroke) blend without a profile copy, two breakpoint
// copies and a region object for every cut of every piece's four blends.
template <class B>
struct PlainProfile {
    // Room for the cuts of two profiles of four bands each: a blend of beads
    // of other bands cuts each at the other's breakpoints.
    SmallArray<double, 8> bp;
    SmallArray<B, 8> r;

    template <class P>
    PlainProfile(const P& p, double f) {
        bp.assign(p.breakpoints(), p.breakpoints() + p.count() + 1);
        r.reserve(static_cast<size_t>(p.count()));
        for (int i = 0; i < p.count(); ++i) {
            B b = band_of(p.region_ref(i));
            b.scale(f);
            r.push_back(b);
        }
    }
    int count() const { return static_cast<int>(r.size()); }
    // LProfile::split_at, then RegionProfile::split_segment.
    void split_at(double t) {
        const int n = count();
        if (n < 1) return;
        int i = 0;
        if (n >= 2) {
            i = n - 1;
            while (i > 0 && !(bp[static_cast<size_t>(i)] <= t)) --i;
        }
        const double a = bp[static_cast<size_t>(i)], b = bp[static_cast<size_t>(i) + 1];
        const double u = b - a != 0.0 ? (t - a) / (b - a) : 0.0;
        bp.insert(bp.begin() + i + 1, a + (b - a) * u);
        B& first = r[static_cast<size_t>(i)];
        auto m = first.start;
        m *= 1.0 - u;
        add_product(m, first.end_value(), u);
        B second = first;
        second.delta += second.start - m;
        second.start = m;
        second.recompute_flat();
        first.delta = m - first.start;
        first.recompute_flat();
        r.insert(r.begin() + i + 1, second);
    }
    void truncate(int n) {
        if (n < 0 || n >= count()) return;
        bp.resize(static_cast<size_t>(n) + 1);
        r.resize(static_cast<size_t>(n));
    }
};

// The blend of profiles a and b at f (each of at least one interval) on other
// breakpoints: a's regions scaled by 1 - f and a copy of b's scaled by f, both
// cut at each other's breakpoints as align cuts them, b's added to a's.
template <class P, class B>
struct AlignedBlend {
    AlignedBlend(const P& a, const P& b, double f) : x(a, 1.0 - f) {
        PlainProfile<B> c(b, f);
        const double* const ca = a.breakpoints();
        const double* const cb = b.breakpoints();
        const size_t na = static_cast<size_t>(a.count()) + 1, nb = static_cast<size_t>(b.count()) + 1;
        size_t i = 1, j = 1;
        double u = ca[1], v = cb[1];
        while (!(u >= 1.0 && v >= 1.0) && i < na && j < nb) {
            if (u < v) {
                c.split_at(u);
                if (++i < na) u = ca[i];
            } else if (u > v) {
                x.split_at(v);
                if (++j < nb) v = cb[j];
            } else {
                ++i;
                ++j;
                if (i < na) u = ca[i];
                if (j < nb) v = cb[j];
            }
        }
        if (x.count() != c.count()) {
            const int n = std::min(x.count(), c.count());
            x.truncate(n);
            c.truncate(n);
        }
        const size_t n = std::min(x.r.size(), c.r.size());
        for (size_t k = 0; k < n; ++k) x.r[k].add(c.r[k]);
    }
    int count() const { return x.count(); }
    const double* breakpoints() const { return x.bp.data(); }
    const B& band(int i) const { return x.r[static_cast<size_t>(i)]; }
    PlainProfile<B> x;
};

// Either blend of a bead pair's profiles, as the profiles' add_scaled chooses.
template <class P, class B>
struct BeadBlend {
    // identical: a's breakpoints are b's.
    BeadBlend(const P& a, const P& b, double f, bool identical) {
        if (identical)
            same.emplace(a, b, f);
        else
            other.emplace(a, b, f);
    }
    int count() const { return same ? same->count() : other->count(); }
    const double* breakpoints() const { return same ? same->breakpoints() : other->breakpoints(); }
    B band(int i) const { return same ? same->band(i) : other->band(i); }
    std::optional<Blend<P, B>> same;
    std::optional<AlignedBlend<P, B>> other;
};
}  // namespace

namespace {
// out = d scaled by s with a added, as a copy of d taking scale(s) then add(a)
// makes it, step for step, in locals: the copy and the steps went through out's
// memory for every band of every cross-section.
template <class B>
[[gnu::always_inline]] inline void blend_band(B& out, const B& d, const B& a, double s) {
    auto start = d.start;
    start *= s;
    start += a.start;
    auto delta = d.delta;
    bool flat = d.flat;
    if (!flat) {
        delta *= s;
        flat = shade_is_small(delta);
    }
    if (!a.flat) {
        if (flat) {
            delta = a.delta;
            flat = false;
        } else {
            delta += a.delta;
            flat = shade_is_small(delta);
        }
    }
    out.start = start;
    out.delta = delta;
    out.flat = flat;
}
}  // namespace

PieceProfileTable::PieceProfileTable(const ColourLProfile& ca, const ColourLProfile& cb, const OpacityLProfile& oa,
                                     const OpacityLProfile& ob, double f0, double f1) {
    // Beads of the same bands (the usual stroke) blend without profile copies.
    const bool colours_same = ca.breakpoints_identical(cb), opacities_same = oa.breakpoints_identical(ob);
    if (colours_same && opacities_same) {
        using C = Blend<ColourLProfile, BandColour>;
        using O = Blend<OpacityLProfile, BandOpacity>;
        build(C(ca, cb, f0), C(ca, cb, f1), O(oa, ob, f0), O(oa, ob, f1));
        return;
    }
    // Other bands blend in plain numbers too, unless a profile has no interval.
    if (ca.count() >= 1 && cb.count() >= 1 && oa.count() >= 1 && ob.count() >= 1) {
        using C = BeadBlend<ColourLProfile, BandColour>;
        using O = BeadBlend<OpacityLProfile, BandOpacity>;
        build(C(ca, cb, f0, colours_same), C(ca, cb, f1, colours_same), O(oa, ob, f0, opacities_same),
              O(oa, ob, f1, opacities_same));
        return;
    }
    const ColourLProfile c0 = blend(ca, cb, f0), c1 = blend(ca, cb, f1);
    const OpacityLProfile o0 = blend(oa, ob, f0), o1 = blend(oa, ob, f1);
    build(Profile<ColourLProfile>{c0}, Profile<ColourLProfile>{c1}, Profile<OpacityLProfile>{o0},
          Profile<OpacityLProfile>{o1});
}

PieceProfileTable::PieceProfileTable(const ColourLProfile& c0, const ColourLProfile& c1, const OpacityLProfile& o0,
                                     const OpacityLProfile& o1) {
    build(Profile<ColourLProfile>{c0}, Profile<ColourLProfile>{c1}, Profile<OpacityLProfile>{o0},
          Profile<OpacityLProfile>{o1});
}

PieceProfileTable::PieceProfileTable(const ColourLProfile& c0, const ColourLProfile& c1, const OpacityLProfile& o0,
                                     const OpacityLProfile& o1, Merged) {
    build(Profile<ColourLProfile>{c0}, Profile<ColourLProfile>{c1}, Profile<OpacityLProfile>{o0},
          Profile<OpacityLProfile>{o1}, true);
}

namespace {
// One interval from 0 to 1, as a single-band stroke's profiles all are.
template <class P>
bool whole(const P& p) {
    return p.count() == 1 && p.breakpoints()[0] == 0.0 && p.breakpoints()[1] == 1.0;
}
}  // namespace

template <class S, class B, std::size_t N>
void PieceProfileTable::whole_band(const S& profile, SmallArray<B, N>& out) {
    // As resample takes a whole band: from 0 to 1 of its region.
    out.push_back(profile.band(0));
    cut_band(out.back(), 0.0, 1.0);
}

template <class C, class O>
void PieceProfileTable::build(const C& c0, const C& c1, const O& o0, const O& o1, bool merge) {
    // One whole band in every profile (every piece of a single-band stroke):
    // the merge gives 0 and 1, and each resampling the profile's one band over
    // all of it, taken without the merge's and the resampling's loops.
    const bool whole_bands = !merge && whole(c0) && whole(c1) && whole(o0) && whole(o1);
    breakpoints_.push_back(0.0);
    if (!whole_bands) {
        // Merge the four breakpoint lists; the first profile wins ties.
        const int counts[4] = {c0.count(), c1.count(), o0.count(), o1.count()};
        const double* const lists[4] = {c0.breakpoints(), c1.breakpoints(), o0.breakpoints(), o1.breakpoints()};
        int cursor[4] = {0, 0, 0, 0};
        // A list the one before it holds already (a blend's two ends, a cap's two
        // sides) adds nothing, its ties going to the first: it starts used up.
        for (int i : {1, 3})
            if (lists[i] == lists[i - 1] && counts[i] == counts[i - 1]) cursor[i] = counts[i] + 1;
        for (;;) {
            int best = -1;
            double v = 0.0;
            for (int i = 0; i < 4; ++i) {
                if (cursor[i] > counts[i]) continue;
                const double b = lists[i][cursor[i]];
                if (best < 0 || b < v) {
                    best = i;
                    v = b;
                }
            }
            if (best < 0 || !(v <= 0.999999)) break;
            if (v > breakpoints_.back() + kEps) breakpoints_.push_back(v);
            ++cursor[best];
        }
    }
    breakpoints_.push_back(1.0);
    const auto take = [this, whole_bands](const auto& profile, auto& out) {
        if (whole_bands)
            whole_band(profile, out);
        else
            resample(profile, out);
    };
    take(c0, at_first_.colours);
    take(o0, at_first_.opacities);
    if (same_source(c0, c1))
        difference_.colours = at_first_.colours;
    else
        take(c1, difference_.colours);
    if (same_source(o0, o1))
        difference_.opacities = at_first_.opacities;
    else
        take(o1, difference_.opacities);
    const size_t n = breakpoints_.size() - 1;
    // Each band's flag appended as it is found: an assign of zeros first was a
    // library call for every table.
    constant_.clear();
    constant_.reserve(n);
    still_ = true;
    for (size_t k = 0; k < n; ++k) {
        BandColour& cb = difference_.colours[k];
        BandOpacity& ob = difference_.opacities[k];
        const BandColour& ca = at_first_.colours[k];
        const BandOpacity& oa = at_first_.opacities[k];
        // Decided on the second profiles' regions, before they become differences.
        constant_.push_back(ca.flat && cb.flat && oa.flat && ob.flat && shade_near(ca.start, cb.start) &&
                            shade_near(oa.start, ob.start));
        cb.subtract(ca);
        ob.subtract(oa);
        still_ = still_ && cb.flat && ob.flat && cb.start.red == 0.0 && cb.start.green == 0.0 &&
                 cb.start.blue == 0.0 && ob.start.opacity == 0.0;
    }
    // Apart, for a table that is not still as a whole.
    colours_still_ = opacities_still_ = still_;
    if (!still_) {
        colours_still_ = opacities_still_ = true;
        for (size_t k = 0; k < n; ++k) {
            const BandColour& cb = difference_.colours[k];
            const BandOpacity& ob = difference_.opacities[k];
            colours_still_ = colours_still_ && cb.flat && cb.start.red == 0.0 && cb.start.green == 0.0 &&
                             cb.start.blue == 0.0;
            opacities_still_ = opacities_still_ && ob.flat && ob.start.opacity == 0.0;
        }
    }
    sampled_[0] = at_first_;
    sampled_[1] = at_first_;
}

template <class S, class B, std::size_t N>
void PieceProfileTable::resample(const S& profile, SmallArray<B, N>& out) const {
    const size_t bands = breakpoints_.size() - 1;
    out.clear();
    out.reserve(bands);
    const int n = profile.count();
    if (n <= 0) {
        B none;
        set_default(none);
        out.assign(bands, none);
        return;
    }
    int i = 0;
    const double* const bp = profile.breakpoints();
    double start = bp[0], end = bp[1], u_prev = 0.0;
    for (size_t k = 0; k < bands; ++k) {
        const double b = breakpoints_[k + 1];
        double u0 = u_prev;
        if (b > end + kEps) {
            // Move on to the interval that reaches b, passing over empty ones.
            while (i + 1 < n) {
                ++i;
                start = end;
                end = bp[i + 1];
                if (end > start && !(end < b - kEps)) break;
            }
            u0 = 0.0;
        }
        const double width = end - start;
        double u1 = width > 0.0 ? (b - start) / width : 1.0;
        u1 = std::clamp(u1, 0.0, 1.0);
        out.push_back(profile.band(i));
        cut_band(out.back(), u0, u1);
        u_prev = u1;
    }
}

int PieceProfileTable::band_at(double x) const {
    const int last = band_count() - 1;
    for (int k = 0; k < last; ++k)
        if (x <= breakpoints_[static_cast<size_t>(k) + 1]) return k;
    return std::max(last, 0);
}

void PieceProfileTable::blend_into_current(double s) {
    BandRegions& out = sampled_[current_];
    const size_t n = difference_.colours.size();
    const bool alike_here = alike(s);
    // The still kind's bands, when one kind alone is still, hold its one
    // sample in both samples already. A still table blends only its first two
    // samples in a row alike.
    if (still_ || !alike_here || still_samples_ < 2 || !(colours_still_ || opacities_still_)) {
        still_samples_ = alike_here ? std::min(still_samples_ + 1, 2) : 0;
        for (size_t k = 0; k < n; ++k) {
            blend_band(out.colours[k], difference_.colours[k], at_first_.colours[k], s);
            blend_band(out.opacities[k], difference_.opacities[k], at_first_.opacities[k], s);
        }
    } else if (opacities_still_) {
        for (size_t k = 0; k < n; ++k) blend_band(out.colours[k], difference_.colours[k], at_first_.colours[k], s);
    } else {
        for (size_t k = 0; k < n; ++k)
            blend_band(out.opacities[k], difference_.opacities[k], at_first_.opacities[k], s);
    }
}

ColourLProfile PieceProfileTable::current_colour_profile(double s) {
    sample(s);
    return profile_of<ColourLProfile>(band_count(), breakpoints_.data(), current().colours);
}

OpacityLProfile PieceProfileTable::current_opacity_profile(double s) {
    sample(s);
    return profile_of<OpacityLProfile>(band_count(), breakpoints_.data(), current().opacities);
}
