// ElementPool: fixed-size elements carved from blocks of 64, taken back on a
// free list threaded through the free elements at a link offset the owner
// chooses, so that chains the owner already links through that field go back
// in one step. Blocks are kept until the pool itself is destroyed.
#pragma once
#include <cstddef>

class ElementPool {
public:
    static constexpr int kBlockElements = 64;

    // element_size is raised to hold a pointer at link_offset (a negative
    // offset counts as 0), so the free list never writes past an element.
    ElementPool(int element_size, int link_offset);
    ElementPool(const ElementPool&) = delete;
    ElementPool& operator=(const ElementPool&) = delete;
    // Frees every block: elements still handed out become invalid.
    ~ElementPool();

    // An element, or null when memory runs out.
    void* allocate();
    void release(void* element);
    // first .. last are linked through their link fields.
    void release_chain(void* first, void* last);
    // Follows the link fields from first to the element whose link is null.
    void release_list(void* first);

    // The pointer stored in an element's link field, and storing one.
    void* link_of(const void* element) const;
    void set_link(void* element, void* next) const;

    int element_size() const { return element_size_; }
    int link_offset() const { return link_offset_; }
    int remaining() const { return remaining_; }

private:
    // The previous block's address, stored after the 64 elements.
    std::size_t block_link_offset() const;

    int element_size_;
    int link_offset_;
    void* free_list_ = nullptr;
    unsigned char* blocks_ = nullptr;  // newest block
    int remaining_ = 0;
};
