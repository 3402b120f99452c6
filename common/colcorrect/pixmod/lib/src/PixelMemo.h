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

// The table of recent results: 16384 entries (128 or 256 KB) stay in the
// second-level cache and hold the colours of a few rows with few collisions.
// Every entry starts as the all-zero pixel with its true result.
template <class T, int Spp>
class Memo {
public:
    using P = Packed<T, Spp>;
    using Key = typename P::Key;
    struct Entry {
        Key in;
        Key out;
    };

    explicit Memo(Key zero_result) : entries_(new (std::nothrow) Entry[kSize]) {
        if (entries_ != nullptr)
            for (size_t i = 0; i < kSize; ++i) entries_[i] = Entry{0, zero_result};
    }
    // Null when the table could not be had. The loops keep it in a local:
    // through the member, every pixel stored could be taken to change it.
    Entry* entries() const { return entries_.get(); }
    static size_t slot(Key k) { return P::slot(k, kBits); }

private:
    static constexpr int kBits = 14;
    static constexpr size_t kSize = size_t(1) << kBits;
    std::unique_ptr<Entry[]> entries_;
};

// f's result for the all-zero pixel, packed.
template <class T, int Spp, class F>
typename Packed<T, Spp>::Key zero_result(F& f) {
    const T zero[Spp] = {};
    T out[Spp] = {};
    f(zero, out);
    return Packed<T, Spp>::load(out);
}

// Each pixel by f(in, out) alone.
template <class T, int Spp, class F>
void each_computed(const QORPixmap& src, QORPixmap& dst, F& f) {
    for (int y = 0; y < src.height(); ++y) {
        const T* in = reinterpret_cast<const T*>(src.row(y));
        T* out = reinterpret_cast<T*>(dst.row(y));
        for (int x = 0; x < src.width(); ++x, in += Spp, out += Spp) f(in, out);
    }
}

// The walk both share: each pixel of src looked up in a Memo of f's
// results, one found stored into dst, one not handed to
// missed(table, in, out, i, key, entry) with its row's pixels at in and out
// and its offset i there; row_done(table, out) after each row.
template <class T, int Spp, class F, class Miss, class RowDone>
void walk(const QORPixmap& src, QORPixmap& dst, F& f, Miss&& missed, RowDone&& row_done) {
    using P = Packed<T, Spp>;
    using Key = typename P::Key;
    if (src.width() <= 0 || src.height() <= 0) return;
    const Memo<T, Spp> memo(zero_result<T, Spp>(f));
    auto* const table = memo.entries();
    if (table == nullptr) return each_computed<T, Spp>(src, dst, f);
    const size_t last = (static_cast<size_t>(src.width()) - 1) * Spp;
    for (int y = 0; y < src.height(); ++y) {
        const T* const in = reinterpret_cast<const T*>(src.row(y));
        T* const out = reinterpret_cast<T*>(dst.row(y));
        const auto one = [&](size_t i, Key k, auto put) {
            auto& e = table[memo.slot(k)];
            if (e.in == k)
                put(out + i, e.out);
            else
                missed(table, in, out, i, k, e);
        };
        for (size_t i = 0; i != last; i += Spp) one(i, P::load_wide(in + i), P::store_wide);
        one(last, P::load(in + last), P::store);
        row_done(table, out);
    }
}

// Every pixel of src into dst (same size and type, Spp samples of type T per
// pixel, not the same pixels) by f(in, out), which must depend on the input
// samples alone and write the Spp output samples.
template <class T, int Spp, class F>
void for_each_pixel(const QORPixmap& src, QORPixmap& dst, F&& f) {
    using P = Packed<T, Spp>;
    walk<T, Spp>(
        src, dst, f,
        [&](auto*, const T* in, T* out, size_t i, auto k, auto& e) {
            f(in + i, out + i);
            e = {k, P::load(out + i)};
        },
        [](auto*, T*) {});
}

// The pixels of a row not found in a Memo, worked out kBatch at a time by
// many(keys, n, results), which gives f's results packed as the keys are.
// keys and results hold kBatch entries, all of them pixels (many may work
// past n in groups).
template <class T, int Spp, class Many>
struct Missed {
    using P = Packed<T, Spp>;
    using Key = typename P::Key;
    using Entry = typename Memo<T, Spp>::Entry;
    static constexpr size_t kBatch = 64;
    Many& many;
    size_t n = 0;
    Key keys[kBatch] = {}, results[kBatch] = {};
    size_t at[kBatch] = {};

    void add(Entry* table, T* out, size_t i, Key k) {
        keys[n] = k;
        at[n++] = i;
        if (n == kBatch) work_out(table, out);
    }
    // Out of the remembered pixels' loop, which then keeps its registers.
    // The results are stored exactly: a remembered one stored wide before
    // them wrote a byte of theirs.
    [[gnu::noinline]] void work_out(Entry* table, T* out) {
        many(keys, n, results);
        for (size_t j = 0; j < n; ++j) {
            P::store(out + at[j], results[j]);
            table[Memo<T, Spp>::slot(keys[j])] = {keys[j], results[j]};
        }
        n = 0;
    }
};

// As for_each_pixel, the pixels not remembered gathered along the row and
// worked out in batches by many (see Missed): a vector step then takes whole
// groups, and no remembered result waits on one just worked out.
template <class T, int Spp, class F, class Many>
void for_each_pixel_batched(const QORPixmap& src, QORPixmap& dst, F&& f, Many&& many) {
    Missed<T, Spp, std::remove_reference_t<Many>> missed{many};
    walk<T, Spp>(
        src, dst, f, [&](auto* table, const T*, T* out, size_t i, auto k, auto&) { missed.add(table, out, i, k); },
        [&](auto* table, T* out) {
            if (missed.n != 0) missed.work_out(table, out);
        });
}

}  // namespace pixel_memo
