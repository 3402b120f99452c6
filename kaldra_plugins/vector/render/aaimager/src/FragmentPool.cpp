#include "FragmentPool.h"

#include <iostream>

FragmentPool::FragmentPool() = default;

void FragmentPool::next_block() {
    // A render that makes no fragment (an empty frame) allocates no block.
    if (blocks_.empty()) {
        blocks_.emplace_back(new Fragment[kBlockSize]);
        current_ = 0;
        next_ = first_ = blocks_[0].get();
        end_ = next_ + kBlockSize;
        set_limit();
        return;
    }
    ++current_;
    if (current_ == blocks_.size()) {
        blocks_.emplace_back(new Fragment[kBlockSize]);
        // The report's figure is the historical block size, not this build's.
        std::cout << blocks_.size() * 200000 << "bytes in fragment pool.\n";
    }
    next_ = blocks_[current_].get();
    end_ = next_ + kBlockSize;
    set_limit();
}
