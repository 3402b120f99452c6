// What the renderer asks of a painted drawing: its size and resolution, the
// colour codes its fill layers use, and walks of its fill, line and grey
// layers through a span scaler. The painted drawing implements it. Walks visit
// the scaler's rows and hand on runs (inclusive source x, destination row)
// clipped to its source x range; grey walks a row's runs at once through the
// scaler's hand_over.
#pragma once
#include <cstdint>
#include <memory>

#include "IntRect.h"

class ColourIndexSet;
class DrawOneBitRLERunArray;
class FlatSpanScaler;
class GreySpanScaler;

class DrawingLayers {
public:
    virtual ~DrawingLayers() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The resolution of the drawing's bitmap alignment.
    virtual double resolution() const = 0;
    virtual int fill_layer_count() const = 0;
    virtual bool has_line_layer() const = 0;
    virtual int grey_layer_count() const = 0;
    // The level to walk for at most `halvings` halvings; negative when the
    // layer offers none.
    virtual int grey_level(int layer, int halvings) const = 0;
    // 256 entries, or null.
    virtual const std::uint8_t* clamp_table(int layer) const = 0;
    // Every code the fill layers use; the codes of one fill layer inside r.
    virtual std::unique_ptr<ColourIndexSet> used_colours() const = 0;
    virtual std::unique_ptr<ColourIndexSet> used_colours(int fill_layer, const IntRect& r) const = 0;
    // The bounds of the regions whose code is in the set, grown by each value.
    virtual IntRect bounds_of(const ColourIndexSet& codes) const = 0;
    // Every run of a fill layer, with its colour code.
    virtual void walk_fill(int fill_layer, FlatSpanScaler& s) const = 0;
    // The line layer's runs (code 0), or for k >= 1 the line layer combined
    // with reg-to fill layer k + 1 (less its Reg Off regions) and fill layer 1.
    virtual void walk_matte(int k, FlatSpanScaler& s) const = 0;
    // Grey layer k with the codes of fill layer k + 1; only pixels under the
    // mask (null: all); first pass: only Reg Under pixels, else all others.
    virtual void render_grey(int k, GreySpanScaler& s, int level, const DrawOneBitRLERunArray* mask,
                             bool first_pass) const = 0;
    // The paint runs a blend line of the code spreads over inside area: the
    // linked paint regions of the code's ink regions, within the ink dilated
    // by width (grouped by equal linked sets when grouped).
    virtual void walk_blend_paint(int code, const IntRect& area, double width, bool grouped,
                                  FlatSpanScaler& s) const = 0;
};
