/*
 * Holds one shared set of twelve glyph colours, filled from a fixed table the first time
 * instance() runs and reused by later callers.
 */
#include "DWGlyphColours.h"

DWGlyphColours& DWGlyphColours::instance() {
    static DWGlyphColours colours;
    return colours;
}

DWGlyphColours::DWGlyphColours() {
    static constexpr double kTable[12][3] = {{0.5, 0, 0}, {0.5, 0, 1}, {0, 1, 0}, {0, 0.5, 0}, {0, 1, 0}, {0, 0.5, 0},
                                             {0, 1, 0},   {0, 0.5, 0}, {0, 1, 0}, {0, 0.5, 0}, {0, 1, 0}, {0, 0.5, 0}};
    for (int i = 0; i < 12; ++i) colours_[i] = QORColour(kTable[i][0], kTable[i][1], kTable[i][2], 1.0, false);
}
