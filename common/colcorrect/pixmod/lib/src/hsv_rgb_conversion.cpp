/*
 * Converts one colour at a time between RGB and HSV, with the hue as a fraction of a circle cut
 * into six sectors, so that for samples in 0..1 either function undoes the other up to float
 * rounding.
 */
#include "hsv_rgb_conversion.h"

#include <algorithm>

#include "ProgramError.h"

void convert_rgb_to_hsv(float r, float g, float b, float* h, float* s, float* v) {
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    *v = max;
    if (max == 0.0f) {
        *h = 0.0f;
        *s = 0.0f;
        return;
    }
    *s = (max - min) / max;
    if (*s == 0.0f) {
        *h = 0.0f;
        return;
    }
    const float delta = max - min;
    const float rc = (max - r) / delta;
    const float gc = (max - g) / delta;
    const float bc = (max - b) / delta;
    // The formula follows which sample is largest and which smallest. Pure red has b == min, so bc
    // is 1 and the hue 6 / 6 = 1, not 0.
    if (r == max)
        *h = g == min ? (5.0f + bc) / 6.0f : (1.0f - gc) / 6.0f;
    else if (g == max)
        *h = b == min ? (1.0f + rc) / 6.0f : (3.0f - bc) / 6.0f;
    else
        *h = r == min ? (3.0f + gc) / 6.0f : (5.0f - rc) / 6.0f;
}

void convert_hsv_to_rgb(float h, float s, float v, float* r, float* g, float* b) {
    // Hue 1 is red again, as the function above gives it; unfolded it would make i 6, which has no
    // case.
    if (h == 1.0f) h = 0.0f;
    const int i = static_cast<int>(6.0f * h);
    const float f = 6.0f * h - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v - f * v * s;
    const float t = p + f * v * s;
    switch (i) {
        case 0: *r = v; *g = t; *b = p; break;
        case 1: *r = q; *g = v; *b = p; break;
        case 2: *r = p; *g = v; *b = t; break;
        case 3: *r = p; *g = q; *b = v; break;
        case 4: *r = t; *g = p; *b = v; break;
        case 5: *r = v; *g = p; *b = q; break;
        default:
            program_error_stream("hsv_rgb_conversion", 217)
                << "Program error: bad switch in convert_hsv_to_rgb (value was " << i << "\n";
            break;
    }
}
