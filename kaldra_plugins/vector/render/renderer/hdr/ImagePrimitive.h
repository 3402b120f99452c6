// What paint hands to an imager: a primitive of some kind (stroke pieces, flat,
// shaded and image quadrilaterals, fill outline sets, external scanners), the
// scanner that walks it down the image row by row, and the matte it was made under.
#pragma once
#include <memory>

class Imager;
class QORPixelRow;

enum PrimitiveKind {
    kStrokePiece0 = 0,
    kStrokePiece1 = 1,
    kStrokePiece2 = 2,
    kFlatQuad = 3,
    kShadedQuad = 4,
    kImageQuad = 5,
    kFillOutline = 6,
    kExternalScanner = 9,
};

// Walks one primitive down the image; step renders the imager's current row and
// answers whether rows below remain. It lives in a namespace of its own because
// the byte scanner of the foundation library is also called Scanner: two global
// classes of one name in one program share vtable and destructor symbols, and the
// linker keeps only one of each.
namespace vector_imager {
class Scanner {
public:
    virtual ~Scanner() = default;
    virtual bool step() = 0;
};
}  // namespace vector_imager
using vector_imager::Scanner;

// A matte: a single-sample row (8-bit when its row type is 0, else 16-bit) per
// image row, or null where it gives none.
class ImagerMatte {
public:
    virtual ~ImagerMatte() = default;
    virtual const QORPixelRow* matte_row(int row) const = 0;
};

class ImagePrimitive {
public:
    // The matte and invert flag a primitive is made with: stroke quads set
    // both after construction had stored the defaults, two stores a quad.
    struct Matting {
        const ImagerMatte* matte = nullptr;
        int invert = 1;
    };
    ImagePrimitive() = default;
    explicit ImagePrimitive(const Matting& m) : matte(m.matte), invert(m.invert) {}
    ImagePrimitive(const ImagePrimitive&) = delete;
    ImagePrimitive& operator=(const ImagePrimitive&) = delete;
    virtual ~ImagePrimitive() = default;

    virtual int kind() const = 0;
    // True when it lies wholly outside the image.
    virtual bool is_culled(const Imager&) const { return false; }
    // The first image row it touches (may be negative).
    virtual int first_row() const = 0;
    // What an imager asks of every primitive added, in one call (a frame's
    // strokes add quads by the tens of thousands): the kind, or kCulled for
    // one wholly outside the image, and the first row of a kind that is not
    // a stroke piece (a piece is decomposed: its row is never asked).
    struct Admission {
        int kind;
        int first_row;
    };
    static constexpr int kCulled = -1;
    virtual Admission admit(const Imager& imager) const {
        if (is_culled(imager)) return {kCulled, 0};
        const int k = kind();
        if (k >= kStrokePiece0 && k <= kStrokePiece2) return {k, 0};
        return {k, first_row()};
    }
    // Hands simpler primitives back through the imager's add_primitive.
    virtual void decompose(Imager&) {}
    // Kind 9: the primitive's own object renders the row.
    virtual bool step_self() { return false; }

    std::unique_ptr<Scanner> scanner;
    const ImagerMatte* matte = nullptr;
    int invert = 1;
};
