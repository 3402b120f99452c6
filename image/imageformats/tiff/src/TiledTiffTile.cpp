/*
 * Reads and writes single tiles of tiled TIFF containers, addressed by names such as 2_3_5.tt for
 * level 2, row 3, column 5. The levels are either directories of one file or a file each, and
 * levels_are_directories decides how a name maps to its container. The reader takes the container
 * from the shared cache, checks its layout, and for a read reopens it if needed, selects the level
 * and copies the part of the tile inside the image. The writer creates no container: it looks for
 * one already open for writing and puts the tile there.
 */
#include "TiledTiffTile.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ProgramError.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"
#include "TiffReader.h"
#include "TiffUtil.h"

namespace {

// A tile beyond this is refused rather than allocated (libtiff's own cap per file).
constexpr uint64_t kMaxTileBytes = uint64_t(1) << 30;
// More levels than any store makes; a larger number in a name is no level.
constexpr int32_t kMaxLevel = 65535;

// For a/b/2_3_5.tt the container is a/b when levels are directories, else a/b/2.tiff. An empty
// result means that the name could not be split.
QORString container_of(const QORString& name, bool levels_are_directories, int32_t* level, int32_t* row,
                       int32_t* column) {
    return levels_are_directories ? tile_file_name_split(name, level, row, column)
                                  : tile_file_name_level_tiff(name, level, row, column);
}

// The part of a tile that lies inside the image along one axis: the whole tile,
// less what reaches past the edge; 0 for a tile outside.
uint32_t tile_extent(int32_t index, uint32_t tile, uint32_t image) {
    // In an image 1000 wide with tiles of 256, index 3 starts at 768 and gives 232, while index 4
    // starts at 1024 and gives 0.
    if (index < 0) return 0;
    // Widened to 64 bits, so that a large index cannot wrap round to a position inside the image.
    const uint64_t start = uint64_t(index) * tile;
    if (start >= image) return 0;
    return uint32_t(std::min<uint64_t>(tile, image - start));
}

}  // namespace

// ---- reader ----

TiledTiffTileReader::TiledTiffTileReader(const QORString& tile_name, bool levels_are_directories, const char* source)
    : levels_are_directories_(levels_are_directories), source_(source) {
    // Any failure from here on leaves handle_ null, which read() turns into a reported error.
    file_name_ = container_of(tile_name, levels_are_directories, &level_, &row_, &column_);
    if (file_name_.length() == 0) return;
    handle_ = tiff_open_read(file_name_);
    if (handle_ == nullptr) return;
    tiff_ = handle_->tiff;
    if (!TIFFIsTiled(tiff_)) {
        drop_handle();
        const std::string detail = std::string("This tiff file, ") + file_name_.c_str() + ", is not tiled";
        report_error(file_name_.c_str(), PIXMAP_READ_FAILED, detail.c_str());
        return;
    }
    if (!select_level()) return;
    describe();
}

TiledTiffTileReader::~TiledTiffTileReader() { tiff_release_read(handle_); }

// Both pointers are cleared together, so testing handle_ is enough to know that there is no
// container.
void TiledTiffTileReader::drop_handle() {
    tiff_release_read(handle_);
    handle_ = nullptr;
    tiff_ = nullptr;
}

// The shared handle may stand at another reader's level: every use selects this one.
bool TiledTiffTileReader::select_level() {
    if (!levels_are_directories_) return true;
    // Setting a directory makes libtiff read it again, so a level that is already current is kept.
    // The range test precedes each cast, where a negative level would turn into some other
    // directory number.
    if (level_ >= 0 && level_ <= kMaxLevel && TIFFCurrentDirectory(tiff_) == tdir_t(level_)) return true;
    if (level_ >= 0 && level_ <= kMaxLevel && TIFFSetDirectory(tiff_, tdir_t(level_))) return true;
    // The loss is lasting: later calls of read() on this object fail at their first test.
    drop_handle();
    program_error_stream(source_, __LINE__) << "Unable to set tiff directory to index " << level_ << "\n";
    report_error(file_name_.c_str(), PIXMAP_READ_FAILED);
    return false;
}

// The container's layout; only contiguous 8- and 16-bit samples in tiles that
// libtiff can size are read.
bool TiledTiffTileReader::describe() {
    uint16_t planar = PLANARCONFIG_CONTIG;
    // Zero stands for a missing tag. A missing tile size fails the layout test below, and a
    // missing image size makes tile_extent return 0 in read().
    tile_width_ = tile_length_ = image_width_ = image_length_ = 0;
    TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &image_width_);
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &image_length_);
    TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tile_width_);
    TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tile_length_);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits_per_sample_);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples_per_pixel_);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
    const uint64_t bytes = bits_per_sample_ == 16 ? 2 : 1;
    // The row size from libtiff must equal the packed size, for example 256 * 3 * 1 = 768 bytes,
    // because read() copies rows as they are. The tile must also hold tile_length_ such rows, or
    // the copy would run past its buffer.
    const bool layout_ok = planar == PLANARCONFIG_CONTIG && (bits_per_sample_ == 8 || bits_per_sample_ == 16) &&
                           samples_per_pixel_ >= 1 && samples_per_pixel_ <= 4 && tile_width_ > 0 && tile_length_ > 0 &&
                           uint64_t(TIFFTileRowSize64(tiff_)) == uint64_t(tile_width_) * samples_per_pixel_ * bytes &&
                           TIFFTileSize64(tiff_) <= kMaxTileBytes &&
                           TIFFTileSize64(tiff_) >= uint64_t(TIFFTileRowSize64(tiff_)) * tile_length_;
    if (layout_ok) return true;
    drop_handle();
    program_error_stream(source_, __LINE__) << "Unsupported tiff type for tiled image.\n";
    report_error(file_name_.c_str(), PIXMAP_READ_FAILED);
    return false;
}

void TiledTiffTileReader::open_container() {
    // The new entry does not stand at this reader's level yet, so level and layout are established
    // again. If either check fails, the handle is dropped and the error already reported.
    handle_ = tiff_open_read_new(file_name_);
    tiff_ = handle_ != nullptr ? handle_->tiff : nullptr;
    if (handle_ != nullptr && select_level()) describe();
}

// Fills the pixmap with the tile, or with its size and resolution alone when header_only is set.
// The result is told through the error state, which is cleared at the start.
void TiledTiffTileReader::read(QORPixmap* pixmap, bool header_only) {
    clear_error();
    if (pixmap == nullptr || handle_ == nullptr) {
        report_error(file_name_.c_str(), PIXMAP_READ_FAILED);
        return;
    }
    // This test comes before any use of tiff_, which dangles once the cache has closed the file.
    if (!tiff_handle_is_open(handle_)) {
        // The cache closed the container to make room: open it anew.
        drop_handle();
        open_container();
        if (handle_ == nullptr) {
            // A failed level or layout check has recorded its own error by now; this covers a file
            // that did not open.
            if (error_code() == PIXMAP_NO_ERROR) report_error(file_name_.c_str(), PIXMAP_READ_FAILED);
            return;
        }
    }
    if (!select_level()) return;
    // A tile at the right or bottom edge gives a pixmap smaller than the tile.
    const uint32_t w = tile_extent(column_, tile_width_, image_width_);
    const uint32_t h = tile_extent(row_, tile_length_, image_length_);
    if (w == 0 || h == 0) {
        program_error_stream(source_, __LINE__) << "Invalid tile data.\n";
        report_error(file_name_.c_str(), PIXMAP_READ_FAILED);
        return;
    }
    const uint32_t bytes = bits_per_sample_ == 16 ? 2 : 1;
    // The product fits 32 bits because describe() has limited the whole tile, and so each row, to
    // kMaxTileBytes. A tile part of 232 pixels with three 8-bit samples takes 696 bytes.
    const uint32_t row_bytes = w * samples_per_pixel_ * bytes;
    pixmap->reset(int(w), int(h), samples_per_pixel_, bits_per_sample_, row_bytes);
    read_tiff_resolution(this, tiff_, pixmap, file_name_);
    if (header_only) return;
    if (!pixmap->allocate_data()) {
        report_error(file_name_.c_str(), PIXMAP_READ_FAILED, "not enough memory");
        return;
    }
    // libtiff decodes the full tile, while the pixmap has room for the part inside the image, so
    // the pixels pass through a buffer of their own.
    const tmsize_t tile_bytes = TIFFTileSize(tiff_);
    const size_t tile_row = size_t(TIFFTileRowSize(tiff_));
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(tile_bytes)]);
    // The extents above are not 0, so this corner lies inside the image and both products fit 32
    // bits.
    const uint32_t x = uint32_t(column_) * tile_width_;
    const uint32_t y = uint32_t(row_) * tile_length_;
    if (!buffer || TIFFReadTile(tiff_, buffer.get(), x, y, 0, 0) < 0) {
        program_error_stream(source_, __LINE__) << "Can't read " << file_name_.c_str() << "\n";
        // A tile that could not be read is a failed read, never a picture.
        std::memset(pixmap->data(), 0, pixmap->data_size());
        report_error(file_name_.c_str(), PIXMAP_READ_FAILED);
        return;
    }
    // Rows lie tile_row bytes apart in the buffer; copying row_bytes of each leaves out what
    // reaches past the right edge.
    for (uint32_t r = 0; r < h; ++r) std::memcpy(pixmap->row(int(r)), buffer.get() + size_t(r) * tile_row, row_bytes);
}

// ---- writer ----

TiledTiffTileWriter::TiledTiffTileWriter(bool levels_are_directories, const char* class_label, const char* source)
    : levels_are_directories_(levels_are_directories), class_label_(class_label), source_(source) {}

TiledTiffTileWriter::TiledTiffTileWriter(QORIStream& in, bool levels_are_directories, const char* class_label,
                                         const char* source)
    : QORPixmapWriter(in), levels_are_directories_(levels_are_directories), class_label_(class_label), source_(source) {
    int compression = 5;
    double scale = 0.0;
    int tile = 256;
    in >> compression >> scale >> tile;
    // storer writes the compression as an int, so it is read as one and narrowed afterwards.
    compression_ = int16_t(compression);
    jpeg_scale_ = scale;
    tile_size_ = tile;
}

TiledTiffTileWriter::~TiledTiffTileWriter() = default;

// Any change of order or type here has to be made in the stream constructor as well, which reads
// the three values back.
void TiledTiffTileWriter::storer(QOROStream& out) const {
    QORPixmapWriter::storer(out);
    out << int(compression_) << jpeg_scale_ << int(tile_size_);
}

// put_tile does not look at these settings: libtiff encodes a tile by the tags that its container
// already has. An unknown index gets the same settings as index 1.
void TiledTiffTileWriter::set_format(int format_index) {
    switch (format_index) {
        case 0: set_settings(COMPRESSION_NONE, 0.0, 256); break;
        case 1: set_settings(COMPRESSION_LZW, 0.0, 256); break;
        case 2: set_settings(COMPRESSION_JPEG, 10.0, 256); break;
        case 3: set_settings(COMPRESSION_JPEG, 50.0, 256); break;
        default: set_settings(COMPRESSION_LZW, 0.0, 256); break;
    }
}

void TiledTiffTileWriter::set_settings(int16_t compression, double jpeg_scale, int32_t tile_size) {
    compression_ = compression;
    jpeg_scale_ = jpeg_scale;
    tile_size_ = tile_size;
}

void TiledTiffTileWriter::write(const QORString& tile_name, QORPixmap* pixmap) {
    clear_error();
    int32_t level = 0;
    int32_t row = 0;
    int32_t column = 0;
    const QORString container = container_of(tile_name, levels_are_directories_, &level, &row, &column);
    // Finding the container adds a use to it, so each path after the null test has to release the
    // handle.
    TiffHandle* handle = container.length() > 0 ? tiff_find_write(container) : nullptr;
    if (handle == nullptr) {
        report_error(container.length() > 0 ? container.c_str() : tile_name.c_str(), PIXMAP_WRITE_FAILED,
                     "not open for writing");
        return;
    }
    // The container is written directory by directory, in order: only the one
    // being written takes tiles.
    if (levels_are_directories_ && tiff_write_directory(handle) != level) {
        program_error_stream(source_, __LINE__)
            << "write_image_file: Could not set tiff directory to index " << level << "\n";
        report_error(container.c_str(), PIXMAP_WRITE_FAILED);
        tiff_release_write(handle);
        return;
    }
    if (!put_tile(handle->tiff, pixmap, row, column)) report_error(tile_name.c_str(), PIXMAP_WRITE_FAILED);
    tiff_release_write(handle);
}

// Checks the pixmap against the layout of the container, then copies it into the top left of a
// cleared tile and writes that. The checks come before the write, so a tile that fails one leaves
// the container as it was.
bool TiledTiffTileWriter::put_tile(TIFF* tif, QORPixmap* pixmap, int32_t row, int32_t column) {
    uint32_t tile_width = 0;
    uint32_t tile_length = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_length) ||
        tile_width == 0 || tile_length == 0) {
        program_error_stream(source_, __LINE__) << class_label_ << ": File is not a tiled TIFF file";
        return false;
    }
    if (pixmap == nullptr) return false;
    // A smaller pixmap is accepted, as tiles at the image edge are cut short; a larger one would
    // overrun the tile buffer.
    if (pixmap->width() > int64_t(tile_width) || pixmap->height() > int64_t(tile_length)) {
        program_error_stream(source_, __LINE__) << class_label_ << ": Pixmap width or height > tile width or height.";
        return false;
    }
    // Loading waits until the size test has passed, and has to succeed before the rows are copied.
    if (!pixmap->ensure_loaded() || pixmap->width() <= 0 || pixmap->height() <= 0) return false;
    uint16_t bits = 0;
    uint16_t samples = 1;
    uint32_t image_width = 0;
    uint32_t image_length = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &image_width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &image_length);
    // libtiff would read a whole tile of the container's layout from the pixels.
    if (pixmap->bits_per_sample() != bits || pixmap->samples_per_pixel() != samples || (bits != 8 && bits != 16)) {
        return false;
    }
    // Computed in 64 bits so that a large index cannot wrap back into the image. With tiles of 256
    // and a width of 1000, column 3 passes and column 4 is refused.
    if (row < 0 || column < 0 || uint64_t(column) * tile_width >= image_width ||
        uint64_t(row) * tile_length >= image_length) {
        return false;
    }
    const uint64_t tile_bytes = uint64_t(TIFFTileSize64(tif));
    const uint64_t tile_row = uint64_t(TIFFTileRowSize64(tif));
    // bits is 8 or 16 here, so the division is exact. A pixmap of 232 RGB pixels with 8-bit
    // samples fills 696 bytes of a 768-byte tile row, and the other 72 stay zero.
    const uint64_t row_bytes = uint64_t(pixmap->width()) * samples * (bits / 8);
    // These limits carry the copy loop: at most tile_length rows, tile_row apart, stay within
    // tile_bytes, and each source row holds the row_bytes taken from it.
    if (tile_bytes == 0 || tile_bytes > kMaxTileBytes || tile_row < row_bytes || tile_row * tile_length > tile_bytes ||
        pixmap->bytes_per_row() < row_bytes) {
        return false;
    }
    // Cleared, so that what the pixmap does not cover is zero and never stale memory.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(tile_bytes)]());
    if (!buffer) return false;
    for (int r = 0; r < pixmap->height(); ++r) {
        std::memcpy(buffer.get() + size_t(r) * tile_row, pixmap->row(r), size_t(row_bytes));
    }
    // The position test above keeps both products below the image size, so they fit 32 bits.
    const uint32_t x = uint32_t(column) * tile_width;
    const uint32_t y = uint32_t(row) * tile_length;
    if (TIFFWriteTile(tif, buffer.get(), x, y, 0, 0) < 0) {
        std::ostream& err = program_error_stream(source_, __LINE__);
        err << class_label_ << ": Failed to write" << column << "," << row << "tile";
        if (levels_are_directories_) err << "\n";
        return false;
    }
    return true;
}
