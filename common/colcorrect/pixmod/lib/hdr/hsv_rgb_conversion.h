// Conversions between RGB and hue, saturation and value in single precision;
// hue is a fraction of the colour circle (0..1).
#pragma once

void convert_rgb_to_hsv(float r, float g, float b, float* h, float* s, float* v);
// A hue outside 0..1 is reported and leaves the outputs as they were.
void convert_hsv_to_rgb(float h, float s, float v, float* r, float* g, float* b);
