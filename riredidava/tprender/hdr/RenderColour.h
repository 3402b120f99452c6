// A colour code's colour in the renderer's 8-bit form: value × 255 rounded
// half away from zero, straight or premultiplied.
#pragma once

class PaletteLookupTable;

struct RenderColour {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const RenderColour&) const = default;
};

RenderColour straight_colour(const PaletteLookupTable& table, int code);
RenderColour premultiplied_colour(const PaletteLookupTable& table, int code);
