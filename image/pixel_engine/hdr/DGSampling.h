// Sampling and transform machinery of the pixel engine: the 16.16 set-up that
// maps destination pixels back into the source for affine drawing, the set-up
// and column/row tables of scaled drawing, the bilinear samplers (float, for the
// generic paths; integer, for 8-bit operation engines) with their border rules,
// the box averages, the reduction kernels and the colour-table R/B swap.
//
// Source positions are 16.16 fixed point: u the column from the left edge of the
// whole source image, v the memory row from the top. They are carried in 64 bits
// so that no map, however degenerate, overflows; the 32-bit values of the
// engines are the same numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DGImageRecord.h"
#include "DGTypes.h"

class DGPixelAccess;
class DGOpEngine;

// Rounds halves away from zero and converts to int, saturating (NaN gives 0).
int dg_round(double v);
// trunc, saturating the same way.
int dg_trunc(double v);

// The affine set-up for corners P0 (lower-left of the source), P1 (upper-left),
// P2 (upper-right), a source of w x h pixels and the destination area whose
// lower-left is (x_start, y_start) with the clipped size.
struct DGAffineSetup {
    bool valid = false;  // false for a degenerate map: draw nothing
    int64_t u = 0, v = 0;    // source position of the centre of the area's top-left pixel
    int64_t du = 0, dv = 0;  // per destination column
    int64_t dur = 0, dvr = 0;  // per destination row (downwards)
    bool all_inside = false;   // the four corner pixels map inside: no per-pixel test
};
DGAffineSetup dg_affine_setup(double x0, double y0, double x1, double y1, double x2, double y2,
                              int source_width, int source_height, int x_start, int y_start,
                              int clipped_width, int clipped_height);
// True when a position lies inside a w x h source.
inline bool dg_position_inside(int64_t u, int64_t v, int w, int h) {
    return u >= 0 && (u >> 16) < w && v >= 0 && (v >> 16) < h;
}

// Scaled drawing into the rectangle (x, y, w, h) from a source rectangle of
// sw x sh: fx = R(x) - x, fy = (y + h) - R(y + h), sx = sw / w, sy = sh / h.
struct DGScaledSetup {
    double fx, fy, sx, sy, half_x, half_y;
};
DGScaledSetup dg_scaled_setup(double x, double y, double w, double h, int source_width,
                              int source_height);
// Source column of each of `count` destination columns, trunc((i + offset + fx) * sx
// + sx / 2), kept within [first, last] (the source rectangle) so that a boundary
// lying exactly halfway cannot step one past it.
std::vector<int> dg_scaled_columns(const DGScaledSetup& s, int offset_x, int count, int first, int last);
// Source memory row of each of `count` destination rows from the top.
std::vector<int> dg_scaled_rows(const DGScaledSetup& s, int offset_y, int count, int first, int last);

// Float bilinear sample through the engine's get_f (generic paths). False when
// the footprint lies outside; at the border only the pixels inside are summed,
// without renormalising, so edges fade. The engine must be prepared.
bool dg_sample_bilinear_f(DGPixelAccess& source, int64_t u, int64_t v, DGPixelF& out);
// The same for n positions at once; valid[i] says whether out[i] was produced.
void dg_sample_bilinear_f_n(DGPixelAccess& source, const int64_t* u, const int64_t* v, int n,
                            DGPixelF* out, uint8_t* valid);

// Box average of the n x n block (n at most 9) whose left column is x - n / 2 and
// first memory row row - n / 2; pixels outside count as 0 and the sums are always
// divided by n * n. False when the block lies wholly outside.
bool dg_box_average(DGPixelAccess& source, int x, int row, int n, DGPixel& out);
// The same on raw bytes, one per channel (8-bit types; operation engines).
bool dg_box_average_8(DGOpEngine& source, int x, int row, int n, uint8_t* out);

// Integer bilinear sample of an 8-bit source (channels bytes per pixel): writes one
// byte per channel and returns true, or writes nothing. At the border the pixels
// inside are renormalised, so edges keep their colour.
bool dg_bilinear_sample_8(DGOpEngine& source, int64_t u, int64_t v, uint8_t* out);
// The integer sample blended over the destination bytes: with 4 channels by the
// filtered alpha (byte 3), otherwise at the border by the footprint's coverage.
void dg_bilinear_composite_8(DGOpEngine& source, int64_t u, int64_t v, uint8_t* dst);

// Reduction kernels on 8-bit interleaved rows.
// Pairs of rows (length bytes each, pixel offset o) averaged with the right
// neighbour: out = (s[i] + s[i+o] + s[i+L] + s[i+o+L]) >> 2; an odd last row
// (s[i] + s[i+o]) >> 1. The last pixel of a row, which has no right neighbour,
// takes itself. `out` has ceil(rows / 2) rows of the same length.
void dg_smooth_rows_by_two(const uint8_t* src, int rows, int length, int pixel_offset, uint8_t* out);
// Pairs of rows averaged: (s[i] + s[i+L]) >> 1; an odd last row copied.
void dg_halve_rows(const uint8_t* src, int rows, int length, uint8_t* out);
// A band of 2^k rows (stride `stride`) of `pixels` pixels of n channels reduced by
// 2^k both ways; a partial last block averages its columns.
void dg_reduce_band(const uint8_t* src, int pixels, int stride, int channels, int k, uint8_t* out);
// A short band of `rows` rows (rows < 2^k) reduced by 2^k horizontally.
void dg_reduce_short_band(const uint8_t* src, int pixels, int stride, int channels, int k, int rows,
                          uint8_t* out);

// The colour table of a run-length raster (DG_RUNS_FILL layout): the 32-bit word
// after the row table, at index `height`, holds the table's byte offset from the
// start of the block. Null unless the offset is word-aligned and the table's
// header lies inside the block (size_bytes); `words` is then the number of words
// from the table to the end of the block.
uint32_t* dg_run_colour_table(const DGImageRecord& record, size_t& words);

// Brings a run colour table into the requested order: word 0 holds the number of
// words (bits 0-30, header included) and in bit 31 whether red and blue of the
// entries are exchanged. Only the words the table says it has and `words`
// allows are touched. Returns the order the table is in afterwards.
bool dg_swap_colour_table(uint32_t* table, size_t words, bool swapped);
