// Writes one tile of a .mtif store, a tiled TIFF file holding one directory per level:
// the tile name is <file>/<level>_<row>_<column>.mt,
// into a container that the store has open for writing. Streamable: compression,
// JPEG scale and tile size, the settings of the store's files, which writing a
// tile does not consult.
#pragma once
#include "TiledTiffTile.h"

class MtifWriter : public TiledTiffTileWriter {
    QOR_DECLARE_CLASS(MtifWriter)
public:
    // The settings of a registered format (see TiledTiffTileWriter::set_format).
    explicit MtifWriter(int format_index = 1);
    // The stores' constructor: kind 0 uncompressed (1), 3 JPEG (7), any other LZW (5);
    // a scale outside 0 and 1 .. 255 becomes 0.
    MtifWriter(int kind, double jpeg_scale, int32_t tile_size);
    explicit MtifWriter(QORIStream& in);
    ~MtifWriter() override;

    QORObject* copy() const override;
};
