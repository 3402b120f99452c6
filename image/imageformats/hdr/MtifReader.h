// Reads one tile of a .mtif store, a tiled TIFF file holding one directory per level:
// the tile name is <file>/<level>_<row>_<column>.mt.
// The reader registry's entry for the extensions "Mt" and "mt".
#pragma once
#include "TiledTiffTile.h"

class MtifReader : public TiledTiffTileReader {
    QOR_DECLARE_CLASS(MtifReader)
public:
    explicit MtifReader(const QORString& tile_name);
    ~MtifReader() override;
};
