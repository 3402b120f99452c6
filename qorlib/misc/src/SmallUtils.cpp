/*
 * Gathers small helpers: errno turned into short codes or text, a lock-guarded random number
 * generator with shared state, and two growing arrays. The errno functions read the value left by
 * the last failure, so they must run before another call changes it.
 */
#include "SmallUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

int file_error_code_of(int error_number) {
    switch (error_number) {
        case EPERM: return 0;
        case ENOENT: return 1;
        case EIO: return 2;
        case EACCES: return 3;
        case EFAULT: return 4;
        case EEXIST: return 5;
        case EFBIG: return 6;
        case ENOSPC: return 7;
        case EROFS: return 8;
        default: return 9;
    }
}

int file_error_code() { return file_error_code_of(errno); }

QORString file_error_text() {
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not be in the buffer.
    const char* text = ::strerror_r(errno, buffer, sizeof buffer);
    return QORString(text);
}

namespace {
struct RandomState {
    std::mutex lock;
    std::uint32_t a = 521288629u;
    std::uint32_t b = 362436069u;
    std::uint32_t c = 1613801u;
};

RandomState& random_state() {
    static RandomState s;
    return s;
}
}  // namespace

std::uint32_t random_next() {
    // Guarded: noise generators may run on the job queue's worker thread too.
    RandomState& s = random_state();
    std::lock_guard<std::mutex> g(s.lock);
    // Each new word feeds the next: b uses the new a, and c the new a and b. The old state must
    // stay untouched until all three are done.
    const std::uint32_t a = ((s.c >> 5) + 1131199209u) ^ (s.b << 19) ^ (s.a >> 7);
    const std::uint32_t b = (((a << 18) ^ s.b) << 4) ^ (s.c >> 11);
    const std::uint32_t c = (((b >> 18) ^ s.c) >> 5) ^ (a << 6);
    s.a = a;
    s.b = b;
    s.c = c;
    return c;
}

void random_restart() {
    RandomState& s = random_state();
    std::lock_guard<std::mutex> g(s.lock);
    // These must equal the initial values in RandomState, so that a restart repeats the sequence
    // of a fresh process.
    s.a = 521288629u;
    s.b = 362436069u;
    s.c = 1613801u;
}

// Moves the words to a zero-filled array and frees the old one. Growing 4 words to 8 leaves the
// last 4 at 0; a smaller size cuts the tail.
std::uint32_t* grow_words(std::uint32_t* old, int old_count, int new_size) {
    if (new_size < 0) {
        new_size = 0;
    }
    auto* grown = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(new_size)]();
    if (grown == nullptr) {
        return nullptr;  // the old array is left to the caller
    }
    const int keep = std::clamp(old_count, 0, new_size);
    if (old != nullptr && keep > 0) {
        std::copy(old, old + keep, grown);
    }
    delete[] old;
    return grown;
}

TextPtrArray::TextPtrArray() { grow(); }

TextPtrArray::~TextPtrArray() { delete[] items_; }

void TextPtrArray::grow() {
    const int capacity = capacity_ == 0 ? 8 : capacity_ * 2;
    auto* items = new const char*[static_cast<std::size_t>(capacity)]();
    if (items_ != nullptr) {
        std::copy(items_, items_ + count_, items);
    }
    delete[] items_;
    items_ = items;
    capacity_ = capacity;
}

void TextPtrArray::push(const char* text) {
    if (count_ == capacity_) {
        grow();
    }
    items_[count_++] = text;
}

const char* TextPtrArray::at(int i) const {
    // Slots between count_ and capacity_ are zeroed by grow, so reading past the last text gives
    // null there too.
    return i >= 0 && i < capacity_ ? items_[i] : nullptr;
}
