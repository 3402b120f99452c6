/*
 * Maps each colour channel along a straight line between a black and a white point, clamped to
 * 0..1. The parameter is written into the flagged points by set_parameter, and map_channel turns
 * the points into output values. Pixmaps go through process, which allocates the result and lets
 * map_pixels tabulate map_channel where it can; single colours call map_channel directly. Two
 * objects with different flagged points can be folded into one that carries both sets.
 */
#include "PixModRGBBlackWhite.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PixModFrame.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"

QOR_DEFINE_CLASS(PixModRGBBlackWhite, "ParameterizedPixMod", 64)

namespace {

// Channel c of every pixel, through the channel's truncating map; the
// product with the range is taken in double, as the single-precision map
// falls just below some 16-bit samples. Straight
// pixmaps go through a table by sample; premultiplied 8-bit ones through one
// by (sample, alpha); premultiplied 16-bit ones pixel by pixel.
template <class T, uint32_t M>
void map_pixels(const PixModRGBBlackWhite& mod, const QORPixmap& src, QORPixmap& dst) {
    const int spp = static_cast<int>(src.samples_per_pixel());
    const bool alpha = src.has_alpha();
    // A channel with neither point flagged gets no table and keeps its samples exactly as copied,
    // without a rounding trip through float.
    bool flagged[3];
    for (int c = 0; c < 3; ++c)
        flagged[c] = mod.inq_point_flag(c, PixModRGBBlackWhite::kBlack) || mod.inq_point_flag(c, PixModRGBBlackWhite::kWhite);
    std::vector<T> table[3];
    constexpr bool kByAlphaTable = sizeof(T) == 1;
    for (int c = 0; c < 3; ++c) {
        if (!flagged[c]) continue;
        if (!alpha) {
            table[c].resize(M + 1);
            // Samples become 0..1, are mapped, scaled back and cut to an integer. With black 0 and
            // white 0.5, the 8-bit sample 255 gives 1.0, then 0.5, then 127.5, stored as 127.
            for (uint32_t v = 0; v <= M; ++v) {
                const float x = static_cast<float>(v * (1.0 / M));
                table[c][v] = static_cast<T>(static_cast<double>(mod.map_channel(c, x)) * M);
            }
        } else if (kByAlphaTable) {
            // Row a = 0 stays zero and the loop starts at 1, which avoids dividing by zero. With
            // black 0 and white 0.5, alpha 128 and sample 64 give x = 0.5, mapped to 0.25, so
            // entry 128 * 256 + 64 holds 32. The mapped value is at most 1, so no entry exceeds
            // its alpha.
            table[c].assign(256 * 256, 0);
            for (uint32_t a = 1; a < 256; ++a)
                for (uint32_t v = 0; v < 256; ++v) {
                    const float x = static_cast<float>(static_cast<double>(v) / a);
                    table[c][a * 256 + v] = static_cast<T>(a * static_cast<double>(mod.map_channel(c, x)));
                }
        }
    }
    for (int y = 0; y < src.height(); ++y) {
        const T* in = reinterpret_cast<const T*>(src.row(y));
        T* out = reinterpret_cast<T*>(dst.row(y));
        const size_t n = static_cast<size_t>(src.width()) * static_cast<size_t>(spp);
        // Copying the whole row first carries over alpha and the unflagged channels; the loops
        // below overwrite only flagged ones.
        std::copy(in, in + n, out);
        for (int c = 0; c < 3; ++c) {
            if (!flagged[c]) continue;
            const T* t = table[c].data();
            if (!alpha) {
                for (size_t i = static_cast<size_t>(c); i < n; i += static_cast<size_t>(spp)) out[i] = t[in[i]];
            } else if (kByAlphaTable) {
                for (size_t i = 0; i < n; i += 4) out[i + c] = t[static_cast<size_t>(in[i + 3]) * 256 + in[i + c]];
            } else {
                // A table by sample and alpha would need 65536 * 65536 entries at this size, so
                // each pixel is divided, mapped and multiplied back on its own.
                for (size_t i = 0; i < n; i += 4) {
                    const uint32_t a = in[i + 3];
                    if (a == 0) {
                        out[i + c] = 0;
                        continue;
                    }
                    const float x = static_cast<float>(static_cast<double>(in[i + c]) / a);
                    out[i + c] = static_cast<T>(a * static_cast<double>(mod.map_channel(c, x)));
                }
            }
        }
    }
}

}  // namespace

PixModRGBBlackWhite::PixModRGBBlackWhite() = default;

// The reading order must match storer: the merged mark, then a flag and its point for each channel
// and point index. A stream that already failed in the base part leaves the members at their
// defaults.
PixModRGBBlackWhite::PixModRGBBlackWhite(QORIStream& in) : ParameterizedPixMod(in) {
    if (in.error() != 0) return;
    int merged = 0;
    in >> merged;
    merged_ = merged != 0;
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 2; ++p) {
            int flag = 0;
            in >> flag >> points_[c][p];
            flags_[c][p] = flag != 0;
        }
}

PixModRGBBlackWhite::~PixModRGBBlackWhite() = default;

void PixModRGBBlackWhite::storer(QOROStream& out) const {
    ParameterizedPixMod::storer(out);
    out << (merged_ ? 1 : 0);
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 2; ++p) out << (flags_[c][p] ? 1 : 0) << points_[c][p];
}

PixModRGBBlackWhite* PixModRGBBlackWhite::copy() const { return new (std::nothrow) PixModRGBBlackWhite(*this); }

// The caller gets a new pixmap: a plain copy when pixmod_frame::changes rejects the input,
// otherwise the mapped result. Null comes back if the result cannot be created. Any depth other
// than 8 bits per sample is handled as 16-bit, so changes must let no other depth through.
QORPixmap* PixModRGBBlackWhite::process(QORPixmap* pixmap) {
    if (!pixmod_frame::changes(pixmap)) return pixmod_frame::unchanged_copy(pixmap);
    QORPixmap* r = pixmod_frame::result_for(*pixmap);
    if (r == nullptr) return nullptr;
    if (pixmap->bits_per_sample() == 8)
        map_pixels<uint8_t, 255>(*this, *pixmap, *r);
    else
        map_pixels<uint16_t, 65535>(*this, *pixmap, *r);
    return r;
}

QORPixmap* PixModRGBBlackWhite::modify_8bit(QORPixmap* pixmap) { return process(pixmap); }
QORPixmap* PixModRGBBlackWhite::modify_16bit(QORPixmap* pixmap) { return process(pixmap); }

QORColour PixModRGBBlackWhite::modify_colour(const QORColour& c) {
    return QORColour(map_channel(0, c.red()), map_channel(1, c.green()), map_channel(2, c.blue()), c.alpha(), false);
}

int PixModRGBBlackWhite::inq_kind() const { return kRGBBlackWhite; }

// Two objects of this kind combine only if no point is flagged in both, since a single slot cannot
// hold two values. Flags on black of channel 0 here and white of channel 0 there are compatible;
// black of channel 0 in both is not. An object that is itself the product of such a merge accepts
// nothing more.
bool PixModRGBBlackWhite::inq_can_merge(const PixMod& other) const {
    if (merged_) return false;
    const int k = other.inq_kind();
    if (k == kIdentity || k == kParameterized) return true;
    if (k != kRGBBlackWhite) return false;
    const auto* o = dynamic_cast<const PixModRGBBlackWhite*>(&other);
    if (o == nullptr) return false;
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 2; ++p)
            if (flags_[c][p] && o->flags_[c][p]) return false;
    return true;
}

PixMod* PixModRGBBlackWhite::merged_with(const PixMod& other) const {
    if (!inq_can_merge(other)) return nullptr;
    const int k = other.inq_kind();
    // Neither of these kinds adds anything to the result: it is a copy of this object, or a plain
    // PixMod when the parameter is 0.
    if (k == kIdentity || k == kParameterized)
        return inq_parameter() != 0.0f ? static_cast<PixMod*>(copy()) : new (std::nothrow) PixMod();
    const auto* o = dynamic_cast<const PixModRGBBlackWhite*>(&other);
    PixModRGBBlackWhite* m = copy();
    if (m == nullptr || o == nullptr) return m;
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 2; ++p)
            if (o->flags_[c][p]) {
                // The other object's point values are copied directly. Going through set_parameter
                // instead would overwrite them with values from this object's parameter, which the
                // copy keeps.
                m->flags_[c][p] = true;
                m->points_[c][p] = o->points_[c][p];
            }
    m->merged_ = true;
    return m;
}

bool PixModRGBBlackWhite::inq_equal(const PixMod& other) const {
    if (!ParameterizedPixMod::inq_equal(other)) return false;
    const auto* o = dynamic_cast<const PixModRGBBlackWhite*>(&other);
    if (o == nullptr) return false;
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 2; ++p) {
            if (flags_[c][p] != o->flags_[c][p]) return false;
            // Point values count only where the flag is set, so differing values behind cleared
            // flags do not make two objects unequal.
            if (flags_[c][p] && points_[c][p] != o->points_[c][p]) return false;
        }
    return true;
}

// Black moves to a and white to 1 + a, so with both flagged the channel is shifted: a = 0.1 takes
// 0.5 to 0.6, and 0.95 to 1.05, which map_channel clamps to 1. With only one flagged, the other
// point stays put and the slope changes instead.
void PixModRGBBlackWhite::set_parameter(float a) {
    ParameterizedPixMod::set_parameter(a);
    for (int c = 0; c < 3; ++c) {
        if (flags_[c][kBlack]) points_[c][kBlack] = a;
        if (flags_[c][kWhite]) points_[c][kWhite] = 1.0f + a;
    }
}

// The flag must be set before set_parameter runs, because that call writes only flagged points;
// this is how a newly flagged point picks up the current parameter. Invalid indices are ignored.
void PixModRGBBlackWhite::set_point_flag(int channel, int point, bool on) {
    if (!valid(channel, point)) return;
    flags_[channel][point] = on;
    set_parameter(inq_parameter());
}

bool PixModRGBBlackWhite::inq_point_flag(int channel, int point) const {
    return valid(channel, point) && flags_[channel][point];
}

float PixModRGBBlackWhite::inq_point(int channel, int point) const {
    return valid(channel, point) ? points_[channel][point] : 0.0f;
}

// The flags are not consulted here, only the points. With black 0.2 and white 0.8, x = 0.5 gives
// 0.2 + 0.6 * 0.5 = 0.5. A channel outside 0..2 has no points and is merely clamped.
float PixModRGBBlackWhite::map_channel(int channel, float x) const {
    if (channel < 0 || channel > 2) return std::clamp(x, 0.0f, 1.0f);
    const float b = points_[channel][kBlack];
    const float w = points_[channel][kWhite];
    const float v = b + (w - b) * x;
    // NaN (from damaged points) maps to 0 like any value below the range.
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}
