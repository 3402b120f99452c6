// Large pixel blocks freed lately, kept for the next request of the same size:
// a node that makes a new frame each time then writes pages already mapped
// instead of faulting in a fresh mapping.
#pragma once
#include <cstddef>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define PIXEL_BLOCK_CACHE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXEL_BLOCK_CACHE_ASAN 1
#endif
#endif

class PixelBlockCache {
public:
    static constexpr std::size_t kMaxBlocks = 8;
#ifdef PIXEL_BLOCK_CACHE_ASAN
    static constexpr bool kAddressSanitizer = true;
#else
    static constexpr bool kAddressSanitizer = false;
#endif

    // At most max_blocks (up to kMaxBlocks) and budget bytes held, none under
    // min_bytes.
    PixelBlockCache(std::size_t max_blocks, std::size_t budget, std::size_t min_bytes) noexcept;
    PixelBlockCache(const PixelBlockCache&) = delete;
    PixelBlockCache& operator=(const PixelBlockCache&) = delete;
    ~PixelBlockCache();

    // A held block of exactly bytes, now the caller's (delete[] or give), its
    // contents unset for the caller as a fresh block's; null when none is held,
    // and then held blocks of at least as many bytes, the oldest, are deleted.
    unsigned char* take(std::size_t bytes) noexcept;
    // Holds the block (from new[], of bytes) for a later take, the oldest ones
    // deleted to keep within the bounds; deletes it when it is not to be held.
    void give(unsigned char* block, std::size_t bytes) noexcept;
    // Deletes every held block.
    void clear() noexcept;

    // The one the pixmaps share. Never destroyed, so pixmaps freed during
    // static destruction still find it; a forked child starts it empty (its
    // blocks are the parent's pages: writing them would copy each). Holds
    // nothing under AddressSanitizer, whose report of a pixmap's pixels used
    // after it was freed needs each block really freed.
    static PixelBlockCache& frames();

private:
    struct Block {
        unsigned char* data;
        std::size_t bytes;
    };

    // Under the lock: the n oldest moved out to dropped.
    void drop_oldest(std::size_t n, Block* dropped) noexcept;
    static void delete_all(const Block* blocks, std::size_t n) noexcept;
    static void lock_frames_for_fork() noexcept;
    static void unlock_frames_after_fork() noexcept;
    static void empty_frames_in_child() noexcept;

    std::mutex mutex_;
    // Oldest first.
    Block held_[kMaxBlocks] = {};
    std::size_t count_ = 0;
    std::size_t held_bytes_ = 0;
    const std::size_t max_blocks_;
    const std::size_t budget_;
    const std::size_t min_bytes_;
};
