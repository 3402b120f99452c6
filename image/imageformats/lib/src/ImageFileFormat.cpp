/*
 * Supplies two streamable format records, a base holding a code and a derived one that fixes the
 * code and adds three values. The stream constructors read fields in the order the storer methods
 * write them, base part first, so the two must change together. Cloning gives null when memory
 * runs out.
 */
#include "ImageFileFormat.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(ImageFileFormat, "QORObject", -1)
QOR_DEFINE_CLASS(CinesiteFileFormat, "ImageFileFormat", -1)
QOR_DEFINE_CLASS_WITH(ImageSequence, "ImageSequence", "QORObject", -1, nullptr)

QORObject* ImageSequence::read_function(QORIStream&) { return nullptr; }

ImageFileFormat::ImageFileFormat(int32_t code) : code_(code) {}

ImageFileFormat::ImageFileFormat(QORIStream& in) : QORObject(in) { in >> code_; }

void ImageFileFormat::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << code_;
}

ImageFileFormat* ImageFileFormat::clone() const { return new (std::nothrow) ImageFileFormat(code_); }

CinesiteFileFormat::CinesiteFileFormat(int32_t first, int32_t second, double value)
    : ImageFileFormat(kCode), first_(first), second_(second), value_(value) {}

CinesiteFileFormat::CinesiteFileFormat(QORIStream& in) : ImageFileFormat(in) {
    in >> first_ >> second_ >> value_;
}

// The three values must follow the base part, which the stream constructor consumes through
// ImageFileFormat.
void CinesiteFileFormat::storer(QOROStream& out) const {
    ImageFileFormat::storer(out);
    out << first_ << second_ << value_;
}

ImageFileFormat* CinesiteFileFormat::clone() const {
    return new (std::nothrow) CinesiteFileFormat(first_, second_, value_);
}
