// A set of colour indices 0 to 255, each with a value, iterated most recently
// added first; and the change unions through which undo records name the
// indices they touched.
#pragma once
#include <cstdint>

#include "ChangeUnion.h"
#include "QORClass.h"

class PalLColSet : public QORObject {
    QOR_DECLARE_CLASS(PalLColSet)
public:
    PalLColSet();
    // Adds the other's entries in its list order, so the copy lists them reversed.
    PalLColSet(const PalLColSet& other);
    PalLColSet& operator=(const PalLColSet& other) {
        assign(other);
        return *this;
    }
    explicit PalLColSet(QORIStream& in);
    ~PalLColSet() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) PalLColSet(*this); }

    // A present index keeps the larger value; a new one goes to the front.
    void add(int index, double value);
    void add(int index, int value) { add(index, static_cast<double>(value)); }
    void add(int index) { add(index, 0.0); }
    void add_all(const PalLColSet& other);
    void assign(const PalLColSet& other);
    // Overwrites the value of a present index, else adds it.
    void set_value(int index, double value);
    void set_value(int index, int value) { set_value(index, static_cast<double>(value)); }
    bool remove(int index);
    void remove_all_in(const PalLColSet& other);
    void set_values_from(const PalLColSet& other);
    void clear();

    bool contains(int index) const { return present_[index & 0xff]; }
    double inq_value(int index) const { return present_[index & 0xff] ? value_[index & 0xff] : 0.0; }
    bool is_empty() const { return head_ < 0; }
    int count_entries() const { return count_; }
    // The first index in list order, or -1.
    int first() const { return head_; }
    // The index after index in list order, or -1.
    int next_of(int index) const { return next_[index & 0xff]; }

private:
    void reset_slots();
    double value_[256];
    std::int16_t next_[256];
    bool present_[256];
    int head_ = -1;
    int count_ = 0;
};

// Walks a set from the most recently added index.
class PalLColSetIterator {
public:
    explicit PalLColSetIterator(const PalLColSet& set) : set_(&set), current_(set.first()) {}
    bool valid() const { return current_ >= 0; }
    void next() {
        if (current_ >= 0) current_ = set_->next_of(current_);
    }
    int index() const { return current_; }
    double value() const { return set_->inq_value(current_); }
    // Rounded half away from zero.
    int int_value() const;

private:
    const PalLColSet* set_;
    int current_;
};

// Names one touched colour index with a value.
class ColourIndexUnion : public ChangeUnion {
public:
    ColourIndexUnion(int index, double value) : index_(index & 0xff), value_(value) {}
    void do_set_union(const ChangeUnion& other) override;
    int index() const { return index_; }
    double value() const { return value_; }

private:
    int index_;
    double value_;
};

// Collects the indices of the unions united into it into a set.
class ColourIndexCollector : public ChangeUnion {
public:
    // A null set makes an owned one.
    ColourIndexCollector(PalLColSet* set, bool owns);
    ~ColourIndexCollector() override;
    ColourIndexCollector(const ColourIndexCollector&) = delete;
    ColourIndexCollector& operator=(const ColourIndexCollector&) = delete;
    void do_set_union(const ChangeUnion& other) override;
    PalLColSet& set() const { return *set_; }

private:
    PalLColSet* set_;
    bool owns_;
};
