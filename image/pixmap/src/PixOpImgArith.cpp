#include "PixOpImgArith.h"

#include "ProgramError.h"
#include "QORPixmap.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpImgArith";

// Rows at least width pixels long, so a loop over width x 4 samples stays inside.
bool rows_hold(const QORPixmap& p) {
    return p.width() >= 0 && p.height() >= 0 &&
           uint64_t(p.bytes_per_row()) >= uint64_t(p.width()) * 4 * uint64_t(p.bits_per_sample() / 8) &&
           p.data_size() >= uint64_t(p.bytes_per_row()) * uint64_t(p.height());
}
}  // namespace

bool PixOpImgArith::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || operand_ == nullptr || !pixmap->ensure_loaded() || !operand_->ensure_loaded())
        return false;
    const uint32_t t = pixmap->type();
    if (t != operand_->type() || (t != QORPixmap::RGBA8 && t != QORPixmap::RGBA16)) {
        program_error_stream(kSource, __LINE__) << "Unsupported image type.\n";
        return false;
    }
    // A smaller operand would be read past its end.
    if (operand_->width() < pixmap->width() || operand_->height() < pixmap->height() || !rows_hold(*pixmap) ||
        !rows_hold(*operand_)) {
        program_error_stream(kSource, __LINE__) << "Operand smaller than the image.\n";
        return false;
    }
    if (t == QORPixmap::RGBA16)
        combine16(*pixmap, *operand_);
    else
        combine8(*pixmap, *operand_);
    return true;
}
