// A multi-resolution image: one pixmap (level 0) and its successive halvings,
// each made on demand from the next finer one and kept. Whoever draws the image
// at some size asks for the level that suits it, so drawing a large image small
// reads few pixels. The bitmap providers hold one per image file; the tiled
// mipmap derives from it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "QORObject.h"
#include "QORPixmap.h"
#include "Rectangle.h"
#include "Vector.h"

class PixOp;
class ProviderEntry;
class QORPixelRow;
class QORString;

// One level pixmap (not owned) to be drawn onto a quadrilateral, with its four
// corners in the order given.
class PixmapQuad : public QORObject {
public:
    PixmapQuad(QORPixmap* pixmap, const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3)
        : pixmap(pixmap), corners{p0, p1, p2, p3} {}
    ~PixmapQuad() override = default;

    QORPixmap* pixmap;
    Vector2 corners[4];
};

using PixmapQuadList = std::vector<std::unique_ptr<PixmapQuad>>;

// What apply_to_levels does to every level of a mipmap.
class LevelOperation {
public:
    virtual ~LevelOperation() = default;
    // A new pixmap (the caller's) made from the level.
    virtual QORPixmap* transform(QORPixmap* level) = 0;
    // True when nothing is to be done.
    virtual bool skip() = 0;
};

class PixmapMipmap : public QORObject {
public:
    // Level 0 read lazily by the reader registered for the name (owned). The
    // colour conversion (owned, may be null) is handed, as a copy, to the
    // reader to run after reading. bit_depth as for the lazy QORPixmap; flag is
    // reserved. Without a reader level 0 never loads.
    PixmapMipmap(const QORString& file_name, ProviderEntry* cache_entry, PixOp* colour_conversion, int bit_depth,
                 bool flag, bool dim, bool strip_white);
    // Over an existing pixmap, deleted with the mipmap when owns.
    PixmapMipmap(QORPixmap* pixmap, bool owns);
    // Empty extent, no levels.
    PixmapMipmap() = default;
    PixmapMipmap(const PixmapMipmap&) = delete;
    PixmapMipmap& operator=(const PixmapMipmap&) = delete;
    ~PixmapMipmap() override;

    // Level 0's write_file with the flag set.
    virtual bool write_file(const char* path, int format_option, double quality);
    // Made on demand with every coarser level above it; null for k outside
    // 0..count-1 or when a finer level cannot be made.
    virtual QORPixmap* level(int k);
    virtual Vector2 origin();
    virtual double dpi();
    virtual uint32_t samples_per_pixel();
    virtual int bits_per_sample();
    virtual bool has_alpha();
    // The line lookup of the pixmap (normalised coordinates of the whole image)
    // on the level whose pixels match the step's footprint.
    virtual bool render_line(QORPixelRow* row, const Vector2& start, const Vector2& step, int filter);
    // The level for the rectangle's size scaled into it (destination pixels, y up).
    virtual bool composite_into(QORPixmap* destination, const QORRectangle& rect);
    virtual bool composite_alpha_into(QORPixmap* destination, const QORRectangle& rect, const QORColour& colour);
    // Unless the operation skips, every existing level is replaced by its transform.
    virtual void apply_to_levels(LevelOperation& op);
    // One quad of the level for the quadrilateral's size; empty when it cannot load.
    virtual PixmapQuadList quad_pieces(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3);
    virtual bool reserved_test() { return false; }
    virtual int reserved_query(int, int) { return 0; }

    int level_width(int k) const;
    int level_height(int k) const;
    int level_for_width(int w) const;
    int level_for_size(int w, int h) const;
    // The level for a line's step: the footprint (level-0 pixels per step,
    // rounded) halved while above 1, at most to the last level; -1 when the
    // footprint is not a number.
    int level_for_step(const Vector2& step) const;
    QORPixmap* pixmap_for_size(int w, int h) { return level(level_for_size(w, h)); }
    // Premultiplied, trilinear between levels when minifying (scale > 1); the
    // point is in level-0 pixel units.
    QORColour sample(const Vector2& point, double scale);

    int level_count() const { return level_count_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t type() const { return type_; }
    bool loaded() const { return loaded_; }
    const QORRectangle& extent() const { return extent_; }
    bool owns_level0() const { return owns_level0_; }
    PixOp* colour_conversion() const { return colour_conversion_; }
    // The level pixmap if it was made, without making it.
    QORPixmap* existing_level(int k) const;

    // Levels of a width x height image: one more while both sides exceed 1,
    // each halving rounding up.
    static int level_count_for(int width, int height);
    // The "Use2.1RenderingLayer" setting, read once per run; tests that change
    // the setting call forget_settings to have it read again.
    static bool use_21_rendering_layer();
    static void forget_settings();

protected:
    // Level 0 read lazily from the file, as the file constructor does.
    void read_level0(const QORString& file_name, ProviderEntry* cache_entry, int bit_depth, bool dim,
                     bool strip_white);
    // Copies level 0's description and builds the level table.
    void adopt_level0(QORPixmap* pixmap, bool owns);

    PixOp* colour_conversion_ = nullptr;
    bool owns_level0_ = false;
    bool loaded_ = false;
    QORRectangle extent_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t type_ = 0;
    int32_t level_count_ = 0;
    QORPixmap** levels_ = nullptr;
};
