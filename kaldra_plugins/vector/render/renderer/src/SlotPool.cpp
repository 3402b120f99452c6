#include "SlotPool.h"

namespace {
// Slots keep the header's alignment.
std::size_t slot_bytes(std::size_t object_size) { return (object_size + 15) / 16 * 16 + 16; }
}  // namespace

SlotPool::SlotPool(std::size_t object_size) : object_size_(object_size) {}

SlotPool::Handle SlotPool::make(std::size_t object_size) noexcept {
    return Handle(new (std::nothrow) SlotPool(object_size));
}

void* SlotPool::heap(std::size_t n) noexcept {
    void* p = ::operator new(n + sizeof(Header), std::nothrow);
    if (!p) return nullptr;
    Header* h = static_cast<Header*>(p);
    h->pool = nullptr;
    return h + 1;
}

void* SlotPool::take_slow(std::size_t n) noexcept {
    if (n > object_size_) return heap(n);
    const std::size_t step = slot_bytes(object_size_);
    std::unique_ptr<unsigned char[]> owned(new (std::nothrow) unsigned char[step * kSlabSlots]);
    if (!owned) return nullptr;
    unsigned char* slab = owned.get();
    try {
        slabs_.push_back(std::move(owned));
    } catch (...) {
        return nullptr;
    }
    // Threaded backwards so that the slab is lent front to back.
    for (std::size_t i = kSlabSlots; i-- > 0;) {
        Header* h = reinterpret_cast<Header*>(slab + i * step);
        h->pool = this;
        h->next = free_;
        free_ = h;
    }
    return take(n);
}
