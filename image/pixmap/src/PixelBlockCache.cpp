#include "PixelBlockCache.h"

#include <pthread.h>

#include <new>

namespace {

// A few frames (2K RGBA16 is 25 MB): each held block is kept from the heap's
// other uses, and more of them cost more page faults elsewhere than they save.
// Blocks under the smallest size are served well by the heap itself.
constexpr std::size_t kFrameBlocks = 3;
constexpr std::size_t kFrameBudget = std::size_t(128) << 20;
constexpr std::size_t kFrameMinBytes = std::size_t(4) << 20;

}  // namespace

PixelBlockCache::PixelBlockCache(std::size_t max_blocks, std::size_t budget, std::size_t min_bytes) noexcept
    : max_blocks_(max_blocks < kMaxBlocks ? max_blocks : kMaxBlocks), budget_(budget), min_bytes_(min_bytes) {}

PixelBlockCache::~PixelBlockCache() { clear(); }

unsigned char* PixelBlockCache::take(std::size_t bytes) noexcept {
    if (bytes < min_bytes_ || bytes > budget_ || max_blocks_ == 0) return nullptr;
    Block dropped[kMaxBlocks];
    std::size_t n = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The newest first: its pages are the likeliest still in the caches.
        for (std::size_t i = count_; i-- > 0;) {
            if (held_[i].bytes != bytes) continue;
            unsigned char* block = held_[i].data;
            for (std::size_t j = i + 1; j < count_; ++j) held_[j - 1] = held_[j];
            --count_;
            held_bytes_ -= bytes;
            return block;
        }
        // The caller makes a fresh block: as much held as it asks for goes, so
        // holding blocks never raises the peak of memory in use.
        for (std::size_t freed = 0; n < count_ && freed < bytes; ++n) freed += held_[n].bytes;
        drop_oldest(n, dropped);
    }
    delete_all(dropped, n);
    return nullptr;
}

void PixelBlockCache::give(unsigned char* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes < min_bytes_ || bytes > budget_ || max_blocks_ == 0) {
        delete[] block;
        return;
    }
    Block dropped[kMaxBlocks];
    std::size_t n = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t left = held_bytes_; n < count_ && (count_ - n + 1 > max_blocks_ || left + bytes > budget_); ++n)
            left -= held_[n].bytes;
        drop_oldest(n, dropped);
        held_[count_++] = Block{block, bytes};
        held_bytes_ += bytes;
    }
    delete_all(dropped, n);
}

void PixelBlockCache::clear() noexcept {
    Block dropped[kMaxBlocks];
    std::size_t n = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        n = count_;
        drop_oldest(n, dropped);
    }
    delete_all(dropped, n);
}

void PixelBlockCache::drop_oldest(std::size_t n, Block* dropped) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        dropped[i] = held_[i];
        held_bytes_ -= held_[i].bytes;
    }
    for (std::size_t i = n; i < count_; ++i) held_[i - n] = held_[i];
    count_ -= n;
}

// Unmapping a frame takes long: done after the lock is let go.
void PixelBlockCache::delete_all(const Block* blocks, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) delete[] blocks[i].data;
}

PixelBlockCache& PixelBlockCache::frames() {
    alignas(PixelBlockCache) static unsigned char storage[sizeof(PixelBlockCache)];
    static PixelBlockCache* const cache = [] {
        auto* c = new (storage) PixelBlockCache(kAddressSanitizer ? 0 : kFrameBlocks, kFrameBudget, kFrameMinBytes);
        ::pthread_atfork(&lock_frames_for_fork, &unlock_frames_after_fork, &empty_frames_in_child);
        return c;
    }();
    return *cache;
}

// A fork while another thread holds the lock would leave the child's copy held
// for ever.
void PixelBlockCache::lock_frames_for_fork() noexcept { frames().mutex_.lock(); }

void PixelBlockCache::unlock_frames_after_fork() noexcept { frames().mutex_.unlock(); }

void PixelBlockCache::empty_frames_in_child() noexcept {
    unlock_frames_after_fork();
    frames().clear();
}
