/*
 * Holds the alignment, pixel size and scan values of a drawing and moves them through the object
 * streams. All three constructors leave alignment_ set, a default one standing in for null, so
 * storer has an object to write. The setters flag the object dirty, set_size only when a value
 * really changes.
 */
#include "DrawingInfo.h"

#include "AlignInfo.h"
#include "BitmapAlignment.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(DrawingInfo, "DirtyableOb", 55)

namespace {
std::unique_ptr<BitmapAlignment> copy_of(const BitmapAlignment* a) {
    return a ? std::make_unique<BitmapAlignment>(*a) : std::make_unique<BitmapAlignment>();
}
}  // namespace

DrawingInfo::DrawingInfo(const BitmapAlignment* alignment, int scan_byte_1, int scan_byte_2, int scan_code, int width,
                         int height)
    : alignment_(copy_of(alignment)),
      width_(width),
      height_(height),
      scan_byte_1_(static_cast<unsigned char>(scan_byte_1)),
      scan_byte_2_(static_cast<unsigned char>(scan_byte_2)),
      scan_code_(scan_code) {}

DrawingInfo::DrawingInfo(const AlignInfo& info)
    : alignment_(info.to_alignment()),
      width_(info.pixel_width),
      height_(info.pixel_height),
      scan_byte_1_(info.first_level),
      scan_byte_2_(info.second_level),
      scan_code_(info.count) {
    if (!alignment_) alignment_ = std::make_unique<BitmapAlignment>();
}

// Reads in the order storer writes, so the two must change together. An alignment already met in
// the stream belongs to its first reader: the object is deleted here only when this read created
// it, and a copy is kept either way.
DrawingInfo::DrawingInfo(QORIStream& in) : DirtyableOb(in) {
    QORObject* ob = in.read_object(BitmapAlignment::descriptor());
    auto* a = dynamic_cast<BitmapAlignment*>(ob);
    const bool shared = in.last_read_was_back_reference();
    alignment_ = copy_of(a);
    if (ob && !shared) delete ob;
    int b1 = 128, b2 = 128;
    in >> width_ >> height_ >> b1 >> b2 >> scan_code_;
    scan_byte_1_ = static_cast<unsigned char>(b1);
    scan_byte_2_ = static_cast<unsigned char>(b2);
}

DrawingInfo::~DrawingInfo() = default;

void DrawingInfo::storer(QOROStream& out) const {
    DirtyableOb::storer(out);
    out << static_cast<const QORObject*>(alignment_.get());
    out << width_ << height_ << static_cast<int>(scan_byte_1_) << static_cast<int>(scan_byte_2_) << scan_code_;
}

void DrawingInfo::set_alignment(const BitmapAlignment* alignment) {
    alignment_ = copy_of(alignment);
    set_dirty(true);
}

void DrawingInfo::set_size(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    set_dirty(true);
}
