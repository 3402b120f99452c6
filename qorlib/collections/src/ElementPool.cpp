/*
 * Serves elements of one size from larger blocks. allocate prefers a released element, then cuts
 * the newest block from its last element down to its first, and gets another block when that is
 * used up. Free elements are chained through a pointer at link_offset_ inside each, and blocks
 * through a pointer behind their elements, which the destructor follows.
 */
#include "ElementPool.h"

#include <cstring>
#include <new>

ElementPool::ElementPool(int element_size, int link_offset)
    : element_size_(element_size), link_offset_(link_offset < 0 ? 0 : link_offset) {
    // An element must have room for its link: with 8-byte pointers, offset 8 and size 10 become
    // size 16.
    const int least = link_offset_ + static_cast<int>(sizeof(void*));
    if (element_size_ < least) element_size_ = least;
}

ElementPool::~ElementPool() {
    while (blocks_ != nullptr) {
        unsigned char* block = blocks_;
        // Read before the block is freed, as the link lies inside it.
        std::memcpy(&blocks_, block + block_link_offset(), sizeof blocks_);
        ::operator delete(block);
    }
}

std::size_t ElementPool::block_link_offset() const {
    const std::size_t end = static_cast<std::size_t>(kBlockElements) * static_cast<std::size_t>(element_size_);
    const std::size_t align = alignof(void*);
    return (end + align - 1) / align * align;
}

// Link fields may sit at any offset: copied bytewise, never dereferenced as pointers.
void* ElementPool::link_of(const void* element) const {
    void* next = nullptr;
    std::memcpy(&next, static_cast<const unsigned char*>(element) + link_offset_, sizeof next);
    return next;
}

void ElementPool::set_link(void* element, void* next) const {
    std::memcpy(static_cast<unsigned char*>(element) + link_offset_, &next, sizeof next);
}

void* ElementPool::allocate() {
    if (free_list_ != nullptr) {
        void* element = free_list_;
        free_list_ = link_of(element);
        return element;
    }
    if (remaining_ <= 0) {
        auto* block = static_cast<unsigned char*>(::operator new(block_link_offset() + sizeof(void*), std::nothrow));
        if (block == nullptr) return nullptr;
        std::memcpy(block + block_link_offset(), &blocks_, sizeof blocks_);
        blocks_ = block;
        remaining_ = kBlockElements;
    }
    --remaining_;
    return blocks_ + static_cast<std::size_t>(remaining_) * static_cast<std::size_t>(element_size_);
}

void ElementPool::release(void* element) {
    if (element == nullptr) return;
    set_link(element, free_list_);
    free_list_ = element;
}

// The elements from first to last must already be linked to each other; only the link of last is
// rewritten.
void ElementPool::release_chain(void* first, void* last) {
    if (first == nullptr || last == nullptr) return;
    set_link(last, free_list_);
    free_list_ = first;
}

// Finds the end by walking, so the chain must finish with a null link.
void ElementPool::release_list(void* first) {
    if (first == nullptr) return;
    void* last = first;
    while (void* next = link_of(last)) last = next;
    release_chain(first, last);
}
