// The pixel engine's vector loops, each in a file built for its instruction
// set. Callers choose by simd_level() and finish the pixels left with their
// plain loops; each answers how many pixels (or pairs) it did.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dg_simd {

// Premultiplied over of DG_RGBA8 rows, red and blue of the source swapped
// first when asked: the same results as the plain loop.
int over_row_rgba8_sse2(uint8_t* d, const uint8_t* s, int n, bool swap_red_blue);
int over_row_rgba8_avx2(uint8_t* d, const uint8_t* s, int n, bool swap_red_blue);
// The same over by the typed pixel rows' rule (their 8-bit RGBA rows use it):
// the source where the destination alpha is 0, and sums saturating at 255 for
// samples above their alpha.
int over_row_rgba8_rows_avx2(uint8_t* d, const uint8_t* s, int n);
// The same over with the sums saturating and nothing special over a clear
// destination: s + round(d (255 - a) / 255), at most 255, per byte.
int over_row_rgba8_saturating_avx2(uint8_t* d, const uint8_t* s, int n);
// The same over of DG_RGBA8 pixels into three-byte R, G, B pixels.
int over_row_rgb_avx2(uint8_t* d, const uint8_t* s, int n);
// The same over a solid R, G, B colour in place of the row's pixels, which
// are written, not read.
int over_solid_row_rgb_avx2(uint8_t* d, const uint8_t* s, int n, const uint8_t* solid);
// A literal run of a run-length raster laid over n DG_RGBA8 or DG_BGRA8 pixels:
// pixel i takes colour block[first] (i = 0) or block[bytes[i - 1]], and each
// pixel becomes c + d - round(d a / 255) per byte, modulo 256, whatever the
// colour word holds (0 leaves the pixel, an opaque one replaces it). All n.
// bytes[-1] must be readable (a run's word or its byte before `bytes`).
int over_literal_sse2(uint8_t* d, const uint32_t* block, uint8_t first, const uint8_t* bytes, int n);
int over_literal_avx2(uint8_t* d, const uint32_t* block, uint8_t first, const uint8_t* bytes, int n);
// A row of n integer bilinear samples of a DG_RGBA8 source from 16.16 position
// (u, v), stepping by (du, dv), every sample's four taps inside; block_weights
// is the weight table in block order (16 bytes an entry). The plain loop's sums.
int smooth_row_rgba8_avx2(uint8_t* out, const uint8_t* base, intptr_t stride, int64_t u, int64_t v, int64_t du,
                          int64_t dv, int n, const void* block_weights);
// One such sample, for positions that do not step evenly (projective maps).
void smooth_sample_rgba8_avx2(uint8_t* out, const uint8_t* base, intptr_t stride, int64_t u, int64_t v,
                              const void* block_weights);
// The same samples along a row that steps by exactly one source pixel (du one
// pixel, dv 0), where every sample shares its weights: eight at a time.
int smooth_shift_row_rgba8_avx2(uint8_t* out, const uint8_t* base, intptr_t stride, int64_t u, int64_t v, int n);
// Two rows of DG_RGBA8 2x2 blocks averaged (sum >> 2), four pairs a step.
int reduce_pairs_rgba8_sse2(const uint8_t* r0, const uint8_t* r1, int pairs, uint8_t* out);
// n four-word pixels (little-endian words) to four bytes each: the high byte
// of every word, in order.
int narrow_rgba16_sse2(uint8_t* out, const uint8_t* s, int n);

}  // namespace dg_simd
