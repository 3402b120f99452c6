#include "DWChartPathWatcher.h"

#include "DWFieldChartGlyph.h"

DWChartPathWatcher::DWChartPathWatcher(GlyphCanvas* path, DWFieldChartGlyph* chart)
    : GlyphPathWatcher(path), chart_(chart) {}

void DWChartPathWatcher::path_changed() {
    // The old place and the new one are repainted.
    chart_->damage_bounds();
    chart_->update_matrix();
    chart_->damage_bounds();
}
