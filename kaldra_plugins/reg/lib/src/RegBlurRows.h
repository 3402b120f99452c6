// The reg blur's inner loop: one row of bytes as the weighted sum of several,
// shifted right by 15 and clamped, the vector form chosen by simd_level().
#pragma once
#include <cstddef>
#include <cstdint>

namespace reg_blur_rows {

// out[i] = min(255, (sum over t of w[t] rows[t][i]) >> 15) for i < n; out
// overlaps no row.
void weighted(const std::uint8_t* const* rows, const std::uint32_t* w, int taps, std::uint8_t* out, std::size_t n);

// The plain loop of the same sums.
void weighted_plain(const std::uint8_t* const* rows, const std::uint32_t* w, int taps, std::uint8_t* out,
                    std::size_t n);

// The selections after the sums, written so that they vectorise:
// out[i] keeps its sum where either flag is set and takes keep[i] elsewhere.
void keep_unchanged(std::uint8_t* out, const std::uint8_t* keep, const std::uint8_t* flag_a,
                    const std::uint8_t* flag_b, std::size_t n);
// run[i] counts the rows up to p's that hold p[i] (last the row before),
// counted up to cap only; out[i] takes sum[i] where the count is below cap.
void step_runs(std::uint8_t* run, const std::uint8_t* p, const std::uint8_t* last, std::uint8_t cap, std::size_t n);
void step_runs(std::uint16_t* run, const std::uint8_t* p, const std::uint8_t* last, std::uint16_t cap,
               std::size_t n);
void take_short_runs(std::uint8_t* out, const std::uint8_t* sum, const std::uint8_t* run, std::uint8_t cap,
                     std::size_t n);
void take_short_runs(std::uint8_t* out, const std::uint8_t* sum, const std::uint16_t* run, std::uint16_t cap,
                     std::size_t n);

// The sums of weighted, except that a sample whose rows all hold one value
// keeps it: the equal-window rule fused into the sums, so that no flags or
// run counts are kept. Only where has_flat_form answers true.
void weighted_or_flat(const std::uint8_t* const* rows, const std::uint32_t* w, int taps, std::uint8_t* out,
                      std::size_t n);
// Whether weighted_or_flat serves these weights over n samples: with AVX2,
// symmetric weights below 1.0, up to kFlatTaps taps (past them the
// comparisons' loads take longer than the flags and run counts), n at least 16.
constexpr int kFlatTaps = 13;
bool has_flat_form(const std::uint32_t* w, int taps, std::size_t n);

// For processors with AVX2: a symmetric kernel folded, centre + sum over j of
// pair_w[j] (lo[j][i] + hi[j][i]), the weights as 16-bit pairs packed two to
// a word (pair j in the low half of word j / 2, the centre after the last
// pair); where the rows of same (same_count of them) all hold the centre's
// byte, the byte itself. Answers how many bytes it did: all from 16 on (the
// tail done again as the last 16), none below.
std::size_t folded_avx2(const std::uint8_t* centre, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                        const std::int32_t* words, int pairs, const std::uint8_t* const* same, int same_count,
                        std::uint8_t* out, std::size_t n);

}  // namespace reg_blur_rows
