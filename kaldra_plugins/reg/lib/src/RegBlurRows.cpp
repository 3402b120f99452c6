/*
 * Builds one output row of a blur as a weighted sum of byte rows, in fixed point with 15
 * fractional bits, so a weight of 32768 is 1.0. weighted first tries to copy a single row, then
 * the folded AVX2 sums for symmetric kernels, and leaves any bytes not yet done to weighted_plain.
 * weighted_or_flat has no such fallback, so has_flat_form must first have answered true for the
 * same weights and length. The equal-window rule can also be kept in steps: step_runs is called
 * row after row on the caller's counts, and take_short_runs then picks between sum and old byte.
 */
#include "RegBlurRows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "SimdLevel.h"

namespace reg_blur_rows {

void weighted_plain(const std::uint8_t* const* rows, const std::uint32_t* w, int taps, std::uint8_t* out,
                    std::size_t n) {
    // The sums stay below 255 << 15 plus a little (the weights sum to at most
    // 1.0), well inside 32 bits.
    std::vector<std::uint32_t> acc(n, 0u);
    std::uint32_t* a = acc.data();
    for (int t = 0; t < taps; ++t) {
        const std::uint32_t wt = w[t];
        // A zero weight adds nothing, so its row is not read at all.
        if (wt == 0) continue;
        const std::uint8_t* p = rows[t];
        for (std::size_t i = 0; i < n; ++i) a[i] += static_cast<std::uint32_t>(p[i]) * wt;
    }
    // The shift drops the fraction: bytes 10 and 11 at 16384 each sum to 344064, which gives 10,
    // not 11.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(a[i] >> 15, 255));
}

namespace {

// The length of the run of equal bytes ending at this row, held at cap so that a narrow Count
// cannot wrap. The current row counts itself, so a changed byte restarts at 1: with cap 3, the
// rows 5, 7, 7, 7, 7, 9 leave 1, 1, 2, 3, 3, 1.
template <typename Count>
void step(Count* __restrict run, const std::uint8_t* __restrict p, const std::uint8_t* __restrict last, Count cap,
          std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const Count more = run[i] < cap ? static_cast<Count>(run[i] + 1) : cap;
        run[i] = p[i] == last[i] ? more : Count(1);
    }
}

template <typename Count>
void take(std::uint8_t* __restrict out, const std::uint8_t* __restrict sum, const Count* __restrict run, Count cap,
          std::size_t n) {
    // As masks rather than a choice, so that the loop vectorises.
    for (std::size_t i = 0; i < n; ++i) {
        // 0 - 1 wraps to all ones, so m is 0xFF below the cap and 0 at it.
        const auto m = static_cast<std::uint8_t>(0u - static_cast<unsigned>(run[i] < cap));
        // At the cap the old byte of out stays, so out must be filled before the call.
        out[i] = static_cast<std::uint8_t>((sum[i] & m) | (out[i] & ~m));
    }
}

}  // namespace

void keep_unchanged(std::uint8_t* __restrict out, const std::uint8_t* __restrict keep,
                    const std::uint8_t* __restrict flag_a, const std::uint8_t* __restrict flag_b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // The flags are or-ed first, so a nonzero value of either kind counts as set.
        const auto m = static_cast<std::uint8_t>(0u - static_cast<unsigned>((flag_a[i] | flag_b[i]) != 0));
        out[i] = static_cast<std::uint8_t>((out[i] & m) | (keep[i] & ~m));
    }
}

void step_runs(std::uint8_t* run, const std::uint8_t* p, const std::uint8_t* last, std::uint8_t cap, std::size_t n) {
    step(run, p, last, cap, n);
}

// For caps above 255, which the byte counts cannot hold. take_short_runs needs the same cap as
// this call: with a larger one, no count would ever reach it.
void step_runs(std::uint16_t* run, const std::uint8_t* p, const std::uint8_t* last, std::uint16_t cap,
               std::size_t n) {
    step(run, p, last, cap, n);
}

void take_short_runs(std::uint8_t* out, const std::uint8_t* sum, const std::uint8_t* run, std::uint8_t cap,
                     std::size_t n) {
    take(out, sum, run, cap, n);
}

void take_short_runs(std::uint8_t* out, const std::uint8_t* sum, const std::uint16_t* run, std::uint16_t cap,
                     std::size_t n) {
    take(out, sum, run, cap, n);
}

namespace {

// Symmetric weights, the centre below 1.0: mirrored taps share a product.
bool folds(const std::uint32_t* w, int taps) {
    if ((taps & 1) == 0) return false;
    // The AVX2 code multiplies signed 16-bit words, where 32768 would read as -32768.
    for (int t = 0; t < taps; ++t)
        if (w[t] >= 32768u || w[t] != w[taps - 1 - t]) return false;
    return true;
}

// The folded form's rows and weights for folded_avx2, zero pairs left out:
// lo and hi hold up to taps / 2 rows, words up to taps / 4 + 1. Answers the
// pairs.
int fold(const std::uint8_t* const* rows, const std::uint32_t* w, int taps, const std::uint8_t** lo,
         const std::uint8_t** hi, std::int32_t* words) {
    const int mid = taps / 2;
    int pairs = 0;
    for (int t = 0; t < mid; ++t) {
        if (w[t] == 0) continue;
        lo[pairs] = rows[t];
        hi[pairs] = rows[taps - 1 - t];
        // Even pairs take the low half of a word and odd pairs the high half: weights 100 and 200
        // pack to 100 + 200 * 65536 = 13107300.
        const auto half = static_cast<std::int32_t>(w[t] << (16 * (pairs & 1)));
        words[pairs / 2] = (pairs & 1) != 0 ? words[pairs / 2] | half : half;
        ++pairs;
    }
    // The centre in the high half of the last word.
    if ((pairs & 1) == 0) words[pairs / 2] = 0;
    // For weights 0, 100, 300, 100, 0 the outer pair is skipped, so words[0] holds 100 low and 300
    // high and the answer is 1. After an even number of pairs the centre gets a word of its own
    // with a zero low half.
    words[pairs / 2] |= static_cast<std::int32_t>(w[mid] << 16);
    return pairs;
}

}  // namespace

void weighted(const std::uint8_t* const* rows, const std::uint32_t* w, int taps, std::uint8_t* out, std::size_t n) {
    if (n == 0) return;
    const int mid = taps / 2;
    // taps is tested first, since with no taps there is no w[mid] to read.
    bool alone = taps > 0 && w[mid] == 32768u;
    for (int t = 0; t < taps; ++t) alone = alone && (t == mid || w[t] == 0);
    // A lone full weight passes its row through (it is 1.0 exactly).
    if (alone) {
        std::memcpy(out, rows[mid], n);
        return;
    }
    std::size_t done = 0;
#if defined(__x86_64__)
    if (folds(w, taps) && simd_level() >= SimdLevel::AVX2) {
        std::vector<const std::uint8_t*> lo(static_cast<std::size_t>(mid)), hi(static_cast<std::size_t>(mid));
        std::vector<std::int32_t> words(static_cast<std::size_t>(mid / 2 + 1));
        const int pairs = fold(rows, w, taps, lo.data(), hi.data(), words.data());
        done = folded_avx2(rows[mid], lo.data(), hi.data(), words.data(), pairs, nullptr, 0, out, n);
    }
#endif
    // folded_avx2 does nothing below 16 bytes, so short rows end up here, as do kernels that do
    // not fold.
    if (done < n) {
        // The row pointers are moved in a copy, since the caller's array must stay as it is.
        std::vector<const std::uint8_t*> rest(rows, rows + taps);
        for (auto& p : rest) p += done;
        weighted_plain(rest.data(), w, taps, out + done, n - done);
    }
}

bool has_flat_form(const std::uint32_t* w, int taps, std::size_t n) {
#if defined(__x86_64__)
    // One tap leaves no other row to compare with, and below 16 samples folded_avx2 would leave
    // out unwritten. The range of taps is tested before folds reads the weights.
    return taps > 1 && taps <= kFlatTaps && n >= 16 && folds(w, taps) && simd_level() >= SimdLevel::AVX2;
#else
    (void)w;
    (void)taps;
    (void)n;
    return false;
#endif
}

void weighted_or_flat(const std::uint8_t* const* rows, const std::uint32_t* w, int taps, std::uint8_t* out,
                      std::size_t n) {
#if defined(__x86_64__)
    const int mid = taps / 2;
    std::array<const std::uint8_t*, kFlatTaps / 2> lo{}, hi{};
    std::array<std::int32_t, kFlatTaps / 4 + 1> words{};
    std::array<const std::uint8_t*, kFlatTaps - 1> same{};
    const int pairs = fold(rows, w, taps, lo.data(), hi.data(), words.data());
    // Rows of zero weight are compared too, so the whole window decides. The rule matters where
    // weights sum to just under 1.0: at 32767, a flat 100 would come out as 3276700 >> 15 = 99.
    std::copy(rows, rows + mid, same.begin());
    std::copy(rows + mid + 1, rows + taps, same.begin() + mid);
    folded_avx2(rows[mid], lo.data(), hi.data(), words.data(), pairs, same.data(), taps - 1, out, n);
#else
    (void)rows;
    (void)w;
    (void)taps;
    (void)out;
    (void)n;
#endif
}

}  // namespace reg_blur_rows
