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
        if (index_ == kBlockSize) next_block();
        Fragment* f = block_ + index_++;
        f->colour = colour;
        f->mask = mask;
        f->next = next;
        return f;
    }
    // Room for n fragments in a row in the current block, or null when it has
    // fewer left; the caller fills the first ones and commits how many, so the
    // blocks fill as add would fill them.
    Fragment* room(int n) const { return kBlockSize - index_ < n ? nullptr : block_ + index_; }
    void commit(int used) { index_ += used; }
    void reset() {
        current_ = 0;
        block_ = blocks_.empty() ? nullptr : blocks_[0].get();
        index_ = blocks_.empty() ? kBlockSize : 0;
    }
    int block_count() const { return static_cast<int>(blocks_.size()); }

private:
    void next_block();
    std::vector<std::unique_ptr<Fragment[]>> blocks_;
    size_t current_ = 0;
    Fragment* block_ = nullptr;  // blocks_[current_], kept: add reads it for every fragment
    int index_ = kBlockSize;     // no block yet
};
