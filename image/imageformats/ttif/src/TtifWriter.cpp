/*
 * Puts a pixmap writer over the tiled TIFF tile writer and registers it together with the matching
 * reader. The registrar gets plain factory functions, so a writer is made from a format index
 * alone and then set up by its constructor. The factories return null when memory runs out.
 */
#include "TtifWriter.h"

#include <new>

#include "QORClass.h"
#include "QORPixmapRegistry.h"
#include "TtifReader.h"

QOR_DEFINE_PIXMAP_WRITER(TtifWriter, "TtifWriter")

namespace {
constexpr const char* kSource = "image/imageformats/ttif/src/TtifWriter";
}

TtifWriter::TtifWriter(int format_index) : TiledTiffTileWriter(false, "TtifWriter", kSource) { set_format(format_index); }

TtifWriter::TtifWriter(int kind, double jpeg_scale, int32_t tile_size)
    : TiledTiffTileWriter(false, "TtifWriter", kSource) {
    // NaN fails each comparison and so becomes 0, as 0.5 and 300 do.
    const bool scale_ok = jpeg_scale == 0.0 || (jpeg_scale >= 1.0 && jpeg_scale <= 255.0);
    set_settings(int16_t(kind), scale_ok ? jpeg_scale : 0.0, tile_size);
}

TtifWriter::TtifWriter(QORIStream& in) : TiledTiffTileWriter(in, false, "TtifWriter", kSource) {}

TtifWriter::~TtifWriter() = default;

QORObject* TtifWriter::copy() const {
    // Index 1 is provisional: set_settings follows with this writer's own values.
    auto* w = new (std::nothrow) TtifWriter(1);
    if (w != nullptr) w->set_settings(compression(), jpeg_scale(), tile_size());
    return w;
}

static QORPixmapReader* new_ttif_reader(const QORString& file_name) {
    return new (std::nothrow) TtifReader(file_name);
}

static QORPixmapWriter* new_ttif_writer(int format_index, int32_t) {
    return new (std::nothrow) TtifWriter(format_index);
}

void register_ttif_format(PixmapFormatRegistrar& registrar) {
    registrar.add_reader("TtifReader", {"Tt", "tt"}, &new_ttif_reader);
    registrar.add_writer("TtifWriter", &TtifWriter::read_function,
                         {"Tiled uncompressed TIFF", "Tiled LZW compressed TIFF", "Tiled JPEG compressed TIFF (HQ)",
                          "Tiled JPEG compressed TIFF (LQ)"},
                         &new_ttif_writer);
}
