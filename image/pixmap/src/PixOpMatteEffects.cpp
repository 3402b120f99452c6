/*
 * Lays a matte over a destination of the same size, changing the destination's colour and keeping
 * its alpha. Both must be RGBA8 or both RGBA16, or the matte RGBA8 over RGBA16; other input is
 * reported and refused before a pixel is written. The matte's colour counts as premultiplied by
 * its own alpha and is scaled by the destination's, so a fully transparent destination pixel stays
 * unchanged.
 */
#include "PixOpMatteEffects.h"

#include <cstdint>

#include "ProgramError.h"
#include "QORPixmap.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixOpMatteEffects";

// The matte's samples (of type Q) are brought to the destination's scale by
// Widen: an 8-bit matte over a 16-bit pixmap as if converted first. U holds
// the sums (32 bits are enough at 8 bits and cheaper to divide).
template <class T, uint64_t M, class Q = T, uint64_t Widen = 1, class U = uint64_t>
void lay_over(QORPixmap& d, const QORPixmap& m) {
    for (int y = 0; y < d.height(); ++y) {
        T* p = reinterpret_cast<T*>(d.row(y));
        const Q* q = reinterpret_cast<const Q*>(m.row(y));
        for (int x = 0; x < d.width(); ++x, p += 4, q += 4) {
            const U A = p[3], a = U(q[3] * Widen);
            if (A == 0 || a == 0) continue;
            for (int c = 0; c < 3; ++c) {
                // With M = 255, A = 255 and a = 128, a matte sample of 100 over 200 gives (100 *
                // 255 + 200 * 127) / 255 = 199.
                const U v = (U(q[c] * Widen) * A + p[c] * (U(M) - a)) / U(M);
                p[c] = static_cast<T>(v > M ? M : v);
            }
        }
    }
}

bool rows_hold(const QORPixmap& p) {
    // The products are taken in 64 bits, so large dimensions cannot wrap a 32-bit product and pass
    // the test.
    return uint64_t(p.bytes_per_row()) >= uint64_t(p.width()) * 4 * uint64_t(p.bits_per_sample() / 8) &&
           p.data_size() >= uint64_t(p.bytes_per_row()) * uint64_t(p.height());
}

}  // namespace

bool PixOpMatteEffects::apply(QORPixmap* destination) const {
    const bool present = destination != nullptr && matte_ != nullptr && destination->ensure_loaded() &&
                         matte_->ensure_loaded();
    const uint32_t t = present ? destination->type() : 0, mt = present ? matte_->type() : 0;
    const bool widened = t == QORPixmap::RGBA16 && mt == QORPixmap::RGBA8;
    if (!present || destination->width() != matte_->width() || destination->height() != matte_->height() ||
        (t != mt && !widened) || (t != QORPixmap::RGBA8 && t != QORPixmap::RGBA16) || !rows_hold(*destination) ||
        !rows_hold(*matte_)) {
        program_error_stream(kSource, __LINE__) << "Invalid image types.\n";
        return false;
    }
    // The factor 257 takes 255 to exactly 65535, so an opaque matte pixel stays opaque after
    // widening.
    if (widened)
        lay_over<uint16_t, 65535, uint8_t, 257>(*destination, *matte_);
    else if (t == QORPixmap::RGBA8)
        lay_over<uint8_t, 255, uint8_t, 1, uint32_t>(*destination, *matte_);
    else
        lay_over<uint16_t, 65535>(*destination, *matte_);
    return true;
}
