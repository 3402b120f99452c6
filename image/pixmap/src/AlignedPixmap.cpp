#include "AlignedPixmap.h"

#include <new>

#include "QORClass.h"
#include "QORPixmap.h"

QOR_DEFINE_CLASS(AlignedPixmap, "QORObject", 82)

namespace {
// The alignment's offsets are stored as reals from this version on.
constexpr int kRealOffsetVersion = 122;
}  // namespace

AlignedPixmap::AlignedPixmap() : alignment_(std::make_unique<BitmapAlignment>()) {}

AlignedPixmap::AlignedPixmap(QORPixmap* pixmap, bool owns_pixmap, const BitmapAlignment& alignment)
    : pixmap_(pixmap), owns_pixmap_(owns_pixmap), alignment_(std::make_unique<BitmapAlignment>(alignment)) {}

AlignedPixmap::AlignedPixmap(QORIStream& in) : QORObject(in) {
    alignment_ = AlignInfo::read_versioned_alignment(in, old_alignment_);
    // Never without an alignment, even when memory ran out.
    if (!alignment_) alignment_ = std::make_unique<BitmapAlignment>();
}

AlignedPixmap::~AlignedPixmap() {
    if (owns_pixmap_) delete pixmap_;
}

void AlignedPixmap::storer(QOROStream& out) const {
    out.note_version(kRealOffsetVersion);
    QORObject::storer(out);
    out.store(*alignment_);
}
