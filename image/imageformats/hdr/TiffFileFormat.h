// Output format descriptions for TIFF files: format code 0 (TiffFileFormat) or
// 10 (Tiff16FileFormat) with one option whose meaning belongs to the writer that
// uses the description. Kept by settings such as a renderer's output format.
#pragma once
#include <cstdint>

#include "ImageFileFormat.h"

// What both TIFF descriptions hold and store after the format code: the option.
class TiffOptionFileFormat : public ImageFileFormat {
public:
    int32_t option() const { return option_; }
    void storer(QOROStream& out) const override;

protected:
    TiffOptionFileFormat(int32_t code, int32_t option) : ImageFileFormat(code), option_(option) {}
    explicit TiffOptionFileFormat(QORIStream& in);

private:
    int32_t option_ = 0;
};

class TiffFileFormat : public TiffOptionFileFormat {
    QOR_DECLARE_CLASS(TiffFileFormat)
public:
    static constexpr int32_t kCode = 0;
    explicit TiffFileFormat(int32_t option = 0) : TiffOptionFileFormat(kCode, option) {}
    explicit TiffFileFormat(QORIStream& in) : TiffOptionFileFormat(in) {}
    ImageFileFormat* clone() const override;
};

class Tiff16FileFormat : public TiffOptionFileFormat {
    QOR_DECLARE_CLASS(Tiff16FileFormat)
public:
    static constexpr int32_t kCode = 10;
    explicit Tiff16FileFormat(int32_t option = 0) : TiffOptionFileFormat(kCode, option) {}
    explicit Tiff16FileFormat(QORIStream& in) : TiffOptionFileFormat(in) {}
    ImageFileFormat* clone() const override;
};

// The description for a code: a TiffFileFormat for 0, a Tiff16FileFormat for 10
// (each with the option), a plain ImageFileFormat with the code otherwise (the
// option dropped). The caller owns it; null when memory runs out.
ImageFileFormat* choose_image_file_format(int32_t code, int32_t option);
