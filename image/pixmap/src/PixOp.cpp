// Defaults of the pixel operation base, each in terms of the other.
#include "PixOp.h"

#include <new>

#include "ProgramError.h"
#include "QORPixmap.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOp";

// The operation whose default apply_in_place is running on this thread: an
// operation that overrides neither default would otherwise recurse for ever.
thread_local const PixOp* in_default_apply_in_place = nullptr;
}  // namespace

PixOp::~PixOp() = default;

bool PixOp::apply_in_place(QORPixmap* pixmap) {
    if (!pixmap) return false;
    const PixOp* saved = in_default_apply_in_place;
    in_default_apply_in_place = this;
    QORPixmap* result = apply(pixmap);
    in_default_apply_in_place = saved;
    if (!result) return false;
    pixmap->take_over(result);
    return true;
}

QORPixmap* PixOp::apply(QORPixmap* pixmap) {
    if (!pixmap) return nullptr;
    if (in_default_apply_in_place == this) {
        program_error_stream(kSource, __LINE__) << "Program error.\n";
        return nullptr;
    }
    // A copy of a pixmap without pixels would be blank, not the image.
    if (!pixmap->ensure_loaded()) return nullptr;
    auto* copy = new (std::nothrow) QORPixmap(*pixmap);
    if (!copy) return nullptr;
    if (!copy->ensure_loaded() || !apply_in_place(copy)) {
        delete copy;
        return nullptr;
    }
    return copy;
}
