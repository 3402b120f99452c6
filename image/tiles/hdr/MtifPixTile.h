// A TtifPixTile whose levels are the directories of one tiled TIFF file, the
// .mtif file: directory L holds level L. One side file beside it, the store
// file's name with ".ali" added, carries the geometry of the whole store and is
// written by the first level created. Tiles are reached through their ".mt"
// names by the TileProvider (MtifReader, MtifWriter).
//
// The file is written directory by directory in level order: every level
// attached shares one write handle, whose directory count belongs to this file
// alone; a level's directory is described when its turn comes (at its attach
// or its flush) and completed when the next level's flush begins, or when the
// last write handle is released. A level below one already written fails.
#pragma once
#include "TtifPixTile.h"

class MtifPixTile : public TtifPixTile {
public:
    MtifPixTile() = default;
    MtifPixTile(int width, int height, uint32_t type, int tile_size, int level);
    MtifPixTile(const QORString& store_file, int level, const PixOp* colour_conversion, int type_conversion,
                bool dim, bool strip_white);
    MtifPixTile(TileSource* source, int level, const QORPixmap& pixmap, int tile_size);
    MtifPixTile(TileSource* source, int level, int width, int height, uint32_t type, int tile_size);
    MtifPixTile(QORPixmap* pixmap, bool owned, int tile_size, int level);
    ~MtifPixTile() override;

    QORString tile_file_name(const QORString& store_file, int x, int y) const override;
    bool create_file(const QORString& store_file) override;
    bool load_file(const QORString& store_file) override;
    PixTile* reduce_by_half() override;
    PixTile* reduce_levels(int n) override;

    // The TIFF file of a store file: the name itself when it ends in ".mtif"
    // or ".tiff", else the name with "mtif" added.
    static QORString tiff_file_name(const QORString& store_file);

protected:
    bool prepare_flush() override;

private:
    // The directory being written is this level's, described.
    bool reach_level(const QORString& store_file);
};
