// Modifiers and pixmaps for the chain tests: an affine colour modifier whose
// order of application shows, and one that refuses every pixmap.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PixMod.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"

namespace pixmodtest {

// Colour samples become sample x factor + offset (offset in fractions of the
// maximum); alpha is kept. A new pixmap per call.
class AffinePixMod : public PixMod {
    QOR_DECLARE_CLASS(AffinePixMod)
public:
    AffinePixMod(float factor, float offset) : factor_(factor), offset_(offset) {}
    explicit AffinePixMod(QORIStream& in) : PixMod(in) { in >> factor_ >> offset_; }
    void storer(QOROStream& out) const override {
        PixMod::storer(out);
        out << factor_ << offset_;
    }
    AffinePixMod* copy() const override { return new (std::nothrow) AffinePixMod(*this); }
    QORPixmap* modify_8bit(QORPixmap* p) override {
        auto* r = new QORPixmap(*p);
        const int colours = p->samples_per_pixel() >= 3 ? 3 : 1;
        for (int y = 0; y < r->height(); ++y) {
            for (int x = 0; x < r->width(); ++x) {
                unsigned char* s = r->pixel_address(x, y);
                for (int c = 0; c < colours; ++c) s[c] = map(s[c]);
            }
        }
        return r;
    }
    QORColour modify_colour(const QORColour& c) override {
        QORColour out = c;
        out.set_red(c.red() * factor_ + offset_);
        return out;
    }
    int inq_kind() const override { return 100; }
    bool inq_identity() const override { return factor_ == 1.0f && offset_ == 0.0f; }
    bool inq_equal(const PixMod& other) const override {
        auto* o = dynamic_cast<const AffinePixMod*>(&other);
        return PixMod::inq_equal(other) && o != nullptr && o->factor_ == factor_ && o->offset_ == offset_;
    }
    float factor() const { return factor_; }
    float offset() const { return offset_; }

private:
    unsigned char map(unsigned char v) const {
        const float f = v * factor_ + offset_ * 255.0f;
        return static_cast<unsigned char>(std::clamp(f, 0.0f, 255.0f) + 0.5f);
    }
    float factor_;
    float offset_;
};

// Gives no pixmap, as for a depth a modifier cannot handle.
class RefusingPixMod : public PixMod {
    QOR_DECLARE_CLASS(RefusingPixMod)
public:
    RefusingPixMod() = default;
    explicit RefusingPixMod(QORIStream& in) : PixMod(in) {}
    RefusingPixMod* copy() const override { return new (std::nothrow) RefusingPixMod(*this); }
    QORPixmap* modify(QORPixmap*) override { return nullptr; }
    int inq_kind() const override { return 101; }
    bool inq_identity() const override { return false; }
};

// An 8-bit RGB pixmap of w x h pixels, every sample v.
inline std::unique_ptr<QORPixmap> rgb8(int w, int h, unsigned char v) {
    auto p = std::make_unique<QORPixmap>(w, h, QORPixmap::RGB8);
    std::fill(p->data(), p->data() + p->data_size(), v);
    return p;
}

// A w x h pixmap of the type (8- or 16-bit, 3 or 4 samples) for comparing
// pixel paths: first every sample value in each channel beside varied others,
// then colours drawn from a pool of a few thousand (so that colours recur and
// collide in any cache) mixed with colours seen once. Half the pool is
// properly premultiplied, the rest arbitrary.
inline std::unique_ptr<QORPixmap> scattered_colours(uint32_t type, int w, int h, uint32_t seed) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    const int spp = static_cast<int>(p->samples_per_pixel());
    const bool wide = p->bits_per_sample() == 16;
    const uint32_t max = wide ? 65535u : 255u;
    std::mt19937 rng(seed);
    const auto sample = [&](uint32_t top) { return static_cast<uint32_t>(rng() % (top + 1)); };
    const auto random_colour = [&](std::vector<uint32_t>& c) {
        const uint32_t a = rng() % 4 == 0 ? max : sample(max);
        const uint32_t top = rng() % 2 == 0 ? a : max;
        for (int k = 0; k < 3; ++k) c[k] = sample(top);
        if (spp == 4) c[3] = a;
    };
    std::vector<std::vector<uint32_t>> pool(3000, std::vector<uint32_t>(4));
    for (auto& c : pool) random_colour(c);
    std::vector<uint32_t> c(4);
    const uint32_t alphas[] = {max, max / 2, 1, 0};
    const size_t ramp = static_cast<size_t>(max + 1) * (spp == 4 ? 4 : 1);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        if (i < ramp) {
            const uint32_t v = static_cast<uint32_t>(i % (max + 1));
            c = {v, (v * 7) % (max + 1), max - v, alphas[i / (max + 1)]};
        } else if (rng() % 8 == 0) {
            random_colour(c);
        } else {
            c = pool[rng() % pool.size()];
        }
        unsigned char* px = p->row(static_cast<int>(i / w)) + (i % w) * spp * (wide ? 2 : 1);
        for (int k = 0; k < spp; ++k) {
            if (wide) {
                const uint16_t s = static_cast<uint16_t>(c[k]);
                std::memcpy(px + 2 * k, &s, 2);
            } else {
                px[k] = static_cast<unsigned char>(c[k]);
            }
        }
    }
    return p;
}

// The first pixel (x, y) where two pixmaps of one size and type differ, or
// (-1, -1).
inline std::pair<int, int> first_difference(const QORPixmap& a, const QORPixmap& b) {
    const size_t bytes = static_cast<size_t>(a.width()) * a.samples_per_pixel() * (a.bits_per_sample() / 8);
    const size_t pixel = bytes / static_cast<size_t>(a.width());
    for (int y = 0; y < a.height(); ++y)
        for (size_t x = 0; x < bytes; x += pixel)
            if (std::memcmp(a.row(y) + x, b.row(y) + x, pixel) != 0) return {static_cast<int>(x / pixel), y};
    return {-1, -1};
}

}  // namespace pixmodtest
