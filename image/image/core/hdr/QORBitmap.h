// The plain in-memory image every operation can fall back to: one block of
// interleaved pixels, top row first, rows packed, described by a descriptor
// from which a compact bitmap type (0 to 12) is derived.
#pragma once
#include "QORImage_VBC.h"
#include "QORImageDescriptor.h"

class QORBitmap : public QORImage_VBC {
    QOR_DECLARE_CLASS(QORBitmap)
public:
    // Bitmap types.
    enum Type : int {
        RGBA8 = 0,
        RGB8 = 1,
        RGBA16 = 2,
        RGB16 = 3,
        RGB4 = 4,
        RGBA4 = 5,
        BGRA8 = 6,   // BGR with alpha: the pixel engine's ABGR layouts
        BGRA16 = 7,
        BGRA4 = 8,
        GREY8 = 9,
        GREY_ALPHA8 = 10,
        GREY16 = 11,
        GREY_ALPHA16 = 12,
    };
    static constexpr int TYPE_COUNT = 13;

    // With memory, uses it without owning it. With null, allocates the raster
    // (cleared) and owns it; when that fails (or the size cannot be held) the
    // bitmap has no data and is not valid.
    QORBitmap(int width, int height, const QORImageDescriptor& descriptor, unsigned char* memory = nullptr);
    QORBitmap(int width, int height, int type, unsigned char* memory = nullptr);
    // Fails (stream error set, not valid, no data) on bad sizes or a short block.
    explicit QORBitmap(QORIStream& in);
    QORBitmap(const QORBitmap&) = delete;
    QORBitmap& operator=(const QORBitmap&) = delete;
    ~QORBitmap() override;

    void storer(QOROStream& out) const override;
    // A new owning bitmap with a copy of the pixels; null when memory runs out.
    QORObject* copy() const override;

    const QORImageDescriptor& image_descriptor() const override { return desc_; }
    bool is_valid() const override { return valid_; }
    bool owns_pixels() const override { return owns_data_; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    unsigned char* data() const { return data_; }
    int type() const { return type_; }
    bool owns_data() const { return owns_data_; }
    // Hands the memory over (false) or takes it over (true); owned memory is
    // freed with delete[].
    void set_owns_data(bool owns) { owns_data_ = owns; }
    // Bytes of one row and of the whole raster.
    long long row_bytes() const { return desc_.row_bytes(width_); }
    long long byte_count() const { return desc_.raster_bytes(width_, height_); }
    // Address of memory row y (0 at the top); null outside the raster or without data.
    unsigned char* row(int y) const;

    // The type of a descriptor; one no type fits is reported on the
    // program-error stream and gives 0.
    static int type_for(const QORImageDescriptor& descriptor);
    // Kind 0, variant flag 1; a code outside 0 to 12 gives the descriptor of type 0.
    static QORImageDescriptor descriptor_for_type(int type);

private:
    void init(unsigned char* memory);

    unsigned char* data_ = nullptr;
    bool owns_data_ = false;
    bool valid_ = false;
    QORImageDescriptor desc_;
    int width_ = 0;
    int height_ = 0;
    int type_ = 0;
};
