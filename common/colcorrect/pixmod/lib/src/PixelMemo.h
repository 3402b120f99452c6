// Runs a pixel function over a pixmap remembering its recent results in a
// direct-mapped table keyed by the whole input pixel: painted frames and
// gradients repeat their colours, so most pixels cost one lookup. Every
// result is the function's own, so the pixmap comes out as computed pixel by
// pixel.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "QORPixmap.h"

namespace pixel_memo {

// The samples of one pixel packed into an integer, for keys and results.
// Pixels of 3 or 6 bytes move as a whole integer where the bytes after them
// belong to the same row (load_wide, store_wide): the surplus read is masked
// off and the surplus written is overwritten by the next pixel.
template <class T, int Spp>
struct Packed {
    static constexpr size_t kBytes = sizeof(T) * Spp;
    using Key = std::conditional_t<(kBytes <= 4), uint32_t, uint64_t>;
    static constexpr Key kMask = kBytes == sizeof(Key) ? ~Key(0) : (Key(1) << (8 * kBytes)) - 1;
    static Key load(const T* p) {
        Key k = 0;
        std::memcpy(&k, p, kBytes);
        return k;
    }
    static void store(T* p, Key k) { std::memcpy(p, &k, kBytes); }
    static Key load_wide(const T* p) {
        Key k;
        std::memcpy(&k, p, sizeof(Key));
        return k & kMask;
    }
    static void store_wide(T* p, Key k) { std::memcpy(p, &k, sizeof(Key)); }
    static uint32_t slot(Key k, int bits) {
        if constexpr (sizeof(Key) == 4)
            return static_cast<uint32_t>((k * 0x9E3779B1u) >> (32 - bits));
        else
            return static_cast<uint32_t>((k * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    }
};

// Every pixel of src into dst (same size and type, Spp samples of type T per
// pixel, not the same pixels) by f(in, out), which must depend on the input
// samples alone and write the Spp output samples.
template <class T, int Spp, class F>
void for_each_pixel(const QORPixmap& src, QORPixmap& dst, F&& f) {
    using P = Packed<T, Spp>;
    using Key = typename P::Key;
    if (src.width() <= 0 || src.height() <= 0) return;
    // 16384 entries (128 or 256 KB) stay in the second-level cache and hold
    // the colours of a few rows with few collisions.
    constexpr int kBits = 14;
    struct Entry {
        Key in;
        Key out;
    };
    std::unique_ptr<Entry[]> memo(new (std::nothrow) Entry[size_t(1) << kBits]);
    if (memo == nullptr) {
        for (int y = 0; y < src.height(); ++y) {
            const T* in = reinterpret_cast<const T*>(src.row(y));
            T* out = reinterpret_cast<T*>(dst.row(y));
            for (int x = 0; x < src.width(); ++x, in += Spp, out += Spp) f(in, out);
        }
        return;
    }
    // Every entry starts as the all-zero pixel with its true result.
    const T zero[Spp] = {};
    T zero_out[Spp] = {};
    f(zero, zero_out);
    const Key zero_result = P::load(zero_out);
    for (size_t i = 0; i < (size_t(1) << kBits); ++i) memo[i] = Entry{0, zero_result};
    Entry* const table = memo.get();
    const auto one = [&](const T* in, T* out, Key k, auto put) {
        Entry& e = table[P::slot(k, kBits)];
        if (e.in == k) {
            put(out, e.out);
        } else {
            f(in, out);
            e.in = k;
            e.out = P::load(out);
        }
    };
    const size_t w = static_cast<size_t>(src.width());
    for (int y = 0; y < src.height(); ++y) {
        const T* in = reinterpret_cast<const T*>(src.row(y));
        T* out = reinterpret_cast<T*>(dst.row(y));
        const T* const last = in + (w - 1) * Spp;
        for (; in != last; in += Spp, out += Spp) one(in, out, P::load_wide(in), P::store_wide);
        one(in, out, P::load(in), P::store);
    }
}

}  // namespace pixel_memo
