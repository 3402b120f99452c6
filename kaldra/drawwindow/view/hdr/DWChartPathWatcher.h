// Keeps a field chart on the node it charts: when anything along the watched
// glyph path changes, the chart takes the path's matrix again.
#pragma once
#include "GlyphPathWatcher.h"

class DWFieldChartGlyph;

class DWChartPathWatcher : public GlyphPathWatcher {
public:
    // Takes the path over.
    DWChartPathWatcher(GlyphCanvas* path, DWFieldChartGlyph* chart);
    void path_changed() override;

private:
    DWFieldChartGlyph* chart_;
};
