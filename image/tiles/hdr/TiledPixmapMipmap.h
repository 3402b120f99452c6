// A PixmapMipmap over tile stores: each of the finer levels is kept as a tile
// store (a ".tiled" or ".ttif" directory, a ".mtif" file, or tiles in memory
// cut from a plain image), so that large images are drawn tile by tile and only
// the tiles in view are read. It can save the image as a tile store of each kind.
#pragma once
#include <functional>
#include <vector>

#include "PixTile.h"
#include "PixmapMipmap.h"
#include "QORString.h"

class IntRect;
class QORStringSet;
class TiledPixmapMipmap;

// Makes the tiles of a mipmap's level stores while it is saved: level 0 from
// the level-0 pixmap, each coarser level from four tiles of the one below.
class LevelTileSource : public TileSource {
public:
    explicit LevelTileSource(TiledPixmapMipmap& mipmap) : mipmap_(mipmap) {}
    QORPixmap* make_tile(PixTile* store, int x, int y) override;

private:
    TiledPixmapMipmap& mipmap_;
};

class TiledPixmapMipmap : public PixmapMipmap {
public:
    // Answers false to stop a save.
    using Progress = std::function<bool(const QORString&)>;

    // Opens a tile store of any kind, or reads a plain image file (level 0
    // read lazily, tiles cut in memory when drawn). The colour conversion is
    // owned; type conversion, dim and strip-white go to the tile stores.
    TiledPixmapMipmap(const QORString& path, ProviderEntry* cache_entry, PixOp* colour_conversion,
                      int type_conversion, bool dim, bool strip_white);
    ~TiledPixmapMipmap() override;

    QORPixmap* level(int index) override;
    Vector2 origin() override;
    double dpi() override;
    uint32_t samples_per_pixel() override;
    int bits_per_sample() override;
    bool has_alpha() override;
    bool render_line(QORPixelRow* row, const Vector2& start, const Vector2& step, int filter) override;
    // The level pixmaps as in PixmapMipmap, then every tile of the stored levels.
    void apply_to_levels(LevelOperation& op) override;
    PixmapQuadList quad_pieces(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3) override;
    // One piece of a level pixmap, or the pieces of the level's tiles that
    // touch a width x height destination (negative: no clipping).
    PixmapQuadList pieces_for_region(const Vector2 region[4], int width, int height);
    bool has_regions() const { return true; }
    // The level's tiles covering the quadrilateral (normalised coordinates),
    // whose corners become those of the area returned; null when it has no area.
    QORPixmap* region_pixmap(Vector2 quad[4], int width, int height);

    // By the path's kind: ".tiled", ".ttif" or ".mtif".
    bool save(const QORString& path, int compression, float quality, const Progress& progress);
    bool save_tiled(const QORString& directory, int compression, float quality, const Progress& progress);
    bool save_ttif(const QORString& directory, int compression, float quality, const Progress& progress);
    bool save_mtif(const QORString& file, int compression, float quality, const Progress& progress);

    // The tile store of a level, made when needed; null when it cannot be.
    PixTile* level_tiles(int index);
    PixTile* existing_level_tiles(int index) const {
        return index >= 0 && index < int(stores_.size()) ? stores_[size_t(index)] : nullptr;
    }
    bool is_valid() const { return valid_; }
    int kind() const { return kind_; }
    int tile_size() const { return tile_size_; }
    int tiled_levels() const { return tiled_levels_; }
    void set_tile_size(int tile_size);

    // 1 ".tiled", 2 ".ttif", 3 ".mtif" or a multi-level tiled TIFF, 0 any
    // other file (or a missing TIFF), -1 a ".tif"/".tiff" that is no TIFF.
    static int tile_store_kind(const QORString& path);
    // "tiled", with "ttif" and "mtif" when the AllowMTIFTTIFOpen setting is on
    // at first use; built once.
    static const QORStringSet& tile_store_extensions();
    // Halvings, each rounding up, that bring both sides to tile_size or below.
    static int tiled_levels_for(int width, int height, int tile_size);

private:
    friend class LevelTileSource;
    // Level table and store slots for the size; false when they cannot be made.
    bool make_tables(int width, int height, uint32_t type, const QORRectangle& extent);
    PixTile* new_store_over(QORPixmap& pixmap, int level);
    // Drops the stores of the levels that saving makes again.
    void drop_stores();
    bool prepare_directory(const QORString& directory);
    bool save_levels(const QORString& target, int kind, int compression, float quality, const Progress& progress);
    static QORString percent(const char* what, int value);

    std::vector<PixTile*> stores_;  // owned
    LevelTileSource* source_ = nullptr;
    int kind_ = 0;
    int tile_size_ = 0;
    int tiled_levels_ = 0;
    bool valid_ = false;
};
