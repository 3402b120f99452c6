/*
 * Keeps values that vary along [0, 1] as segments: count_ of them lie between count_ + 1 ordered
 * breakpoints, with one region per segment running from a start value to an end value. The base
 * class handles the breakpoints and the region template keeps its list in step, so a change to one
 * needs the matching change to the other. Sums and differences bring both profiles to common
 * breakpoints through align, which reaches split_segment by way of split_at, then work region by
 * region. Reading checks the breakpoints before it builds regions, and leaves a constant profile
 * when the stream fails.
 */
#include "LineProfiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ElementTraits.h"
#include "QORClass.h"
#include "StreamRefs.h"

QOR_DEFINE_ABSTRACT_CLASS(LProfile, "QORObject", -1)
QOR_DEFINE_CLASS(ColourLProfile, "LProfile", -1)
QOR_DEFINE_CLASS(OpacityLProfile, "LProfile", -1)

void LProfile::set_breakpoints(int n, const double* values) {
    count_ = n > 0 ? n : 0;
    breakpoints_.clear();
    // For n segments the caller supplies n + 1 values, both ends included; with n zero or less the
    // profile is left empty.
    if (n > 0) breakpoints_.assign(values, values + n + 1);
}

void LProfile::assign_breakpoints(const LProfile& other) {
    if (&other == this) return;
    count_ = other.count_;
    breakpoints_ = other.breakpoints_;
}

// Searches down from the last segment, so a t on a shared or repeated breakpoint belongs to the
// last segment starting there: with 0, 0.5, 0.5, 1 a t of 0.5 gives 2. A t before the start gives
// 0 and one past the end gives the last segment. An empty profile also gives 0, so callers check
// count_ first.
int LProfile::find_segment(double t) const {
    if (count_ < 2) return 0;
    int i = count_ - 1;
    while (i > 0 && !(breakpoints_[static_cast<size_t>(i)] <= t)) --i;
    return i;
}

void LProfile::split_at(double t) {
    if (count_ < 1) return;
    const int i = find_segment(t);
    const double a = breakpoints_[static_cast<size_t>(i)], b = breakpoints_[static_cast<size_t>(i) + 1];
    // Turns t into a fraction of its own segment: with 0, 0.5, 1 a t of 0.75 falls in segment 1 at
    // u = 0.5. A segment of no width takes u = 0 rather than dividing by zero.
    const double u = b - a != 0.0 ? (t - a) / (b - a) : 0.0;
    split_segment(i, u);
}

// Compares the segments' starts to within 1e-9 and leaves the closing breakpoint out. The test is
// written so that a NaN difference counts as unequal.
bool LProfile::breakpoints_equal(const LProfile& other) const {
    if (count_ != other.count_) return false;
    for (int i = 0; i < count_; ++i) {
        const double d = breakpoints_[static_cast<size_t>(i)] - other.breakpoints_[static_cast<size_t>(i)];
        if (!(d > -1e-9 && d < 1e-9)) return false;
    }
    return true;
}

// Exact, closing breakpoint included: on a match the arithmetic pairs regions by index without
// align.
bool LProfile::breakpoints_identical(const LProfile& other) const {
    if (count_ != other.count_ || breakpoints_.size() != other.breakpoints_.size()) return false;
    return std::equal(breakpoints_.begin(), breakpoints_.end(), other.breakpoints_.begin());
}

void LProfile::reverse() { reverse_breakpoints(); }

void LProfile::reverse_breakpoints() {
    std::reverse(breakpoints_.begin(), breakpoints_.end());
    // The flip alone leaves the values falling; taking each from 1 makes them rise again, so 0,
    // 0.25, 1 becomes 0, 0.75, 1.
    for (double& t : breakpoints_) t = 1.0 - t;
}

// Changes the breakpoints and the count but no region: the caller must add the matching region
// itself.
void LProfile::insert_breakpoint(int i, double value) {
    breakpoints_.insert(breakpoints_.begin() + i, value);
    ++count_;
}

void LProfile::erase_breakpoint(int i) {
    breakpoints_.erase(breakpoints_.begin() + i);
    --count_;
}

bool LProfile::read_breakpoints(QORIStream& in) {
    int n = 0;
    in >> n;
    if (in.error() != 0) return false;
    // The count comes from outside: values are read one by one, so a count the
    // rest of the stream cannot hold ends in the stream's error, not in a huge
    // allocation.
    if (n < 1 || n > kCollectionMaxStoredCount) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return false;
    }
    // Read into storage of the member's kind: a few intervals need no allocation.
    decltype(breakpoints_) values;
    values.reserve(static_cast<size_t>(std::min(n, 64)) + 1);
    for (int i = 0; i < n && in.error() == 0; ++i) {
        double t = 0.0;
        in >> t;
        values.push_back(t);
    }
    if (in.error() != 0) return false;
    // The closing 1.0 is not in the stream, which holds just the n starts.
    values.push_back(1.0);
    // Lookups and alignment walk the breakpoints in order: refuse any that are
    // out of [0, 1] or out of order.
    bool sound = values.front() == 0.0;
    // Equal neighbours pass, as splitting at an existing breakpoint makes segments of no width. A
    // NaN fails the comparisons and is refused.
    for (size_t i = 1; sound && i < values.size(); ++i)
        sound = values[i] >= values[i - 1] && values[i] <= 1.0;
    if (!sound) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return false;
    }
    // The members change only here, after every check, so a failed read leaves the old breakpoints
    // as they were.
    count_ = n;
    breakpoints_ = std::move(values);
    return true;
}

void LProfile::write_breakpoints(QOROStream& out) const {
    out << count_;
    for (int i = 0; i < count_; ++i) out << breakpoints_[static_cast<size_t>(i)];
}

// ---- region profiles ----

template <class R>
RegionProfile<R>::RegionProfile(const Value& c) {
    const double b[2] = {0.0, 1.0};
    set_breakpoints(1, b);
    R r(c, c);
    regions_.assign(1, r);
}

template <class R>
void RegionProfile<R>::set_constant(const Value& c) {
    const double b[2] = {0.0, 1.0};
    set_breakpoints(1, b);
    if (regions_.size() != 1) {
        regions_.clear();
        regions_.push_back(R(c, c));
        return;
    }
    // The one region made over as R(c, c) makes it.
    R& r = regions_[0];
    r.start = c;
    // Zero in the value's own type. The fields are set directly, so the flat mark has to be worked
    // out again afterwards.
    r.delta = c - c;
    r.recompute_flat();
}

template <class R>
RegionProfile<R>::RegionProfile(int n, const double* breakpoints, const R* regions) {
    set_breakpoints(n, breakpoints);
    if (n > 0) regions_.assign(regions, regions + n);
}

template <class R>
void RegionProfile<R>::split_segment(int i, double u) {
    if (i < 0 || i >= count_) return;
    const double a = breakpoints_[static_cast<size_t>(i)], b = breakpoints_[static_cast<size_t>(i) + 1];
    // a and b were read beforehand, since the insertion shifts what follows. Breakpoints 0 and 1
    // split at u = 0.25 become 0, 0.25, 1.
    insert_breakpoint(i + 1, a + (b - a) * u);
    // The first half is the region itself cut short: region copies cost three
    // out-of-line destructors each, and profiles are split by the thousand.
    R& first = regions_[static_cast<size_t>(i)];
    // start * (1 - u) + end * u, rounded alike but without the temporaries.
    Value m = first.start;
    // The value at the cut: a start of 10 and an end of 20 with u = 0.25 give 7.5 + 5 = 12.5.
    m *= 1.0 - u;
    add_product(m, first.end_value(), u);
    // Copied before the first half is cut short, while the region still runs to its old end.
    R second = first;
    second.set_start(m);
    first.set_end(m);
    // Last, because the insertion may move the regions and first refers to one of them.
    regions_.insert(regions_.begin() + i + 1, second);
}

template <class R>
void RegionProfile<R>::merge_segments(int i) {
    if (count_ < 2 || i < 0 || i >= count_ - 1) return;
    // One straight run from the start of i to the end of i + 1; the value at the breakpoint
    // between them is lost. Runs 10 to 20 and 20 to 40 become 10 to 40. It is built before
    // anything is overwritten or erased.
    const R merged(regions_[static_cast<size_t>(i)].start_value(), regions_[static_cast<size_t>(i) + 1].end_value());
    erase_breakpoint(i + 1);
    regions_[static_cast<size_t>(i)] = merged;
    regions_.erase(regions_.begin() + i + 1);
}

template <class R>
void RegionProfile<R>::reverse() {
    // Three turns together: the breakpoints, each region's direction and the regions' order.
    // Without any one of them the values would no longer match their places.
    reverse_breakpoints();
    for (R& r : regions_) r.reverse();
    std::reverse(regions_.begin(), regions_.end());
}

template <class R>
R RegionProfile<R>::sub_region(int i, double u0, double u1) const {
    // u0 and u1 are fractions of segment i, not places along the whole profile, and i is not
    // checked. Part of a flat region is the region itself.
    const R& r = regions_[static_cast<size_t>(i)];
    if (r.flat) return r;
    return R(r.value_at(u0), r.value_at(u1));
}

template <class R>
typename RegionProfile<R>::Value RegionProfile<R>::value_at(double t) const {
    // An empty profile has no segment to look in and gives a default value.
    if (count_ < 1) return Value();
    const int i = find_segment(t);
    const double a = breakpoints_[static_cast<size_t>(i)], b = breakpoints_[static_cast<size_t>(i) + 1];
    const double u = b - a != 0.0 ? (t - a) / (b - a) : 0.0;
    return regions_[static_cast<size_t>(i)].value_at(u);
}

template <class R>
RegionProfile<R>& RegionProfile<R>::operator+=(const RegionProfile& q) {
    if (&q == this) return *this *= 2.0;
    // Aligned already (blends of a stroke's beads mostly are): align would
    // change neither, so the copy it needs is skipped.
    if (breakpoints_identical(q)) {
        const size_t n = std::min(regions_.size(), q.regions_.size());
        for (size_t i = 0; i < n; ++i) regions_[i].add(q.regions_[i]);
        return *this;
    }
    // align may split or shorten both of its arguments, and q is const, so a copy is aligned in
    // its place.
    RegionProfile c(q);
    add_aligned(c);
    return *this;
}

template <class R>
void RegionProfile<R>::add_aligned(RegionProfile& c) {
    align(*this, c);
    const size_t n = std::min(regions_.size(), c.regions_.size());
    for (size_t i = 0; i < n; ++i) regions_[i].add(c.regions_[i]);
}

template <class R>
RegionProfile<R>& RegionProfile<R>::add_scaled(const RegionProfile& q, double f) {
    if (&q == this || !breakpoints_identical(q)) {
        // With q the profile itself, the copy is scaled before anything is added, so the sum uses
        // the old values: f = 0.5 gives 1.5 times the profile.
        RegionProfile c(q);
        c *= f;
        // The scaled copy is aligned itself: += would copy it again.
        if (&q == this) return *this += c;
        add_aligned(c);
        return *this;
    }
    const size_t n = std::min(regions_.size(), q.regions_.size());
    for (size_t i = 0; i < n; ++i) regions_[i].add_scaled(q.regions_[i], f);
    return *this;
}

template <class R>
RegionProfile<R>& RegionProfile<R>::operator-=(const RegionProfile& q) {
    if (&q == this) {
        // Zero throughout, with the breakpoints kept.
        for (R& r : regions_) r = R(r.start * 0.0, r.start * 0.0);
        return *this;
    }
    if (breakpoints_identical(q)) {
        const size_t n = std::min(regions_.size(), q.regions_.size());
        for (size_t i = 0; i < n; ++i) regions_[i].subtract(q.regions_[i]);
        return *this;
    }
    RegionProfile c(q);
    align(*this, c);
    const size_t n = std::min(regions_.size(), c.regions_.size());
    for (size_t i = 0; i < n; ++i) regions_[i].subtract(c.regions_[i]);
    return *this;
}

template <class R>
void RegionProfile<R>::truncate(int n) {
    if (n < 0 || n >= count_) return;
    // Keeps the first n segments. The last kept breakpoint stays where it was and is not moved to
    // 1.
    count_ = n;
    breakpoints_.resize(static_cast<size_t>(n) + 1);
    regions_.resize(static_cast<size_t>(n));
}

template <class R>
RegionProfile<R>& RegionProfile<R>::operator*=(double f) {
    for (R& r : regions_) r.scale(f);
    return *this;
}

template <class R>
bool RegionProfile<R>::operator==(const RegionProfile& o) const {
    if (!breakpoints_equal(o)) return false;
    for (int i = 0; i < count_; ++i) {
        const R& a = regions_[static_cast<size_t>(i)];
        const R& b = o.regions_[static_cast<size_t>(i)];
        if (!shade_near(a.start, b.start)) return false;
        // Two flat regions are settled by their starts, so their deltas are not compared.
        if (!(a.flat && b.flat) && !shade_near(a.delta, b.delta)) return false;
    }
    return true;
}

template <class R>
void RegionProfile<R>::read_body(QORIStream& in, const Value& fallback) {
    if (!read_breakpoints(in)) {
        *this = RegionProfile(fallback);
        return;
    }
    // Each region is built where it is kept (a copy only when it came another
    // way); a damaged body leaves the fallback all the same.
    regions_.clear();
    regions_.reserve(static_cast<size_t>(std::min(count_, 64)));
    for (int i = 0; i < count_ && in.error() == 0; ++i) {
        const bool read = regions_.emplace_back_with([&in](void* at) {
            // Mostly the record lies whole in memory: its ints straight into the region.
            int stored[R::kStoredInts];
            if (in.read_int_record(R::descriptor(), R::kStoredObjects, stored, R::kStoredInts)) {
                ::new (at) R(static_cast<const int*>(stored));
                return true;
            }
            // Declared outside the call so that an object read elsewhere lives until it has been
            // copied into place.
            std::unique_ptr<QORObject> keep;
            bool in_place = false;
            const R* r = read_value_at<R>(in, at, keep, in_place);
            if (r != nullptr && !in_place) ::new (at) R(*r);
            return r != nullptr;
        });
        if (!read) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            break;
        }
    }
    // count_ was set before the regions were read, so stopping early leaves fewer regions than
    // segments; the fallback restores one for each.
    if (in.error() != 0) *this = RegionProfile(fallback);
}

template <class R>
void RegionProfile<R>::read_in_place(QORIStream& in, const Value& fallback) {
    // Registered before the body is read, so the profile comes ahead of any objects its regions
    // register.
    in.register_object(this);
    read_body(in, fallback);
}

template <class R>
void RegionProfile<R>::write_body(QOROStream& out) const {
    // The order read_body expects: the count, the starts, then the regions.
    write_breakpoints(out);
    for (const R& r : regions_) out << static_cast<const QORObject*>(&r);
}

template <class P>
void align(P& a, P& b) {
    if (a.count() < 1 || b.count() < 1) return;
    // Copies, because split_at changes the breakpoints being walked. Index 0, the common start, is
    // skipped.
    const std::vector<double> ca(a.breakpoints(), a.breakpoints() + a.count() + 1);
    const std::vector<double> cb(b.breakpoints(), b.breakpoints() + b.count() + 1);
    size_t i = 1, j = 1;
    double x = ca[1], y = cb[1];
    // Bounded by the copies: each step takes a value from one of them.
    while (!(x >= 1.0 && y >= 1.0) && i < ca.size() && j < cb.size()) {
        // The smaller value is the one the other profile lacks, so that one is split there. For a
        // = 0, 0.5, 1 and b = 0, 0.25, 1, a is split at 0.25, then b at 0.5, and both end as 0,
        // 0.25, 0.5, 1.
        if (x < y) {
            b.split_at(x);
            if (++i < ca.size()) x = ca[i];
        } else if (x > y) {
            a.split_at(y);
            if (++j < cb.size()) y = cb[j];
        } else {
            ++i;
            ++j;
            if (i < ca.size()) x = ca[i];
            if (j < cb.size()) y = cb[j];
        }
    }
    // The walk stops once both reach 1, so a repeated 1 can leave one profile longer: 0, 1, 1
    // against 0, 1 is cut back to one segment.
    if (a.count() != b.count()) {
        P& larger = a.count() > b.count() ? a : b;
        const int n = std::min(a.count(), b.count());
        larger.truncate(n);
    }
}

template class RegionProfile<ColourRegion>;
template class RegionProfile<OpacityRegion>;
// align takes its type from its arguments, so the named profiles and the templates beneath them
// need separate instances.
template void align<ColourLProfile>(ColourLProfile&, ColourLProfile&);
template void align<OpacityLProfile>(OpacityLProfile&, OpacityLProfile&);
template void align<RegionProfile<ColourRegion>>(RegionProfile<ColourRegion>&, RegionProfile<ColourRegion>&);
template void align<RegionProfile<OpacityRegion>>(RegionProfile<OpacityRegion>&, RegionProfile<OpacityRegion>&);

void ColourLProfile::storer(QOROStream& out) const {
    // The base class's part goes out ahead of the breakpoints and regions.
    LProfile::storer(out);
    write_body(out);
}

void OpacityLProfile::storer(QOROStream& out) const {
    LProfile::storer(out);
    write_body(out);
}
