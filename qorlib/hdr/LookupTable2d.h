// LookupTable2d: a sparse table of objects addressed by two integer keys,
// which owns its entries: one row per second key j, each a hash table of first
// keys i that grows with its content. IntLookupTable2d holds ints the same
// way. Neither is registered or streamed, so the layout is free to change.
#pragma once
#include <unordered_map>

#include "QORLinkedList.h"

// One int as an object, for IntLookupTable2d.
class IntValueOb : public QORObject {
public:
    explicit IntValueOb(int v = 0) : value(v) {}
    int value;
};

class LookupTable2d : public QORObject {
public:
    // dictionary_size is the number of rows expected; rows start empty, since
    // many hold few entries, and like the row table grow with what they hold.
    // The row size of the first argument is no longer needed.
    LookupTable2d(int row_dictionary_size, int dictionary_size);
    LookupTable2d(const LookupTable2d&) = delete;
    LookupTable2d& operator=(const LookupTable2d&) = delete;
    // Deletes every row and so every object.
    ~LookupTable2d() override;

    // Takes ownership of object. True when a new entry was made; false when
    // one at (i, j) was replaced (its old object deleted) or the row could not
    // be entered (object not taken).
    bool add_at(int i, int j, QORObject* object);
    // True when row j exists; object is the entry at (i, j) or null.
    bool find(int i, int j, QORObject*& object) const;
    // Deletes the entry and its object; true when row j exists.
    bool remove(int i, int j);
    // Deletes row j with its objects; true when it existed.
    bool remove_row(int j);

    // Largest keys seen, compared without sign (-1 is 4294967295).
    unsigned largest_first_key() const { return largest_first_; }
    unsigned largest_second_key() const { return largest_second_; }

private:
    class Row;
    Row* row(int j) const;

    unsigned largest_first_ = 0;
    unsigned largest_second_ = 0;
    // Each row's link in row_list_, which holds every row made, in order, and owns them.
    std::unordered_map<int, QORLinkOb*> rows_;
    QORLinkedList row_list_{true};
};

class IntLookupTable2d : public LookupTable2d {
public:
    using LookupTable2d::LookupTable2d;
    bool add_int_at(int i, int j, int value);
    // value is 0 unless the entry exists; true when row j exists.
    bool get_int(int i, int j, int& value) const;
};
