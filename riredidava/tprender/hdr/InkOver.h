// Part-covered ink over pixels with alpha: the rule one pixel at a time, and
// the same bytes four or eight pixels at a time for the grey passes' spans.
#pragma once
#include <cstdint>

#include "RenderColour.h"

namespace ink_over {
// Straight (r, g, b) at alpha d over one RGBA pixel, given as the colour
// premultiplied by d (r × d / 255 and so on), d in 1..255.
void pixel(std::uint8_t* p, unsigned sr, unsigned sg, unsigned sb, unsigned d);

// n pixels under coverage bytes (through clamps when not null) in straight
// colour c: alpha c.a × coverage / 255; opaque pixels are written whole,
// clear ones left.
void literal_plain(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n,
                   const RenderColour& c);
void literal(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n, const RenderColour& c);

// n pixels in straight colour c at one alpha d, 1..254.
void constant_plain(std::uint8_t* p, int n, const RenderColour& c, int d);
void constant(std::uint8_t* p, int n, const RenderColour& c, int d);

// literal and constant take the widest of these the processor has; each
// ends its span with the narrower ones. The eight-pixel forms run only when
// has_eight() (AVX2); without SSE2 every form is the plain one.
bool has_eight();
void literal_four(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n, const RenderColour& c);
void literal_eight(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n,
                   const RenderColour& c);
void constant_four(std::uint8_t* p, int n, const RenderColour& c, int d);
void constant_eight(std::uint8_t* p, int n, const RenderColour& c, int d);
}  // namespace ink_over
