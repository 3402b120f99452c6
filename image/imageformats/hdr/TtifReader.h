// Reads one tile of a .ttif store, a directory holding one tiled TIFF file per level:
// the tile name is <directory>/<level>_<row>_<column>.tt, the file <directory>/<level>.tiff.
// The reader registry's entry for the extensions "Tt" and "tt".
#pragma once
#include "TiledTiffTile.h"

class TtifReader : public TiledTiffTileReader {
    QOR_DECLARE_CLASS(TtifReader)
public:
    explicit TtifReader(const QORString& tile_name);
    ~TtifReader() override;
};
