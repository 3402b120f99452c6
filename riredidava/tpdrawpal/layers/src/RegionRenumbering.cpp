/*
 * Maps old region numbers to new ones through pairs kept in hash buckets. In mode 0 pairs may form
 * chains, cycles or duplicates, and adding one marks the table unresolved; the next lookup then
 * settles it through resolve. In mode 1 pairs are stored as given, without that mark.
 */
#include "RegionRenumbering.h"

#include <algorithm>

RegionRenumbering::RegionRenumbering(int mode) : mode_(mode == 0 ? 0 : 1) {}

void RegionRenumbering::add(int from, int to) {
    const auto f = static_cast<std::uint16_t>(from), t = static_cast<std::uint16_t>(to);
    if (mode_ == 0 && f == t) return;
    buckets_[f % kBuckets].push_back({f, t});
    if (mode_ == 0) resolved_ = false;
}

// Searches from the newest pair back, so a later pair for the same number wins over an earlier
// one.
const RegionRenumbering::Pair* RegionRenumbering::find(int from) const {
    const auto f = static_cast<std::uint16_t>(from);
    const auto& b = buckets_[f % kBuckets];
    for (auto it = b.rbegin(); it != b.rend(); ++it)
        if (it->from == f) return &*it;
    return nullptr;
}

// A number without a pair maps to itself, cut to 16 bits.
int RegionRenumbering::lookup(int number) const {
    if (!resolved_) resolve();
    const Pair* p = find(number);
    return p ? p->to : static_cast<std::uint16_t>(number);
}

// Repeats three steps until a pass changes nothing, since a pair added in step (b) can lengthen
// chains that step (a) has already followed. It uses find, not lookup, which reads the table as it
// stands.
void RegionRenumbering::resolve() const {
    resolved_ = true;
    std::size_t pairs = 0;
    for (const auto& b : buckets_) pairs += b.size();
    // Each pass only lowers targets; the cap guards against a table that never settles.
    const std::size_t passes = 2 * pairs + 8;
    bool changed = true;
    for (std::size_t pass = 0; changed && pass < passes; ++pass) {
        changed = false;
        // (a) every target to the end of its chain; a cycle ends at its smallest number.
        for (auto& b : buckets_)
            for (Pair& p : b) {
                // With 5 to 3 and 3 to 1, the walk from 5 ends at 1. With 5 to 3 and 3 to 5 it
                // comes back to its start and takes the smallest number, 3, for both. The step
                // limit ends a walk caught in a cycle that doesn't pass through p.to.
                std::uint16_t t = p.to, smallest = p.to;
                for (std::size_t steps = 0; steps <= pairs; ++steps) {
                    const Pair* q = find(t);
                    if (!q || q->to == t) break;
                    t = q->to;
                    smallest = std::min(smallest, t);
                    if (t == p.to) {
                        t = smallest;
                        break;
                    }
                }
                if (t != p.to) {
                    p.to = t;
                    changed = true;
                }
            }
        // (b) one pair per number: differing targets become equivalent, the smaller kept.
        for (auto& b : buckets_) {
            for (std::size_t i = 0; i < b.size(); ++i) {
                // Given 5 to 3 and 5 to 2, the pair 5 to 2 stays and 3 to 2 is added, so 3 and 5
                // both reach 2. The new pair may land in this same bucket, hence indices and not
                // iterators. j stays put after an erase because the next pair slides into its
                // place.
                for (std::size_t j = i + 1; j < b.size();) {
                    if (b[j].from != b[i].from) {
                        ++j;
                        continue;
                    }
                    const std::uint16_t lo = std::min(b[i].to, b[j].to), hi = std::max(b[i].to, b[j].to);
                    b.erase(b.begin() + static_cast<std::ptrdiff_t>(j));
                    --pairs;
                    if (lo != hi) {
                        b[i].to = lo;
                        if (hi != lo) {
                            buckets_[hi % kBuckets].push_back({hi, lo});
                            ++pairs;
                        }
                    }
                    changed = true;
                }
            }
        }
        // Self pairs say nothing.
        for (auto& b : buckets_) {
            const auto before = b.size();
            b.erase(std::remove_if(b.begin(), b.end(), [](const Pair& p) { return p.from == p.to; }), b.end());
            // pairs must follow the real total, as it bounds the walks in step (a).
            pairs -= before - b.size();
        }
    }
}
