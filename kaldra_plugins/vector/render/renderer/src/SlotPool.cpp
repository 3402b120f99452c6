#include "SlotPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {
// Objects start on cache lines, each slot a whole number of them, the header
// at the end of the line before: the walk steps hundreds of scanners a row,
// each read whole, and one straddling a line more costs a miss more.
constexpr std::size_t kLine = 64;
std::size_t slot_bytes(std::size_t object_size) {
    return (object_size + sizeof(SlotPool::Header) + kLine - 1) / kLine * kLine;
}
// A slab's bytes: its slots and the room to start the first object on a line.
std::size_t slab_bytes(std::size_t object_size, std::size_t slots) { return slot_bytes(object_size) * slots + kLine; }
// The pool keeps them narrow; larger slabs gain nothing.
constexpr std::size_t kMostSlabSlots = 0xFFFF;
constexpr std::size_t kMostObjectBytes = std::size_t(1) << 30;

// Slabs of the pools gone on this thread. An imager makes its pools anew every
// frame; slabs handed back to the system would come back as fresh pages, each
// faulted in and cleared by the kernel, frame after frame.
class SlabCache {
public:
    static constexpr std::size_t kLimit = std::size_t(64) << 20;

    ~SlabCache() { alive_ = false; }
    static SlabCache* get() noexcept { return alive_ ? &cache_ : nullptr; }

    std::unique_ptr<unsigned char[]> take(std::size_t bytes) noexcept {
        for (Kept& k : kept_)
            if (k.bytes == bytes && !k.slabs.empty()) {
                std::unique_ptr<unsigned char[]> slab = std::move(k.slabs.back());
                k.slabs.pop_back();
                total_ -= bytes;
                return slab;
            }
        return nullptr;
    }
    // Keeps the slab while there is room; else it is freed.
    void keep(std::unique_ptr<unsigned char[]>& slab, std::size_t bytes) noexcept {
        if (total_ + bytes > kLimit) return;
        try {
            Kept* kept = nullptr;
            for (Kept& k : kept_)
                if (k.bytes == bytes) kept = &k;
            if (!kept) kept = &kept_.emplace_back(Kept{bytes, {}});
            kept->slabs.push_back(std::move(slab));
            total_ += bytes;
        } catch (...) {
        }
    }
    std::size_t total() const noexcept { return total_; }

private:
    struct Kept {
        std::size_t bytes;
        std::vector<std::unique_ptr<unsigned char[]>> slabs;
    };
    std::vector<Kept> kept_;
    std::size_t total_ = 0;
    // Trivially destructible, so pools freed after the cache on thread exit still read it.
    static thread_local bool alive_;
    static thread_local SlabCache cache_;
};
thread_local bool SlabCache::alive_ = true;
thread_local SlabCache SlabCache::cache_;
}  // namespace

static_assert(sizeof(void*) != 8 || sizeof(SlotPool) <= 72, "a pool past 72 bytes leaves the heap's quick path");

SlotPool::SlotPool(std::size_t object_size, std::size_t slab_slots)
    : object_size_(object_size),
      slot_bytes_(static_cast<std::uint32_t>(slot_bytes(object_size))),
      slab_slots_(static_cast<std::uint16_t>(std::clamp<std::size_t>(slab_slots, 1, kMostSlabSlots))) {}

SlotPool::~SlotPool() {
    // A pool that lent nothing (an empty frame's) leaves the cache unmade: its
    // first use on a thread registers its destructor through the loader.
    if (slabs_.empty()) return;
    SlabCache* cache = SlabCache::get();
    if (!cache) return;
    const std::size_t bytes = slab_bytes(object_size_, slab_slots_);
    for (std::unique_ptr<unsigned char[]>& slab : slabs_) cache->keep(slab, bytes);
}

std::size_t SlotPool::slab_bytes_kept() noexcept {
    const SlabCache* cache = SlabCache::get();
    return cache ? cache->total() : 0;
}

SlotPool::Handle SlotPool::make(std::size_t object_size, std::size_t slab_slots) noexcept {
    if (object_size > kMostObjectBytes) return nullptr;
    return Handle(new (std::nothrow) SlotPool(object_size, slab_slots));
}

static_assert(sizeof(SlotPool::Header) <= 16 && 16 % alignof(std::max_align_t) == 0, "a heap object keeps the heap's alignment");

void* SlotPool::heap(std::size_t n) noexcept {
    auto* p = static_cast<unsigned char*>(::operator new(n + kHeapLead, std::nothrow));
    if (!p) return nullptr;
    unsigned char* object = p + kHeapLead;
    new (object - sizeof(Header)) Header{nullptr};
    return object;
}

void* SlotPool::take_slow(std::size_t n) noexcept {
    if (n > object_size_) return heap(n);
    SlabCache* cache = SlabCache::get();
    const std::size_t bytes = slab_bytes(object_size_, slab_slots_);
    std::unique_ptr<unsigned char[]> owned = cache ? cache->take(bytes) : nullptr;
    if (!owned) owned.reset(new (std::nothrow) unsigned char[bytes]);
    if (!owned) return nullptr;
    // The first object on the first line with room for its header before it.
    const std::size_t to_line = (kLine - (reinterpret_cast<std::uintptr_t>(owned.get()) + sizeof(Header)) % kLine) % kLine;
    unsigned char* first = owned.get() + to_line + sizeof(Header);
    try {
        slabs_.push_back(std::move(owned));
    } catch (...) {
        return nullptr;
    }
    fresh_ = first;
    fresh_end_ = first + std::size_t{slot_bytes_} * slab_slots_;
    return take(n);
}
