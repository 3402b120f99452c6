/*
 * Keeps one level of a tiled image as two files in a directory, a tiled TIFF and a small text file
 * holding resolution, aspect and origin. Opening runs from open_store to load_file, which reads
 * the text file, then checks the TIFF's tags and takes size, codec and pixel type from them, and
 * last builds the grid. Writing starts in attach_level, which has create_file write the text file
 * and open the TIFF, whose handle then stays open until release_write_handle. The level number
 * names both files, so it has to be set before either path.
 */
#include "TtifPixTile.h"

#include <tiffio.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "FileUtils.h"
#include "PixOpReduce.h"
#include "ProgramError.h"
#include "QORPixmap.h"
#include "TiffUtil.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/TtifPixTile";
// 1048576 pixels. Widths and heights read from a file are held to this, which also keeps their
// casts to int in range.
constexpr int kMaxSide = 1 << 20;

// std::to_chars ignores the locale, so the decimal mark is a point whatever the program has set.
// The largest double has 309 digits before the point, so 400 bytes hold it with a sign and the few
// decimals used here. If the conversion fails, nothing is appended.
void append_fixed(std::string& out, double v, int precision) {
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, precision);
    out.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
}

// Works on a copy of the directory, so the caller's path stays as it was. Level 3 with ".tiff"
// gives the file 3.tiff inside it.
QORString level_file(const QORString& directory, int level, const char* ending) {
    QORString name(directory);
    name.add_path_component(QORString((std::to_string(level) + ending).c_str()));
    return name;
}

// The number after the text's start, as atof reads it but in the "C" form; 0
// when there is none.
double number_at(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    // std::from_chars refuses a leading plus sign, which atof accepts.
    if (*p == '+') ++p;
    double v = 0.0;
    // Parsing stops at the first character that is not part of the number, so "12.5, 7.0" gives
    // 12.5. Overflow sets an error code, while "inf" and "nan" parse without one and are caught by
    // the finite test.
    const auto r = std::from_chars(p, p + std::strlen(p), v);
    return r.ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

}  // namespace

TtifPixTile::TtifPixTile() = default;

TtifPixTile::TtifPixTile(int width, int height, uint32_t type, int tile_size, int level)
    : PixTile(width, height, type, tile_size) {
    set_file_level(level);
}

TtifPixTile::TtifPixTile(const QORString& directory, int level, const PixOp* colour_conversion, int type_conversion,
                         bool dim, bool strip_white) {
    open_store(directory, level, colour_conversion, type_conversion, dim, strip_white);
}

// The settings and the level are stored first because load_file reads them: the level for the file
// names, the type conversion for the pixel type, the two flags for the grid. A failed load does
// not reach the caller as an error; the object becomes a placeholder that still has the path as
// its store.
void TtifPixTile::open_store(const QORString& path, int level, const PixOp* colour_conversion, int type_conversion,
                             bool dim, bool strip_white) {
    colour_conversion_ = colour_conversion;
    type_conversion_ = type_conversion;
    dim_ = dim;
    strip_white_ = strip_white;
    set_file_level(level);
    if (!load_file(path)) {
        make_placeholder();
        set_store(path, true);
    }
}

// The base constructor already receives source and level here, so only file_level_ is left to set.
// Constructors without a source call set_file_level instead.
TtifPixTile::TtifPixTile(TileSource* source, int level, const QORPixmap& pixmap, int tile_size)
    : PixTile(source, level, pixmap, tile_size), file_level_(level) {}

TtifPixTile::TtifPixTile(TileSource* source, int level, int width, int height, uint32_t type, int tile_size)
    : PixTile(source, level, width, height, type, tile_size), file_level_(level) {}

TtifPixTile::TtifPixTile(QORPixmap* pixmap, bool owned, int tile_size, int level) : PixTile(pixmap, owned, tile_size) {
    set_file_level(level);
}

TtifPixTile::~TtifPixTile() {
    // Flushed here, while this store's names and its open file still apply.
    if (is_valid()) flush();
    // Must follow the flush, which is skipped for a tile that is not valid.
    set_valid(false);
    release_write_handle();
    tiff_release_read(read_handle_);
}

// Sets the level used for file names and the one held with the source together, so that they
// agree. The current source is handed back unchanged.
void TtifPixTile::set_file_level(int level) {
    file_level_ = level;
    set_source(tile_source(), level);
}

QORString TtifPixTile::tile_file_name(const QORString& directory, int x, int y) const {
    return tile_file_name_ttif(directory, file_level_, x, y);
}

// With 300 dpi, aspect 1 and origin 30, 20 the lines are "DPI= 300.000", "PAR= 1.000000" and
// "Origin= 30.0000000, 20.0000000". read_side_file looks for these keys, so both must change
// together; it ignores the version line, whose key matches none of them.
std::string TtifPixTile::side_file_text(int version) const {
    std::string text = "# Version= " + std::to_string(version) + "\nDPI= ";
    append_fixed(text, dpi(), 3);
    text += "\nPAR= ";
    append_fixed(text, pixel_aspect_ratio(), 6);
    text += "\nOrigin= ";
    append_fixed(text, origin().x, 7);
    text += ", ";
    append_fixed(text, origin().y, 7);
    return text;
}

bool TtifPixTile::read_side_file(const QORString& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    double dpi = 0.0, aspect = 0.0;
    Vector2 origin(0.0, 0.0);
    if (f == nullptr) {
        // Without the file the geometry is reset to zeros, and the false result makes
        // take_description derive it from the TIFF tags.
        set_geometry(dpi, aspect, origin);
        return false;
    }
    char line[79];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const char* equals = std::strchr(line, '=');
        if (equals == nullptr) continue;
        // Only the text before the equals sign is searched, so a value cannot be taken for a key.
        // The match is case-sensitive and may lie anywhere in that text.
        const std::string key(line, size_t(equals - line));
        if (key.find("DPI") != std::string::npos) {
            dpi = number_at(equals + 1);
        } else if (key.find("PAR") != std::string::npos) {
            aspect = number_at(equals + 1);
        } else if (key.find("Origin") != std::string::npos) {
            origin.x = number_at(equals + 1);
            const char* comma = std::strchr(equals + 1, ',');
            origin.y = comma != nullptr ? number_at(comma + 1) : 0.0;
        }
    }
    std::fclose(f);
    set_geometry(dpi, aspect, origin);
    return true;
}

// libtiff refuses to write tile sides that are not multiples of 16, so a side below 16 is replaced
// by 128. The grid depends on the tile size and is rebuilt with it.
bool TtifPixTile::settle_tile_size() {
    if (tile_size() >= 16) return true;
    // No tile exists yet to be cut differently; a store holding tiles keeps its grid.
    if (!holds_no_tiles()) return false;
    set_size(width(), height(), 128);
    return make_grid(dim_, strip_white_);
}

// Has to run before the first tile is written, since libtiff then locks the layout tags. The first
// refused tag ends the chain and gives false. TIFFSetField is variadic, so integer values are cast
// to the types it reads back.
bool TtifPixTile::describe_level(TIFF* tif) {
    const uint32_t samples = samples_per_pixel();
    const uint32_t tile = uint32_t(tile_size());
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width())) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height())) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, unsigned(bits_per_sample())) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, unsigned(samples)) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, unsigned(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, unsigned(ORIENTATION_TOPLEFT)) &&
              TIFFSetField(tif, TIFFTAG_SOFTWARE, "Kuvra") && TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile) &&
              TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
    if (ok && compression() == 0) {
        ok = TIFFSetField(tif, TIFFTAG_COMPRESSION, unsigned(COMPRESSION_NONE));
    } else if (ok && compression() == 3) {
        // The quality tag belongs to the JPEG codec and is known to libtiff only once that
        // compression is set, so the order matters.
        ok = TIFFSetField(tif, TIFFTAG_COMPRESSION, unsigned(COMPRESSION_JPEG)) &&
             TIFFSetField(tif, TIFFTAG_JPEGQUALITY, int(quality()));
    } else if (ok) {
        // Choices other than 0 and 3 end up as LZW; take_description reads LZW back as 1.
        ok = TIFFSetField(tif, TIFFTAG_COMPRESSION, unsigned(COMPRESSION_LZW));
    }
    if (ok && samples != 2)
        ok = TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, unsigned(samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    if (ok && samples == 4) {
        // Declares the fourth sample as alpha already multiplied into the colours. libtiff copies
        // the array, so a local is enough.
        const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    return ok && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unsigned(RESUNIT_INCH)) &&
           TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi()) &&
           TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi() / pixel_aspect_ratio());
}

// The directory must exist already. The tile size is settled before the TIFF is described, because
// the tags record it. If describing fails, the open handle stays in write_handle_ for
// release_write_handle or the destructor to release.
bool TtifPixTile::create_file(const QORString& directory) {
    if (!file_exists(directory)) return false;
    if (file_level_ < 0) {
        program_error_stream(kSource, __LINE__) << "Invalid index for TtifPixTile::create_file";
        return false;
    }
    if (!settle_tile_size()) return false;
    const std::string side = side_file_text(1);
    if (save_file_atomically(level_file(directory, file_level_, ".ali"), side.data(), side.size()) != 0) return false;
    write_handle_ = tiff_open_write(level_file(directory, file_level_, ".tiff"), false);
    if (write_handle_ == nullptr) return false;
    return describe_level(write_handle_->tiff);
}

bool TtifPixTile::take_description(TIFF* tif, bool side_file, const QORString& name) {
    // TIFFGetField leaves its target alone when a tag is absent, so these zeros matter: a TIFF
    // made of strips keeps a tile width of 0 and is refused below.
    uint32_t image_width = 0, image_length = 0, tile_width = 0, tile_length = 0;
    uint16_t samples = 0, bits = 0, codec = COMPRESSION_NONE;
    float x_resolution = 0.0f, y_resolution = 0.0f;
    int jpeg_quality = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &image_width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &image_length);
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x_resolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y_resolution);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &codec);
    if (codec == COMPRESSION_JPEG) {
        // The quality tag is libtiff's own default on reading: the stored
        // tables tell the quality the level was written with.
        jpeg_quality = tiff_jpeg_quality(tif);
        if (jpeg_quality == 0) TIFFGetField(tif, TIFFTAG_JPEGQUALITY, &jpeg_quality);
    }
    // What no store writes is no store: sizes drive the grid and every tile.
    if (image_width < 1 || image_length < 1 || image_width > uint32_t(kMaxSide) || image_length > uint32_t(kMaxSide) ||
        tile_width < 1 || tile_width > (1u << 16) || tile_width != tile_length || samples < 1 || samples > 4 ||
        (bits != 8 && bits != 16)) {
        program_error_stream(kSource, __LINE__) << "Unsupported tiff type for tiled image " << name.c_str() << "\n";
        return false;
    }
    if (!side_file || dpi() < 0) {
        // An absent, zero, negative or non-finite X resolution becomes 72 and such a Y resolution
        // takes the X value, so the divisions below are never by zero.
        const double xr = std::isfinite(x_resolution) && x_resolution > 0 ? x_resolution : 72.0;
        const double yr = std::isfinite(y_resolution) && y_resolution > 0 ? y_resolution : xr;
        // The origin is half the size in inches times 60: 3000 by 2000 pixels at 300 dpi give 300,
        // 200.
        set_geometry(xr, yr / xr, Vector2(image_width / (2.0 * xr) * 60.0, image_length / (2.0 * yr) * 60.0));
    }
    set_size(int(image_width), int(image_length), int(tile_width));
    // A codec other than these three keeps the compression set before.
    int choice = compression();
    if (codec == COMPRESSION_NONE) choice = 0;
    if (codec == COMPRESSION_LZW) choice = 1;
    if (codec == COMPRESSION_JPEG) choice = 3;
    set_compression(choice, codec == COMPRESSION_JPEG ? float(jpeg_quality) : 0.0f);
    // The check above limits samples to 1 to 4, so the index stays in the tables. Three samples of
    // 8 bits pick entry 2, RGB8, before the type conversion.
    const uint32_t by_samples8[] = {QORPixmap::GREY8, QORPixmap::GREY_ALPHA8, QORPixmap::RGB8, QORPixmap::RGBA8};
    const uint32_t by_samples16[] = {QORPixmap::GREY16, QORPixmap::GREY_ALPHA16, QORPixmap::RGB16, QORPixmap::RGBA16};
    const uint32_t type = bits == 16 ? by_samples16[samples - 1] : by_samples8[samples - 1];
    set_type(converted_type(type, type_conversion_));
    return true;
}

bool TtifPixTile::load_file(const QORString& directory) {
    if (file_level_ < 0) {
        program_error_stream(kSource, __LINE__) << "Invalid index for TtifPixTile::load_file";
        return false;
    }
    read_handle_ = tiff_open_read(level_file(directory, file_level_, ".tiff"));
    if (read_handle_ == nullptr) {
        program_error_stream(kSource, __LINE__) << "Unable to open ali file in TtifPixTile::load_file";
        return false;
    }
    const bool side_file = read_side_file(level_file(directory, file_level_, ".ali"));
    const bool ok = take_description(read_handle_->tiff, side_file, directory);
    // Left open in the cache for the tile reads that follow.
    tiff_release_read_keep_open(read_handle_);
    // Cleared so that the destructor does not release the same handle again.
    read_handle_ = nullptr;
    if (!ok) return false;
    set_store(directory, true);
    set_valid(true);
    if (!make_grid(dim_, strip_white_)) return false;
    // The records exist only after make_grid. Each is marked as on disk because the opened file
    // holds the level's tiles.
    for (int y = 0; y < rows(); ++y)
        for (int x = 0; x < columns(); ++x) const_cast<TileRecord*>(record(x, y))->on_disk = true;
    return true;
}

// Takes only a valid image that has no files behind it yet. Compression is set before create_file,
// which writes it into the tags, and the store is set only once both files have been created.
bool TtifPixTile::attach_level(const QORString& directory, int compression, float quality, int level) {
    if (!is_valid() || is_file_backed()) return false;
    set_file_level(level);
    set_compression(compression, quality);
    if (!create_file(directory)) return false;
    set_store(directory, true);
    return true;
}

// The pointer is cleared even when the release reports failure, so a later call, such as the
// destructor's, cannot release the handle twice.
bool TtifPixTile::release_write_handle() {
    const bool ok = tiff_release_write(write_handle_);
    write_handle_ = nullptr;
    return ok;
}

PixTile* TtifPixTile::reduce_by_half() { return reduce_levels(1); }

// The lambda builds each result with this level's pixel type and tile size. Mind the argument
// order: the level comes second with a source and last without one. When memory runs out it
// returns null instead of throwing.
PixTile* TtifPixTile::reduce_levels(int n) {
    return reduce_levels_with(n, [this](TileSource* source, int level, int w, int h) -> PixTile* {
        return source != nullptr ? new (std::nothrow) TtifPixTile(source, level, w, h, pixmap_type(), tile_size())
                                 : new (std::nothrow) TtifPixTile(w, h, pixmap_type(), tile_size(), level);
    });
}
