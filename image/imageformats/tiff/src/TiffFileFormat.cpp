#include "TiffFileFormat.h"

#include <new>

#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(TiffFileFormat, "ImageFileFormat", -1)
QOR_DEFINE_CLASS(Tiff16FileFormat, "ImageFileFormat", -1)

TiffFileFormat::TiffFileFormat(int32_t option) : ImageFileFormat(kCode), option_(option) {}

TiffFileFormat::TiffFileFormat(QORIStream& in) : ImageFileFormat(in) {
    in >> option_;
}

void TiffFileFormat::storer(QOROStream& out) const {
    ImageFileFormat::storer(out);
    out << option_;
}

ImageFileFormat* TiffFileFormat::clone() const { return new (std::nothrow) TiffFileFormat(option_); }

Tiff16FileFormat::Tiff16FileFormat(int32_t option) : ImageFileFormat(kCode), option_(option) {}

Tiff16FileFormat::Tiff16FileFormat(QORIStream& in) : ImageFileFormat(in) {
    in >> option_;
}

void Tiff16FileFormat::storer(QOROStream& out) const {
    ImageFileFormat::storer(out);
    out << option_;
}

ImageFileFormat* Tiff16FileFormat::clone() const { return new (std::nothrow) Tiff16FileFormat(option_); }

ImageFileFormat* choose_image_file_format(int32_t code, int32_t option) {
    if (code == TiffFileFormat::kCode) return new (std::nothrow) TiffFileFormat(option);
    if (code == Tiff16FileFormat::kCode) return new (std::nothrow) Tiff16FileFormat(option);
    return new (std::nothrow) ImageFileFormat(code);
}
