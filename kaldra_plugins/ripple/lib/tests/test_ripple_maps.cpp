// Ripple maths and warp rendering: the wave shape, periodic tables, the maps'
// displacement bounds and oversampling, a singular transform, rows mapped at
// once against point by point, and the renderer's sample points, nearest
// copies, one-column output and filtered rows alike at every SIMD level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CapturedStderr.h"
#include "QORPixmap.h"
#include "RippleMap.h"
#include "RippleTable.h"
#include "SimdLevel.h"
#include "WarpRenderer.h"

namespace {

TEST(RippleShape, KnownValuesAndOdd) {
    EXPECT_NEAR(ripple_shape(1.0), 0.30334, 5e-6);
    EXPECT_NEAR(ripple_shape(2.0), 0.50581, 5e-6);
    EXPECT_EQ(ripple_shape(0.0), 0.0);
    for (double x : {0.3, 1.0, 7.5}) EXPECT_DOUBLE_EQ(ripple_shape(-x), -ripple_shape(x)) << x;
    // Far out the shape has levelled off: at 1e6 it is within 1e-5 of sqrt(1.25), about 1.11803.
    EXPECT_NEAR(ripple_shape(1e6), std::sqrt(1.25), 1e-5);
}

TEST(RippleTable, PeriodicAndExactAtSamples) {
    RippleTable t(50, 1.0);
    // Dividing by 49, not 50, puts a whole period between samples 0 and 49, so the last sample
    // repeats the first. The check on the next line stops at k = 48 because position 49/49 is
    // phase 0 again.
    for (int k = 0; k < 50; ++k) t.set(k, std::sin(2 * M_PI * k / 49.0));
    for (int k = 0; k < 49; ++k) EXPECT_NEAR(t.value_at(k / 49.0), t.sample(k), 1e-6) << k;
    // Phases outside 0 to 1 wrap: -0.27 reads as 0.73 and 3.7 as 0.7. The looser 1e-3 against the
    // true sine leaves room for interpolating between samples 1/49 apart.
    for (double x : {0.0, 0.013, 0.5, 0.98, -0.27, 3.7}) {
        EXPECT_NEAR(t.value_at(x), t.value_at(x + 1.0), 1e-6) << x;
        EXPECT_NEAR(t.value_at(x), std::sin(2 * M_PI * x), 1e-3) << x;
    }
    // Not a number reads as phase 0 rather than indexing anywhere.
    EXPECT_NEAR(t.value_at(std::nan("")), t.sample(0), 1e-6);
    RippleTable2D g(50, 50, 1.0, 1.0);
    for (int i = 0; i < 50; ++i) {
        // The first index of set follows x and the second y: a sine along x times a cosine along
        // y. Swapping them would show in the last check, where (0.25, 0) must give sin(90 degrees)
        // x cos(0) = 1.
        for (int j = 0; j < 50; ++j) g.set(j, i, std::sin(2 * M_PI * j / 49.0) * std::cos(2 * M_PI * i / 49.0));
    }
    for (double y : {0.0, 0.31, -0.6})
        EXPECT_NEAR(g.value_at(0.2, y), g.value_at(1.2, y + 1.0), 1e-6) << y;
    EXPECT_NEAR(g.value_at(0.25, 0.0), 1.0, 1e-3);
}

TEST(RippleMaps, DisplacementBoundAndOversampling) {
    const struct {
        double intensity;
        double oversampling, tolerance;
    } cases[] = {{1.0, 1.76, 0.01}, {0.5, 1.14, 0.01}, {2.0, 1000.0, 0.1}};
    // Oversampling is read from a map that was never given a transform, so it must follow from the
    // constructor's arguments alone. It climbs steeply with intensity: 1.14 at 0.5, 1.76 at 1 and
    // 1000 at 2.
    for (const auto& c : cases) {
        RippleMap1D wave(60.0, 0.0, c.intensity, Vector2(0, 0));
        EXPECT_NEAR(wave.oversampling(), c.oversampling, c.tolerance) << c.intensity;
    }
    RippleMap1D wave(60.0, 0.0, 1.0, Vector2(0, 0));
    wave.set_transform(Matrix44());
    EXPECT_NEAR(wave.max_displacement(), 8.69, 0.005);
    EXPECT_EQ(std::ceil(wave.max_displacement()), 9.0);
    // Every displacement stays within the bound, for every kind of map.
    RippleMap2D grid(60.0, 30.0, 1.0, Vector2(5, 5));
    RippleMapRadial radial(60.0, 90.0, 1.0, Vector2(5, 5));
    for (RippleMap* m : std::initializer_list<RippleMap*>{&wave, &grid, &radial}) {
        m->set_transform(Matrix44());
        // Walks the line y = x / 2 from -100 to 99.8, more than three spacings of 60, so crests
        // and troughs are both met. The 1e-9 covers rounding only.
        for (double x = -100; x < 100; x += 3.7) {
            Vector2 r;
            m->map_point(r, Vector2(x, 0.5 * x), nullptr);
            EXPECT_LE((r - Vector2(x, 0.5 * x)).length(), m->max_displacement() + 1e-9) << x;
        }
    }
}

TEST(RippleMaps, WaveRunsAlongItsAxisAndRadialRestsAtItsCentre) {
    RippleMap1D wave(60.0, 0.0, 1.0, Vector2(0, 0));
    wave.set_transform(Matrix44());
    Vector2 a, b;
    wave.map_point(a, Vector2(15.0, 0.0), nullptr);
    wave.map_point(b, Vector2(15.0, 40.0), nullptr);
    // At angle 0 a quarter spacing (15 of 60) must move along x and not at all along y. Without
    // this check a map that moved nothing would pass the comparisons that follow.
    EXPECT_NE(a.x, 15.0);
    EXPECT_EQ(a.y, 0.0);
    EXPECT_NEAR(b.x, a.x, 1e-12) << "the displacement depends on x alone";
    Vector2 next;
    wave.map_point(next, Vector2(75.0, 0.0), nullptr);
    EXPECT_NEAR(next.x - 60.0, a.x, 1e-4) << "one period per spacing";
    RippleMapRadial radial(60.0, 45.0, 1.0, Vector2(10, -4));
    radial.set_transform(Matrix44());
    Vector2 c;
    double stretch = 0.0;
    // At the centre the distance is 0 and no direction outwards exists, so the point must come
    // back exactly, with no division by zero leaking in, and the stretch must still be positive.
    radial.map_point(c, Vector2(10, -4), &stretch);
    EXPECT_EQ(c.x, 10.0);
    EXPECT_EQ(c.y, -4.0);
    EXPECT_GT(stretch, 0.0);
}

TEST(RippleMaps, SingularTransformReportsAndUsesTheIdentity) {
    RippleMap1D wave(60.0, 0.0, 1.0, Vector2(0, 0));
    Matrix44 flat;
    // A scale of 0 along x flattens the plane to a line, so the matrix has determinant 0 and no
    // inverse. The map must then print the message and hold an exact identity, not a half-computed
    // inverse.
    flat.set_scale(Vector2(0.0, 1.0));
    const std::string err = stderr_of([&] { wave.set_transform(flat); });
    EXPECT_NE(err.find("RippleMap"), std::string::npos) << err;
    EXPECT_NE(err.find("): Failed to invert warp to image transform.\n"), std::string::npos) << err;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(wave.image_to_ripple().at(i, j), i == j ? 1.0 : 0.0);
    }
}

// A map's rows against its points: stepping ripple space along a row and the
// precomputed segments agree with map_point to rounding, for every kind of
// map, through rotations, scales, a perspective and phases far from the
// centre, and the renders through either agree to the byte.
struct PointsOnly : WarpMap {
    // Forwards single points to the wrapped map but offers no map_row of its own, so a render
    // through it cannot reach the ripple maps' row code. That makes it the reference for the row
    // results.
    explicit PointsOnly(const WarpMap& m) : map(m) {}
    // Ignored on purpose of the wrapper: the wrapped map keeps the transform it already has, so
    // that one must be set before rendering through this.
    void set_transform(const Matrix44&) override {}
    double max_displacement() const override { return map.max_displacement(); }
    double oversampling() const override { return map.oversampling(); }
    void map_point(Vector2& result, const Vector2& point, double* stretch) const override {
        map.map_point(result, point, stretch);
    }
    // Held by reference, so the wrapped map must outlive the wrapper.
    const WarpMap& map;
};

TEST(RippleMaps, RowsMatchPointByPoint) {
    Matrix44 scaled;
    scaled.set_scale(Vector2(1.7, 0.6));
    Matrix44 perspective;
    perspective.elem(3, 0) = 0.0004;
    perspective.elem(3, 1) = -0.0002;
    perspective.elem(0, 3) = 12.0;
    // The rows are picked to hit awkward places. The radial row at y = 5 starts at x = -200 with
    // step 1, so its point 205 is exactly the centre (5, 5); the backward row runs from 300.25
    // down to 1.
    const struct {
        const char* what;
        int kind;  // 0 wave, 1 grid, 2 radial
        double spacing, angle, intensity;
        Matrix44 transform;
        double x0, step, y;
        double tolerance;  // a ripple phase of 1e9 periods keeps only 1e-7 of one
    } cases[] = {
        {"wave", 0, 60.0, 30.0, 1.0, Matrix44(), 0.5, 1.0, 17.5, 1e-9},
        {"wave scaled, backward step", 0, 7.0, -80.0, 1.6, scaled, 300.25, -0.75, -40.0, 1e-9},
        {"wave in perspective", 0, 25.0, 10.0, 0.8, perspective, -20.0, 1.25, 33.0, 1e-9},
        {"wave far out", 0, 3.0, 45.0, 1.0, Matrix44(), 4.0e9, 1.0, -3.0e9, 1e-5},
        {"grid", 1, 60.0, 30.0, 1.0, Matrix44(), 0.5, 1.0, 1555.5, 1e-9},
        {"grid scaled, fine step", 1, 11.0, 200.0, 2.0, scaled, -75.0, 0.125, 9.0, 1e-9},
        {"grid in perspective", 1, 40.0, 0.0, 1.2, perspective, 0.5, 2.0, -61.0, 1e-9},
        {"radial through the centre", 2, 30.0, 90.0, 1.0, Matrix44(), -200.0, 1.0, 5.0, 1e-9},
        {"radial in perspective", 2, 12.0, 400.0, 1.5, perspective, 10.0, 0.5, 80.0, 1e-9},
    };
    constexpr int kCount = 400;
    for (const auto& c : cases) {
        std::unique_ptr<RippleMap> map;
        const Vector2 centre(5.0, 5.0);
        if (c.kind == 0) map = std::make_unique<RippleMap1D>(c.spacing, c.angle, c.intensity, centre);
        if (c.kind == 1) map = std::make_unique<RippleMap2D>(c.spacing, c.angle, c.intensity, centre);
        if (c.kind == 2) map = std::make_unique<RippleMapRadial>(c.spacing, c.angle, c.intensity, centre);
        map->set_transform(c.transform);
        // The points start at 0 and the bare ones at -1, so an entry that map_row left unwritten
        // in both would fail the equality below instead of matching by chance.
        std::vector<double> points(2 * kCount), stretches(kCount), bare(2 * kCount, -1.0);
        map->map_row(c.x0, c.step, c.y, kCount, points.data(), stretches.data());
        map->map_row(c.x0, c.step, c.y, kCount, bare.data(), nullptr);
        EXPECT_EQ(bare, points) << c.what << ": the stretches change no point";
        for (int k = 0; k < kCount; ++k) {
            Vector2 want;
            double stretch = 0.0;
            // The position is worked out afresh as x0 + k x step, so any error that builds up
            // while stepping along the row shows here. Points are stored as x, y pairs, hence 2k
            // and 2k + 1, with one stretch per point.
            map->map_point(want, Vector2(c.x0 + k * c.step, c.y), &stretch);
            ASSERT_NEAR(points[2 * k], want.x, c.tolerance) << c.what << " at " << k;
            ASSERT_NEAR(points[2 * k + 1], want.y, c.tolerance) << c.what << " at " << k;
            ASSERT_NEAR(stretches[k], stretch, c.tolerance) << c.what << " at " << k;
        }
    }
    // Whole renders, nearest and filtered, through rows and through points.
    auto src = std::make_unique<QORPixmap>(97, 61, QORPixmap::RGBA8);
    for (int r = 0; r < 61; ++r) {
        // Bytes one pixel apart differ by 4 x 37 = 148 modulo 251 and those one row apart by 101,
        // so reading a neighbouring pixel by mistake changes the output.
        for (int x = 0; x < 97 * 4; ++x) src->row(r)[x] = static_cast<unsigned char>((x * 37 + r * 101) % 251);
    }
    for (int kind = 0; kind < 3; ++kind) {
        std::unique_ptr<RippleMap> map;
        if (kind == 0) map = std::make_unique<RippleMap1D>(13.0, 20.0, 1.0, Vector2(40, 30));
        if (kind == 1) map = std::make_unique<RippleMap2D>(17.0, -35.0, 1.3, Vector2(40, 30));
        if (kind == 2) map = std::make_unique<RippleMapRadial>(9.0, 45.0, 0.9, Vector2(40, 30));
        map->set_transform(scaled);
        // Built after set_transform, so both renders see the same transform. The comparison below
        // is on the bytes, with no tolerance, unlike the points above.
        const PointsOnly reference(*map);
        for (bool filtered : {false, true}) {
            const QORRectangle area(-3.0, -2.0, 64.0, 100.0);
            std::unique_ptr<QORPixmap> fast(WarpRenderer(*map, area, 90, 70, filtered, 1.5).render(*src, nullptr));
            std::unique_ptr<QORPixmap> slow(
                WarpRenderer(reference, area, 90, 70, filtered, 1.5).render(*src, nullptr));
            ASSERT_TRUE(fast && slow);
            for (int r = 0; r < 70; ++r)
                ASSERT_EQ(std::memcmp(fast->row(r), slow->row(r), 90 * 4), 0) << kind << filtered << " row " << r;
        }
    }
}

// Maps every point by a fixed shift and keeps the points it was asked for.
class ShiftMap : public WarpMap {
public:
    explicit ShiftMap(Vector2 shift) : shift_(shift) {}
    void set_transform(const Matrix44&) override {}
    double max_displacement() const override { return shift_.length(); }
    double oversampling() const override { return 1.0; }
    void map_point(Vector2& result, const Vector2& point, double* stretch) const override {
        // Keeps the point before the shift, in the order asked, which lets a test read the
        // renderer's sample positions by index. The list is mutable because map_point is const.
        asked.push_back(point);
        result = point + shift_;
        // With an oversampling of 1 this gives a footprint of 1, which is not above 1, so a
        // filtered render reads level 0 alone.
        if (stretch != nullptr) *stretch = 1.0;
    }
    mutable std::vector<Vector2> asked;

private:
    Vector2 shift_;
};

// 4 x 3 RGBA pixels whose red is 10 x column + row (rows from the top).
std::unique_ptr<QORPixmap> numbered() {
    auto p = std::make_unique<QORPixmap>(4, 3, QORPixmap::RGBA8);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            unsigned char* q = p->row(r) + 4 * c;
            q[0] = static_cast<unsigned char>(10 * c + r);
            q[1] = q[2] = 0;
            // Opaque alpha tells the source's top left pixel, whose red is 0, from a cleared
            // pixel, whose red is 0 too.
            q[3] = 255;
        }
    }
    return p;
}

std::vector<int> reds(const QORPixmap& p) {
    std::vector<int> v;
    for (int r = 0; r < p.height(); ++r) {
        for (int c = 0; c < p.width(); ++c) v.push_back(p.row(r)[4 * c]);
    }
    return v;
}

TEST(WarpRenderer, NearestCopiesSourcePixelsAndClearsOutside) {
    auto src = numbered();
    const struct {
        const char* what;
        Vector2 shift;
        std::vector<int> want;
    } cases[] = {
        {"identity", {0, 0}, {0, 10, 20, 30, 1, 11, 21, 31, 2, 12, 22, 32}},
        {"one right", {1, 0}, {10, 20, 30, 0, 11, 21, 31, 0, 12, 22, 32, 0}},
        {"one up", {0, 1}, {0, 0, 0, 0, 0, 10, 20, 30, 1, 11, 21, 31}},
    };
    // The shift is added to the sample point, so the picture moves the other way. With (1, 0)
    // column 0 reads source column 1 and gives 10, while column 3 falls outside and is cleared.
    // With (0, 1) the top row reads above the source, and row 1 shows source row 0.
    for (const auto& c : cases) {
        ShiftMap map(c.shift);
        std::unique_ptr<QORPixmap> out(WarpRenderer(map, QORRectangle(0, 0, 3, 4), 4, 3, false, 1.0).render(*src, nullptr));
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(reds(*out), c.want) << c.what;
        // Cleared pixels are zero in every byte, alpha too.
        if (c.want.back() == 0) {
            // Byte 15 of the last row is the alpha of its last pixel. Only the "one right" case
            // ends in 0, so only that case gets here.
            EXPECT_EQ(out->row(2)[4 * 3 + 3], 0) << c.what;
        }
    }
}

TEST(WarpRenderer, SamplesPixelCentresFromTheTopAndNeverFewerThanOnePixel) {
    auto src = numbered();
    for (bool filtered : {false, true}) {
        ShiftMap map(Vector2(0, 0));
        // The area's third value is its top and the fourth its right edge, so it is 4 wide and 3
        // high. Two columns are 2 apart with centres at x = 1 and 3; three rows have centres at y
        // = 2.5, 1.5 and 0.5. That makes six points, each asked for once.
        std::unique_ptr<QORPixmap> out(
            WarpRenderer(map, QORRectangle(0, 0, 3, 4), 2, 3, filtered, 1.0).render(*src, nullptr));
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(map.asked.size(), 6u);
        EXPECT_DOUBLE_EQ(map.asked[0].x, 1.0);
        EXPECT_DOUBLE_EQ(map.asked[0].y, 2.5) << "half a step below the top";
        EXPECT_DOUBLE_EQ(map.asked[5].y, 0.5);
        ShiftMap one(Vector2(0, 0));
        // Sizes of 0 and -2 are both raised to 1, and the single sample then sits in the middle of
        // the area, at x = 2.
        std::unique_ptr<QORPixmap> column(
            WarpRenderer(one, QORRectangle(0, 0, 3, 4), 0, -2, filtered, 1.0).render(*src, nullptr));
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->width(), 1);
        EXPECT_EQ(column->height(), 1);
        EXPECT_DOUBLE_EQ(one.asked.at(0).x, 2.0);
    }
}

TEST(WarpRenderer, FilteredSamplesLandOnTheSamePixelsAsNearest) {
    auto src = numbered();
    // For whole-pixel shifts the blend has nothing to mix: a centre at 2.5 less one half is 2 with
    // fraction 0, so the full weight falls on column 2, the pixel nearest would copy.
    for (const Vector2& shift : {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)}) {
        ShiftMap a(shift), b(shift);
        std::unique_ptr<QORPixmap> filtered(
            WarpRenderer(a, QORRectangle(0, 0, 3, 4), 4, 3, true, 1.0).render(*src, nullptr));
        std::unique_ptr<QORPixmap> nearest(
            WarpRenderer(b, QORRectangle(0, 0, 3, 4), 4, 3, false, 1.0).render(*src, nullptr));
        ASSERT_TRUE(filtered && nearest);
        // Whole-pixel shifts put every centre on a source centre: no row offset.
        EXPECT_EQ(reds(*filtered), reds(*nearest)) << shift.x << "," << shift.y;
    }
    // A footprint of two source pixels reads the half-size level.
    ShiftMap map(Vector2(0, 0));
    // The stretch of 1 times the oversampling of 2 gives a footprint of 2, and log2(2) = 1 selects
    // level 1 with fraction 0. The check asks only that the first pixel is not clear.
    std::unique_ptr<QORPixmap> coarse(
        WarpRenderer(map, QORRectangle(0, 0, 3, 4), 2, 2, true, 2.0).render(*src, nullptr));
    ASSERT_NE(coarse, nullptr);
    EXPECT_GT(coarse->row(0)[3], 0);
}

// Points scaled about the origin and shifted; the stretch grows along x and
// down the rows, with a few stretches that are not numbers.
class ZoomMap : public WarpMap {
public:
    ZoomMap(double zoom, Vector2 shift, double stretch_step) : zoom_(zoom), shift_(shift), step_(stretch_step) {}
    void set_transform(const Matrix44&) override {}
    double max_displacement() const override { return 0.0; }
    double oversampling() const override { return 1.0; }
    void map_point(Vector2& result, const Vector2& point, double* stretch) const override {
        result = point * zoom_ + shift_;
        if (stretch == nullptr) return;
        // The stretch depends on the size of y, not its sign. For x from 5 up to 6, or 22 up to
        // 23, it is not a number; such a footprint fails both comparisons in filter_group and
        // counts as 1, so the pixel reads level 0 alone.
        const double s = 0.3 + step_ * (point.x * point.x + 40.0 * std::fabs(point.y));
        *stretch = static_cast<int>(point.x) % 17 == 5 ? std::nan("") : s;
    }

private:
    double zoom_;
    Vector2 shift_;
    double step_;
};

TEST(WarpRenderer, FilteredRowsAgreeAtEverySimdLevel) {
    // Output widths matter as much as footprints: 83, 70 and 61 leave 3, 2 and 1 columns after
    // groups of four, which must go through the general row, while 40 leaves none. The 1 x 5 and 2
    // x 2 sources leave little or no room for a whole 2x2 block.
    const struct {
        const char* what;
        int kind;  // 0 wave, 1 grid, 2 zoom
        int src_w, src_h;
        QORRectangle area;
        int out_w, out_h;
        double oversampling;
    } cases[] = {
        {"wave, levels 0 and 1", 0, 83, 57, QORRectangle(0, 0, 83, 57), 83, 57, 1.0},
        {"grid, levels 0 to 2", 1, 64, 48, QORRectangle(0, 0, 64, 48), 70, 40, 2.0},
        {"wave over the edges", 0, 40, 30, QORRectangle(-12, -9, 55, 41), 61, 45, 1.5},
        {"zoom: every footprint, down to the last level", 2, 50, 38, QORRectangle(-2, -2, 52, 40), 54, 42, 1.0},
        {"zoom far out, folded", 2, 33, 9, QORRectangle(-30, -5, 70, 20), 40, 12, 1000.0},
        {"one level", 2, 1, 5, QORRectangle(0, 0, 1, 5), 6, 7, 1.0},
        {"two by two", 1, 2, 2, QORRectangle(-1, -1, 3, 3), 9, 9, 3.0},
    };
    for (const auto& c : cases) {
        QORPixmap src(c.src_w, c.src_h, QORPixmap::RGBA8);
        for (int r = 0; r < c.src_h; ++r) {
            for (int x = 0; x < 4 * c.src_w; ++x) src.row(r)[x] = static_cast<unsigned char>((x * 53 + r * 29) % 256);
        }
        std::unique_ptr<WarpMap> map;
        if (c.kind == 0) map = std::make_unique<RippleMap1D>(19.0, 25.0, 1.0, Vector2(c.src_w / 2.0, c.src_h / 3.0));
        if (c.kind == 1) map = std::make_unique<RippleMap2D>(13.0, -40.0, 1.2, Vector2(c.src_w / 3.0, c.src_h / 2.0));
        // With a step of 0.02 the stretch at (10.5, 0.5) is 0.3 + 0.02 x (110.25 + 20) = 2.905,
        // whose log2 is about 1.54, so that pixel blends levels 1 and 2. Neighbours soon differ in
        // level, which makes filter_group turn groups away.
        if (c.kind == 2) map = std::make_unique<ZoomMap>(0.8, Vector2(3.25, -1.5), 0.02);
        map->set_transform(Matrix44());
        const WarpRenderer renderer(*map, c.area, c.out_w, c.out_h, true, c.oversampling);
        std::unique_ptr<QORPixmap> plain;
        {
            // The inner braces end this override before the loop sets its own. The renderer was
            // built earlier, so the level has to take effect at render time for the comparison to
            // mean anything.
            const ScopedSimdLevel use(SimdLevel::NONE);
            plain.reset(renderer.render(src, nullptr));
        }
        ASSERT_NE(plain, nullptr) << c.what;
        for (SimdLevel level : {SimdLevel::SSE2, SimdLevel::AVX2}) {
            const ScopedSimdLevel use(level);
            std::unique_ptr<QORPixmap> out(renderer.render(src, nullptr));
            ASSERT_NE(out, nullptr) << c.what;
            for (int r = 0; r < c.out_h; ++r) {
                // Exact bytes can be asked for because the AVX2 kernel adds its four products in
                // the plain kernel's order, so each sum rounds alike. Reordering the sums in
                // either kernel could break this.
                ASSERT_EQ(std::memcmp(out->row(r), plain->row(r), 4 * size_t(c.out_w)), 0)
                    << c.what << ", level " << int(simd_level()) << ", row " << r;
            }
        }
    }
}

}  // namespace
