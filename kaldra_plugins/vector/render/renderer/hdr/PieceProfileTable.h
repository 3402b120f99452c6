// The colour and opacity profiles of the two beads around a stroke piece,
// resampled onto one set of breakpoints, with their blend at any point between
// the beads band by band.
#pragma once
#include <vector>

#include "LineProfiles.h"

struct BandRegions {
    std::vector<ColourRegion> colours;
    std::vector<OpacityRegion> opacities;
};

class PieceProfileTable {
public:
    PieceProfileTable(const ColourLProfile& colour_first, const ColourLProfile& colour_second,
                      const OpacityLProfile& opacity_first, const OpacityLProfile& opacity_second);

    int band_count() const { return static_cast<int>(breakpoints_.size()) - 1; }
    double breakpoint(int i) const { return breakpoints_[static_cast<size_t>(i)]; }
    bool constant(int k) const { return constant_[static_cast<size_t>(k)] != 0; }
    // The band holding cross-section fraction x; a breakpoint stays in the lower band.
    int band_at(double x) const;
    // previous takes current; current becomes the blend at s (0 at the first bead).
    void sample(double s);
    const ColourRegion& current_colour(int k) const { return current_.colours[static_cast<size_t>(k)]; }
    const OpacityRegion& current_opacity(int k) const { return current_.opacities[static_cast<size_t>(k)]; }
    const ColourRegion& previous_colour(int k) const { return previous_.colours[static_cast<size_t>(k)]; }
    const OpacityRegion& previous_opacity(int k) const { return previous_.opacities[static_cast<size_t>(k)]; }
    ColourLProfile current_colour_profile(double s);
    OpacityLProfile current_opacity_profile(double s);

private:
    template <class P, class R>
    void resample(const P& profile, std::vector<R>& out) const;

    std::vector<double> breakpoints_;
    BandRegions at_first_, at_second_, difference_, current_, previous_;
    std::vector<unsigned char> constant_;
};
