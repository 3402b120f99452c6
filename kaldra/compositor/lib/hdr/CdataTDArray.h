// cdata_tDArray: the small growable array of ints through which the type check
// carries sets of data-type numbers (ordered, duplicates allowed).
#pragma once
#include "QORObject.h"

class cdata_tDArray : public QORObject {
    QOR_DECLARE_CLASS(cdata_tDArray)
public:
    // Capacity max(n, 1), length max(n, 0); the elements start at 0.
    explicit cdata_tDArray(int n = 0);
    cdata_tDArray(const cdata_tDArray& other);
    cdata_tDArray& operator=(const cdata_tDArray& other);
    explicit cdata_tDArray(QORIStream& in);
    ~cdata_tDArray() override;

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;
    void print_on(QOROStream& out) const override;

    int length() const { return length_; }
    int capacity() const { return capacity_; }
    // 0 outside the array.
    int at(int i) const { return i >= 0 && i < length_ ? data_[i] : 0; }
    void set(int i, int v) {
        if (i >= 0 && i < length_) data_[i] = v;
    }
    // Grows to twice the capacity (or n when still too small); negative counts as 0.
    void set_length(int n);
    // Ignored for a negative index; beyond the length, the array grows to i + 1.
    void insert_at(int i, int v);
    void remove_at(int i);
    void append(int v) { insert_at(length_, v); }
    bool contains(int v) const;

    // Steps to the next element equal to a value, staying on the hit.
    class Finder {
    public:
        Finder(const cdata_tDArray& a, int value) : array_(&a), value_(value) {}
        bool next();
        int position() const { return position_; }

    private:
        const cdata_tDArray* array_;
        int value_;
        int position_ = -1;
    };

private:
    int capacity_ = 1;
    int length_ = 0;
    int* data_ = nullptr;
};
