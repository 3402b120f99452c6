// A painted drawing presented to the pixel engine as an image that can be
// drawn or composited at any place, size or affine placement. It does not
// render pixel by pixel: its paint and its ink (own and registered-to) are
// re-encoded once as run-length layer images, each indexing a colour table
// made from the drawing's palettes, and drawn one over the other. Its
// operations take turns between threads (the engine images keep per-call state).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "DGDrawable.h"
#include "IntRect.h"
#include "QORImageDescriptor.h"
#include "QORImage_VBC.h"

class ColourTablePool;
class DGBitmap;
class DGImage;
class DrawingImageSource;
class PaletteLookupSet;
class PaletteLookupTable;
class QORColour;

// Lends pools to several images so that they share colour tables; each loan
// adds a user of the pool.
class ColourTablePools {
public:
    virtual ~ColourTablePools() = default;
    virtual ColourTablePool* lend_paint_pool() = 0;
    virtual ColourTablePool* lend_line_pool() = 0;
};

class DrawingImage : public QORImage_VBC, public DGDrawable {
public:
    // Layer 0 the paint (when paint), layer 1 the own ink (when lines), layers
    // 2 and up the registered-to ink (when extra), coloured by palette-set
    // entries 0, 0, 1, ...; no_regions colours the ink with one fixed colour.
    DrawingImage(DrawingImageSource& drawing, const PaletteLookupSet& palette_set, ColourTablePools* pools, bool paint,
                 bool lines, bool extra, bool no_regions);
    DrawingImage(const DrawingImage&) = delete;
    DrawingImage& operator=(const DrawingImage&) = delete;
    ~DrawingImage() override;

    const QORImageDescriptor& image_descriptor() const override { return descriptor_; }
    bool is_valid() const override { return true; }
    int width() const override;
    int height() const override;

    // Every layer in the drawing order: the enabled ones other than layer 1,
    // then layer 1 on top; the first drawn, the later ones composited over.
    // Into DG_RGBA8 and DG_BGRA8 targets a band of rows (256 KB) at a time.
    int drawAt(int x, int y, DGBitmap& dst) override;
    // Into a filtered target more than one and a half times smaller than the
    // image, reduced by halvings through strips of at most 128 KB.
    int drawIn(double x, double y, double w, double h, DGBitmap& dst) override;
    // Points: the image's bottom-left, top-left and top-right corners.
    int drawAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst) override;
    int drawTransformed(const Matrix33& m, DGBitmap& dst) override;
    // The replace flag reaches layer 0 only.
    int compositeAt(int x, int y, DGBitmap& dst, bool replace = false) override;
    int compositeIn(double x, double y, double w, double h, DGBitmap& dst, bool replace = false) override;
    int compositeAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst,
                        bool replace = false) override;
    int compositeTransformed(const Matrix33& m, DGBitmap& dst, bool replace = false) override;
    // The area of every layer drawn (memory rows from the top).
    int set_source_rect(int x, int y, int w, int h) override;

    // Finalises the pools and gives every built layer its table; once, before drawing.
    void bind_colour_tables();
    // Byte i of flags (layer_count() bytes) says whether built layer i takes part.
    void enable_layers(const unsigned char* flags);
    void enable_only(int i);
    // The area: the drawing's bounds, or the whole image.
    void use_bounds(bool on);
    // Colour number 1 of the line layers (the fixed ink colour of a rendering
    // without regions); false without a line pool.
    bool set_line_colour(const QORColour& colour);
    // Bytes of layer i's buffer; -1: all built layers.
    std::int64_t memory_size(int i) const;

    int layer_count() const { return static_cast<int>(layers_.size()); }
    bool layer_built(int i) const;
    bool layer_enabled(int i) const;
    // The engine image of a built layer, or null.
    DGImage* layer_image(int i) const;
    const IntRect& bounds() const { return bounds_; }
    ColourTablePool* paint_pool() const { return paint_colours_; }
    ColourTablePool* line_pool() const { return line_colours_; }

    // The allocator of line-layer buffers (malloc by default; tests make it fail).
    using Allocator = void* (*)(std::size_t);
    static void set_allocator(Allocator a);

private:
    struct Layer;
    std::unique_ptr<Layer> build_line_layer(DrawingImageSource& drawing, int k, const PaletteLookupTable* palette,
                                            bool no_regions);
    std::unique_ptr<Layer> build_paint_layer(DrawingImageSource& drawing, const PaletteLookupTable* palette);
    void bind(Layer& layer, const std::vector<std::uint32_t>& table);
    // Enabled layers in the drawing order.
    std::vector<int> drawing_order() const;
    int enabled_count() const;
    int area_width() const;
    int area_height() const;
    // The enabled layers drawn at (x, y) into a new DG_RGBA8 image of w x h.
    std::unique_ptr<DGImage> rasterise(int x, int y, int w, int h);
    // The enabled layers drawn (the first) or composited at (x, y).
    int placed(int x, int y, DGBitmap& dst, bool draw, bool replace);
    int scaled(double x, double y, double w, double h, DGBitmap& dst, bool draw, bool replace);
    int affine(const double* p, DGBitmap& dst, bool draw, bool replace);
    int transformed(const Matrix33& m, DGBitmap& dst, bool draw, bool replace);

    std::vector<std::unique_ptr<Layer>> layers_;
    ColourTablePool* paint_colours_ = nullptr;
    ColourTablePool* line_colours_ = nullptr;
    std::vector<unsigned char> enabled_;
    IntRect bounds_;
    QORImageDescriptor descriptor_;
    int area_x_ = 0, area_y_ = 0, area_w_ = -1, area_h_ = -1;
    std::recursive_mutex lock_;
};
