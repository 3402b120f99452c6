/*
 * Hands out fixed-size blocks cut from larger chunks, under a mutex. Free blocks are chained
 * through their own memory: allocate takes the head, adding a chunk when the chain is empty, and
 * release pushes the block back on. Chunks are given back only by the destructor, so no block may
 * be used after that.
 */
#include "BlockAllocator.h"

#include <cstdint>

BlockAllocator::BlockAllocator(int block_size, int blocks_per_chunk) {
    // Rounds up to whole 4-byte words: 10 bytes give (10 + 3) / 4 = 3 words, and sizes below 2
    // give one.
    words_per_block_ = block_size < 2 ? 1 : (block_size + 3) / 4;
    blocks_per_chunk_ = blocks_per_chunk > 0 ? blocks_per_chunk : 1;
    // A free block holds the free-list link, and blocks stay pointer aligned.
    std::size_t bytes = static_cast<std::size_t>(words_per_block_) * 4;
    if (bytes < sizeof(FreeBlock)) bytes = sizeof(FreeBlock);
    const std::size_t align = alignof(void*);
    stride_ = (bytes + align - 1) / align * align;
}

BlockAllocator::~BlockAllocator() {
    for (void* chunk : chunks_) ::operator delete(chunk);
}

void* BlockAllocator::allocate() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_head_) {
        char* chunk = static_cast<char*>(
            ::operator new(stride_ * static_cast<std::size_t>(blocks_per_chunk_), std::nothrow));
        if (!chunk) return nullptr;
        try {
            chunks_.push_back(chunk);
        } catch (...) {
            ::operator delete(chunk);
            return nullptr;
        }
        // Thread the chunk's blocks in address order, the last one ending the list.
        for (int i = 0; i < blocks_per_chunk_; ++i) {
            FreeBlock* b = reinterpret_cast<FreeBlock*>(chunk + stride_ * static_cast<std::size_t>(i));
            b->next = i + 1 < blocks_per_chunk_
                          ? reinterpret_cast<FreeBlock*>(chunk + stride_ * static_cast<std::size_t>(i + 1))
                          : nullptr;
        }
        free_head_ = reinterpret_cast<FreeBlock*>(chunk);
    }
    FreeBlock* b = free_head_;
    free_head_ = b->next;
    return b;
}

void BlockAllocator::release(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(mutex_);
    FreeBlock* b = static_cast<FreeBlock*>(block);
    // The link overwrites the start of the block, and a block released twice would make the chain
    // loop.
    b->next = free_head_;
    free_head_ = b;
}

int BlockAllocator::chunk_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(chunks_.size());
}
