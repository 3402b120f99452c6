// What drawing images and rendered drawings read from a painted drawing: its
// fill layers as region rows with their colour maps, its grayscale levels with
// their tone tables, its size, models and alignment, and the renderer's view
// of its layers. Rendered drawings read the painted drawing through it (and
// any provided drawing that answers it, as test doubles do).
#pragma once
#include <cstdint>

#include "QORString.h"

class BitmapAlignment;
class DrawRegionLColourMap;
class DrawingLayers;
class PalTemplateTable;
struct GrayRowTable;
struct RegionRowTable;

class DrawingImageSource {
public:
    virtual ~DrawingImageSource() = default;
    // The renderer's view, for bounds and for rendering without a drawing image.
    virtual const DrawingLayers* layers() = 0;
    virtual int grayscale_count() = 0;
    // Null when fill layer k does not exist.
    virtual const RegionRowTable* fill_row_table(int k) = 0;
    virtual const DrawRegionLColourMap* fill_colour_map(int k) = 0;
    // Level `level` of grayscale entry k (0 is the drawing's own), or null.
    virtual const GrayRowTable* level_image(int level, int k) = 0;
    virtual int level_memory(int level, int k) = 0;
    // 256 tones by gray value, or null for the complemented identity.
    virtual const std::uint8_t* grayscale_clamps(int k) = 0;
    virtual bool inq_painted() = 0;
    virtual PalTemplateTable* inq_models() = 0;
    // Null when the drawing has no alignment.
    virtual const BitmapAlignment* inq_alignment() = 0;
    virtual QORString inq_name() = 0;
};
