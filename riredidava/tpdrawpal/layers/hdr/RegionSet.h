// A small unordered set of 16-bit region numbers kept in a growable array:
// the linked regions stored with every region of a colour map.
#pragma once
#include <cstdint>
#include <memory>

#include "QORObject.h"

class RegionRenumbering;

class RegionSet : public QORObject {
    QOR_DECLARE_CLASS(RegionSet)
public:
    RegionSet();
    // n numbers, all 0 until set.
    explicit RegionSet(int n);
    RegionSet(const RegionSet& other);
    RegionSet& operator=(const RegionSet& other);
    // From class version 98 a coded integer array, before it a count and the
    // numbers. A bad count fails the stream and leaves the set empty.
    explicit RegionSet(QORIStream& in);
    ~RegionSet() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) RegionSet(*this); }

    // Appends an absent number; a full set grows to twice the new count.
    void add(int number);
    void add_all(const RegionSet& other);
    void remap(const RegionRenumbering& table);
    int index_of(int number) const;
    bool contains(int number) const { return index_of(number) >= 0; }
    bool contained_in(const RegionSet& other) const;
    bool operator==(const RegionSet& other) const;

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int at(int i) const { return numbers_[i]; }
    void set_at(int i, int number) { numbers_[i] = static_cast<std::int16_t>(number); }
    void clear() { count_ = 0; }

private:
    void reserve(int capacity);
    int count_ = 0;
    int capacity_ = 2;
    std::unique_ptr<std::int16_t[]> numbers_;
};
