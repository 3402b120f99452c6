#include "SlotPool.h"

#include <algorithm>
#include <cstdint>

namespace {
// Objects start on cache lines, each slot a whole number of them, the header
// at the end of the line before: the walk steps hundreds of scanners a row,
// each read whole, and one straddling a line more costs a miss more.
constexpr std::size_t kLine = 64;
std::size_t slot_bytes(std::size_t object_size) { return (object_size + 16 + kLine - 1) / kLine * kLine; }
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

void* SlotPool::heap(std::size_t n) noexcept {
    void* p = ::operator new(n + sizeof(Header), std::nothrow);
    if (!p) return nullptr;
    Header* h = static_cast<Header*>(p);
    h->pool = nullptr;
    return h + 1;
}

void* SlotPool::take_slow(std::size_t n) noexcept {
    if (n > object_size_) return heap(n);
    SlabCache* cache = SlabCache::get();
    const std::size_t bytes = slab_bytes(object_size_, slab_slots_);
    std::unique_ptr<unsigned char[]> owned = cache ? cache->take(bytes) : nullptr;
    if (!owned) owned.reset(new (std::nothrow) unsigned char[bytes]);
    if (!owned) return nullptr;
    const std::size_t to_line = (kLine - (reinterpret_cast<std::uintptr_t>(owned.get()) + sizeof(Header)) % kLine) % kLine;
    unsigned char* slab = owned.get() + to_line;
    try {
        slabs_.push_back(std::move(owned));
    } catch (...) {
        return nullptr;
    }
    fresh_ = slab;
    fresh_end_ = slab + std::size_t{slot_bytes_} * slab_slots_;
    return take(n);
}
