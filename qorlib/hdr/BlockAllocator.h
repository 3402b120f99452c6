// Fixed-size block pool for the nodes of the generated linked collections:
// blocks are carved from chunks and recycled through a free list, so building
// and discarding lists avoids a heap call per node. Chunks only ever grow.
// The pool is locked: the render worker builds lists while the UI thread does.
#pragma once
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

class BlockAllocator {
public:
    // block_size in bytes; a count below 1 means one block per chunk.
    BlockAllocator(int block_size, int blocks_per_chunk);
    // Frees the chunks. The node pools are never destroyed, so only a pool of
    // local scope gets here, after its blocks are gone.
    ~BlockAllocator();
    BlockAllocator(const BlockAllocator&) = delete;
    BlockAllocator& operator=(const BlockAllocator&) = delete;

    // A free block, or null when the heap is exhausted.
    void* allocate();
    void release(void* block);

    int words_per_block() const { return words_per_block_; }
    int blocks_per_chunk() const { return blocks_per_chunk_; }
    // Bytes between blocks: whole 4-byte words, at least a pointer, pointer aligned.
    std::size_t block_stride() const { return stride_; }
    int chunk_count() const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    mutable std::mutex mutex_;
    FreeBlock* free_head_ = nullptr;
    int words_per_block_;
    int blocks_per_chunk_;
    std::size_t stride_;
    std::vector<void*> chunks_;
};

// Pool-backed operator new/delete for a node type: requests of the node's own
// size come from one process-wide pool per node type (created on first use,
// never destroyed); any other size (a derived node) goes to the general heap.
template <class Node, int BlocksPerChunk>
struct PooledNode {
    static BlockAllocator& node_pool() {
        static BlockAllocator* pool = new BlockAllocator(static_cast<int>(sizeof(Node)), BlocksPerChunk);
        return *pool;
    }
    static void* operator new(std::size_t n) {
        void* p = operator new(n, std::nothrow);
        if (!p) throw std::bad_alloc();
        return p;
    }
    static void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
        static_assert(alignof(Node) <= alignof(void*), "pooled nodes are pointer aligned");
        if (n == sizeof(Node)) return node_pool().allocate();
        return ::operator new(n, std::nothrow);
    }
    static void operator delete(void* p, std::size_t n) noexcept {
        if (!p) return;
        if (n == sizeof(Node)) node_pool().release(p);
        else ::operator delete(p);
    }
};
