// The colour and opacity profiles of the two beads around a stroke piece,
// resampled onto one set of breakpoints, with their blend at any point between
// the beads band by band.
#pragma once
#include <cmath>
#include <cstddef>

#include "LineProfiles.h"
#include "SmallArray.h"

// A profile region in plain numbers, as a table keeps it: the table copies and
// blends its regions at every cross-section of every piece, where region
// objects cost out-of-line constructors and destructors.
template <class V>
struct BandRegion : RegionSteps<BandRegion<V>, V> {
    V start;
    V delta;
    bool flat = true;
};
using BandColour = BandRegion<QuadColour>;
using BandOpacity = BandRegion<QuadOpacity>;

// Held inline for a few bands: every stroke piece of every frame builds a table.
struct BandRegions {
    SmallArray<BandColour, 4> colours;
    SmallArray<BandOpacity, 4> opacities;
};

class PieceProfileTable {
public:
    PieceProfileTable(const ColourLProfile& colour_first, const ColourLProfile& colour_second,
                      const OpacityLProfile& opacity_first, const OpacityLProfile& opacity_second);
    // As that, always through the merge of the breakpoints and the resampling:
    // the table profiles of one whole band each must give.
    struct Merged {};
    PieceProfileTable(const ColourLProfile& colour_first, const ColourLProfile& colour_second,
                      const OpacityLProfile& opacity_first, const OpacityLProfile& opacity_second, Merged);
    // The table of the beads' profiles blended at f0 (first) and f1 (second),
    // a blend at f being a * (1 - f) + b * f as the profiles add it.
    PieceProfileTable(const ColourLProfile& colour_a, const ColourLProfile& colour_b, const OpacityLProfile& opacity_a,
                      const OpacityLProfile& opacity_b, double f0, double f1);

    int band_count() const { return static_cast<int>(breakpoints_.size()) - 1; }
    double breakpoint(int i) const { return breakpoints_[static_cast<size_t>(i)]; }
    bool constant(int k) const { return constant_[static_cast<size_t>(k)] != 0; }
    // The band holding cross-section fraction x; a breakpoint stays in the lower band.
    int band_at(double x) const;
    // previous takes current; current becomes the blend at s (0 at the first bead).
    // Inline for a still table, which most cross-sections of most pieces sample.
    void sample(double s) {
        current_ ^= 1;
        if (still_samples_ == 2 && still_ && alike(s)) return;
        blend_into_current(s);
    }
    const BandColour& current_colour(int k) const { return current().colours[static_cast<size_t>(k)]; }
    const BandOpacity& current_opacity(int k) const { return current().opacities[static_cast<size_t>(k)]; }
    const BandColour& previous_colour(int k) const { return previous().colours[static_cast<size_t>(k)]; }
    const BandOpacity& previous_opacity(int k) const { return previous().opacities[static_cast<size_t>(k)]; }
    ColourLProfile current_colour_profile(double s);
    OpacityLProfile current_opacity_profile(double s);

private:
    // C and O read colour and opacity profiles: count(), breakpoints() and
    // band(i), interval i's region in plain numbers.
    // merge: through the merge and the resampling even where every profile is one whole band.
    template <class C, class O>
    void build(const C& c0, const C& c1, const O& o0, const O& o1, bool merge = false);
    template <class S, class B, std::size_t N>
    void resample(const S& profile, SmallArray<B, N>& out) const;
    // The one band of a whole profile, as resample takes it onto breakpoints 0 and 1.
    template <class S, class B, std::size_t N>
    static void whole_band(const S& profile, SmallArray<B, N>& out);
    void blend_into_current(double s);
    // A zero start scaled by s keeps its sign for s from +0 to 1 (the sign bit
    // clear, NaN failing the bound), and a flat difference's delta is not
    // scaled: a still table's samples there come out alike, and so do a still
    // kind's (colours or opacities) in any table.
    static bool alike(double s) { return s <= 1.0 && !std::signbit(s); }
    const BandRegions& current() const { return sampled_[current_]; }
    const BandRegions& previous() const { return sampled_[current_ ^ 1]; }

    SmallArray<double, 6> breakpoints_;
    // The second profiles are resampled straight into the difference, which then takes off the first.
    BandRegions at_first_, difference_;
    // The current and previous samples; a sample flips current_ and overwrites the other.
    BandRegions sampled_[2];
    int current_ = 0;
    // Every band's difference is flat with a zero start (a cap's table, beads of
    // one colour): every sample in [0, 1] is the same, so once both hold one a
    // sample only flips current_. The same of the colours or the opacities
    // alone (a shaded stroke of one opacity): once both samples hold one, a
    // sample passes over that kind's bands.
    bool still_ = false;
    bool colours_still_ = false, opacities_still_ = false;
    // The samples in a row alike, up to 2: both held samples then are.
    int still_samples_ = 0;
    SmallArray<unsigned char, 8> constant_;
};
