// The view of each cell of a sub-column view, found by the cell's address.
// One open-addressed array: adding and taking out views allocates nothing
// once it has grown, which matters when an edit adds thousands of keys.
#pragma once
#include <cstddef>
#include <vector>

class BaseCell;
class KeyCellView;

class CellViewIndex {
public:
    // The cell's view; null when it has none.
    KeyCellView* find(const BaseCell* cell) const;
    // Gives the cell this view, in place of any it had.
    void set(const BaseCell* cell, KeyCellView* view);
    // Takes the cell out when its view is this one.
    void erase(const BaseCell* cell, const KeyCellView* view);
    void clear();
    std::size_t size() const { return used_; }

private:
    struct Slot {
        const BaseCell* cell = nullptr;
        KeyCellView* view = nullptr;
    };
    std::size_t home(const BaseCell* cell) const;
    // The slot holding the cell, else the empty one where it would go.
    std::size_t probe(const BaseCell* cell) const;
    void grow();

    std::vector<Slot> slots_;  // a power of two long, at most half full
    std::size_t used_ = 0;
};
