// The shared colours of the drawing window's glyphs, made on first use.
#pragma once
#include "QORColour.h"

class DWGlyphColours {
public:
    static DWGlyphColours& instance();

    // Returned by value, as in the getters below, so a caller that alters its colour leaves the
    // shared table unchanged.
    QORColour level_unselected() const { return colours_[0]; }
    QORColour level_selected() const { return colours_[1]; }
    QORColour node_unselected() const { return colours_[2]; }
    QORColour node_selected() const { return colours_[3]; }
    QORColour camera_path_unselected() const { return colours_[6]; }
    QORColour camera_path_selected() const { return colours_[7]; }
    QORColour path_node_unselected() const { return colours_[8]; }
    QORColour path_node_selected() const { return colours_[9]; }
    QORColour transform_path_unselected() const { return colours_[10]; }
    QORColour transform_path_selected() const { return colours_[11]; }

private:
    DWGlyphColours();
    // The getters read fixed slots in pairs, the unselected colour at an even index and the
    // selected one right after it, as with 6 and 7 for the camera path.
    QORColour colours_[12];
};
