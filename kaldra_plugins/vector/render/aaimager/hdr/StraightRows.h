// Compositing a straight colour over a straight 8-bit RGBA row, the imagers'
// hot path: the same results as the row's own composite, with the division by
// the new alpha taken from a reciprocal table.
#pragma once
#include <cstdint>

#include "QORPixelRow.h"

// Pixels [from, to) of the row's samples (4 per pixel).
void composite_straight8(unsigned char* samples, int from, int to, const RGBAPixel16& colour);
