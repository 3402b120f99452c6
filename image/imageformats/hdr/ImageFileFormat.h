// Streamable descriptions of the kind of image file to write, kept by the
// settings that choose it: a format code, and in subclasses the parameters of
// that format. ImageSequence is registered by name only.
#pragma once
#include <cstdint>

#include "QORObject.h"

class ImageFileFormat : public QORObject {
    QOR_DECLARE_CLASS(ImageFileFormat)
public:
    explicit ImageFileFormat(int32_t code = 0);
    explicit ImageFileFormat(QORIStream& in);
    void storer(QOROStream& out) const override;

    // A new object of the same class with the same values; the caller owns it.
    virtual ImageFileFormat* clone() const;

    int32_t format_code() const { return code_; }

protected:
    void set_format_code(int32_t code) { code_ = code; }

private:
    int32_t code_ = 0;
};

// Code 8, with two integers and a value that are only stored and cloned.
class CinesiteFileFormat : public ImageFileFormat {
    QOR_DECLARE_CLASS(CinesiteFileFormat)
public:
    static constexpr int32_t kCode = 8;
    CinesiteFileFormat(int32_t first, int32_t second, double value);
    explicit CinesiteFileFormat(QORIStream& in);
    void storer(QOROStream& out) const override;
    ImageFileFormat* clone() const override;

    int32_t first() const { return first_; }
    int32_t second() const { return second_; }
    double value() const { return value_; }

private:
    int32_t first_ = 0;
    int32_t second_ = 0;
    double value_ = 0.0;
};

// Known to streams and lookups by class name; cannot be read from a stream.
class ImageSequence : public QORObject {
    QOR_DECLARE_CLASS(ImageSequence)
public:
    ImageSequence() = default;
};
