// Turns bytes into fill outline sets (points, compositions, inversions, rules)
// and flat or shaded quads, with finite, huge and non-finite coordinates, and
// renders them anti-aliased or point-sampled into a small pixmap. The work is
// capped (points, primitives, pixmap size), so every input must finish quickly
// with no crash; the mask and composition reports are allowed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "FillOutlinePrimitive.h"
#include "ImagerDriver.h"
#include "PixelRows.h"
#include "QuadPrimitive.h"

namespace {
constexpr int kSize = 24;
constexpr int kMaxPoints = 2048;
constexpr int kMaxPrimitives = 48;

struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    double coordinate() {
        const uint8_t tag = byte();
        const int16_t raw = static_cast<int16_t>(byte() | (byte() << 8));
        switch (tag & 7) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return (tag & 8 ? -1 : 1) * std::numeric_limits<double>::infinity();
            case 2: return (tag & 8 ? -1e30 : 1e30);
            case 3: return raw * 1e4;
            default: return raw / 256.0;  // within about 128 pixels, to 1/256
        }
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    Bytes in{data, size};
    const uint8_t flags = in.byte();
    ImagerSettings s(kSize, kSize, flags & 1, 1.0, (flags >> 1) & 1);
    ImagerDriver driver(s, (flags & 4) ? 0.1 : 0.0);
    int points = 0;
    for (int prim = 0; prim < kMaxPrimitives && in.n > 0; ++prim) {
        const uint8_t kind = in.byte();
        if (kind & 1) {
            Vector2 c[4];
            ColourValue cs[4];
            OpacityValue os[4];
            for (int i = 0; i < 4; ++i) {
                c[i] = Vector2(in.coordinate(), in.coordinate());
                cs[i] = ColourValue(in.byte() / 255.0, in.byte() / 255.0, in.byte() / 255.0);
                os[i] = OpacityValue(in.byte() / 200.0);
            }
            driver.add_primitive(new QuadPrimitive((kind & 2) ? kShadedQuad : kFlatQuad, c, cs, os));
            continue;
        }
        auto* p = new FillOutlinePrimitive();
        p->non_zero = (kind & 2) != 0;
        p->colour = ColourValue(in.byte() / 255.0, 0.5, 0.5);
        p->opacity = OpacityValue(in.byte() / 255.0);
        const int subs = 1 + (kind >> 2) % 6;
        for (int k = 0; k < subs && in.n > 0; ++k) {
            SubOutline o;
            const uint8_t head = in.byte();
            o.composition = head % 4;  // 3 is a bad type
            o.invert = (head & 4) != 0;
            o.fill_rule = (head >> 3) & 1;
            const int pieces = 1 + ((head >> 4) & 3);
            for (int q = 0; q < pieces; ++q) {
                std::vector<Vector2> pts;
                const int n = in.byte() % 24;
                for (int i = 0; i < n && points < kMaxPoints; ++i, ++points)
                    pts.push_back(Vector2(in.coordinate(), in.coordinate()));
                o.pieces.push_back(pts);
            }
            p->add_sub_outline(o);
        }
        p->finish();
        driver.add_primitive(p);
    }
    std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow((flags & 2) ? 2 : 1, kSize));
    for (int y = 0; y < kSize; ++y) {
        row->set_premultiplied(false);
        row->clear();
        driver.render_row(*row);
        row->premultiply();
    }
    return 0;
}
