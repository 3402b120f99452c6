/*
 * Sets up tiled TIFF writing on top of TiledTiffTileWriter, which holds the settings, and
 * registers the reader and writer factories together. The constructors differ in where the
 * settings come from: a format index, explicit values or a stream.
 */
#include "MtifWriter.h"

#include <new>

#include "QORClass.h"
#include "QORPixmapRegistry.h"
#include "MtifReader.h"

QOR_DEFINE_PIXMAP_WRITER(MtifWriter, "MtifWriter")

namespace {
constexpr const char* kSource = "image/imageformats/mtif/src/MtifWriter";
}

MtifWriter::MtifWriter(int format_index) : TiledTiffTileWriter(true, "MtifWriter", kSource) { set_format(format_index); }

MtifWriter::MtifWriter(int kind, double jpeg_scale, int32_t tile_size)
    : TiledTiffTileWriter(true, "MtifWriter", kSource) {
    // Scales outside 0 and 1 to 255 fall back to 0, so 0.5, 300 and NaN all become 0.
    const bool scale_ok = jpeg_scale == 0.0 || (jpeg_scale >= 1.0 && jpeg_scale <= 255.0);
    // Kind 0 becomes 1, kind 3 becomes 7, and every other kind, negative ones included, becomes 5.
    set_settings(int16_t(kind == 0 ? 1 : (kind == 3 ? 7 : 5)), scale_ok ? jpeg_scale : 0.0, tile_size);
}

MtifWriter::MtifWriter(QORIStream& in) : TiledTiffTileWriter(in, true, "MtifWriter", kSource) {}

MtifWriter::~MtifWriter() = default;

QORObject* MtifWriter::copy() const {
    // The index 1 is only a start: set_settings replaces what it chose. The result is null when
    // memory runs out.
    auto* w = new (std::nothrow) MtifWriter(1);
    if (w != nullptr) w->set_settings(compression(), jpeg_scale(), tile_size());
    return w;
}

static QORPixmapReader* new_mtif_reader(const QORString& file_name) {
    return new (std::nothrow) MtifReader(file_name);
}

static QORPixmapWriter* new_mtif_writer(int format_index, int32_t) {
    return new (std::nothrow) MtifWriter(format_index);
}

void register_mtif_format(PixmapFormatRegistrar& registrar) {
    registrar.add_reader("MtifReader", {"Mt", "mt"}, &new_mtif_reader);
    registrar.add_writer("MtifWriter", &MtifWriter::read_function,
                         {"Tiled uncompressed TIFF", "Tiled LZW compressed TIFF", "Tiled JPEG compressed TIFF (HQ)",
                          "Tiled JPEG compressed TIFF (LQ)"},
                         &new_mtif_writer);
}
