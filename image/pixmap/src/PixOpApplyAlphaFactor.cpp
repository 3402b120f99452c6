/*
 * Multiplies every sample, colour and alpha alike, by one fixed-point factor, so premultiplied
 * pixels keep their proportions.
 */
#include "PixOpApplyAlphaFactor.h"

#include <cmath>
#include <new>

#include "PixOpPixels.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpApplyAlphaFactor";

// A factor of 65536 stands for 1.0. With 32768, a sample of 201 becomes 100, the fraction being
// dropped; even 65535 * 65536 fits in 32 bits.
template <class T>
void scale(QORPixmap& p, uint32_t f) {
    pixop::for_each_row<T>(p, [f](T* s, size_t n) {
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<T>((uint32_t(s[i]) * f) >> 16);
    });
}
}  // namespace

PixOpApplyAlphaFactor::PixOpApplyAlphaFactor(double factor) {
    // Written as a negated test so that NaN also ends up as 0.
    if (!(factor > 0.0)) factor_ = 0;
    else if (factor >= 1.0) factor_ = 65536;
    else factor_ = static_cast<uint32_t>(std::round(factor * 65536.0));
}

PixOp* PixOpApplyAlphaFactor::copy() const { return new (std::nothrow) PixOpApplyAlphaFactor(*this); }

bool PixOpApplyAlphaFactor::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    if (!pixop::supported_or_report(*pixmap, kSource, __LINE__)) return false;
    // Comes after the layout check, so an unsupported pixmap fails even with a factor of one.
    if (factor_ == 65536) return true;
    if (pixmap->bits_per_sample() == 16) scale<uint16_t>(*pixmap, factor_);
    else scale<uint8_t>(*pixmap, factor_);
    return true;
}
