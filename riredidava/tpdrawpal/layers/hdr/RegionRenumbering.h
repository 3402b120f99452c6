// A table that renames region numbers: mode 1 plain pairs (the newest pair for
// a number wins), mode 0 equivalences resolved to the smallest number reachable.
#pragma once
#include <cstdint>
#include <vector>

class RegionRenumbering {
public:
    static constexpr int kBuckets = 327;
    explicit RegionRenumbering(int mode);
    RegionRenumbering(const RegionRenumbering&) = delete;
    RegionRenumbering& operator=(const RegionRenumbering&) = delete;

    void add(int from, int to);
    // The new number, or the number itself when it has no pair.
    int lookup(int number) const;
    int mode() const { return mode_; }

private:
    struct Pair {
        std::uint16_t from, to;
    };
    void resolve() const;
    const Pair* find(int from) const;
    // Newest pair last in each bucket.
    mutable std::vector<Pair> buckets_[kBuckets];
    int mode_;
    mutable bool resolved_ = true;
};
