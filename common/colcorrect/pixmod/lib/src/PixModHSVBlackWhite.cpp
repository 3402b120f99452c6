#include "PixModHSVBlackWhite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PixModFrame.h"
#include "PixelMemo.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"
#include "hsv_rgb_conversion.h"

QOR_DEFINE_CLASS(PixModHSVBlackWhite, "ParameterizedPixMod", 64)

namespace {

float limited(float x) {
    if (!(x > 0.0f)) return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

// 8-bit pixels without alpha: the saturation is a function of the largest and
// smallest sample and the value of the largest, so both adjustments come from
// tables made with the same single-precision steps.
void adjust_straight_bytes(const PixModHSVBlackWhite& mod, const QORPixmap& src, QORPixmap& dst) {
    const float inv = static_cast<float>(1.0 / 255);
    std::vector<float> saturation(256 * 256, 0.0f), value(256);
    for (int max = 0; max < 256; ++max) {
        const float fmax = max * inv;
        for (int min = 0; min <= max; ++min) {
            float s = max == 0 ? 0.0f : (fmax - min * inv) / fmax, v = fmax;
            mod.adjust(s, v);
            saturation[static_cast<size_t>(max) * 256 + static_cast<size_t>(min)] = s;
            if (min == 0) value[static_cast<size_t>(max)] = v;
        }
    }
    pixel_memo::for_each_pixel<uint8_t, 3>(src, dst, [&](const uint8_t* in, uint8_t* out) {
        float h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
        convert_rgb_to_hsv(in[0] * inv, in[1] * inv, in[2] * inv, &h, &s, &v);
        const uint8_t hi = std::max(in[0], std::max(in[1], in[2])), lo = std::min(in[0], std::min(in[1], in[2]));
        s = saturation[static_cast<size_t>(hi) * 256 + lo];
        v = value[hi];
        convert_hsv_to_rgb(h, s, v, &r, &g, &b);
        out[0] = static_cast<uint8_t>(pixmod_frame::rounded_sample(r * 255.0f, 255));
        out[1] = static_cast<uint8_t>(pixmod_frame::rounded_sample(g * 255.0f, 255));
        out[2] = static_cast<uint8_t>(pixmod_frame::rounded_sample(b * 255.0f, 255));
    });
}

template <class T, uint32_t M>
void adjust_pixels(const PixModHSVBlackWhite& mod, const QORPixmap& src, QORPixmap& dst) {
    const float inv = static_cast<float>(1.0 / M);
    const float fm = static_cast<float>(M);
    if constexpr (M == 255) {
        if (!src.has_alpha()) {
            adjust_straight_bytes(mod, src, dst);
            return;
        }
    }
    if (!src.has_alpha()) {
        pixel_memo::for_each_pixel<T, 3>(src, dst, [&](const T* in, T* out) {
            float h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
            convert_rgb_to_hsv(in[0] * inv, in[1] * inv, in[2] * inv, &h, &s, &v);
            mod.adjust(s, v);
            convert_hsv_to_rgb(h, s, v, &r, &g, &b);
            out[0] = static_cast<T>(pixmod_frame::rounded_sample(r * fm, M));
            out[1] = static_cast<T>(pixmod_frame::rounded_sample(g * fm, M));
            out[2] = static_cast<T>(pixmod_frame::rounded_sample(b * fm, M));
        });
        return;
    }
    pixel_memo::for_each_pixel<T, 4>(src, dst, [&](const T* in, T* out) {
        const T a = in[3];
        out[3] = a;
        if (a == 0) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            return;
        }
        const float fa = static_cast<float>(a);
        float h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
        convert_rgb_to_hsv(in[0] / fa, in[1] / fa, in[2] / fa, &h, &s, &v);
        mod.adjust(s, v);
        convert_hsv_to_rgb(h, s, v, &r, &g, &b);
        out[0] = static_cast<T>(pixmod_frame::rounded_sample(r * fa, M));
        out[1] = static_cast<T>(pixmod_frame::rounded_sample(g * fa, M));
        out[2] = static_cast<T>(pixmod_frame::rounded_sample(b * fa, M));
    });
}

}  // namespace

PixModHSVBlackWhite::PixModHSVBlackWhite() = default;

PixModHSVBlackWhite::PixModHSVBlackWhite(QORIStream& in) : ParameterizedPixMod(in) {
    if (in.error() != 0) return;
    int merged = 0;
    in >> merged;
    merged_ = merged != 0;
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a) {
            int flag = 0;
            in >> flag >> adjustments_[c][a];
            flags_[c][a] = flag != 0;
        }
    update_exponents();
}

PixModHSVBlackWhite::~PixModHSVBlackWhite() = default;

void PixModHSVBlackWhite::storer(QOROStream& out) const {
    ParameterizedPixMod::storer(out);
    out << (merged_ ? 1 : 0);
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a) out << (flags_[c][a] ? 1 : 0) << adjustments_[c][a];
}

PixModHSVBlackWhite* PixModHSVBlackWhite::copy() const { return new (std::nothrow) PixModHSVBlackWhite(*this); }

void PixModHSVBlackWhite::adjust(float& s, float& v) const {
    // x^1 is x exactly: the power is skipped where no gamma applies.
    const float es = exponents_[kSaturation], ev = exponents_[kValue];
    s = limited((es == 1.0f ? s : std::pow(s, es)) * adjustments_[kSaturation][kGain]);
    v = limited((ev == 1.0f ? v : std::pow(v, ev)) * adjustments_[kValue][kGain]);
}

QORPixmap* PixModHSVBlackWhite::process(QORPixmap* pixmap) {
    if (!pixmod_frame::changes(pixmap) || inq_identity()) return pixmod_frame::unchanged_copy(pixmap);
    QORPixmap* r = pixmod_frame::result_for(*pixmap);
    if (r == nullptr) return nullptr;
    if (pixmap->bits_per_sample() == 8)
        adjust_pixels<uint8_t, 255>(*this, *pixmap, *r);
    else
        adjust_pixels<uint16_t, 65535>(*this, *pixmap, *r);
    return r;
}

QORPixmap* PixModHSVBlackWhite::modify_8bit(QORPixmap* pixmap) { return process(pixmap); }
QORPixmap* PixModHSVBlackWhite::modify_16bit(QORPixmap* pixmap) { return process(pixmap); }

QORColour PixModHSVBlackWhite::modify_colour(const QORColour& c) {
    float h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
    convert_rgb_to_hsv(c.red(), c.green(), c.blue(), &h, &s, &v);
    adjust(s, v);
    convert_hsv_to_rgb(h, s, v, &r, &g, &b);
    return QORColour(r, g, b, c.alpha(), false);
}

int PixModHSVBlackWhite::inq_kind() const { return kHSVBlackWhite; }

bool PixModHSVBlackWhite::inq_can_merge(const PixMod& other) const {
    if (merged_) return false;
    const int k = other.inq_kind();
    if (k == kIdentity || k == kParameterized) return true;
    if (k != kHSVBlackWhite) return false;
    const auto* o = dynamic_cast<const PixModHSVBlackWhite*>(&other);
    if (o == nullptr) return false;
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a)
            if (flags_[c][a] && o->flags_[c][a]) return false;
    return true;
}

PixMod* PixModHSVBlackWhite::merged_with(const PixMod& other) const {
    if (!inq_can_merge(other)) return nullptr;
    const int k = other.inq_kind();
    if (k == kIdentity || k == kParameterized)
        return inq_parameter() != 0.0f ? static_cast<PixMod*>(copy()) : new (std::nothrow) PixMod();
    const auto* o = dynamic_cast<const PixModHSVBlackWhite*>(&other);
    PixModHSVBlackWhite* m = copy();
    if (m == nullptr || o == nullptr) return m;
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a)
            if (o->flags_[c][a]) {
                m->flags_[c][a] = true;
                m->adjustments_[c][a] = o->adjustments_[c][a];
            }
    m->merged_ = true;
    // The merged points carry the strengths; the parameter only keeps it from the identity.
    m->ParameterizedPixMod::set_parameter(1.0f);
    m->update_exponents();
    return m;
}

bool PixModHSVBlackWhite::inq_equal(const PixMod& other) const {
    if (!ParameterizedPixMod::inq_equal(other)) return false;
    const auto* o = dynamic_cast<const PixModHSVBlackWhite*>(&other);
    if (o == nullptr || merged_ != o->merged_) return false;
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a) {
            if (flags_[c][a] != o->flags_[c][a]) return false;
            if (flags_[c][a] && adjustments_[c][a] != o->adjustments_[c][a]) return false;
        }
    return true;
}

void PixModHSVBlackWhite::set_parameter(float a) {
    if (a == inq_parameter()) return;
    ParameterizedPixMod::set_parameter(a);
    for (int c = 0; c < 2; ++c) {
        if (flags_[c][kGamma]) adjustments_[c][kGamma] = -a;
        if (flags_[c][kGain]) adjustments_[c][kGain] = 1.0f + a;
    }
    update_exponents();
}

void PixModHSVBlackWhite::update_exponents() {
    for (int c = 0; c < 2; ++c) exponents_[c] = std::pow(4.0f, adjustments_[c][kGamma]);
}

void PixModHSVBlackWhite::set_point_flag(int channel, int adjustment, bool on) {
    if (!valid(channel, adjustment)) return;
    flags_[channel][adjustment] = on;
    set_parameter(inq_parameter());
}

bool PixModHSVBlackWhite::inq_point_flag(int channel, int adjustment) const {
    return valid(channel, adjustment) && flags_[channel][adjustment];
}

float PixModHSVBlackWhite::inq_adjustment(int channel, int adjustment) const {
    return valid(channel, adjustment) ? adjustments_[channel][adjustment] : 0.0f;
}

float PixModHSVBlackWhite::inq_exponent(int channel) const {
    return channel >= 0 && channel < 2 ? exponents_[channel] : 1.0f;
}
