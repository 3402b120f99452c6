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
// missed(table, in, out, key, entry) with its samples at in and out;
// row_done(table) after each row.
template <class T, int Spp, class F, class Miss, class RowDone>
void walk(const QORPixmap& src, QORPixmap& dst, F& f, Miss&& missed, RowDone&& row_done) {
    using P = Packed<T, Spp>;
    using Key = typename P::Key;
    if (src.width() <= 0 || src.height() <= 0) return;
    const Memo<T, Spp> memo(zero_result<T, Spp>(f));
    auto* const table = memo.entries();
    if (table == nullptr) return each_computed<T, Spp>(src, dst, f);
    // One byte offset into both rows: the loop then steps a single index.
    constexpr size_t kStep = sizeof(T) * Spp;
    const size_t last = (static_cast<size_t>(src.width()) - 1) * kStep;
    for (int y = 0; y < src.height(); ++y) {
        const unsigned char* const in = src.row(y);
        unsigned char* const out = dst.row(y);
        const auto one = [&](size_t i, auto load, auto put) {
            const T* const p = reinterpret_cast<const T*>(in + i);
            T* const q = reinterpret_cast<T*>(out + i);
            const Key k = load(p);
            auto& e = table[memo.slot(k)];
            if (e.in == k)
                put(q, e.out);
            else
                missed(table, p, q, k, e);
        };
        for (size_t i = 0; i != last; i += kStep) one(i, P::load_wide, P::store_wide);
        one(last, P::load, P::store);
        row_done(table);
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
        [&](auto*, const T* in, T* out, auto k, auto& e) {
            f(in, out);
            e = {k, P::load(out)};
        },
        [](auto*) {});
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
    T* at[kBatch] = {};

    void add(Entry* table, T* out, Key k) {
        keys[n] = k;
        at[n++] = out;
        if (n == kBatch) work_out(table);
    }
    // Out of the remembered pixels' loop, which then keeps its registers.
    // The results are stored exactly: a remembered one stored wide before
    // them wrote a byte of theirs.
    [[gnu::noinline]] void work_out(Entry* table) {
        many(keys, n, results);
        for (size_t j = 0; j < n; ++j) {
            P::store(at[j], results[j]);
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
        src, dst, f, [&](auto* table, const T*, T* out, auto k, auto&) { missed.add(table, out, k); },
        [&](auto* table) {
            if (missed.n != 0) missed.work_out(table);
        });
}

}  // namespace pixel_memo
