/*
 * Builds a matte from how far two images differ: pixels that differ little keep the first image,
 * pixels that differ much are cleared to zero, and in between the mean of the two is faded out.
 * apply() checks all three pixmaps, turns the limits into squared units and picks the 8- or 16-bit
 * difference(), which relies on those checks and makes none itself. The output needs an alpha
 * sample; larger inputs are read only over the output's width and height.
 */
#include "PixOpDifferenceMatte.h"

#include <algorithm>

#include "QORPixmap.h"

namespace {

bool is_abgr(const QORPixmap& p) { return p.type() == QORPixmap::ABGR8 || p.type() == QORPixmap::ABGR16; }

// The sign tests come first, since a negative size cast to uint64_t would turn huge.
bool rows_hold(const QORPixmap& p) {
    return p.width() >= 0 && p.height() >= 0 &&
           uint64_t(p.bytes_per_row()) >=
               uint64_t(p.width()) * p.samples_per_pixel() * uint64_t(p.bits_per_sample() / 8) &&
           p.data_size() >= uint64_t(p.bytes_per_row()) * uint64_t(p.height());
}

template <class T, bool Wide>
void difference(QORPixmap& out, const QORPixmap& first, const QORPixmap& second, uint64_t L, uint64_t U) {
    constexpr uint64_t M = Wide ? 65535 : 255;
    const int op = int(out.samples_per_pixel()), fp = int(first.samples_per_pixel()),
              sp = int(second.samples_per_pixel());
    const int colours = op == 4 ? 3 : 1;
    const bool first_alpha = first.has_alpha();
    // Squares of 16-bit differences are taken down to 8-bit units.
    auto square = [](uint64_t a, uint64_t b) {
        const uint64_t diff = a > b ? a - b : b - a;
        return Wide ? (diff * diff) >> 8 : diff * diff;
    };
    for (int y = 0; y < out.height(); ++y) {
        T* o = reinterpret_cast<T*>(out.row(y));
        const T* f = reinterpret_cast<const T*>(first.row(y));
        const T* s = reinterpret_cast<const T*>(second.row(y));
        for (int x = 0; x < out.width(); ++x, o += op, f += fp, s += sp) {
            // The weights add up to 6, the scale apply() puts on the limits: a difference of 15 in
            // all three colours gives 6 * 225 = 1350.
            uint64_t d = colours == 3 ? 2 * square(f[0], s[0]) + 3 * square(f[1], s[1]) + square(f[2], s[2])
                                      : square(f[0], s[0]);
            // With the shift in square() this divides by 65536, so d compares with limits given in
            // 8-bit steps.
            if (Wide) d >>= 8;
            if (d > U) {
                for (int c = 0; c < op; ++c) o[c] = 0;
            } else if (d < L) {
                for (int c = 0; c < colours; ++c) o[c] = f[c];
                o[colours] = static_cast<T>(first_alpha ? f[fp - 1] : M);
            } else {
                // Full at d == L, falling as d nears U. Limits 10 and 20 on RGB make L = 600 and U
                // = 2400, so d = 1350 gives 255 - 191250 / 1800 = 149.
                uint64_t v;
                if (Wide)
                    v = 65535 - ((((d - L) >> 3) * 65535) / (U - L)) * 8;
                else
                    v = 255 - (d * 255 - L * 255) / (U - L);
                // The mean of both colours times v / M, thus premultiplied: 200 and 185 at v = 149
                // give 385 * 149 / 510 = 112.
                for (int c = 0; c < colours; ++c)
                    o[c] = static_cast<T>(std::min<uint64_t>(M, (uint64_t(f[c]) + s[c]) * v / (2 * M)));
                o[colours] = static_cast<T>(v);
            }
        }
    }
}

}  // namespace

PixOpDifferenceMatte::PixOpDifferenceMatte(int lower, int upper)
    : lower_(std::clamp(lower, 0, 255)), upper_(std::clamp(upper, 0, 255)) {}

bool PixOpDifferenceMatte::apply(QORPixmap* output, QORPixmap* first, QORPixmap* second) const {
    if (output == nullptr || first == nullptr || second == nullptr || !first->ensure_loaded() ||
        !second->ensure_loaded() || !output->ensure_loaded())
        return false;
    const uint32_t op = output->samples_per_pixel();
    const int bits = output->bits_per_sample();
    if ((op != 2 && op != 4) || (bits != 8 && bits != 16)) return false;
    // Every image of the output's depth and family, covering the output, with
    // rows that hold their width: anything else would be read out of place or
    // past the end.
    for (const QORPixmap* p : {output, first, second}) {
        const uint32_t spp = p->samples_per_pixel();
        const bool family = op == 4 ? (spp == 3 || spp == 4) : (spp == 1 || spp == 2);
        if (p->bits_per_sample() != bits || !family || is_abgr(*p) || !rows_hold(*p) ||
            p->width() < output->width() || p->height() < output->height())
            return false;
    }
    const uint64_t scale = op == 4 ? 6 : 1;
    const uint64_t L = uint64_t(lower_) * uint64_t(lower_) * scale, U = uint64_t(upper_) * uint64_t(upper_) * scale;
    // Equal limits would make difference() divide by zero.
    if (L >= U) return false;
    if (bits == 8)
        difference<uint8_t, false>(*output, *first, *second, L, U);
    else
        difference<uint16_t, true>(*output, *first, *second, L, U);
    return true;
}
