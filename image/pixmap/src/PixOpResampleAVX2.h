// The AVX2 loops of the bilinear resampling of RGBA rows (PixOpResampleAVX2.cpp,
// built for AVX2): two pixels of four channels in one vector of floats, blended
// by the plain loop's expression in its order with the weights it finds in
// double precision. Single precision moves a result by at most 1, and only
// where the exact value lies next to a rounding tie. Pixels at the border take
// the plain rule through the function given.
#pragma once
#include <cstddef>
#include <cstdint>

namespace resample_avx2 {

template <class T>
using Border = void (*)(const unsigned char* src, size_t stride, int w, int h, double px, double py, T* out);

// The columns of a level map, found once for all rows: x0 is -1 where the
// pixel needs the border rule; fx and gx = 1 - fx its weights across. The
// columns [first, end) all lie inside; pairs holds, for each pair of them from
// first, gx of both pixels then fx of both, each four times.
struct Columns {
    const double* px;
    const float* fx;
    const float* gx;
    const int* x0;
    int first, end;
    const float* pairs;
};

// One output row sampled from (px, py) in steps of (sx, sy).
void row_rgba(const unsigned char* src, size_t stride, int w, int h, double px, double py, double sx, double sy,
              int W, uint8_t* out, Border<uint8_t> border);
void row_rgba(const unsigned char* src, size_t stride, int w, int h, double px, double py, double sx, double sy,
              int W, uint16_t* out, Border<uint16_t> border);
// One level output row at py through the columns.
void level_row_rgba(const unsigned char* src, size_t stride, int w, int h, const Columns& cols, double py, int W,
                    uint8_t* out, Border<uint8_t> border);
void level_row_rgba(const unsigned char* src, size_t stride, int w, int h, const Columns& cols, double py, int W,
                    uint16_t* out, Border<uint16_t> border);

// H level output rows from py in steps of sy (by repeated addition), row y at
// out + y out_stride: the bytes of level_row_rgba for each row, with each
// source row's blend across found once. scratch holds 8 W floats.
void level_rows_rgba(const unsigned char* src, size_t stride, int w, int h, const Columns& cols, double py,
                     double sy, int W, int H, unsigned char* out, size_t out_stride, float* scratch,
                     Border<uint8_t> border);
void level_rows_rgba(const unsigned char* src, size_t stride, int w, int h, const Columns& cols, double py,
                     double sy, int W, int H, unsigned char* out, size_t out_stride, float* scratch,
                     Border<uint16_t> border);

}  // namespace resample_avx2
