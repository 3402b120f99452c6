// A PixTile whose tiles live in one tiled TIFF file per mipmap level: a .ttif
// store is a directory holding, for each level L, the image "L.tiff" and the
// side file "L.ali" with the level's resolution, aspect ratio and origin. Tiles
// are reached through their ".tt" names (TiffUtil.h) by the TileProvider, which
// reads and writes them with TtifReader and TtifWriter. For writing, a level is
// attached (side file written, TIFF file opened and described), its tiles are
// stored and flushed, and the write handle is released, which completes the file.
#pragma once
#include "PixTile.h"

struct TiffHandle;
typedef struct tiff TIFF;

class TtifPixTile : public PixTile {
public:
    // An invalid placeholder.
    TtifPixTile();
    TtifPixTile(int width, int height, uint32_t type, int tile_size, int level);
    // Level `level` of the store in the directory; the invalid placeholder
    // (still naming the directory) when it cannot be loaded.
    TtifPixTile(const QORString& directory, int level, const PixOp* colour_conversion, int type_conversion,
                bool dim, bool strip_white);
    TtifPixTile(TileSource* source, int level, const QORPixmap& pixmap, int tile_size);
    TtifPixTile(TileSource* source, int level, int width, int height, uint32_t type, int tile_size);
    TtifPixTile(QORPixmap* pixmap, bool owned, int tile_size, int level);
    // Flushes a valid store, then releases the write handle.
    ~TtifPixTile() override;

    QORString tile_file_name(const QORString& directory, int x, int y) const override;
    bool create_file(const QORString& directory) override;
    bool load_file(const QORString& directory) override;
    PixTile* reduce_by_half() override;
    PixTile* reduce_levels(int n) override;

    // False when invalid or file backed already; else takes the level and the
    // compression and creates the level's files.
    bool attach_level(const QORString& directory, int compression, float quality, int level);
    // Releases the write handle; the last one completes the TIFF file. False
    // when completing it failed (the old file, if any, is then kept).
    bool release_write_handle();

    int file_level() const { return file_level_; }
    TiffHandle* write_handle() const { return write_handle_; }

    // The side file of a level: version line, DPI, PAR and Origin, without a
    // final line end.
    std::string side_file_text(int version) const;

protected:
    // Reads a side file's DPI, PAR and Origin into the store; false when it
    // cannot be opened (the three are then 0).
    bool read_side_file(const QORString& path);
    // The level's TIFF fields, in order; false at the first that cannot be set.
    bool describe_level(TIFF* tif);
    // The store's description from an open level (side_file: it was read);
    // false for a layout that no store writes.
    bool take_description(TIFF* tif, bool side_file, const QORString& name);
    // Tile sizes below 16 are written as 128: the grid follows while no tile exists.
    bool settle_tile_size();
    void set_file_level(int level);
    // The body of the constructors that open a stored store; called from the
    // most derived constructor, so that its own load_file runs.
    void open_store(const QORString& path, int level, const PixOp* colour_conversion, int type_conversion, bool dim,
                    bool strip_white);

    TiffHandle* write_handle_ = nullptr;  // owned while the level is being written
    TiffHandle* read_handle_ = nullptr;   // held only while loading
    int file_level_ = 0;
};
