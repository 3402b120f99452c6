/*
 * Registers a pixmap reader that adds no reading of its own to the tiled TIFF base.
 */
#include "TtifReader.h"

#include <new>

#include "QORClass.h"
#include "QORPixmapRegistry.h"

QOR_DEFINE_PIXMAP_READER(TtifReader, "TtifReader")

TtifReader::TtifReader(const QORString& tile_name)
    : TiledTiffTileReader(tile_name, false, "image/imageformats/ttif/src/TtifReader") {}

TtifReader::~TtifReader() = default;
