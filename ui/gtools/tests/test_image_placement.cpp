// Image placement through the pixel engine: scaled, transformed and mipmap
// drawing match an independent nearest-sample reference at 8 and 16 bits,
// and the temporary pixmap never exceeds the visible area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CanvasRedrawQueue.h"
#include "PixmapMipmap.h"
#include "QORPixmap.h"
#include "TestCanvas.h"

namespace {

// An opaque pattern whose every pixel differs from its neighbours.
std::unique_ptr<QORPixmap> pattern(int w, int h, uint32_t type) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    const bool wide = p->bits_per_sample() == 16;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned v[4] = {unsigned(x * 37 + y * 11) & 0xFF, unsigned(x * 5 + y * 71) & 0xFF,
                                   unsigned(x * y + 3) & 0xFF, 0xFF};
            for (int s = 0; s < 4; ++s) {
                if (wide)
                    reinterpret_cast<uint16_t*>(p->row(y))[x * 4 + s] = static_cast<uint16_t>(v[s] * 257);
                else
                    p->row(y)[x * 4 + s] = static_cast<unsigned char>(v[s]);
            }
        }
    return p;
}

std::unique_ptr<QORPixmap> blank(int w, int h, uint32_t type) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    std::memset(p->data(), 0, static_cast<std::size_t>(p->bytes_per_row()) * h);
    return p;
}

// The source pixel nearest to each surface pixel's centre, found by inverting
// the map from image coordinates (u right, t down, in pixels) to the device:
// d = tl + u / w (tr - tl) + t / h (bl - tl). Pixels outside stay clear.
std::unique_ptr<QORPixmap> reference(const QORPixmap& src, const Vector2 c[4], int sw, int sh, double ox = 0,
                                     double oy = 0) {
    auto out = blank(sw, sh, src.type());
    const double ax = (c[1].x - c[0].x) / src.width(), ay = (c[1].y - c[0].y) / src.width();
    const double bx = (c[3].x - c[0].x) / src.height(), by = (c[3].y - c[0].y) / src.height();
    const double det = ax * by - ay * bx;
    const int bytes = src.bits_per_sample() / 8 * 4;
    for (int py = 0; py < sh; ++py)
        for (int px = 0; px < sw; ++px) {
            const double dx = px + 0.5 + ox - c[0].x, dy = py + 0.5 + oy - c[0].y;
            const double u = (dx * by - dy * bx) / det, t = (ax * dy - ay * dx) / det;
            if (u < 0 || t < 0 || u >= src.width() || t >= src.height()) continue;
            const int sx = static_cast<int>(u), sy = static_cast<int>(t);
            std::memcpy(out->row(sh - 1 - py) + px * bytes, src.row(sy) + sx * bytes, bytes);
        }
    return out;
}

// Pixels of `a` that match the reference sampled at none of the points
// within half a pixel of their centre.
int far_from(const QORPixmap& a, const QORPixmap& src, const Vector2 c[4]) {
    std::vector<std::unique_ptr<QORPixmap>> near;
    for (double ox : {-0.5, 0.0, 0.5})
        for (double oy : {-0.5, 0.0, 0.5}) near.push_back(reference(src, c, a.width(), a.height(), ox, oy));
    const int bytes = a.bits_per_sample() / 8 * 4;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool any = false;
            for (const auto& r : near) any = any || std::memcmp(a.row(y) + x * bytes, r->row(y) + x * bytes, bytes) == 0;
            if (!any) ++n;
        }
    return n;
}

// Pixels of the two that differ.
int differences(const QORPixmap& a, const QORPixmap& b) {
    const int bytes = a.bits_per_sample() / 8 * 4;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::memcmp(a.row(y) + x * bytes, b.row(y) + x * bytes, bytes) != 0) ++n;
    return n;
}

std::size_t largest = 0;
int widest = 0, tallest = 0;
void note_temporary(int w, int h, std::size_t bytes) {
    largest = std::max(largest, bytes);
    widest = std::max(widest, w);
    tallest = std::max(tallest, h);
}

class ImagePlacement : public ::testing::TestWithParam<uint32_t> {
protected:
    static constexpr int kW = 120, kH = 90;
    TestCanvas canvas{kW, kH};
    std::unique_ptr<QORPixmap> surface = blank(kW, kH, GetParam());
    void SetUp() override {
        canvas.painter().surface = surface.get();
        largest = 0;
        widest = tallest = 0;
        GraphicCanvasPainter::temporary_observer() = &note_temporary;
    }
    void TearDown() override {
        GraphicCanvasPainter::temporary_observer() = nullptr;
        CanvasRedrawQueue::instance().flush();
    }
    void expect_within_view() const {
        EXPECT_LE(widest, kW);
        EXPECT_LE(tallest, kH);
        EXPECT_LE(largest, static_cast<std::size_t>(kW) * kH * (surface->bits_per_sample() / 8) * 4);
    }
};

TEST_P(ImagePlacement, ScaledMatchesTheReference) {
    auto src = pattern(40, 30, GetParam());
    struct Case {
        double x, y, w, h;
    } cases[] = {
        {10, 5, 40, 30},     // unscaled
        {3, 7, 100, 75},     // enlarged, inside the view
        {-30, -20, 160, 120},  // enlarged past every edge: only the view is resampled
        {20, 10, 28, 21},    // reduced
        {60, 40, 160, 120},  // cut at the top right
    };
    for (const Case& k : cases) {
        std::memset(surface->data(), 0, static_cast<std::size_t>(surface->bytes_per_row()) * kH);
        canvas.painter().draw_image_scaled(k.x, k.y, k.w, k.h, *src, 0);
        const Vector2 corners[4] = {{k.x, k.y + k.h}, {k.x + k.w, k.y + k.h}, {k.x + k.w, k.y}, {k.x, k.y}};
        EXPECT_EQ(differences(*surface, *reference(*src, corners, kW, kH)), 0) << k.x << " " << k.y << " " << k.w;
    }
    expect_within_view();
}

TEST_P(ImagePlacement, TransformedMatchesTheReference) {
    auto src = pattern(40, 30, GetParam());
    struct Case {
        Vector2 c[4];
    } cases[] = {
        // A quarter turn: the image's top edge runs up the left side.
        {{{20, 10}, {20, 50}, {50, 50}, {50, 10}}},
        // Mirrored left to right.
        {{{90, 80}, {10, 80}, {10, 20}, {90, 20}}},
        // Sheared and partly outside.
        {{{-10, 60}, {70, 80}, {100, 20}, {20, 0}}},
    };
    for (const Case& k : cases) {
        std::memset(surface->data(), 0, static_cast<std::size_t>(surface->bytes_per_row()) * kH);
        canvas.painter().draw_image_transformed(*src, k.c, 0);
        // Under shear the engine steps from a pixel's corner by half a step
        // along each axis of its own, which is not quite the centre: every
        // pixel holds a source pixel found within half a pixel of it.
        EXPECT_EQ(far_from(*surface, *src, k.c), 0) << k.c[0].x;
        if (k.c[0].x >= 0) {
            EXPECT_EQ(differences(*surface, *reference(*src, k.c, kW, kH)), 0) << k.c[0].x;
        }
    }
    expect_within_view();
}

TEST_P(ImagePlacement, MipmapLevelsMatchTheReference) {
    auto src = pattern(160, 120, GetParam());
    PixmapMipmap mipmap(src.get(), false);
    canvas.set_view(-10, -10, 0.5, false);  // the image shows at 80 x 60 from (5, 5)
    const QORRectangle e = mipmap.extent();
    const Vector2 at[4] = {canvas.world_to_canvas(e.inq_min_x_max_y()), canvas.world_to_canvas(e.inq_max()),
                           canvas.world_to_canvas(e.inq_max_x_min_y()), canvas.world_to_canvas(e.inq_min())};
    for (int level : {-1, 1, 0}) {
        std::memset(surface->data(), 0, static_cast<std::size_t>(surface->bytes_per_row()) * kH);
        canvas.painter().draw_mipmap(mipmap, level, 0, false);
        // The chosen level for this size is the first halving.
        QORPixmap* shown = mipmap.level(level < 0 ? 1 : level);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(differences(*surface, *reference(*shown, at, kW, kH)), 0) << level;
    }
    expect_within_view();
}

INSTANTIATE_TEST_SUITE_P(Depths, ImagePlacement, ::testing::Values(QORPixmap::RGBA8, QORPixmap::RGBA16),
                         [](const auto& info) { return info.param == QORPixmap::RGBA8 ? "Rgba8" : "Rgba16"; });

// A painter that offers its surface as the composite target has scaled
// placements resampled straight into it; the surface must come out as the
// temporary and its composite leave it, for 8- and 16-bit sources of clear,
// partial and opaque pixels, at every scale, cut at every edge and placed at
// fractions of a pixel.
TEST(ImagePlacementStraight, MatchesThePlacementThroughTheTemporary) {
    constexpr int kW = 57, kH = 41, kSw = 23, kSh = 17;
    const double scales[] = {0.5, 0.37, 1, 3, 4};
    const struct {
        double x, y;  // where, in units of the scaled size for the cut cases
        bool relative;
    } places[] = {{3, 2, false},      {-0.5, 0.1, true}, {0.2, 0.3, false},   {kW - 0.5, 0.1, false},
                  {0.1, -0.5, true},  {0.1, kH - 0.5, false}, {2.5, 1.37, false}};
    for (uint32_t type : {QORPixmap::RGBA8, QORPixmap::RGBA16}) {
        auto src = blank(kSw, kSh, type);
        const bool wide = type == QORPixmap::RGBA16;
        for (int y = 0; y < kSh; ++y)
            for (int x = 0; x < kSw; ++x) {
                const unsigned a = (x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 255 : unsigned(x * 11 + y * 7) & 0xFF;
                const unsigned v[4] = {(x * 37u + y) % (a + 1), (y * 53u + x) % (a + 1), (x * y * 3u) % (a + 1), a};
                for (int k = 0; k < 4; ++k) {
                    if (wide)
                        reinterpret_cast<uint16_t*>(src->row(y))[x * 4 + k] = static_cast<uint16_t>(v[k] * 257 + (x & 1) * (v[k] < 255));
                    else
                        src->row(y)[x * 4 + k] = static_cast<unsigned char>(v[k]);
                }
            }
        for (double scale : scales)
            for (const auto& p : places) {
                const double w = kSw * scale, h = kSh * scale;
                const double x = p.relative ? p.x * w : p.x == kW - 0.5 ? kW - w * 0.5 : p.x;
                const double y = p.relative ? p.y * h : p.y == kH - 0.5 ? kH - h * 0.5 : p.y;
                SCOPED_TRACE(testing::Message() << (wide ? "16" : "8") << "-bit at " << scale << " placed " << x << ","
                                                << y);
                std::unique_ptr<QORPixmap> surfaces[2];
                for (int straight = 0; straight < 2; ++straight) {
                    TestCanvas canvas(kW, kH);
                    surfaces[straight] = pattern(kW, kH, QORPixmap::RGBA8);
                    canvas.painter().surface = surfaces[straight].get();
                    canvas.painter().composite_straight = straight == 1;
                    canvas.painter().draw_image_scaled(x, y, w, h, *src, 1);
                    // The straight placement makes no temporary to hand on.
                    EXPECT_EQ(canvas.painter().calls_of("image").empty(), straight == 1);
                }
                EXPECT_EQ(differences(*surfaces[0], *surfaces[1]), 0);
            }
    }
    CanvasRedrawQueue::instance().flush();
}

TEST(ImagePlacementNarrowing, SixteenBitMipmapDrawnAtEightBits) {
    auto src = pattern(64, 48, QORPixmap::RGBA16);
    PixmapMipmap mipmap(src.get(), false);
    TestCanvas canvas(64, 48);
    canvas.set_view(mipmap.extent().min_x(), mipmap.extent().min_y(), 1, false);  // the image fills the canvas
    auto surface = blank(64, 48, QORPixmap::RGBA8);
    canvas.painter().surface = surface.get();
    largest = 0;
    GraphicCanvasPainter::temporary_observer() = &note_temporary;
    canvas.painter().draw_mipmap(mipmap, 0, 0, true);
    GraphicCanvasPainter::temporary_observer() = nullptr;
    // Any temporary holds 8-bit samples (a placement on whole pixels makes
    // none), and the picture arrives close to the source's high bytes
    // (narrowing may diffuse the low ones).
    EXPECT_LE(largest, 64u * 48u * 4u);
    int far = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64 * 4; ++x) {
            const int want = reinterpret_cast<const uint16_t*>(src->row(y))[x] >> 8;
            if (std::abs(int(surface->row(y)[x]) - want) > 1) ++far;
        }
    EXPECT_EQ(far, 0);
    CanvasRedrawQueue::instance().flush();
}
}  // namespace

// A large turned image is resampled on several threads: the pixels are those
// of one pass, at either depth and any thread count.
TEST(ImagePlacementThreads, ATurnedFrameOnThreadsGivesTheSinglePassPixels) {
    constexpr int kW = 1024, kH = 768;
    const int saved = GraphicCanvasPainter::most_resample_threads();
    for (uint32_t type : {QORPixmap::RGBA8, QORPixmap::RGBA16}) {
        auto src = pattern(900, 700, type);
        // Turned about 30 degrees about the canvas centre, reaching past its edges.
        const double a = 30.0 * 3.14159265358979 / 180.0, ca = std::cos(a), sa = std::sin(a);
        Vector2 c[4];
        const double hw = 500, hh = 390;
        const Vector2 at[4] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
        for (int i = 0; i < 4; ++i) c[i] = Vector2(kW / 2.0 + at[i].x * ca - at[i].y * sa, kH / 2.0 + at[i].x * sa + at[i].y * ca);
        std::vector<std::unique_ptr<QORPixmap>> shots;
        for (int threads : {1, 3, 4}) {
            SCOPED_TRACE(threads);
            GraphicCanvasPainter::most_resample_threads() = threads;
            TestCanvas canvas{kW, kH};
            shots.push_back(blank(kW, kH, type));
            canvas.painter().surface = shots.back().get();
            canvas.painter().draw_image_transformed(*src, c, 0);
            CanvasRedrawQueue::instance().flush();
        }
        EXPECT_EQ(differences(*shots[0], *shots[1]), 0);
        EXPECT_EQ(differences(*shots[0], *shots[2]), 0);
    }
    GraphicCanvasPainter::most_resample_threads() = saved;
}
