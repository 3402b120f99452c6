// Writes one tile of a .ttif store, a directory holding one tiled TIFF file per level:
// the tile name is <directory>/<level>_<row>_<column>.tt, the file <directory>/<level>.tiff,
// into a container that the store has open for writing. Streamable: compression,
// JPEG scale and tile size, the settings of the store's files, which writing a
// tile does not consult.
#pragma once
#include "TiledTiffTile.h"

class TtifWriter : public TiledTiffTileWriter {
    QOR_DECLARE_CLASS(TtifWriter)
public:
    // The settings of a registered format (see TiledTiffTileWriter::set_format).
    explicit TtifWriter(int format_index = 1);
    // The stores' constructor: the kind is kept as the compression;
    // a scale outside 0 and 1 .. 255 becomes 0.
    TtifWriter(int kind, double jpeg_scale, int32_t tile_size);
    explicit TtifWriter(QORIStream& in);
    ~TtifWriter() override;

    QORObject* copy() const override;
};
