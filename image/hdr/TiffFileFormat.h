// Output format descriptions for TIFF files: format code 0 (TiffFileFormat) or
// 10 (Tiff16FileFormat) with one option whose meaning belongs to the writer that
// uses the description. Kept by settings such as a renderer's output format.
#pragma once
#include <cstdint>

#include "ImageFileFormat.h"

class TiffFileFormat : public ImageFileFormat {
    QOR_DECLARE_CLASS(TiffFileFormat)
public:
    static constexpr int32_t kCode = 0;
    explicit TiffFileFormat(int32_t option = 0);
    explicit TiffFileFormat(QORIStream& in);
    void storer(QOROStream& out) const override;
    ImageFileFormat* clone() const override;

    int32_t option() const { return option_; }

private:
    int32_t option_ = 0;
};

class Tiff16FileFormat : public ImageFileFormat {
    QOR_DECLARE_CLASS(Tiff16FileFormat)
public:
    static constexpr int32_t kCode = 10;
    explicit Tiff16FileFormat(int32_t option = 0);
    explicit Tiff16FileFormat(QORIStream& in);
    void storer(QOROStream& out) const override;
    ImageFileFormat* clone() const override;

    int32_t option() const { return option_; }

private:
    int32_t option_ = 0;
};

// The description for a code: a TiffFileFormat for 0, a Tiff16FileFormat for 10
// (each with the option), a plain ImageFileFormat with the code otherwise (the
// option dropped). The caller owns it; null when memory runs out.
ImageFileFormat* choose_image_file_format(int32_t code, int32_t option);
