// What an image is: storage kind, colour space, bits per component and alpha.
// It is the key by which image operations and converters are chosen: images
// with equal descriptors are handled by the same implementation.
#pragma once
#include "QORObject.h"

class QORImageDescriptor : public QORObject {
    QOR_DECLARE_CLASS(QORImageDescriptor)
public:
    // Storage kinds.
    enum Kind : int {
        KIND_BITMAP = 0,
        KIND_RUN_LENGTH = 1,
        KIND_PAINTED_COLOUR = 4,
        KIND_MASK = 5,
        KIND_PIXMAP_ENGINE = 6,
        KIND_DISK = 8,
    };
    // Colour spaces (4 to 7 are further three-component spaces).
    enum ColourSpace : int {
        RGB = 0,
        BGR = 1,
        GREY = 2,
        FOUR_COMPONENT = 3,
    };

    QORImageDescriptor(int kind = KIND_BITMAP, int colour_space = RGB, int depth = 8, bool has_alpha = true,
                       bool variant_flag = true);
    QORImageDescriptor(const QORImageDescriptor& other) = default;
    QORImageDescriptor& operator=(const QORImageDescriptor& other) = default;
    explicit QORImageDescriptor(QORIStream& in);
    ~QORImageDescriptor() override;

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;
    bool is_equal(const QORObject* other) const override;
    unsigned hash() const override;

    // 1 for grey, 4 for colour space 3, else 3; plus 1 with alpha.
    int channels() const;
    bool equals(const QORImageDescriptor& other) const;
    bool operator==(const QORImageDescriptor& other) const { return equals(other); }
    // Null for kind 0; else a new descriptor (the caller's) equal to this one with kind 0.
    QORImageDescriptor* generic_copy() const;
    // Bytes of one row of width pixels (width x channels x depth / 8, rounded up
    // for 4-bit rows of odd length); -1 when negative or too large.
    long long row_bytes(int width) const;
    // Bytes of a width x height raster (channels x width x depth x height / 8);
    // -1 when negative or too large for memory.
    long long raster_bytes(int width, int height) const;

    int kind() const { return kind_; }
    int colour_space() const { return colour_space_; }
    int depth() const { return depth_; }
    bool has_alpha() const { return has_alpha_; }
    bool variant_flag() const { return variant_flag_; }
    void set_kind(int kind) { kind_ = kind; }
    void set_colour_space(int cs) { colour_space_ = cs; }
    void set_depth(int depth) { depth_ = depth; }
    void set_has_alpha(bool a) { has_alpha_ = a; }
    void set_variant_flag(bool v) { variant_flag_ = v; }

    // Writes the five fields (no class name); read_fields reads them back and
    // answers false, fields unchanged, when the stream fails.
    void store_fields(QOROStream& out) const;
    bool read_fields(QORIStream& in);

private:
    int kind_ = KIND_BITMAP;
    int colour_space_ = RGB;
    int depth_ = 8;
    bool has_alpha_ = true;
    bool variant_flag_ = true;
};
