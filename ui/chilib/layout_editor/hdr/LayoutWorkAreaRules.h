// The work area's geometry rules in one place: how near a press must be to
// hit an item or grab an edge, the smallest rubber band that creates an item,
// and how far inside the view the layout's corner sits.
#pragma once

struct LayoutWorkAreaRules {
    // A press within this many pixels of an item's rectangle hits the item.
    double hit_pixels;
    // Half the width of the strip centred on an edge that grabs that edge; the
    // strip also runs this far past the corners.
    double edge_half_strip_pixels;
    // A create tool's band must be at least this wide and high.
    double min_band_pixels;
    // The layout's top-left corner lies this far inside the view's.
    double view_inset_pixels;
};

inline constexpr LayoutWorkAreaRules kLayoutWorkAreaRules{5.0, 3.0, 10.0, 5.0};
