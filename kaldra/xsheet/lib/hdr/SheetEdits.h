// The count of edits to what the exposure sheet shows: readers that keep what
// they read from its tracks between frames read again once it has moved.
#pragma once
#include <atomic>
#include <cstdint>

class SheetEdits {
public:
    // Moves on every change to a cell list, a cell's frame or data, a key's
    // timing, a column's tracks, a track's id or names, a node's column, and
    // on the value changes of data families whose readers keep what they
    // read. Never 0, so that 0 can stand for nothing read.
    static std::uint64_t count() { return count_.load(std::memory_order_acquire); }
    // Any thread: renders make in-between cells as they read.
    static void note() { count_.fetch_add(1, std::memory_order_acq_rel); }

private:
    static inline std::atomic<std::uint64_t> count_{1};
};
