// The named image operations and their parameters. A caller builds the front
// end of one (for example ImageOpFrontEndOf<GrossRotateOp>), sets its
// parameters and applies it to an image of any kind; see ImageOp.h.
// Row indexes and y coordinates count from the bottom of the picture.
#pragma once
#include "ImageOp.h"
#include "QORColour.h"
#include "QORString.h"
#include "Rectangle.h"
#include "Vector.h"

// Halves a bitmap `level` times (each halving rounding up).
class ReduceOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    int level = 0;
};

// Mixes each colour with the tint colour scaled by the pixel's grey.
class TintOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    QORColour colour;
    double amount = 0.0;
};

// Writes one row (width pixels of the row's colour space; one byte per pixel
// when that is grey) at row_index; an index outside the image writes nothing.
class InsertLineOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    int row_index = 0;
    const unsigned char* row_pixels = nullptr;
    int colour_space = 0;
};

// Cuts a rectangle out (corners rounded to whole pixels); what lies outside
// the source is 255.
class ExtractOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    QORRectangle rect;
};

// Resamples to target_width x target_height by picking one source pixel per
// target pixel; the result is always a bitmap.
class SubSampleOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    int target_height = 0;
    int target_width = 0;
};

// Writes a bitmap to an image file.
class SaveOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    QORString file_name;
};

// Not provided on this platform: reports and does nothing.
class DrawInOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    QORRectangle rect;
};

// Complements every byte, alpha included.
class InvertOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
};

// Bytes at least lo + (hi - lo) x fraction (rounded, modulo 256) become 255.
class WhiteClampOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    float fraction = 0.0f;
};

// Pushes light pixels with at least three light direct neighbours, and
// isolated dark pixels, to 255 (dark: below threshold).
class SmoothClampOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    unsigned char threshold = 0;
};

// A black-and-white edge map of an 8-bit bitmap.
class SobelOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    int threshold = 0;
};

// Turns by quarter turns counter-clockwise (only the value modulo 4 counts).
class GrossRotateOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    int quarter_turns = 0;
};

// Stamps a 5 x 5 cross mark centred on a position into a grey 8-bit bitmap.
class CrossImageOp : public virtual ImageOp {
public:
    void name(QORString& out) const override;
    void assign(const ImageOp& other) override;
    Vector2 position;
};
