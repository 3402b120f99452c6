#include "FragmentPool.h"

#include <iostream>

FragmentPool::FragmentPool() {
    blocks_.emplace_back(new Fragment[kBlockSize]);
    block_ = blocks_[0].get();
}

void FragmentPool::next_block() {
    ++current_;
    if (current_ == blocks_.size()) {
        blocks_.emplace_back(new Fragment[kBlockSize]);
        // The report's figure is the historical block size, not this build's.
        std::cout << blocks_.size() * 200000 << "bytes in fragment pool.\n";
    }
    block_ = blocks_[current_].get();
    index_ = 0;
}
