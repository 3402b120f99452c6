/*
 * Blurs painted spans of several colours into one another, a row at a time. Spans go into one
 * strip per colour code and, unwidened, into a row mask; make_output_row then shares each pixel
 * among the strips by their filtered coverage, and advance moves strips and masks on together. A
 * row's output must be made before advance, which gives up the oldest row.
 */
#include "BlendStripSet.h"

#include <algorithm>
#include <cmath>

#include "ColourCodes.h"
#include "PaletteLookupTable.h"

BlendStripSet::BlendStripSet(const SincKernel& kernel, const PaletteLookupTable& table, int width)
    : kernel_(kernel), table_(table), boxes_(kernel), width_(std::max(width, 0)), row_(-kernel.radius() - 1),
      total_(width_), colours_(static_cast<std::size_t>(width_) * 4, 0), masks_(kernel.radius()) {}

BlendStripSet::~BlendStripSet() = default;

ColourStrip* BlendStripSet::strip_for(int code) {
    if (ColourStrip* s = hash_.find(code)) return s;
    // A strip the table could not take is looked up here, so that each later
    // span of its colour does not make yet another strip.
    for (ColourStrip* s : unhashed_)
        if (s->code() == (code & 0xffff)) return s;
    // The vector owns the strip through a unique_ptr, so the pointers kept in hash_ and unhashed_
    // survive its growth.
    strips_.push_back(std::make_unique<ColourStrip>(code, kernel_, width_));
    ColourStrip* s = strips_.back().get();
    if (!hash_.insert(s)) unhashed_.push_back(s);
    return s;
}

void BlendStripSet::add_span(int x, int n, int code) {
    strip_for(code)->add_constant_run(x, n, boxes_);
    masks_.current().add(x, x + n);
}

void BlendStripSet::advance() {
    for (auto& s : strips_) s->advance();
    masks_.advance();
    ++row_;
}

const std::uint16_t* BlendStripSet::make_output_row() {
    total_.clear();
    // Transparent strips count in the total, though they add no colour below, so their share thins
    // the alpha as well as the colour.
    for (auto& s : strips_) {
        s->vertical_convolution();
        const RowAccumulator& o = s->output();
        if (!o.empty()) total_.add(o.lo(), o.data() + o.lo(), o.hi() - o.lo());
    }
    std::fill(colours_.begin(), colours_.end(), 0);
    for (auto& s : strips_) {
        const RowAccumulator& o = s->output();
        if (s->code() == SysTransparent || o.empty()) continue;
        const RenderColour c = premultiplied_colour(table_, s->code());
        const std::uint32_t v[4] = {static_cast<std::uint32_t>(c.r) * 257, static_cast<std::uint32_t>(c.g) * 257,
                                    static_cast<std::uint32_t>(c.b) * 257, static_cast<std::uint32_t>(c.a) * 257};
        for (int x = o.lo(); x < o.hi(); ++x) {
            const std::uint32_t l = total_.at(x), m = o.at(x);
            if (l == 0) continue;
            std::uint16_t* p = colours_.data() + static_cast<std::size_t>(x) * 4;
            if (m == l) {
                for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint16_t>(v[k]);
            } else {
                // The strip's share as a fraction of 32768: with m = 8192 and l = 32768, f is 8192
                // and a channel of 65535 gains 16383.
                const std::uint32_t f = (m * 32768u / l) & 65535u;
                for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint16_t>(p[k] + (v[k] * f >> 15));
            }
        }
    }
    OneBitLineMask& mask = masks_.oldest();
    mask.clip(0, width_);
    return mask.pair_count() ? colours_.data() : nullptr;
}

// Width 4 and sharpness 0.5 give e = 10, hence gain 327680 and threshold 3276, the coverage that e
// brings to about 32768.
ThickLineGain::ThickLineGain(double width, double sharpness) {
    const double e = width * width * sharpness + (1.0 - sharpness) * width;
    if (e > 1.0) {
        gain_ = static_cast<std::uint32_t>(std::lround(e * 32768.0));
        threshold_ = static_cast<std::uint32_t>(std::floor(32768.0 / e));
    }
}
