// The fragments of the anti-aliased imager's row (a colour and the samples it
// covers, in per-pixel lists front to back) and the pool they come from: blocks
// of 10000 reused every row, the first made for the first fragment, growing to
// the high-water mark and reported on standard output when they grow. One pool
// per render.
#pragma once
#include <memory>
#include <vector>

#include "CoverageMasks.h"
#include "QORPixelRow.h"

struct Fragment {
    RGBAPixel16 colour;
    CoverageMask mask = 0;
    Fragment* next = nullptr;
};

class FragmentPool {
public:
    static constexpr int kBlockSize = 10000;
    FragmentPool();
    Fragment* add(const RGBAPixel16& colour, CoverageMask mask, Fragment* next) {
        if (next_ == end_) next_block();
        Fragment* f = next_++;
        f->colour = colour;
        f->mask = mask;
        f->next = next;
        return f;
    }
    // Whether the current block has room for n fragments in a row, from
    // cursor() on; the caller fills the first ones and commits the end of
    // those it filled, so the blocks fill as add would fill them. Apart from
    // the cursor: a room that is a pointer or null would be tested again.
    // n is at most the reserve (a row's width), for which the block most often
    // has room: one comparison of the cursor settles that, without n.
    bool fits(int n) const {
        if (next_ < limit_) return true;
        // In bytes: the count of fragments left would divide by their size.
        const size_t left = static_cast<size_t>(reinterpret_cast<const char*>(end_) - reinterpret_cast<const char*>(next_));
        return left >= static_cast<size_t>(n) * sizeof(Fragment);
    }
    // The most fragments any fits asks for from now on.
    void set_reserve(int n) {
        reserve_ = n;
        set_limit();
    }
    Fragment* cursor() const { return next_; }
    void commit(Fragment* end) { next_ = end; }
    // Whether any fragment was handed out since the last reset.
    bool used() const { return next_ != first_; }
    void reset() {
        current_ = 0;
        next_ = first_ = blocks_.empty() ? nullptr : blocks_[0].get();
        end_ = next_ ? next_ + kBlockSize : nullptr;
        set_limit();
    }
    int block_count() const { return static_cast<int>(blocks_.size()); }

private:
    void next_block();
    // The cursor below which the current block has room for the reserve; null
    // (never) without a block, or for a reserve no block holds.
    void set_limit() {
        limit_ = end_ && reserve_ > 0 && reserve_ <= kBlockSize ? end_ - reserve_ + 1 : nullptr;
    }
    std::vector<std::unique_ptr<Fragment[]>> blocks_;
    size_t current_ = 0;
    // The current block's next free fragment and its end, both null before the
    // first block: pointers, as add and the edge stretches use them for every fragment.
    Fragment* next_ = nullptr;
    Fragment* end_ = nullptr;
    // The first block's start, where a reset leaves next_.
    Fragment* first_ = nullptr;
    // See set_limit.
    Fragment* limit_ = nullptr;
    int reserve_ = -1;
};
