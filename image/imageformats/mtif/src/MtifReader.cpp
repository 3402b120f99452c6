/*
 * Reads tiles of tiled TIFF files through TiledTiffTileReader, adding only its registration and a
 * source label.
 */
#include "MtifReader.h"

#include <new>

#include "QORClass.h"
#include "QORPixmapRegistry.h"

QOR_DEFINE_PIXMAP_READER(MtifReader, "MtifReader")

MtifReader::MtifReader(const QORString& tile_name)
    : TiledTiffTileReader(tile_name, true, "image/imageformats/mtif/src/MtifReader") {}

MtifReader::~MtifReader() = default;
