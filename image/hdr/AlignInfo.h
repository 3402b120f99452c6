// The older, richer registration record measured on a bitmap (its rectangle in
// inches, two peg points, an angle and the detection settings), kept so that
// older files can be read; it converts to a BitmapAlignment.
#pragma once
#include <cstdint>
#include <memory>

#include "Matrix.h"
#include "QORObject.h"
#include "Rectangle.h"
#include "Vector.h"

class BitmapAlignment;

class AlignInfo : public QORObject {
    QOR_DECLARE_CLASS(AlignInfo)
public:
    AlignInfo() = default;
    AlignInfo(const AlignInfo&) = default;
    AlignInfo& operator=(const AlignInfo&) = default;
    // Streams of version 121 or below hold the offset as an integer.
    explicit AlignInfo(QORIStream& in);

    // Raises the stream's version to at least 122.
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // A new alignment (the caller's) from the pegs, the image rectangle and the
    // resolution (pixel width / rectangle width when the dpi is undefined).
    BitmapAlignment* to_alignment() const;
    // The matrix of the alignment it converts to, inverted when asked.
    Matrix33 matrix(bool invert) const;

    // A record of an older aligned image, which holds only the leading fields
    // (rectangles, angle, pegs, detect flag and, with_levels, the two levels);
    // the rest keep their defaults. The record is not an object of the stream
    // itself, so it takes no back-reference number. Null when out of memory.
    static AlignInfo* read_leading_fields(QORIStream& in, bool with_levels);

    // The alignment of an aligned record in the form its stream version gives:
    // 120 and above a BitmapAlignment; 82 to 119 a whole AlignInfo; 81 and
    // below its leading fields (the two levels only above 75). An AlignInfo
    // read goes to old and the alignment is made from it. Null when out of memory.
    static std::unique_ptr<BitmapAlignment> read_versioned_alignment(QORIStream& in, std::unique_ptr<AlignInfo>& old);

private:
    struct LeadingFieldsTag {};
    AlignInfo(QORIStream& in, bool with_levels, LeadingFieldsTag);

public:
    // Members in stream order.
    QORRectangle image_rect;
    QORRectangle second_rect;
    double angle = 0.0;
    Vector2 first_peg;
    Vector2 second_peg;
    bool detect = true;
    unsigned char first_level = 128;
    unsigned char second_level = 128;
    double dpi = -1.0;
    double ratio = 1.0;
    int32_t count = 4;
    double offset = 0.0;
    int32_t pixel_width = 0;
    int32_t pixel_height = 0;
};
