#include "RegBlurRows.h"

#include <algorithm>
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
        if (wt == 0) continue;
        const std::uint8_t* p = rows[t];
        for (std::size_t i = 0; i < n; ++i) a[i] += static_cast<std::uint32_t>(p[i]) * wt;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(a[i] >> 15, 255));
}

namespace {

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
        const auto m = static_cast<std::uint8_t>(0u - static_cast<unsigned>(run[i] < cap));
        out[i] = static_cast<std::uint8_t>((sum[i] & m) | (out[i] & ~m));
    }
}

}  // namespace

void keep_unchanged(std::uint8_t* __restrict out, const std::uint8_t* __restrict keep,
                    const std::uint8_t* __restrict flag_a, const std::uint8_t* __restrict flag_b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto m = static_cast<std::uint8_t>(0u - static_cast<unsigned>((flag_a[i] | flag_b[i]) != 0));
        out[i] = static_cast<std::uint8_t>((out[i] & m) | (keep[i] & ~m));
    }
}

void step_runs(std::uint8_t* run, const std::uint8_t* p, const std::uint8_t* last, std::uint8_t cap, std::size_t n) {
    step(run, p, last, cap, n);
}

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

void weighted(const std::uint8_t* const* rows, const std::uint32_t* w, int taps, std::uint8_t* out, std::size_t n) {
    if (n == 0) return;
    const int mid = taps / 2;
    bool folds = (taps & 1) == 1;
    bool alone = taps > 0 && w[mid] == 32768u;
    for (int t = 0; t < taps; ++t) {
        folds = folds && w[t] < 32768u && w[t] == w[taps - 1 - t];
        alone = alone && (t == mid || w[t] == 0);
    }
    // A lone full weight passes its row through (it is 1.0 exactly).
    if (alone) {
        std::memcpy(out, rows[mid], n);
        return;
    }
    std::size_t done = 0;
#if defined(__x86_64__)
    if (folds && simd_level() >= SimdLevel::AVX2) {
        std::vector<const std::uint8_t*> lo, hi;
        std::vector<std::uint16_t> pw;
        for (int t = 0; t < mid; ++t) {
            if (w[t] == 0) continue;
            lo.push_back(rows[t]);
            hi.push_back(rows[taps - 1 - t]);
            pw.push_back(static_cast<std::uint16_t>(w[t]));
        }
        const int pairs = static_cast<int>(pw.size());
        // Pairs two to a word, then the centre in the high half of the last.
        std::vector<std::int32_t> words(static_cast<std::size_t>(pairs / 2 + 1), 0);
        for (int j = 0; j < pairs; ++j)
            words[static_cast<std::size_t>(j / 2)] |= static_cast<std::int32_t>(static_cast<std::uint32_t>(pw[static_cast<std::size_t>(j)]) << (16 * (j & 1)));
        words.back() |= static_cast<std::int32_t>(w[mid] << 16);
        done = folded_avx2(rows[mid], lo.data(), hi.data(), words.data(), pairs, out, n);
    }
#endif
    if (done < n) {
        std::vector<const std::uint8_t*> rest(rows, rows + taps);
        for (auto& p : rest) p += done;
        weighted_plain(rest.data(), w, taps, out + done, n - done);
    }
}

}  // namespace reg_blur_rows
