/*
 * Creates and copies the TIFF file format objects, whose option is saved along with the base
 * state.
 */
#include "TiffFileFormat.h"

#include <new>

#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(TiffFileFormat, "ImageFileFormat", -1)
QOR_DEFINE_CLASS(Tiff16FileFormat, "ImageFileFormat", -1)

TiffOptionFileFormat::TiffOptionFileFormat(QORIStream& in) : ImageFileFormat(in) {
    in >> option_;
}

void TiffOptionFileFormat::storer(QOROStream& out) const {
    // The base goes first because the stream constructor reads in this same order.
    ImageFileFormat::storer(out);
    out << option_;
}

ImageFileFormat* TiffFileFormat::clone() const { return new (std::nothrow) TiffFileFormat(option()); }

ImageFileFormat* Tiff16FileFormat::clone() const { return new (std::nothrow) Tiff16FileFormat(option()); }

// An unknown code gives a plain ImageFileFormat and drops the option. Null means out of memory.
ImageFileFormat* choose_image_file_format(int32_t code, int32_t option) {
    if (code == TiffFileFormat::kCode) return new (std::nothrow) TiffFileFormat(option);
    if (code == Tiff16FileFormat::kCode) return new (std::nothrow) Tiff16FileFormat(option);
    return new (std::nothrow) ImageFileFormat(code);
}
