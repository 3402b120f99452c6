// One raster image held as a grid of square tiles, so that images far larger
// than memory can be shown and processed tile by tile. A tile is held in
// memory, made on demand by a tile source (the next coarser level of a mipmap),
// or kept in a file of the store's directory and reached through the
// TileProvider cache. A directory store is a "contents" text file and one TIFF
// file per tile; TtifPixTile and MtifPixTile keep the tiles in tiled TIFF files
// instead. Row 0 is the top of the image; the edge tiles are cropped to it.
#pragma once
#include <cstdint>
#include <vector>

#include "PixOpReduce.h"
#include "PixmapMipmap.h"
#include "QORObject.h"
#include "QORString.h"
#include "Rectangle.h"
#include "Vector.h"

class IntRect;
class LevelOperation;
class PixOp;
class PixTile;
class QORPixelRow;
class QORPixmap;
class TileProvider;

// Makes the tiles of a store that are neither in memory nor on disk.
class TileSource {
public:
    virtual ~TileSource();
    // A new pixmap (the caller's) for tile (x, y) of the store; null when it cannot.
    virtual QORPixmap* make_tile(PixTile* store, int x, int y) = 0;
    // True before and false after a whole mipmap is saved.
    virtual void set_generating(bool on);
};

// One tile of a store.
struct TileRecord {
    TileProvider* provider = nullptr;
    QORPixmap* pixmap = nullptr;  // owned; the pixels of a tile held in memory
    int handle = -1;              // the tile's entry in the provider
    int locks = 0;
    bool on_disk = false;
};

class PixTile : public QORObject {
public:
    // An empty store in memory.
    PixTile(int width, int height, uint32_t type, int tile_size);
    // The store described by the directory's contents file, every tile on
    // disk; an invalid 1 x 1 placeholder when that fails. colour_conversion
    // (borrowed) is copied to the reader of every tile read; type_conversion 1
    // reads 16-bit types as 8-bit, 2 the other way, 0 as stored.
    PixTile(const QORString& directory, const PixOp* colour_conversion, int type_conversion, bool dim,
            bool strip_white);
    // A store over existing tile files named prefix + "_<row>_<column>.tiff".
    PixTile(const QORString& prefix, int width, int height, int tile_size, uint32_t type,
            const PixOp* colour_conversion, int type_conversion, bool dim, bool strip_white);
    // The pixmap cut into tiles held in memory, with its geometry; the pixmap
    // is deleted when owned is set.
    PixTile(QORPixmap* pixmap, bool owned, int tile_size);
    // A store of the pixmap's size, type and geometry (the pixmap is not kept)
    // or of the size and type given, whose tiles the source makes on demand.
    PixTile(TileSource* source, int level, const QORPixmap& pixmap, int tile_size);
    PixTile(TileSource* source, int level, int width, int height, uint32_t type, int tile_size);
    PixTile(const PixTile&) = delete;
    PixTile& operator=(const PixTile&) = delete;
    // A valid store is flushed first.
    ~PixTile() override;

    // The name of a tile's file in a directory store: "<y>_<x>.tiff" inside it.
    virtual QORString tile_file_name(const QORString& directory, int x, int y) const;
    // Makes the directory when missing and writes the contents file.
    virtual bool create_file(const QORString& directory);
    // Reads the contents file and takes the store's description from it.
    virtual bool load_file(const QORString& directory);
    // The store at half the size (the caller's), or null for an invalid one.
    virtual PixTile* reduce_by_half();
    // The store reduced n times: n 0 a copy, 16 and over (or below 0) 1 x 1.
    virtual PixTile* reduce_levels(int n);

    // The tile's pixels for reading, locked until release_tile; null outside
    // the grid, for an invalid store, or when a tile file cannot be read (the
    // store is then invalid).
    QORPixmap* lock_tile(int x, int y);
    // The same; a tile on disk is marked to be written back.
    QORPixmap* lock_tile_for_write(int x, int y);
    void release_tile(int x, int y);
    // A new pixmap of the tile's size with the store's type and geometry, cleared.
    QORPixmap* new_tile_pixmap(int x, int y) const;
    // Puts new pixels (taken) in place of a tile's and returns the old ones
    // (the caller's). A tile held in memory without pixels keeps none: null,
    // and the pixmap stays the caller's.
    QORPixmap* replace_tile(int x, int y, QORPixmap* pixmap);
    // The whole image, or the tiles covering a pixel rectangle (y upward from
    // the bottom of the image); new pixmaps, the caller's.
    QORPixmap* make_pixmap();
    QORPixmap* make_region_pixmap(const IntRect& rect);
    // Draws the image along a line into an RGBA row of the store's sample
    // width, tile by tile, as QORPixmap::render_line draws one pixmap (filter
    // 0 nearest, 1 bilinear across tile borders). False when the line misses,
    // for a row of another depth, or when a tile cannot be read with filter 0.
    bool render_line(QORPixelRow* row, const Vector2& start, const Vector2& step, int filter);
    // Appends a piece for every loaded tile that may touch the width x height
    // destination when the image's corners go to region (top-left, top-right,
    // bottom-right, bottom-left); a negative width or height clips nothing.
    void collect_tile_pieces(PixmapQuadList& list, const Vector2 region[4], int width, int height);
    // Replaces every tile by the operation's transform of it.
    void apply_to_tiles(LevelOperation& operation);
    // Turns a store into a file store: false when invalid or file backed already.
    bool attach_dir(const QORString& directory, int compression, float quality);
    // Writes every tile of a file store; false when one could not be written.
    bool flush();

    QORRectangle extent() const;
    bool has_alpha() const { return samples_per_pixel_ == 2 || samples_per_pixel_ == 4; }
    void set_dpi_and_aspect(double dpi, double aspect);

    bool is_valid() const { return valid_; }
    bool is_file_backed() const { return file_backed_; }
    const QORString& directory() const { return directory_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int tile_size() const { return tile_size_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    uint32_t pixmap_type() const { return type_; }
    uint32_t samples_per_pixel() const { return samples_per_pixel_; }
    int bits_per_sample() const { return bits_per_sample_; }
    double dpi() const { return dpi_; }
    double pixel_aspect_ratio() const { return pixel_aspect_ratio_; }
    Vector2 origin() const { return origin_; }
    void set_origin(const Vector2& origin) { origin_ = origin; }
    int compression() const { return compression_; }
    float quality() const { return quality_; }
    int level() const { return level_; }
    TileSource* tile_source() const { return source_; }
    int type_conversion() const { return type_conversion_; }
    const TileRecord* record(int x, int y) const;
    // Width and height of tile (x, y): the edge tiles are cropped to the image.
    int tile_width(int x) const;
    int tile_height(int y) const;
    // The contents file's one line for this store.
    std::string contents_line() const;

    // The type a type conversion reads a stored type as.
    static uint32_t converted_type(uint32_t type, int type_conversion);

protected:
    // For the derived stores: nothing set up yet (an invalid 1 x 1 store).
    PixTile();
    // Sets size, type and tile size, the geometry centred, and one new record
    // per tile with the provider for the depth and flags.
    void init(int width, int height, uint32_t type, int tile_size, bool dim, bool strip_white);
    // The invalid placeholder of a store that failed to load.
    void make_placeholder();
    // Takes the layout of a type (1 sample of 8 bits, reported, for an unknown one).
    void set_type(uint32_t type);
    // Columns and rows from the size and tile size, and fresh records.
    bool make_grid(bool dim, bool strip_white);
    void set_geometry(double dpi, double aspect, const Vector2& origin) {
        dpi_ = dpi;
        pixel_aspect_ratio_ = aspect;
        origin_ = origin;
    }
    void set_store(const QORString& directory, bool file_backed) {
        directory_ = directory;
        file_backed_ = file_backed;
    }
    void set_compression(int compression, float quality) {
        compression_ = compression;
        quality_ = quality;
    }
    void set_source(TileSource* source, int level) {
        source_ = source;
        level_ = level;
    }
    void set_valid(bool valid) { valid_ = valid; }
    // True when no tile has pixels in memory or an entry in its provider.
    bool holds_no_tiles() const;
    void set_size(int width, int height, int tile_size) {
        width_ = width;
        height_ = height;
        tile_size_ = tile_size;
    }
    // Run by flush before any tile is written; false stops the flush.
    virtual bool prepare_flush() { return true; }
    // Fills a store made by reduce_by_half or reduce_levels from this one's tiles.
    void fill_reduced(PixTile* reduced, int n);
    // reduce_levels for a kind of store: make(source, level, width, height)
    // builds one of the kind, over the tile source when it is not null.
    template <class Make>
    PixTile* reduce_levels_with(int n, Make make);
    TileRecord* record_at(int x, int y);

    const PixOp* colour_conversion_ = nullptr;  // borrowed
    int type_conversion_ = 0;
    bool dim_ = false;
    bool strip_white_ = false;

private:
    QORPixmap* lock(int x, int y, bool for_write);
    void destroy_records();
    // Hands an in-memory or made tile to the provider under its file name.
    bool store_tile(TileRecord& r, QORPixmap* pixmap, int x, int y);

    std::vector<TileRecord> tiles_;
    TileSource* source_ = nullptr;  // borrowed
    int level_ = -1;
    QORString directory_;
    bool file_backed_ = false;
    int compression_ = 0;
    float quality_ = 0.0f;
    int columns_ = 0;
    int rows_ = 0;
    int tile_size_ = 1;
    int width_ = 1;
    int height_ = 1;
    uint32_t type_ = 0;
    bool valid_ = true;
    double dpi_ = 60.0;
    double pixel_aspect_ratio_ = 1.0;
    Vector2 origin_;
    uint32_t samples_per_pixel_ = 4;
    int bits_per_sample_ = 8;
};

template <class Make>
PixTile* PixTile::reduce_levels_with(int n, Make make) {
    if (!is_valid()) return nullptr;
    if (n >= 16 || n < 0) return make(nullptr, level() + 1, 1, 1);
    const int w = PixOpReduce::reduced_size(width(), n);
    const int h = PixOpReduce::reduced_size(height(), n);
    PixTile* made = make(tile_source(), level() + n, w, h);
    if (made == nullptr) return nullptr;
    made->set_geometry(dpi() / double(1 << n), pixel_aspect_ratio(), origin());
    if (tile_source() == nullptr) fill_reduced(made, n);
    return made;
}
