// A painted drawing rendered with a set of palettes, held as a pyramid of
// pixmaps: level 0 at the drawing's full resolution, each further level
// halved. Levels are made on demand, halved from a finer level already made or
// rendered afresh (through a drawing image, or the drawing renderer for large
// drawings), and dropped by any change of what they show. The Drawing
// Provider keeps one per drawing, rendering flag and palette versions.
#pragma once
#include <memory>
#include <vector>

#include "IntRect.h"
#include "Matrix.h"
#include "PixmapMipmap.h"
#include "QORColour.h"

class ColourIndexSet;
class DrawingImage;
class DrawingImageSource;
class PalPalette;
class PaletteLookupTable;
class ProvidedDrawing;
class ProviderEntry;

class RenderedDrawing : public PixmapMipmap {
public:
    // For the provider entry's drawing, flag and palettes; depth 16 makes
    // 16-bit levels, any other an 8-bit one.
    RenderedDrawing(ProviderEntry& entry, int depth_code);
    RenderedDrawing(const RenderedDrawing&) = delete;
    RenderedDrawing& operator=(const RenderedDrawing&) = delete;
    ~RenderedDrawing() override;

    QORPixmap* level(int k) override;
    // A new width x height pixmap holding the drawing composited through the
    // placement (its top two rows: the image's unit square to target pixels)
    // from the level that suits the placement's width; null without palettes.
    QORPixmap* render_transformed(int width, int height, const Matrix33& placement, bool edge_flag);
    DrawingImage* drawing_image();
    // The drawing image the levels of a width x height showing are made from,
    // for drawing straight into a target instead of through a level; only the
    // ink or only the paint for entries of one of them. Null without palettes
    // or when such a level goes through the renderer.
    DrawingImage* cached_image(int width, int height);

    void set_painted(bool on);
    void set_line_colour(const QORColour& colour);
    void set_edge_blend(bool on);
    // Drops what the palettes' changes since the last look made stale.
    void refresh();
    // The painted rendering's palettes become a copy of the table.
    void replace_palettes(const PaletteLookupTable& table, bool copy_palettes);
    IntRect bounds() const { return bounds_; }
    // The part of bounds() in which the finest cached level shows anything
    // (alpha above 0), to whole pixels of that level: outside it every level
    // is clear. bounds() while no level is cached; empty when nothing shows.
    IntRect shown_bounds();
    bool has_detailed_level() const;

    bool painted() const { return painted_; }
    int depth_code() const { return depth_code_; }
    int rendering_flag() const { return flag_; }
    const QORColour& line_colour() const { return line_colour_; }
    PaletteLookupTable* palettes() const { return palettes_.get(); }
    const Matrix33& placement() const { return placement_; }

private:
    class Locked;
    void build_palettes(DrawingImageSource& drawing);
    void update_geometry();
    void drop_levels();
    void drop_drawing_image();
    void build_drawing_image(DrawingImageSource& drawing);
    DrawingImage* dg_image_for(DrawingImageSource& drawing, int w, int h);
    void render_level(int k);
    QORPixmap* to_depth(QORPixmap* p) const;
    bool palettes_changed();
    void charge(std::int64_t n);

    ProviderEntry& entry_;
    int drawing_id_ = -1;
    int flag_ = 0;
    std::vector<PalPalette*> key_palettes_;
    std::unique_ptr<PaletteLookupTable> palettes_;
    std::unique_ptr<PaletteLookupTable> gray_palettes_;
    std::unique_ptr<ColourIndexSet> changed_colours_;
    QORColour line_colour_{0, 0, 0, 1, false};
    bool painted_ = true;
    bool edge_blend_ = false;
    std::unique_ptr<DrawingImage> drawing_image_;
    std::vector<unsigned char> layer_flags_;
    IntRect bounds_;
    IntRect level_bounds_;  // what the level table was made for
    // shown_bounds() as found in this level (null: not looked for).
    const QORPixmap* shown_level_ = nullptr;
    IntRect shown_;
    int palette_stamp_ = 0;
    unsigned palette_mark_ = 0;
    int depth_code_;
    Matrix33 placement_;
};

// The drawing's name, empty when it cannot be read.
QORString rendered_drawing_name(ProvidedDrawing& drawing);
