/*
 * Blends pixels towards a tint colour, with the parameter as the strength: 0 keeps the pixel and 1
 * replaces it by the tint. When contrast is preserved, the tint is first scaled by the pixel's
 * luminance, so dark areas stay dark. The pixmap path runs through process and tint_pixels in
 * sample units, and modify_colour applies the same formula to one colour in 0..1.
 */
#include "PixModTint.h"

#include <cstdint>
#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PixModFrame.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"
#include "QORStream.h"

QOR_DEFINE_CLASS(PixModTint, "ParameterizedPixMod", 107)

namespace {

// First stream version that carries the contrast flag; the constructor must not try to read it
// from older streams.
constexpr int kContrastFlagVersion = 107;

template <class T, uint32_t M>
void tint_pixels(const PixModTint& mod, const QORPixmap& src, QORPixmap& dst) {
    const float a = mod.inq_parameter();
    const float fm = static_cast<float>(M);
    const float inv = 1.0f / fm;
    const QORColour& tint = mod.tint();
    // Strength and sample range are multiplied into the tint once, outside the pixel loop. At 8
    // bits with strength 0.5 and tint red 1, tr is 127.5. A grey pixel of 100 has l = 0.392 with
    // contrast preserved, so its red becomes 50 + 50 = 100; without, l is 1 and it becomes 177.5
    // before rounding.
    const float tr = tint.red() * a * fm, tg = tint.green() * a * fm, tb = tint.blue() * a * fm;
    const bool preserve = mod.preserve_contrast();
    // The luminance weights add up to 1 and include the division by the range, so l comes out in
    // 0..1 from raw samples.
    const float wr = 0.3f * inv, wg = 0.6f * inv, wb = 0.1f * inv;
    const float keep = 1.0f - a;
    auto blend = [&](float r, float g, float b, float k, T* out) {
        const float l = preserve ? wr * r + wg * g + wb * b : 1.0f;
        out[0] = static_cast<T>(pixmod_frame::rounded_sample((r * keep + tr * l) * k, M));
        out[1] = static_cast<T>(pixmod_frame::rounded_sample((g * keep + tg * l) * k, M));
        out[2] = static_cast<T>(pixmod_frame::rounded_sample((b * keep + tb * l) * k, M));
    };
    if (!src.has_alpha()) {
        pixmod_frame::for_each_pixel<T>(src, dst, [&](const T* in, T* out) { blend(in[0], in[1], in[2], 1.0f, out); });
        return;
    }
    pixmod_frame::for_each_pixel<T>(src, dst, [&](const T* in, T* out) {
        const T alpha = in[3];
        out[3] = alpha;
        // Fully transparent pixels are set to zero because k would be 0 in the division below.
        if (alpha == 0) {
            out[0] = out[1] = out[2] = 0;
        } else if (alpha == M) {
            blend(in[0], in[1], in[2], 1.0f, out);
        } else {
            // Premultiplied samples are made straight, blended, and multiplied by k again inside
            // blend, so rounding happens once. At 8 bits, alpha 128 gives k = 0.502, and a sample
            // of 64 is blended as 127.5.
            const float k = alpha / fm;
            blend(in[0] / k, in[1] / k, in[2] / k, k, out);
        }
    });
}

}  // namespace

PixModTint::PixModTint() = default;

PixModTint::PixModTint(QORIStream& in) : ParameterizedPixMod(in) {
    if (in.error() != 0) return;
    {
        // QORColour is read by a constructor, so the existing member is destroyed and a new one
        // built in the same storage.
        tint_.~QORColour();
        ::new (static_cast<void*>(&tint_)) QORColour(in);
    }
    if (in.error() != 0) return;
    // For older streams the flag keeps its default member value.
    if (in.version() >= kContrastFlagVersion) {
        int flag = 1;
        in >> flag;
        preserve_contrast_ = flag != 0;
    }
}

PixModTint::~PixModTint() = default;

void PixModTint::storer(QOROStream& out) const {
    ParameterizedPixMod::storer(out);
    out.store(tint_);
    out << (preserve_contrast_ ? 1 : 0);
}

PixModTint* PixModTint::copy() const { return new (std::nothrow) PixModTint(*this); }

// The input pixmap is left alone and a new one is returned, or null if it cannot be created.
// Whatever is not 8 bits per sample is processed as 16-bit.
QORPixmap* PixModTint::process(QORPixmap* pixmap) {
    if (!pixmod_frame::changes(pixmap)) return pixmod_frame::unchanged_copy(pixmap);
    QORPixmap* r = pixmod_frame::result_for(*pixmap);
    if (r == nullptr) return nullptr;
    if (pixmap->bits_per_sample() == 8)
        tint_pixels<uint8_t, 255>(*this, *pixmap, *r);
    else
        tint_pixels<uint16_t, 65535>(*this, *pixmap, *r);
    return r;
}

QORPixmap* PixModTint::modify_8bit(QORPixmap* pixmap) { return process(pixmap); }
QORPixmap* PixModTint::modify_16bit(QORPixmap* pixmap) { return process(pixmap); }

QORColour PixModTint::modify_colour(const QORColour& c) {
    const float a = inq_parameter();
    const float l = preserve_contrast_ ? 0.3f * c.red() + 0.6f * c.green() + 0.1f * c.blue() : 1.0f;
    return QORColour((1 - a) * c.red() + a * l * tint_.red(), (1 - a) * c.green() + a * l * tint_.green(),
                     (1 - a) * c.blue() + a * l * tint_.blue(), c.alpha(), false);
}

int PixModTint::inq_kind() const { return kTint; }

bool PixModTint::inq_can_merge(const PixMod& other) const {
    const int k = other.inq_kind();
    return k == kIdentity || k == kParameterized;
}

// The kinds accepted by inq_can_merge leave the tint unchanged, so a copy is enough; at strength 0
// the tint has no effect and a plain PixMod replaces it.
PixMod* PixModTint::merged_with(const PixMod& other) const {
    if (!inq_can_merge(other)) return nullptr;
    return inq_parameter() != 0.0f ? static_cast<PixMod*>(copy()) : new (std::nothrow) PixMod();
}

// The base comparison comes first, then the tint and the contrast flag must match too.
bool PixModTint::inq_equal(const PixMod& other) const {
    if (!ParameterizedPixMod::inq_equal(other)) return false;
    const auto* o = dynamic_cast<const PixModTint*>(&other);
    return o != nullptr && tint_ == o->tint_ && preserve_contrast_ == o->preserve_contrast_;
}

bool PixModTint::inq_allows_negative() const { return false; }
