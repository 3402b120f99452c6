// The inspector pages of the sheet's own column kinds (colour, frame-number
// and raster-sequence columns) as the program's inspector manager reaches
// them: their column pages by track, their key pages by sub-column view, and
// the key cells those pages inspect.
#pragma once
#include <vector>

#include "InspectorManager.h"

// The column page of the track's kind; null for another kind.
InspectorPage* column_kind_page(SubColumn* track);
// The column pages read the inspected entries again.
void inspect_column_kinds(const std::vector<SubColumn*>& entries);
// Installs the key pages and the list of inspected key cells.
void install_column_kind_pages();
