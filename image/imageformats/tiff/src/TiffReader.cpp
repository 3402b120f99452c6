#include "TiffReader.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "PixOpFlipRows.h"
#include "ProgramError.h"
#include "QORClass.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "TiffFile.h"

QOR_DEFINE_PIXMAP_READER(TiffReader, "TiffReader")

namespace {

constexpr const char* kSource = "image/imageformats/tiff/src/TiffReader";

// How large the pixels of a file may claim to be. A file of n bytes holds at
// most n bytes of uncompressed pixels, and no codec libtiff reads expands much
// beyond 4096 to 1: each strip or tile decodes to no more than that of its own
// bytes within the file. Up to this many bytes of the pixmap may lack data, so
// that damaged files of ordinary size still read as far as they go.
constexpr uint64_t kUnfilledAllowance = uint64_t(64) << 20;
constexpr uint64_t kMaxExpansion = 4096;

// What the strips or tiles can decode to, against what the image needs, both
// in the file's own decoded bytes.
struct Supply {
    uint64_t decodable = 0;
    uint64_t needed = 0;
};

Supply strip_and_tile_supply(TIFF* tif, uint64_t file_size, bool compressed) {
    Supply s;
    const uint64_t factor = compressed ? kMaxExpansion : 1;
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint32_t length = 0;
    uint32_t rows_per_strip = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (rows_per_strip == 0 || rows_per_strip > length) rows_per_strip = length;
    const uint64_t strips_per_plane = rows_per_strip > 0 ? (uint64_t(length) + rows_per_strip - 1) / rows_per_strip : 1;
    const uint64_t tile_size = tiled ? TIFFTileSize64(tif) : 0;
    const uint64_t strip_size = tiled ? 0 : TIFFStripSize64(tif);
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t size = tiled ? tile_size : strip_size;
        if (!tiled) {
            // The last strip of a plane holds only the rows that remain.
            const uint64_t first_row = (i % strips_per_plane) * rows_per_strip;
            if (first_row + rows_per_strip > length && first_row < length)
                size = TIFFVStripSize64(tif, uint32_t(length - first_row));
        }
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t bytes = TIFFGetStrileByteCount(tif, i);
        const uint64_t in_file = offset < file_size ? std::min(bytes, file_size - offset) : 0;
        const uint64_t most = in_file > UINT64_MAX / factor ? UINT64_MAX : in_file * factor;
        s.needed = s.needed > UINT64_MAX - size ? UINT64_MAX : s.needed + size;
        s.decodable = std::min(s.decodable + std::min(size, most), s.needed);
    }
    // Strips may share bytes: together they decode no more than the whole file could.
    if (file_size <= UINT64_MAX / factor) s.decodable = std::min(s.decodable, file_size * factor);
    return s;
}

// How the pixels come out of the file.
enum class Route {
    Direct,       // samples as stored: RGB or grey, 4, 8 or 16 bits
    RGBA,         // through libtiff's RGBA conversion, 8-bit
    Unsupported,  // neither
};

struct Layout {
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t bits = 0;
    uint16_t planar = 0;
    uint16_t samples = 1;
    uint16_t photometric = 0;
    bool has_photometric = false;
    uint16_t compression = COMPRESSION_NONE;
    Route route = Route::Unsupported;
    // RGBA route: the pixmap's samples (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA).
    uint32_t rgba_samples = 0;
    // RGBA route: libtiff premultiplied straight alpha (it does for colour only).
    bool rgba_premultiplied = false;
    std::string why_unsupported;
};

// Empty for unsigned integer samples, the only kind read; otherwise what the
// samples are, for the refusal.
std::string other_sample_format(TIFF* tif) {
    uint16_t format = SAMPLEFORMAT_UINT;
    if (!TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &format)) return {};
    switch (format) {
        case SAMPLEFORMAT_UINT:
        case SAMPLEFORMAT_VOID: return {};
        case SAMPLEFORMAT_INT: return "signed integer samples";
        case SAMPLEFORMAT_IEEEFP: return "floating-point samples";
        case SAMPLEFORMAT_COMPLEXINT: return "complex integer samples";
        case SAMPLEFORMAT_COMPLEXIEEEFP: return "complex floating-point samples";
        default: return "samples of format " + std::to_string(format);
    }
}

// Files whose samples are the pixmap's own layout are read as stored; others
// that libtiff can convert go its RGBA way.
void choose_route(TIFF* tif, Layout& l) {
    l.why_unsupported = other_sample_format(tif);
    if (!l.why_unsupported.empty()) {
        l.route = Route::Unsupported;
        return;
    }
    bool ok = false;
    QORPixmap::type_for(l.samples, l.bits, &ok);
    const bool pixmap_layout = ok && (l.bits == 4 || l.bits == 8 || l.bits == 16);
    const bool samples_as_stored = !l.has_photometric ||
                                   (l.photometric == PHOTOMETRIC_MINISBLACK && l.samples <= 2) ||
                                   (l.photometric == PHOTOMETRIC_RGB && l.samples >= 3);
    if (pixmap_layout && samples_as_stored) {
        l.route = Route::Direct;
        return;
    }
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tif, message)) {
        l.route = Route::Unsupported;
        l.why_unsupported = message;
        return;
    }
    l.route = Route::RGBA;
}

// Rows from `from` to the end are cleared: what a failed read did not fill
// holds no stale memory.
void clear_rows_from(QORPixmap* pixmap, int from) {
    if (!pixmap->data() || from >= pixmap->height()) return;
    from = std::max(from, 0);
    std::memset(pixmap->row(from), 0, size_t(pixmap->height() - from) * pixmap->bytes_per_row());
}

class TiffRead {
public:
    TiffRead(TiffReader& reader, TiffFile& file, QORPixmap* pixmap)
        : reader_(reader), tif_(file.handle()), file_(file), pixmap_(pixmap),
          name_(reader.file_name().c_str()) {}

    void run(bool header_only);

private:
    bool describe();
    bool check_size(uint64_t bytes);
    void read_strips();
    void read_planes();
    void read_tiles();
    void read_rgba();
    void fail(const char* detail) { reader_.report_error(name_, PIXMAP_READ_FAILED, detail); }
    bool stopped() const { return reader_.is_cancelled() || reader_.error_code() != PIXMAP_NO_ERROR; }

    TiffReader& reader_;
    TIFF* tif_;
    TiffFile& file_;
    QORPixmap* pixmap_;
    const char* name_;
    Layout l_;
    Supply supply_;
};

bool TiffRead::describe() {
    if (!TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &l_.width) || !TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &l_.length) ||
        !TIFFGetField(tif_, TIFFTAG_BITSPERSAMPLE, &l_.bits) || !TIFFGetField(tif_, TIFFTAG_PLANARCONFIG, &l_.planar)) {
        fail("mandatory tag missing");
        return false;
    }
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &l_.samples);
    l_.has_photometric = TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &l_.photometric) != 0;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &l_.compression);
    if (l_.width == 0 || l_.length == 0 || l_.width > uint32_t(INT32_MAX) || l_.length > uint32_t(INT32_MAX)) {
        fail("invalid image size");
        return false;
    }
    choose_route(tif_, l_);
    uint64_t bytes_per_row = 0;
    uint32_t samples = l_.samples;
    int bits = l_.bits;
    if (l_.route == Route::Unsupported) {
        reader_.report_error(name_, PIXMAP_UNSUPPORTED_TYPE, l_.why_unsupported.c_str());
        return false;
    }
    if (l_.route == Route::Direct) {
        bytes_per_row = TIFFScanlineSize64(tif_);
        if (l_.planar == PLANARCONFIG_SEPARATE) bytes_per_row *= l_.samples;
    } else {
        TIFFRGBAImage image;
        char message[1024] = "";
        if (!TIFFRGBAImageBegin(&image, tif_, 1, message)) {
            reader_.report_error(name_, PIXMAP_UNSUPPORTED_TYPE, message);
            return false;
        }
        const bool grey = image.photometric == PHOTOMETRIC_MINISWHITE || image.photometric == PHOTOMETRIC_MINISBLACK;
        l_.rgba_samples = (grey ? 1 : 3) + (image.alpha != 0 ? 1 : 0);
        l_.rgba_premultiplied = !grey && image.alpha == EXTRASAMPLE_UNASSALPHA;
        TIFFRGBAImageEnd(&image);
        samples = l_.rgba_samples;
        bits = 8;
        bytes_per_row = uint64_t(l_.width) * samples;
    }
    if (bytes_per_row == 0 || bytes_per_row > UINT32_MAX) {
        fail("invalid image size");
        return false;
    }
    pixmap_->reset(int(l_.width), int(l_.length), samples, bits, uint32_t(bytes_per_row));
    read_tiff_resolution(&reader_, tif_, pixmap_, reader_.file_name(), l_.rgba_premultiplied);
    return true;
}

// bytes: an allocation for the whole picture. The part of it that the strips
// or tiles cannot fill must stay within the allowance.
bool TiffRead::check_size(uint64_t bytes) {
    const double filled = supply_.needed > 0 ? double(supply_.decodable) / double(supply_.needed) : 0.0;
    if (bytes / l_.length < pixmap_->bytes_per_row() || double(bytes) * (1.0 - filled) > double(kUnfilledAllowance)) {
        fail("image larger than the file can hold");
        return false;
    }
    return true;
}

void TiffRead::run(bool header_only) {
    if (!describe() || header_only) return;
    supply_ = strip_and_tile_supply(tif_, file_.file_size(), l_.compression != COMPRESSION_NONE);
    const uint64_t bytes = uint64_t(pixmap_->bytes_per_row()) * l_.length;
    if (!check_size(bytes)) return;
    if (!pixmap_->allocate_data()) {
        fail("not enough memory");
        return;
    }
    if (l_.route == Route::RGBA) {
        read_rgba();
    } else if (TIFFIsTiled(tif_)) {
        if (l_.planar == PLANARCONFIG_SEPARATE) {
            program_error_stream(kSource, __LINE__) << "Unsupported tiff type.\n";
            fail(nullptr);
            clear_rows_from(pixmap_, 0);
        } else {
            read_tiles();
        }
    } else if (l_.samples == 1 || l_.planar != PLANARCONFIG_SEPARATE) {
        read_strips();
    } else {
        read_planes();
    }
    uint16_t orientation = 0;
    if (TIFFGetField(tif_, TIFFTAG_ORIENTATION, &orientation) && orientation == ORIENTATION_BOTLEFT) {
        PixOpFlipRows().apply_in_place(pixmap_);
    }
}

// Whole strips are decoded straight into the pixmap's rows, which have the
// file's row size.
void TiffRead::read_strips() {
    const uint64_t row_bytes = pixmap_->bytes_per_row();
    uint32_t rows_per_strip = l_.length;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (rows_per_strip == 0 || rows_per_strip > l_.length) rows_per_strip = l_.length;
    const uint32_t strips = TIFFNumberOfStrips(tif_);
    uint32_t y = 0;
    for (uint32_t strip = 0; strip < strips && y < l_.length; ++strip, y += rows_per_strip) {
        if (stopped()) break;
        const uint32_t rows = std::min(rows_per_strip, l_.length - y);
        if (TIFFReadEncodedStrip(tif_, strip, pixmap_->row(int(y)), tmsize_t(rows * row_bytes)) < 0) {
            fail(nullptr);
            break;
        }
    }
    if (y < l_.length) clear_rows_from(pixmap_, int(y));
}

// Separate planes of 8-bit samples, interleaved into the pixmap's contiguous rows.
void TiffRead::read_planes() {
    clear_rows_from(pixmap_, 0);
    if (l_.bits != 8) {
        const std::string detail = std::to_string(l_.bits) + " bits per sample unsupported for planar image";
        fail(detail.c_str());
        return;
    }
    const tmsize_t plane_row = TIFFScanlineSize(tif_);
    if (plane_row <= 0 || uint64_t(plane_row) < l_.width) {
        fail("invalid image size");
        return;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(plane_row)]);
    if (!buffer) {
        fail("not enough memory");
        return;
    }
    const uint32_t samples = l_.samples;
    for (uint16_t s = 0; s < samples; ++s) {
        for (uint32_t y = 0; y < l_.length; ++y) {
            if (stopped()) return;
            if (TIFFReadScanline(tif_, buffer.get(), y, s) < 0) {
                fail(nullptr);
                return;
            }
            unsigned char* row = pixmap_->row(int(y)) + s;
            for (uint32_t j = 0; j < l_.width; ++j) row[size_t(j) * samples] = buffer[j];
        }
    }
}

// Tiles are copied by bytes, so that packed 4-bit layouts land where they belong.
void TiffRead::read_tiles() {
    clear_rows_from(pixmap_, 0);
    uint32_t tile_width = 0;
    uint32_t tile_length = 0;
    TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tile_length);
    const uint64_t pixel_bits = uint64_t(l_.bits) * l_.samples;
    const tmsize_t tile_bytes = TIFFTileSize(tif_);
    const tmsize_t tile_row_bytes = TIFFTileRowSize(tif_);
    if (tile_width == 0 || tile_length == 0 || tile_bytes <= 0 || tile_row_bytes <= 0 ||
        (tile_width * pixel_bits) % 8 != 0) {
        program_error_stream(kSource, __LINE__) << "Invalid tile data.\n";
        fail(nullptr);
        return;
    }
    if (uint64_t(tile_bytes) > kUnfilledAllowance + supply_.decodable) {
        fail("image larger than the file can hold");
        return;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(tile_bytes)]);
    if (!buffer) {
        fail("not enough memory");
        return;
    }
    const size_t row_bytes = pixmap_->bytes_per_row();
    for (uint64_t y = 0; y < l_.length; y += tile_length) {
        const uint64_t rows = std::min<uint64_t>(tile_length, l_.length - y);
        for (uint64_t x = 0; x < l_.width; x += tile_width) {
            if (TIFFReadTile(tif_, buffer.get(), uint32_t(x), uint32_t(y), 0, 0) < 0) {
                program_error_stream(kSource, __LINE__) << "Can't read " << name_ << "\n";
                fail(nullptr);
                return;
            }
            const size_t offset = size_t(x * pixel_bits / 8);
            const size_t count = std::min(size_t(tile_row_bytes), row_bytes - offset);
            for (uint64_t r = 0; r < rows; ++r) {
                std::memcpy(pixmap_->row(int(y + r)) + offset, buffer.get() + size_t(r) * size_t(tile_row_bytes),
                            count);
            }
        }
    }
}

// libtiff converts to packed 8-bit RGBA in the file's own row order (colour
// with straight alpha premultiplied); 8-bit RGBA pixmaps take it in place, the
// others from a raster.
void TiffRead::read_rgba() {
    clear_rows_from(pixmap_, 0);
    TIFFRGBAImage image;
    char message[1024] = "";
    if (!TIFFRGBAImageBegin(&image, tif_, 1, message)) {
        fail(message);
        return;
    }
    // Rows as stored, as on the direct way; bottom-up files are flipped after.
    image.req_orientation = image.orientation;
    const uint32_t samples = l_.rgba_samples;
    const size_t pixels = size_t(l_.width) * l_.length;
    std::unique_ptr<uint32_t[]> raster;
    uint32_t* target = reinterpret_cast<uint32_t*>(pixmap_->data());
    if (samples != 4) {
        if (!check_size(uint64_t(pixels) * 4)) {
            TIFFRGBAImageEnd(&image);
            return;
        }
        raster.reset(new (std::nothrow) uint32_t[pixels]());
        if (!raster) {
            TIFFRGBAImageEnd(&image);
            fail("not enough memory");
            return;
        }
        target = raster.get();
    }
    const int ok = TIFFRGBAImageGet(&image, target, l_.width, l_.length);
    TIFFRGBAImageEnd(&image);
    if (samples != 4) {
        for (uint32_t y = 0; y < l_.length; ++y) {
            const uint32_t* in = raster.get() + size_t(y) * l_.width;
            unsigned char* out = pixmap_->row(int(y));
            for (uint32_t x = 0; x < l_.width; ++x) {
                const uint32_t p = in[x];
                if (samples == 3) {
                    *out++ = uint8_t(TIFFGetR(p));
                    *out++ = uint8_t(TIFFGetG(p));
                    *out++ = uint8_t(TIFFGetB(p));
                } else {
                    *out++ = uint8_t(TIFFGetR(p));
                    if (samples == 2) *out++ = uint8_t(TIFFGetA(p));
                }
            }
        }
    } else if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < pixels; ++i) target[i] = __builtin_bswap32(target[i]);
    }
    if (!ok) fail(file_.first_error().empty() ? nullptr : file_.first_error().c_str());
}

}  // namespace

TiffReader::TiffReader(const QORString& file_name) : file_name_(file_name) {}

TiffReader::~TiffReader() = default;

void TiffReader::read(QORPixmap* pixmap, bool header_only) {
    clear_error();
    if (!pixmap) return;
    TiffFile file;
    int errno_value = 0;
    if (!file.open_for_reading(file_name_, &errno_value)) {
        if (errno_value != 0)
            report_system_error(file_name_.c_str(), errno_value);
        else
            report_error(file_name_.c_str(), PIXMAP_READ_FAILED, file.first_error().c_str());
        return;
    }
    TiffRead(*this, file, pixmap).run(header_only);
}

void read_tiff_resolution(QORPixmapReader* reader, TIFF* tif, QORPixmap* pixmap, const QORString& file_name,
                          bool pixels_premultiplied) {
    uint16_t unit = RESUNIT_NONE;
    const bool has_unit = TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit) != 0;
    float x_resolution = 1.0f;
    float y_resolution = 1.0f;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x_resolution) &&
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y_resolution)) {
        double aspect = pixmap->pixel_aspect_ratio();
        double dpi = pixmap->dpi();
        // A resolution of 0 (or less) says nothing: it would give a zero dpi or
        // aspect ratio, and with them an infinite extent.
        const bool x_given = x_resolution > 0.000001f;
        if (x_given && y_resolution > 0.000001f) aspect = double(y_resolution) / double(x_resolution);
        if (x_given && has_unit && unit == RESUNIT_INCH) dpi = x_resolution;
        if (x_given && has_unit && unit == RESUNIT_CENTIMETER) dpi = double(x_resolution) * 2.54;
        pixmap->set_dpi_and_aspect(dpi, aspect);
    }
    pixmap->centre_origin();
    uint16_t count = 0;
    uint16_t* values = nullptr;
    if (!pixels_premultiplied && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &values) && count == 1 && values &&
        values[0] == EXTRASAMPLE_UNASSALPHA) {
        reader->set_premultiply_needed(true);
    }
    reader->read_side_file(file_name, pixmap);
}
