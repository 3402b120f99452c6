/*
 * Writes a pixmap as a TIFF file with one image, in strips or tiles, uncompressed or with LZW or
 * JPEG. write() settles the file name and gives save_file_atomically a callback; the callback runs
 * write_to, which sets the tags, sends the pixels through write_strips or write_tiles and closes
 * the file. Compression, JPEG scale and tile size come from a format index, explicit values or a
 * stream. The registration at the end ties the format names to the indexes.
 */
#include "TiffWriter.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "FileUtils.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "TiffFile.h"
#include "TiffReader.h"

QOR_DEFINE_PIXMAP_WRITER(TiffWriter, "TiffWriter")

namespace {

constexpr int32_t kFormatTileSize = 128;
constexpr double kHighQualityScale = 10.0;
constexpr double kLowQualityScale = 50.0;
// A tile buffer beyond this is refused rather than allocated.
constexpr uint64_t kMaxTileBytes = uint64_t(1) << 30;

// A tile_size of 0 means strips, and jpeg_scale is used with JPEG alone.
struct FormatSettings {
    int32_t compression;
    double jpeg_scale;
    int32_t tile_size;
};

// The index is the position of the format name in register_tiff_format, so both lists have to
// change together. Index 6, for example, is the tiled JPEG format marked HQ.
constexpr FormatSettings kFormats[] = {
    {TiffWriter::NONE, 0.0, 0},
    {TiffWriter::LZW, 0.0, 0},
    {TiffWriter::JPEG, kHighQualityScale, 0},
    {TiffWriter::JPEG, kLowQualityScale, 0},
    {TiffWriter::NONE, 0.0, kFormatTileSize},
    {TiffWriter::LZW, 0.0, kFormatTileSize},
    {TiffWriter::JPEG, kHighQualityScale, kFormatTileSize},
    {TiffWriter::JPEG, kLowQualityScale, kFormatTileSize},
};

// An index outside the table falls back to entry 0, uncompressed strips.
const FormatSettings& settings_for(int format_index) {
    constexpr int count = int(sizeof kFormats / sizeof kFormats[0]);
    return kFormats[format_index >= 0 && format_index < count ? format_index : 0];
}

// Packed rows go out as whole strips. If the pixmap pads its rows, they go one by one, because
// libtiff expects the rows of a strip without gaps.
bool write_strips(TIFF* tif, const QORPixmap& pixmap) {
    const uint64_t bits_per_row =
        uint64_t(pixmap.bits_per_sample()) * pixmap.samples_per_pixel() * uint64_t(pixmap.width());
    if (!pixmap.data() || bits_per_row == 0 || pixmap.height() <= 0) return false;
    const uint32_t rows_per_strip = TiffWriter::rows_per_strip(bits_per_row);
    if (!TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows_per_strip)) return false;
    // Rounded up to whole bytes: 10 pixels of 1 bit take 2. A pixmap with shorter rows is refused,
    // since libtiff would read past their end.
    const uint64_t scanline = (bits_per_row + 7) / 8;
    if (pixmap.bytes_per_row() < scanline) return false;
    const uint32_t height = uint32_t(pixmap.height());
    if (pixmap.bytes_per_row() == scanline) {
        // Rows lie packed in the pixmap: whole strips go to libtiff from there.
        uint32_t strip = 0;
        for (uint32_t y = 0; y < height; y += rows_per_strip, ++strip) {
            // The last strip holds what is left: 100 rows in strips of 88 give 88 and then 12.
            const tmsize_t bytes = tmsize_t(std::min(rows_per_strip, height - y) * scanline);
            if (TIFFWriteEncodedStrip(tif, strip, pixmap.row(int(y)), bytes) != bytes) return false;
        }
        return true;
    }
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFWriteScanline(tif, pixmap.row(int(y)), y, 0) != 1) return false;
    }
    return true;
}

// Copies each tile into one reused buffer, because libtiff takes a full tile even where the image
// ends inside it.
bool write_tiles(TIFF* tif, const QORPixmap& pixmap, int32_t tile_size) {
    const uint32_t tile = uint32_t(tile_size);
    // The tile tags are set first because libtiff computes the tile sizes below from them.
    if (!TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile) || !TIFFSetField(tif, TIFFTAG_TILELENGTH, tile)) return false;
    if (!pixmap.data() || pixmap.width() <= 0 || pixmap.height() <= 0) return false;
    const uint64_t pixel_bits = uint64_t(pixmap.bits_per_sample()) * pixmap.samples_per_pixel();
    const uint64_t scanline = uint64_t(TIFFScanlineSize64(tif));
    const uint64_t tile_row = uint64_t(TIFFTileRowSize64(tif));
    const uint64_t tile_bytes = TIFFTileSize64(tif);
    // The last condition makes each tile start on a whole byte of the pixmap row, as the byte copy
    // needs. With 1-bit pixels a tile 12 wide is refused and one 16 wide passes.
    if (scanline == 0 || tile_row == 0 || tile_bytes == 0 || tile_bytes > kMaxTileBytes ||
        pixmap.bytes_per_row() < scanline || (uint64_t(tile) * pixel_bits) % 8 != 0) {
        return false;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(tile_bytes)]);
    if (!buffer) return false;
    const uint64_t width = uint64_t(pixmap.width());
    const uint64_t height = uint64_t(pixmap.height());
    for (uint64_t y = 0; y < height; y += tile) {
        const uint64_t rows = std::min<uint64_t>(tile, height - y);
        for (uint64_t x = 0; x < width; x += tile) {
            // For 300 RGB pixels of 8 bits and tiles of 128, a scanline has 900 bytes and a tile
            // row 384. The tile at x = 256 starts at byte 768 and copies the remaining 132.
            const uint64_t offset = x * pixel_bits / 8;
            const uint64_t count = std::min(tile_row, scanline - offset);
            // Edge tiles are cleared: what lies outside the image is zero, never
            // the previous tile or stale memory.
            if (rows < tile || count < tile_row) std::memset(buffer.get(), 0, size_t(tile_bytes));
            for (uint64_t r = 0; r < rows; ++r) {
                std::memcpy(buffer.get() + r * tile_row, pixmap.row(int(y + r)) + offset, size_t(count));
            }
            if (TIFFWriteTile(tif, buffer.get(), uint32_t(x), uint32_t(y), 0, 0) < 0) return false;
        }
    }
    return true;
}

}  // namespace

TiffWriter::TiffWriter(int format_index) {
    const FormatSettings& s = settings_for(format_index);
    compression_ = s.compression;
    jpeg_scale_ = s.jpeg_scale;
    tile_size_ = s.tile_size;
}

TiffWriter::TiffWriter(int32_t compression, double jpeg_scale, int32_t tile_size)
    : compression_(compression), jpeg_scale_(jpeg_scale), tile_size_(tile_size) {}

// The order has to match storer, which writes the base class first and then these three values.
TiffWriter::TiffWriter(QORIStream& in) : QORPixmapWriter(in) { in >> compression_ >> jpeg_scale_ >> tile_size_; }

TiffWriter::~TiffWriter() = default;

void TiffWriter::storer(QOROStream& out) const {
    QORPixmapWriter::storer(out);
    out << compression_ << jpeg_scale_ << tile_size_;
}

QORObject* TiffWriter::copy() const { return new (std::nothrow) TiffWriter(compression_, jpeg_scale_, tile_size_); }

// Turns a scale into a quality from 1 to 100. The two formulas meet at scale 100, quality 50:
// scale 10 gives 95, 50 gives 75 and 200 gives 25. NaN is caught first because rounding it has no
// defined result.
int TiffWriter::jpeg_quality(double scale) {
    if (std::isnan(scale)) return 75;
    if (scale < 100.0) return int(std::min(100L, std::lround(100.0 - scale / 2.0)));
    return int(std::max(1L, std::lround(5000.0 / scale)));
}

// The inverse of jpeg_quality: 75 is kept as scale 50 and 25 as scale 200. The clamp keeps 0 out
// of the division.
void TiffWriter::set_jpeg_quality(int quality) {
    quality = std::clamp(quality, 1, 100);
    jpeg_scale_ = quality >= 50 ? 200.0 - 2.0 * quality : 5000.0 / quality;
}

// Aims at about 65536 bits, or 8 KB, in a strip, rounded up to a multiple of 8 rows. A row of 800
// bits gives 65536 / 800 = 81 and so 88 rows; one of 24000 bits gives 2 and so 8. libtiff's JPEG
// codec needs the multiple, as it codes blocks 8 rows high.
uint32_t TiffWriter::rows_per_strip(uint64_t bits_per_row) {
    if (bits_per_row == 0) return 8;
    const uint64_t rows = (65536 / bits_per_row + 7) & ~uint64_t(7);
    return rows < 8 ? 8 : uint32_t(std::min<uint64_t>(rows, 65536));
}

// photo.png becomes photo.tiff, and photo.tif stays as it is. write() uses this name for the file
// but reports errors under the caller's path.
QORString TiffWriter::file_name_for(const QORString& path) {
    const QORString ext = path.extension();
    if (ext == ".tif" || ext == ".tiff") return path;
    QORString name(path);
    name.replace_extension(".tiff");
    return name;
}

// The pixmap must not be null; write() tests that first.
bool TiffWriter::write_to(int fd, const QORString& name, QORPixmap* pixmap) const {
    TiffFile file;
    if (!file.open_for_writing(fd, name)) return false;
    TIFF* tif = file.handle();
    const uint32_t samples = pixmap->samples_per_pixel();
    const int width = pixmap->width();
    const int height = pixmap->height();
    // Negative sizes are stopped before the conversion to unsigned. A size of 0 passes here and is
    // refused by write_strips or write_tiles.
    bool ok = width >= 0 && height >= 0 && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, unsigned(pixmap->bits_per_sample())) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, unsigned(samples)) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, unsigned(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, unsigned(ORIENTATION_TOPLEFT)) &&
              TIFFSetField(tif, TIFFTAG_SOFTWARE, "Kuvra");
    if (ok) {
        // A codec that cannot be set leaves the file uncompressed.
        if (compression_ == LZW) {
            TIFFSetField(tif, TIFFTAG_COMPRESSION, unsigned(COMPRESSION_LZW));
        } else if (compression_ == JPEG) {
            // The quality tag belongs to the JPEG codec, so libtiff accepts it after the
            // compression has been set, not before.
            if (TIFFSetField(tif, TIFFTAG_COMPRESSION, unsigned(COMPRESSION_JPEG)))
                TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpeg_quality(jpeg_scale_));
        } else {
            TIFFSetField(tif, TIFFTAG_COMPRESSION, unsigned(COMPRESSION_NONE));
        }
        // Grey and alpha is grey with one extra sample, as RGBA is RGB with one.
        ok = TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, unsigned(samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
        if (ok && (samples == 2 || samples == 4)) {
            // Associated alpha tells readers that the colours are already multiplied by alpha.
            const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
            ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
    }
    // Pixels that are not square show up as two different resolutions: 72 dpi with a ratio of 2
    // gives 72 across and 144 down.
    ok = ok && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unsigned(RESUNIT_INCH)) &&
         TIFFSetField(tif, TIFFTAG_XRESOLUTION, pixmap->dpi()) &&
         TIFFSetField(tif, TIFFTAG_YRESOLUTION, pixmap->dpi() * pixmap->pixel_aspect_ratio());
    ok = ok && (tile_size_ > 0 ? write_tiles(tif, *pixmap, tile_size_) : write_strips(tif, *pixmap));
    // Closed even after a failure. Closing writes out what libtiff still holds, so a failed close
    // makes the whole write fail.
    const bool closed = file.close();
    return ok && closed;
}

void TiffWriter::write(const QORString& path, QORPixmap* pixmap) {
    clear_error();
    if (!pixmap) {
        report_error(path.c_str(), PIXMAP_WRITE_FAILED);
        return;
    }
    const QORString name = file_name_for(path);
    bool libtiff_failed = false;
    // The flag notes a failure inside the callback, so that it can be told apart from a failure of
    // the save around it.
    const int result = save_file_atomically(name, [&](int fd) {
        libtiff_failed = !write_to(fd, name, pixmap);
        return !libtiff_failed;
    });
    if (result == 0) return;
    // libtiff's failures are write failures; the system's own (no folder, no
    // permission, no space at the flush) keep their classification.
    if (libtiff_failed)
        report_error(path.c_str(), PIXMAP_WRITE_FAILED);
    else
        report_system_error(path.c_str(), result);
}

static QORPixmapReader* new_tiff_reader(const QORString& file_name) {
    return new (std::nothrow) TiffReader(file_name);
}

// The index selects an entry of kFormats; the second argument is not used.
static QORPixmapWriter* new_tiff_writer(int format_index, int32_t) {
    return new (std::nothrow) TiffWriter(format_index);
}

void register_tiff_format(PixmapFormatRegistrar& registrar) {
    registrar.add_reader("TiffReader", {"tiff", "tif", "TIFF", "TIF"}, &new_tiff_reader);
    registrar.add_writer("TiffWriter", &TiffWriter::read_function,
                         {"Uncompressed TIFF", "LZW compressed TIFF", "JPEG compressed TIFF (HQ)",
                          "JPEG compressed TIFF (LQ)", "Tiled uncompressed TIFF", "Tiled LZW compressed TIFF",
                          "Tiled JPEG compressed TIFF (HQ)", "Tiled JPEG compressed TIFF (LQ)"},
                         &new_tiff_writer);
}
