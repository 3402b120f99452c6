// Compositing a straight colour over a straight 8-bit RGBA row, the imagers'
// hot path: the same results as the row's own composite, several pixels at a
// time (SSE2, AVX2 where present), the division by the new alpha exact in
// single precision or through a reciprocal table.
#pragma once
#include <cstdint>

#include "QORPixelRow.h"

// Pixels [from, to) of the row's samples (4 per pixel).
void composite_straight8(unsigned char* samples, int from, int to, const RGBAPixel16& colour);
