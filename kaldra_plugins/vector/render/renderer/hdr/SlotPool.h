// Blocks of one size for the objects an imager makes by the thousand (quads
// and their scanners): lent from slabs the pool owns and taken back onto a
// free list, so that one costs no heap call. A Pooled object carries a header
// naming its pool (none when it came from the heap), so a plain delete finds
// its way back; the pool outlives its owner while any block it lent is out.
// A pool's slabs outlive it on its thread, for the next pool there to lend.
// Objects start on cache lines; a slot is the object and its header in whole
// lines, the header in the 8 bytes before the object (a free block holds the
// free list's link in its own first bytes): a 16-byte header took a flat
// quad scanner of 312 bytes from five lines to six.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class SlotPool {
public:
    struct Release {
        void operator()(SlotPool* p) const noexcept { p->release(); }
    };
    // The owner's hold on a pool: dropping it frees the pool once every block is back.
    using Handle = std::unique_ptr<SlotPool, Release>;
    static constexpr std::size_t kSlabSlots = 256;
    // Null when out of memory (and for objects over a gigabyte); objects of
    // up to object_size bytes come from it, slab_slots of them a slab (at
    // most 65535).
    static Handle make(std::size_t object_size, std::size_t slab_slots = kSlabSlots) noexcept;

    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // Space for an object of n bytes (from the heap when n exceeds the slot);
    // null when out of memory.
    void* take(std::size_t n) noexcept {
        if (n <= object_size_) {
            if (Free* f = free_) {
                free_ = f->next;
                ++out_;
                return f;
            }
            // Once the freed ones are gone, the newest slab's next unlent one.
            if (fresh_ != fresh_end_) {
                unsigned char* object = fresh_;
                fresh_ += slot_bytes_;
                new (object - sizeof(Header)) Header{this};
                return object;
            }
        }
        return take_slow(n);
    }
    // An object's space back to wherever it came from.
    static void give_back(void* object) noexcept {
        if (!object) return;
        if (SlotPool* pool = header_of(object)->pool)
            pool->put(object);
        else
            ::operator delete(static_cast<unsigned char*>(object) - kHeapLead);
    }
    // Space for an object of n bytes from the heap, with a header naming no
    // pool; aligned as the heap aligns, the header led by padding.
    static void* heap(std::size_t n) noexcept;
    std::size_t blocks_out() const { return static_cast<std::size_t>(out_ + (owned_ ? fresh_lent() : 0)); }
    // Bytes of slabs this thread keeps from pools gone, for pools to come.
    static std::size_t slab_bytes_kept() noexcept;

    struct Header {
        SlotPool* pool;
    };
    // Where an object's header lies: the end of the line before a pooled one.
    static const Header* header_of(const void* object) noexcept {
        return reinterpret_cast<const Header*>(static_cast<const unsigned char*>(object) - sizeof(Header));
    }

private:
    // A free block's first bytes.
    struct Free {
        Free* next;
    };
    static constexpr std::size_t kHeapLead = 16;
    SlotPool(std::size_t object_size, std::size_t slab_slots);
    ~SlotPool();
    // The heap's, or a new slab's first.
    void* take_slow(std::size_t n) noexcept;
    void put(void* object) noexcept {
        free_ = new (object) Free{free_};
        if (--out_ == 0 && !owned_) delete this;
    }
    void release() noexcept {
        out_ += fresh_lent();
        owned_ = false;
        if (out_ == 0) delete this;
    }
    // The slabs' slots lent fresh: all but the newest slab's unlent ones.
    std::ptrdiff_t fresh_lent() const noexcept {
        return static_cast<std::ptrdiff_t>(slabs_.size() * slab_slots_) - (fresh_end_ - fresh_) / slot_bytes_;
    }

    std::size_t object_size_;
    // Narrow, beside the flag: a pool is made every frame, and in 72 bytes it
    // takes the heap's quick path.
    std::uint32_t slot_bytes_;
    std::uint16_t slab_slots_;
    bool owned_ = true;
    std::vector<std::unique_ptr<unsigned char[]>> slabs_;
    Free* free_ = nullptr;
    // The objects of the newest slab's slots not yet lent, lent front to
    // back, each header first written when it is lent: threaded onto the
    // free list up front, a frame's tens of thousands of quad slots were each
    // touched twice, the first time by a store that missed.
    unsigned char* fresh_ = nullptr;
    unsigned char* fresh_end_ = nullptr;
    // Blocks lent from the free list less blocks put back, so negative at
    // times; the ones lent fresh are counted from the slabs, and added in when
    // the owner lets go: counting each cost every fresh take a store.
    std::ptrdiff_t out_ = 0;
};

// Made with new (pool) T(...) from a pool (the heap when the pool is null),
// or with a plain new from the heap; deleted with a plain delete either way.
struct Pooled {
    static void* operator new(std::size_t n) {
        void* p = SlotPool::heap(n);
        if (!p) throw std::bad_alloc();
        return p;
    }
    static void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return SlotPool::heap(n); }
    static void* operator new(std::size_t n, SlotPool* pool) noexcept { return pool ? pool->take(n) : SlotPool::heap(n); }
    static void operator delete(void* p) noexcept { SlotPool::give_back(p); }
    static void operator delete(void* p, const std::nothrow_t&) noexcept { SlotPool::give_back(p); }
    static void operator delete(void* p, SlotPool*) noexcept { SlotPool::give_back(p); }
};
