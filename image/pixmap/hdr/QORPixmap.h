// The in-memory raster image passed around the whole system: width x height
// pixels in one contiguous buffer (row 0 on top, rows packed), 1 to 4 samples of
// 4, 8 or 16 bits per pixel, premultiplied where there is alpha, with where it
// lies in the scene (resolution, pixel aspect ratio, origin). Pixels may come
// lazily from a loader (an image file reader) the first time they are needed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "QORColour.h"
#include "QORObject.h"
#include "Rectangle.h"
#include "Vector.h"

class QORString;

class ProviderEntry;
class QORPixelRow;
class QORPixmap;

// What a pixmap needs of the reader that produces its pixels: the image file
// readers derive from it. load describes the image in the pixmap through
// reset / init / allocate_data and the setters (only the description when
// header_only), converts to bits per sample when bits is not 0, then strips
// white and dims when asked; false when reading failed.
class QORPixmapLoader {
public:
    virtual ~QORPixmapLoader() = default;
    virtual bool load(QORPixmap* pixmap, bool header_only, int bits, bool dim, bool strip_white) = 0;
};

class QORPixmap : public QORObject {
    QOR_DECLARE_CLASS(QORPixmap)
public:
    // Pixmap type codes: the samples of a pixel in memory order.
    enum Type : uint32_t {
        RGBA8 = 0,
        RGB8 = 1,
        GREY8 = 2,
        GREY_ALPHA8 = 3,
        RGB4 = 6,
        RGBA4 = 7,
        RGBA16 = 8,
        RGB16 = 9,
        GREY16 = 10,
        GREY_ALPHA16 = 11,
        ABGR8 = 12,
        ABGR16 = 13,
    };

    // With no data a buffer is allocated (unset bytes); with data the pixmap views
    // it, freeing it (delete[]) when owns is set.
    QORPixmap(int width, int height, uint32_t type, unsigned char* data = nullptr, bool owns = false);
    QORPixmap(int width, int height, uint32_t samples_per_pixel, int bits_per_sample,
              unsigned char* data, bool owns);
    QORPixmap(const QORPixmap& other);
    // Lazy: the loader (owned) produces the pixels; bit depth 1 asks for 8 bits,
    // 2 for 16, anything else for the file's own depth.
    QORPixmap(QORPixmapLoader* loader, bool header_only, ProviderEntry* cache_entry, int bit_depth,
              bool dim, bool strip_white);
    // Read at once by the reader registered for the name's extension; without
    // one the pixmap stays 1 x 1 and not loaded. Defined with the image files
    // (image_formats), as is write_file: the pixmap layer knows no format.
    explicit QORPixmap(const QORString& file_name);
    // Fails (stream error, no pixels, not loaded) on inconsistent or short data.
    explicit QORPixmap(QORIStream& in);
    QORPixmap& operator=(const QORPixmap&) = delete;
    ~QORPixmap() override;

    // Writes nothing and sets the stream's error when the pixels cannot be produced.
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // (type, ok): bits 8 / 16 (and 10) with 1..4 samples, bits 4 with 3 or 4.
    static uint32_t type_for(uint32_t samples_per_pixel, int bits_per_sample, bool* ok = nullptr);
    // False, outputs untouched, for types 4, 5 and above 13.
    static bool layout_of(uint32_t type, uint32_t* samples_per_pixel, int* bits_per_sample);

    bool is_loaded() const { return loaded_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t samples_per_pixel() const { return samples_per_pixel_; }
    int bits_per_sample() const { return bits_per_sample_; }
    uint32_t bytes_per_row() const { return bytes_per_row_; }
    uint32_t type() const { return type_; }
    double dpi() const { return dpi_; }
    double pixel_aspect_ratio() const { return pixel_aspect_ratio_; }
    Vector2 origin() const { return origin_; }
    unsigned char* data() const { return data_; }
    bool owns_data() const { return owns_data_; }
    QORPixmapLoader* loader() const { return loader_; }
    ProviderEntry* cache_entry() const { return cache_entry_; }
    bool has_alpha() const { return samples_per_pixel_ == 2 || samples_per_pixel_ == 4; }
    uint32_t colour_channels() const { return samples_per_pixel_ < 3 ? 1 : 3; }
    // height x bytes per row (0 for a negative height).
    size_t data_size() const;
    // The scene rectangle the pixmap covers: origin, then width / dpi x 60 by
    // height / (dpi x aspect) x 60 units.
    QORRectangle extent() const;
    unsigned char* row(int y) const;
    unsigned char* pixel_address(int x, int y) const;

    bool dim_on_load() const { return dim_on_load_; }
    bool strip_white_on_load() const { return strip_white_on_load_; }
    bool no_noise() const { return no_noise_; }
    void set_no_noise(bool v) { no_noise_ = v; }

    void set_dpi_and_aspect(double dpi, double aspect);
    void set_origin(const Vector2& p);
    void centre_origin();
    void copy_geometry(const QORPixmap& other);

    // False (alert "image/OutOfMemory", not loaded) when memory runs out or the
    // size cannot be held; true, with nothing done, when there is data already.
    bool allocate_data();
    void free_data();
    // The owned buffer, now the caller's (delete[]); null when not owned.
    unsigned char* release_data();
    void reset(int width, int height, uint32_t samples_per_pixel, int bits_per_sample,
               uint32_t bytes_per_row);
    void init(int width, int height, uint32_t type, unsigned char* data, bool owns);
    void init_lazy(QORPixmapLoader* loader, bool header_only, ProviderEntry* cache_entry,
                   int bit_depth, bool dim, bool strip_white);
    bool ensure_loaded();
    // Takes the other's pixels and description, then deletes it.
    void take_over(QORPixmap* other);
    void copy_from(const QORPixmap& other);

    // Views of pixels of row y, from column x; the caller deletes the row. Null
    // when the pixels cannot be loaded, for 4-bit layouts and outside the pixmap.
    QORPixelRow* new_pixel_row(int y);
    QORPixelRow* new_pixel_row(int y, int x, int count);

    void set_colour(const QORColour& colour);
    QORColour get_pixel(int x, int y) const;
    // Outside the pixmap nothing is written.
    void put_pixel(int x, int y, const QORColour& colour);
    // Bilinear interpolation at a point in pixel units, y counting upward.
    QORColour sample(const Vector2& point) const;

    // Reads the pixmap along a line in normalised coordinates (u 0..1 left to
    // right, v 0..1 bottom to top) into an RGBA row of the pixmap's sample
    // width: pixel i shows start + i x step, premultiplied, transparent where
    // the line is outside. Filter 0 nearest, 1 bilinear. False, with the row as
    // it was, when nothing can be read or the line misses the image.
    bool render_line(QORPixelRow* row, const Vector2& start, const Vector2& step, int filter);
    // A new pixmap of the type (the caller's), from the conversion table, 16-bit
    // sources narrowed to 8 bits first; its own type gives a deep copy. Else null.
    QORPixmap* converted_to(uint32_t type);

    // Writes Targa for ".tga"/".TGA", else TIFF (option 0 uncompressed, 3 JPEG at
    // the quality, otherwise LZW); true only when the file was written.
    bool write_file(const char* path, int format_option, double quality, int flag);

private:
    // Bytes per pixel of an 8- or 16-bit layout, 0 otherwise.
    size_t packed_pixel_size() const;
    // There are pixels, 8 or 16 bits deep, and each row holds width of them.
    bool rows_hold_width() const;
    // Adds to the cache entry's total, if there is an entry.
    void account(int64_t bytes);
    void report_out_of_memory(uint64_t bytes);
    void drop_loader();
    void run_loader(bool header_only, int bits);

    bool loaded_ = true;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t samples_per_pixel_ = 1;
    int32_t bits_per_sample_ = 8;
    double dpi_ = 60.0;
    double pixel_aspect_ratio_ = 1.0;
    Vector2 origin_;
    QORPixmapLoader* loader_ = nullptr;
    bool owns_data_ = false;
    unsigned char* data_ = nullptr;
    uint32_t bytes_per_row_ = 0;
    uint32_t type_ = GREY8;
    ProviderEntry* cache_entry_ = nullptr;
    bool dim_on_load_ = false;
    bool strip_white_on_load_ = false;
    bool no_noise_ = false;
    // The loader is running: it may describe the pixmap through init and reset
    // without being dropped, and may not be started again.
    bool loading_ = false;
};
