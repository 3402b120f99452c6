// An ordered hash set of region numbers: membership by hash, iteration in the
// order the numbers were added.
#pragma once
#include <cstdint>
#include <vector>

class RegionSet;

class RegionNumberSet {
public:
    static constexpr int kBuckets = 327;
    RegionNumberSet();
    explicit RegionNumberSet(const RegionSet& set);
    RegionNumberSet(const RegionNumberSet& other);
    RegionNumberSet& operator=(const RegionNumberSet& other);
    ~RegionNumberSet();

    bool contains(int number) const;
    void add(int number);
    void add_all(const RegionSet& set);
    void remove(int number);
    void remove_all(const RegionNumberSet& other);
    int count() const { return count_; }
    // The numbers in insertion order.
    std::vector<int> numbers() const;

    // Iteration in insertion order.
    class Iterator {
    public:
        explicit Iterator(const RegionNumberSet& s);
        bool valid() const { return at_ != nullptr; }
        int number() const;
        void next();

    private:
        const void* at_;
    };

private:
    struct Entry {
        std::uint16_t number;
        Entry* chain;  // next in bucket
        Entry* prev;   // insertion order
        Entry* next;
    };
    void clear();
    Entry* buckets_[kBuckets] = {};
    Entry* first_ = nullptr;
    Entry* last_ = nullptr;
    int count_ = 0;
};
