/*
 * Replaces the colour samples of an 8- or 16-bit pixmap by their entries in a table, which
 * PixOpGamma fills with a power curve. Tables are built on first use and kept, so whatever they
 * are computed from must not change afterwards. Colour with alpha is taken as premultiplied: it is
 * divided by alpha, looked up and multiplied back. At 8 bits this goes through a second table, of
 * alpha and colour pairs, derived from the first.
 */
#include "PixOpLookup.h"

#include <cmath>
#include <cstring>
#include <new>

#include "PixOpPixels.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpLookup";

template <class T, uint32_t M, uint32_t Scale>
void apply_table(QORPixmap& p, const T* table) {
    const uint32_t spp = p.samples_per_pixel();
    const int ai = pixop::alpha_index(p);
    const size_t n = size_t(p.width()) * spp;
    for (int y = 0; y < p.height(); ++y) {
        T* s = reinterpret_cast<T*>(p.row(y));
        if (s == nullptr) continue;
        if (ai < 0) {
            for (size_t i = 0; i < n; ++i) s[i] = table[s[i]];
            continue;
        }
        for (size_t i = 0; i < n; i += spp) {
            const uint32_t a = s[i + ai];
            // Zero alpha cannot be divided by, so the pixel stays as it is.
            if (a == 0) continue;
            for (uint32_t c = 0; c < spp; ++c) {
                if (int(c) == ai) continue;
                if (a == M) {
                    s[i + c] = table[s[i + c]];
                } else {
                    // Unpremultiplied (by Scale, not M), looked up, premultiplied again.
                    uint32_t d = uint32_t(uint64_t(s[i + c]) * Scale / a);
                    // Scale is M + 1, so even a colour equal to its alpha gives one more than the
                    // last index and has to be clamped to stay inside the table.
                    if (d > M) d = M;
                    s[i + c] = static_cast<T>(uint64_t(table[d]) * a / M);
                }
            }
        }
    }
}

double round_half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }
}  // namespace

// The tables are not copied; a copy builds its own when first applied.
PixOpLookup::PixOpLookup(const PixOpLookup& other) : PixOp(other) {}

PixOpLookup::~PixOpLookup() = default;

bool PixOpLookup::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->is_loaded() || pixmap->data() == nullptr) return false;
    // Packed 4-bit samples are not table-indexable one per byte: read as bytes
    // they would run past the buffer's end.
    if (!pixop::supported_or_report(*pixmap, kSource, __LINE__)) return false;
    const int bits = pixmap->bits_per_sample();
    if (bits == 16) {
        if (!table16_) {
            table16_.reset(new (std::nothrow) uint16_t[65536]);
            if (!table16_) return false;
            build_table16(table16_.get());
        }
        apply_table<uint16_t, 65535, 65536>(*pixmap, table16_.get());
        return true;
    }
    if (bits == 8) {
        if (!table8_) {
            table8_.reset(new (std::nothrow) uint8_t[256]);
            if (!table8_) return false;
            build_table8(table8_.get());
        }
        const int ai = pixop::alpha_index(*pixmap);
        if (ai < 0) {
            apply_table<uint8_t, 255, 256>(*pixmap, table8_.get());
            return true;
        }
        // The pairs are computed from table8_, which therefore has to be filled first. A failed
        // allocation returns before any pixel is changed.
        if (!pairs8_) {
            pairs8_.reset(new (std::nothrow) uint8_t[65536]);
            if (!pairs8_) return false;
            const uint8_t* t = table8_.get();
            pixop::build_alpha_pairs8(pairs8_.get(), [t](uint32_t a, uint32_t c) -> uint32_t {
                if (a == 0) return c;
                if (a == 255) return t[c];
                // Unpremultiplied by 256 (not 255), looked up, premultiplied again.
                uint32_t d = c * 256 / a;
                // With a = 128, c = 64 gives d = 128, while c = 128 gives 256 and is clamped to
                // 255.
                if (d > 255) d = 255;
                return uint32_t(t[d]) * a / 255;
            });
        }
        pixop::apply_alpha_pairs8(*pixmap, ai, pairs8_.get());
        return true;
    }
    return false;
}

PixOp* PixOpGamma::copy() const { return new (std::nothrow) PixOpGamma(exponent_); }

void PixOpGamma::build_table8(uint8_t* table) {
    const double step = 1.0 / 255;
    for (int i = 0; i <= 255; ++i) {
        const double v = round_half_away(std::pow(i * step, exponent_) * 255);
        // The negated test sends NaN to 0 as well, and an infinite power, as of 0 with a negative
        // exponent, ends at 255. With exponent 0.5, entry 64 is 127.75 rounded to 128.
        table[i] = static_cast<uint8_t>(!(v > 0) ? 0 : (v > 255 ? 255 : v));
    }
}

void PixOpGamma::build_table16(uint16_t* table) {
    const double step = 1.0 / 65535;
    for (int i = 0; i <= 65535; ++i) {
        const double v = round_half_away(std::pow(i * step, exponent_) * 65535);
        table[i] = static_cast<uint16_t>(!(v > 0) ? 0 : (v > 65535 ? 65535 : v));
    }
}
