// The strips of every colour meeting in one blend area, and the row they make
// together: each pixel the coverage-weighted mix of the colours there, written
// only where the row's mask was touched.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ColourStrip.h"
#include "LineKernels.h"
#include "OneBitLineMask.h"
#include "RenderColour.h"
#include "StripHashTable.h"

class PaletteLookupTable;

class BlendStripSet {
public:
    BlendStripSet(const SincKernel& kernel, const PaletteLookupTable& table, int width);
    ~BlendStripSet();
    void add_span(int x, int n, int code);
    void advance();
    // Null when the oldest row's mask is empty; otherwise 4 values per pixel
    // (premultiplied, 16-bit) valid on the mask's pairs.
    const std::uint16_t* make_output_row();
    const OneBitLineMask& output_mask() { return masks_.oldest(); }
    int current_row() const { return row_; }
    int radius() const { return kernel_.radius(); }
    int strip_count() const { return static_cast<int>(strips_.size()); }

private:
    ColourStrip* strip_for(int code);
    const SincKernel& kernel_;
    const PaletteLookupTable& table_;
    BoxKernelCache boxes_;
    int width_;
    int row_;
    std::vector<std::unique_ptr<ColourStrip>> strips_;
    // Strips the full table could not take, found by a search instead.
    std::vector<ColourStrip*> unhashed_;
    StripHashTable hash_;
    RowAccumulator total_;
    std::vector<std::uint16_t> colours_;
    LineMaskRing masks_;
};

// Thickened coverage h (32768 full) as an 8-bit alpha of a colour of alpha a:
// the gain of a line of that width and sharpness, saturating at a.
class ThickLineGain {
public:
    ThickLineGain(double width, double sharpness);
    int alpha(std::uint32_t h, int a) const {
        if (h >= threshold_) return a;
        return static_cast<int>(((std::uint64_t{h} * gain_ >> 15) & 65535) * static_cast<std::uint64_t>(a) >> 15);
    }
    std::uint32_t gain() const { return gain_; }
    std::uint32_t threshold() const { return threshold_; }

private:
    std::uint32_t gain_ = 32768, threshold_ = 32768;
};
