// The operations of DGImage through their generic paths (engines bypassed), and
// the dispatch to operation engines.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DGImage.h"
#include "DGOpEngine.h"
#include "DGRegistry.h"
#include "DGTables.h"
#include "Matrix.h"
#include "dg_test_support.h"

// googletest finds this printer by argument-dependent lookup, which searches the namespace of
// DGPixel and ignores the using-directive implied by an unnamed namespace. Moved into the one
// below, it would no longer be found and failed comparisons of DGPixel would lose their readable
// form.
static void PrintTo(const DGPixel& p, std::ostream* os) { *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")"; }

namespace {

using Pixel = std::array<uint8_t, 4>;
// A pixel counts as written as soon as one of its bytes differs from this. Pattern pixels can't be
// mistaken for it, because their fourth byte is 255.
constexpr uint8_t kSentinel = 0xA5;

// Source pixel (x, row) of a pattern image: distinct, premultiplied, opaque.
Pixel pattern(int x, int row) { return {uint8_t(x * 16 + row), uint8_t(row * 16 + x), uint8_t(x ^ row), 255}; }

// Rows are counted as in memory, from the top, while the drawing calls place images with y up. For
// example pattern(4, 9) gives {73, 148, 13, 255}. The first channel stays distinct while both
// coordinates are below 16; larger images wrap round in the byte.
void fill_pattern(DGImage& image) {
    for (int row = 0; row < image.height(); ++row)
        for (int x = 0; x < image.width(); ++x) {
            const Pixel p = pattern(x, row);
            dgt::set_rgba(image, x, row, p[0], p[1], p[2], p[3]);
        }
}

// Marks size_bytes in full rather than pixel by pixel, so it works for whatever pixel size the
// destination type has.
void fill_sentinel(DGImage& image) {
    std::memset(image.record().data, kSentinel, static_cast<size_t>(image.record().size_bytes));
}

// Meaningful only after fill_sentinel on the same image. The row is a memory row, so callers that
// think in y up go through mrow first.
bool untouched(DGImage& image, int x, int row) {
    const uint8_t* p = dgt::at(image, x, row);
    for (int i = 0; i < image.record().bytes_per_pixel; ++i)
        if (p[i] != kSentinel) return false;
    return true;
}

// Memory row of destination pixel row y (y up).
int mrow(DGImage& image, int y) { return image.height() - 1 - y; }

// Holds stderr from construction until text() is called. Call text() exactly once for each object,
// even when the output is of no interest: it is what ends the capture, and googletest aborts when
// a second capture of stderr starts while one is open.
struct Capture {
    Capture() { testing::internal::CaptureStderr(); }
    std::string text() { return testing::internal::GetCapturedStderr(); }
};

// ---- Fake operation engines for the dispatch tests --------------------------------------------

struct Calls {
    // One entry per engine call in call order, written as tag, colon, slot, such as "1:drawAt".
    std::vector<std::string> names;
    bool decline = false;  // set not_handled in every slot
    // Size of the destination record of the latest call; earlier sizes are overwritten.
    int dst_width = 0, dst_height = 0;
};
// Global because the library creates the engines itself through a factory, which leaves a test no
// object to ask. Dispatch::SetUp clears it before each test, and a test that checks two phases
// clears it again in between.
Calls calls;

// An engine that draws nothing real: it logs the slot it was called through and either declines or
// stamps the destination. Tag tells apart engines registered under different keys at the same
// time.
template <int Tag>
class FakeEngine : public DGOpEngine {
public:
    explicit FakeEngine(DGImage& image) : DGOpEngine(image) {}
    // Logging comes before the decision to decline, so a declined call still appears in names. The
    // stamp is confined to directly accessible four-byte pixels; with an eight-byte destination
    // such as kDst a call leaves its trace in the log alone.
    void note(const char* slot, DGImageRecord& dst) {
        calls.names.push_back(std::to_string(Tag) + ":" + slot);
        calls.dst_width = dst.width;
        calls.dst_height = dst.height;
        // Setting not_handled_ tells the dispatcher to carry on with the generic path, or to
        // report a failure where that path can't reach the pixels.
        if (calls.decline) not_handled_ = 1;
        else if (dst.data && !(dst.flags & DG_NO_DIRECT_ACCESS) && dst.bytes_per_pixel == 4)
            std::memset(dst.data, 0x11, static_cast<size_t>(dst.size_bytes));  // the engine's mark
    }
    void convert(DGImageRecord& d) override { note("convert", d); }
    void reduceBy(DGImageRecord& d, int, int) override { note("reduceBy", d); }
    void drawAt(DGImageRecord& d) override { note("drawAt", d); }
    void drawIn(DGImageRecord& d, double, double, double, double) override { note("drawIn", d); }
    void drawAffine(DGImageRecord& d, double, double, double, double, double, double) override {
        note("drawAffine", d);
    }
    void drawTransformed(DGImageRecord& d, const Matrix33&) override { note("drawTransformed", d); }
    void compositeAt(DGImageRecord& d) override { note("compositeAt", d); }
    void compositeAtReplace(DGImageRecord& d) override { note("compositeAtReplace", d); }
    void compositeIn(DGImageRecord& d, double, double, double, double) override { note("compositeIn", d); }
    void compositeAffine(DGImageRecord& d, double, double, double, double, double, double) override {
        note("compositeAffine", d);
    }
    // The invert argument is folded into the logged name so that a test can check it was passed
    // through. The flag is raised without regard to calls.decline, which lets the matte test show
    // that no failure message follows from it.
    void matteAt(DGImageRecord& d, int invert) override {
        note(invert ? "matteAt invert" : "matteAt", d);
        not_handled_ = 1;  // never examined for mattes
    }
};

// A factory is handed nothing but the image, so it can't be told which registration it serves.
// Instantiating one function per Tag gives each registration its own. The engine comes back as a
// plain new pointer, for the caller to own.
template <int Tag>
DGOpEngine* make_fake(DGImage& image) {
    return new FakeEngine<Tag>(image);
}

// Registers an engine for the life of the object and puts back what was there.
class ScopedEngine {
public:
    // Registering returns whatever held the key before, or null when the key was free. The
    // registry keeps the address of registration_ rather than a copy, so this object has to stay
    // alive and in place while it is registered.
    ScopedEngine(DGEngineFactory factory, int dst, int src, int variant)
        : registration_(factory, dst, src, variant), previous_(register_op_engine(registration_)) {}
    // A key that was free is emptied again rather than left pointing at a member about to be
    // destroyed; a key that was taken gets its former registration back.
    ~ScopedEngine() {
        if (previous_) register_op_engine(*previous_);
        else remove_op_engine(registration_);
    }

private:
    // Must stay declared before previous_: members are initialised in declaration order, and the
    // initialiser of previous_ registers this object.
    DGOpRegistration registration_;
    const DGOpRegistration* previous_;
};

// A pair that no engine of the system serves.
constexpr int kDst = DG_ABGR16, kSrc = DG_GREY_ALPHA16;

// Fixture for tests that read the call log. They leave engines enabled, unlike most of the Generic
// tests, which hold a DGOpEngineBypass.
class Dispatch : public testing::Test {
protected:
    void SetUp() override { calls = Calls(); }
};

}  // namespace

// ---- Placed drawing -------------------------------------------------------------------------

TEST(GenericDrawAt, ClipsThePlacementAndReadsFromTheCutColumn) {
    // While this object lives, drawing passes over the registered engines; a call made under it
    // leaves no entry in the log of a registered fake. Declaring it first puts the whole test on
    // the generic path.
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 10, 10), dst(DG_RGBA8, nullptr, 100, 100);
    fill_pattern(src);
    fill_sentinel(dst);
    // Four of the ten source columns fall left of the destination, so 10 - 4 = 6 remain and
    // reading starts at source column 4. That column is what placement_x() reports, not a position
    // in the destination.
    EXPECT_EQ(src.drawAt(-4, 3, dst.bitmap()), 1);
    EXPECT_EQ(src.clipped_width(), 6);
    EXPECT_EQ(src.clipped_height(), 10);
    EXPECT_EQ(src.placement_x(), 4);
    int written = 0;
    for (int row = 0; row < 100; ++row)
        for (int x = 0; x < 100; ++x) {
            // Turns the memory row into y up. The placement covers y 3 to 12, so y 12 shows source
            // row 0 and y 3 shows source row 9, hence 12 - y below.
            const int y = 99 - row;
            if (x < 6 && y >= 3 && y < 13) {
                ++written;
                EXPECT_EQ(dgt::rgba(dst, x, row), pattern(x + 4, 12 - y)) << x << "," << y;
            } else {
                // ASSERT rather than EXPECT: a stray write could affect thousands of pixels, and
                // the first one is enough to report.
                ASSERT_TRUE(untouched(dst, x, row)) << x << "," << y;
            }
        }
    // Six columns by ten rows. The count makes sure the loop really met the covered area.
    EXPECT_EQ(written, 60);
}

TEST(GenericDrawAt, OutsideTheClipTouchesNothingAndSucceeds) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 10, 10), dst(DG_RGBA8, nullptr, 40, 40);
    fill_pattern(src);
    fill_sentinel(dst);
    // The clip spans 20 to 29 in both directions, the upper bound being exclusive.
    dst.bitmap().set_clip(20, 20, 10, 10);
    const std::vector<uint8_t> before = dgt::bytes_of(dst);
    // The placements lie below and left of the clip, exactly on its exclusive upper corner, level
    // with it but ending at column 14, and far off to the left and the top. A draw with nothing to
    // do still returns 1; 0 is kept for calls that are refused.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {30, 30}, {5, 25}, {-100, 20}, {20, 200}})
        EXPECT_EQ(src.drawAt(x, y, dst.bitmap()), 1);
    EXPECT_EQ(dgt::bytes_of(dst), before);
    // A partly covering placement writes only inside the clip.
    src.drawAt(15, 15, dst.bitmap());
    // The ten by ten placement at 15 overlaps the clip in columns and rows 20 to 24. Comparing
    // both conditions for equality catches missing writes inside those 25 pixels as well as extra
    // ones outside.
    for (int row = 0; row < 40; ++row)
        for (int x = 0; x < 40; ++x) {
            const int y = 39 - row;
            const bool in_clip = x >= 20 && x < 30 && y >= 20 && y < 30;
            const bool under = x >= 15 && x < 25 && y >= 15 && y < 25;
            EXPECT_EQ(untouched(dst, x, row), !(in_clip && under)) << x << "," << y;
        }
}

TEST(GenericDrawAt, HonoursTheSourceRectangleEvenAnUnclampedOne) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 8, 6), dst(DG_RGBA8, nullptr, 20, 20);
    fill_pattern(src);
    fill_sentinel(dst);
    // Columns 2 to 4 and source rows 1 and 2, counted from the top. The rectangle's lower left
    // corner lands on the placement point, so destination y 0 reads source row 2 and y 1 reads
    // source row 1.
    src.set_source_rect(2, 1, 3, 2);
    src.drawAt(0, 0, dst.bitmap());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dgt::rgba(dst, x, mrow(dst, y)), pattern(2 + x, 1 + (1 - y)));
    // The first column and the first row past the three by two rectangle, where reading too far
    // would show first.
    EXPECT_TRUE(untouched(dst, 3, mrow(dst, 0)));
    EXPECT_TRUE(untouched(dst, 0, mrow(dst, 2)));
    // The base class stores a rectangle unclamped; the operation keeps to the image.
    DGImage dst2(DG_RGBA8, nullptr, 20, 20);
    fill_sentinel(dst2);
    // Calls the base version on purpose, to get a rectangle past the clamping of DGImage. From (6,
    // 4) an 8 x 6 image has columns 6 and 7 and rows 4 and 5 left, so 100 x 100 has to shrink to 2
    // x 2.
    src.DGRegion::set_source_rect(6, 4, 100, 100);
    src.drawAt(0, 0, dst2.bitmap());
    EXPECT_EQ(src.clipped_width(), 2);
    EXPECT_EQ(src.clipped_height(), 2);
    // Destination y 0 is the bottom of the cut rectangle, source row 5, and x 1 is its second
    // column, 7.
    EXPECT_EQ(dgt::rgba(dst2, 1, mrow(dst2, 0)), pattern(7, 5));
}

TEST(GenericCompositeAt, BlendsReplacesAndCopiesOpaqueLayouts) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 3, 1), dst(DG_RGBA8, nullptr, 3, 1);
    dgt::set_rgba(src, 0, 0, 0, 0, 0, 0);        // transparent
    dgt::set_rgba(src, 1, 0, 1, 0, 0, 1);        // barely there
    dgt::set_rgba(src, 2, 0, 100, 50, 0, 128);   // half
    // Each composite changes the destination, so it is set back to opaque light grey before the
    // next one.
    auto reset = [&] {
        for (int x = 0; x < 3; ++x) dgt::set_rgba(dst, x, 0, 200, 200, 200, 255);
    };
    reset();
    src.compositeAt(0, 0, dst.bitmap());
    EXPECT_EQ(dgt::rgba(dst, 0, 0), (Pixel{200, 200, 200, 255}));
    // Premultiplied blending: the source is added to the destination times (255 - 128) / 255. A
    // channel of 200 keeps about 99.6, so red is 100 + 99.6, green 50 + 99.6 and blue 0 + 99.6,
    // rounded to 200, 150 and 100.
    EXPECT_EQ(dgt::rgba(dst, 2, 0), (Pixel{200, 150, 100, 255}));
    reset();
    src.compositeAt(0, 0, dst.bitmap(), true);
    EXPECT_EQ(dgt::rgba(dst, 0, 0), (Pixel{200, 200, 200, 255}));  // alpha 0 leaves the pixel
    EXPECT_EQ(dgt::rgba(dst, 1, 0), (Pixel{1, 0, 0, 1}));          // any other alpha replaces it
    EXPECT_EQ(dgt::rgba(dst, 2, 0), (Pixel{100, 50, 0, 128}));
    // A source without alpha is drawn, not blended (and replace is ignored).
    DGImage rgb(DG_RGB8, nullptr, 1, 1);
    // Three bytes per pixel and no alpha, so the channels are written directly. The result has to
    // come out with alpha 255.
    uint8_t* p = dgt::at(rgb, 0, 0);
    p[0] = 10, p[1] = 20, p[2] = 30;
    reset();
    rgb.compositeAt(1, 0, dst.bitmap());
    EXPECT_EQ(dgt::rgba(dst, 1, 0), (Pixel{10, 20, 30, 255}));
}

TEST(GenericDrawAt, FiveBitDestinationsDitherWithThePlacementsPhases) {
    DGOpEngineBypass generic;
    // The phases belong to the placement: moving the same image by one pixel changes which table
    // entries it meets. The placement (5, 2) has different coordinates, so swapped row and column
    // phases would show.
    DGImage src(DG_RGBA8, nullptr, 4, 3), dst(DG_RGB555, nullptr, 16, 16);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 4; ++x) dgt::set_rgba(src, x, row, 132, 132, 132, 255);
    src.drawAt(5, 2, dst.bitmap());
    const uint32_t* D = dg_dither_table();
    // Row phase from y_start (the lowest row) for the top row written, then one per row
    // down; column phase from x_start, stepping back one per pixel.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            // The top row written is y 4, yet its row phase is 2, the y of the placement. Pixel
            // (5, 4) therefore uses phases 2 and 5, while pixel (8, 2), three columns right and
            // two rows down, uses 4 and 2.
            const int q = 2 + j, p = 5 - i;
            const int level = dg_dither(D, q, p, 132);
            // Shifting by 10 leaves the top five-bit field, and bit 15 has to be clear for the
            // match. The source is grey, so checking one channel is enough for the phases.
            EXPECT_EQ(dgt::word16(dst, 5 + i, mrow(dst, 4) + j) >> 10, level) << i << "," << j;
        }
}

TEST(GenericDrawAt, NullMemoryIsRefused) {
    DGImage src(DG_RGBA8, nullptr, 2, 2);
    // A bitmap built on a copy of a valid record with its data pointer cleared: type and size are
    // plausible, and the pointer alone is what makes both calls return 0.
    DGImageRecord rec = src.record();
    rec.data = nullptr;
    DGBitmap empty(rec);
    EXPECT_EQ(src.drawAt(0, 0, empty), 0);
    EXPECT_EQ(src.drawIn(0, 0, 5, 5, empty), 0);
}

// ---- Scaled drawing --------------------------------------------------------------------------

TEST(GenericDrawIn, NearestPixelScalingAndRounding) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 4, 4);
    fill_pattern(src);
    {
        DGImage dst(DG_RGBA8, nullptr, 8, 8);
        src.drawIn(0, 0, 8, 8, dst.bitmap());  // 2 x 2 blocks
        // Sampling takes the source pixel under the destination pixel's centre: x 3 has its centre
        // at 3.5, which is 1.75 in the source, so column 1, the same as 3 / 2.
        for (int row = 0; row < 8; ++row)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(dgt::rgba(dst, x, row), pattern(x / 2, row / 2));
    }
    {
        DGImage big(DG_RGBA8, nullptr, 8, 8), dst(DG_RGBA8, nullptr, 4, 4);
        fill_pattern(big);
        // Halving puts the centre of destination column x at 2 * (x + 0.5) = 2x + 1, exactly on a
        // boundary between source columns, and the column to its right is taken.
        big.drawIn(0, 0, 4, 4, dst.bitmap());  // columns and rows 1, 3, 5, 7
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(dgt::rgba(dst, x, row), pattern(2 * x + 1, 2 * row + 1));
    }
    // Drawn at the image's own size: drawAt at the rounded place, halves away from zero.
    struct Case {
        double x;
        int left;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {-0.5, -1}};
    for (const Case& c : cases) {
        DGImage dst(DG_RGBA8, nullptr, 12, 4);
        fill_sentinel(dst);
        // Width and height equal those of the source, so nothing is scaled and the fraction only
        // decides the rounding. At -2.5 the image goes to -3, and destination column 0 shows
        // source column 3.
        src.drawIn(c.x, 0, 4, 4, dst.bitmap());
        for (int x = 0; x < 12; ++x) {
            const int column = x - c.left;
            if (column >= 0 && column < 4) EXPECT_EQ(dgt::rgba(dst, x, 0), pattern(column, 0)) << c.x;
            else EXPECT_TRUE(untouched(dst, x, 0)) << c.x << " at " << x;
        }
    }
    DGImage dst(DG_RGBA8, nullptr, 4, 4);
    src.set_source_rect(0, 0, 0, 0);
    // The base setter stores the rectangle as given. A width of 0 is enough to make the source
    // empty although the height is 4, and drawIn then returns 0, unlike a draw that is merely
    // clipped away.
    src.DGRegion::set_source_rect(0, 0, 0, 4);
    EXPECT_EQ(src.drawIn(0, 0, 2, 2, dst.bitmap()), 0);  // empty source rectangle
}

TEST(GenericDrawIn, ExactHalfwayBoundariesStayInsideTheSource) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 10, 10), dst(DG_RGBA8, nullptr, 30, 30);
    fill_pattern(src);
    // Pixel 20 has its centre at 20.5, which maps to (20.5 - 0.5) / 2 = 10, one past the last
    // column. The destination is wider than the drawing, so clipping doesn't hide the case; the
    // sample itself has to be held to column 9.
    src.drawIn(0.5, 0.5, 20, 20, dst.bitmap());
    // At y 1 the centre 1.5 maps to 0.5 above the source's bottom edge, which is its last memory
    // row, 9.
    EXPECT_EQ(dgt::rgba(dst, 20, mrow(dst, 1)), pattern(9, 9));
}

TEST(GenericDrawIn, CompositeInReplaceLeavesUnderTransparentPixels) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 2, 1), dst(DG_RGBA8, nullptr, 4, 1);
    dgt::set_rgba(src, 0, 0, 0, 0, 0, 0);
    dgt::set_rgba(src, 1, 0, 9, 8, 7, 6);
    for (int x = 0; x < 4; ++x) dgt::set_rgba(dst, x, 0, 200, 200, 200, 255);
    // Doubling the width makes destination columns 0 and 1 read the clear pixel and columns 2 and
    // 3 the other one. With replace set, that one is stored as it is, although its alpha is just
    // 6.
    src.compositeIn(0, 0, 4, 1, dst.bitmap(), true);
    EXPECT_EQ(dgt::rgba(dst, 1, 0), (Pixel{200, 200, 200, 255}));
    EXPECT_EQ(dgt::rgba(dst, 2, 0), (Pixel{9, 8, 7, 6}));
}

// ---- Affine and projective drawing -------------------------------------------------------------

TEST(GenericDrawAffine, UprightRectangleIsTheScaledDraw) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 5, 4), a(DG_RGBA8, nullptr, 30, 20), b(DG_RGBA8, nullptr, 30, 20);
    fill_pattern(src);
    // The six numbers are where the source's lower left, upper left and upper right corners go.
    // Here they span an upright 20 x 10 rectangle at the origin. Neither destination is filled
    // first, so the comparison relies on new images starting with equal contents.
    src.drawAffine(0, 0, 0, 10, 20, 10, a.bitmap());
    src.drawIn(0, 0, 20, 10, b.bitmap());
    EXPECT_EQ(dgt::bytes_of(a), dgt::bytes_of(b));
}

TEST(GenericDrawAffine, QuarterTurnMapsEveryPixel) {
    DGOpEngineBypass generic;
    // (x, y) -> (3 - y, x): the source's left edge lies along the bottom.
    DGImage src(DG_RGBA8, nullptr, 4, 3), dst(DG_RGBA8, nullptr, 3, 4);
    fill_pattern(src);
    fill_sentinel(dst);
    // The lower left corner goes to (3, 0), the upper left to (0, 0) and the upper right to (0,
    // 4). Walking up the destination therefore walks along a source row, and walking right walks
    // down the source rows: destination (2, 3) shows column 3 of row 2.
    EXPECT_EQ(src.drawAffine(3, 0, 0, 0, 0, 4, dst.bitmap()), 1);
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 3; ++dx) EXPECT_EQ(dgt::rgba(dst, dx, mrow(dst, dy)), pattern(dy, dx)) << dx << "," << dy;
}

TEST(GenericDrawAffine, RotatedDrawLeavesCornersOutsideTheSource) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 8, 8), dst(DG_RGBA8, nullptr, 16, 16);
    fill_pattern(src);
    fill_sentinel(dst);
    // 45 degrees about the centre (8, 8) of the destination.
    const double r = 4 * std::sqrt(2.0);
    // An 8 x 8 square has a half diagonal of 4 * sqrt(2), about 5.66, so these corners put the
    // turned square's points straight below, left of and above the centre.
    src.drawAffine(8, 8 - r, 8 - r, 8, 8, 8 + r, dst.bitmap());
    // The centre of pixel (2, 2) is 5.5 away from the middle in both directions. The sum, 11,
    // exceeds the 5.66 the diamond reaches, yet the pixel lies well within its bounding box, so a
    // draw that filled the box would be caught.
    EXPECT_TRUE(untouched(dst, 2, mrow(dst, 2)));
    EXPECT_TRUE(untouched(dst, 13, mrow(dst, 13)));
    EXPECT_FALSE(untouched(dst, 8, mrow(dst, 8)));
}

TEST(GenericDrawAffine, DegenerateCornersDrawNothing) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 4, 4), dst(DG_RGBA8, nullptr, 8, 8);
    fill_pattern(src);
    fill_sentinel(dst);
    const std::vector<uint8_t> before = dgt::bytes_of(dst);
    struct Case {
        double p[6];
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}},                // all at the origin
        {{1, 2, 2, 4, 3, 6}},                // collinear with the origin
        {{0, 1, 1, 2, 2, 3}},                // collinear, not through the origin
        {{5, 5, 5, 5, 5, 5}},                // one point
        {{0, 0, 0, NAN, 4, 4}},              // not a number
        {{0, 0, 1e300, 1e300, 2e300, 0}},    // beyond any raster: no set-up
    };
    // Both entry points are tried with each set of corners, and the destination is compared once
    // after all of them.
    for (const Case& c : cases) {
        src.drawAffine(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], dst.bitmap());
        src.compositeAffine(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], dst.bitmap());
    }
    EXPECT_EQ(dgt::bytes_of(dst), before);
    // Corners on one line are refused with 0 even when the line misses the origin, so the area has
    // to be worked out from differences between corners, not from the corner values alone.
    EXPECT_EQ(src.drawAffine(0, 1, 1, 2, 2, 3, dst.bitmap()), 0);
}

TEST(GenericDrawTransformed, AffineMatricesAreTheAffineDraw) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 6, 5), a(DG_RGBA8, nullptr, 24, 24), b(DG_RGBA8, nullptr, 24, 24);
    fill_pattern(src);
    // The matrix maps a source point (x, y), y up, to (1.5x + 0.3y + 4, -0.2x + 1.2y + 6). The
    // three corners come out as (4, 6), (5.5, 12) and (14.5, 10.8).
    const Matrix33 m(1.5, 0.3, 4, -0.2, 1.2, 6, 0, 0, 1);
    src.drawTransformed(m, a.bitmap());
    // Corners (0, 0), (0, 5), (6, 5) mapped through m.
    src.drawAffine(4, 6, 4 + 0.3 * 5, 6 + 1.2 * 5, 4 + 1.5 * 6 + 0.3 * 5, 6 - 0.2 * 6 + 1.2 * 5, b.bitmap());
    EXPECT_EQ(dgt::bytes_of(a), dgt::bytes_of(b));
    // The 4x4 form uses rows and columns 0, 1 and 3.
    Matrix44 m4;
    // The elements not assigned keep what the default constructor gives them, so equality with the
    // 3 x 3 draw also depends on the bottom row starting out as that of an affine matrix.
    m4.elem(0, 0) = 1.5, m4.elem(0, 1) = 0.3, m4.elem(0, 3) = 4;
    m4.elem(1, 0) = -0.2, m4.elem(1, 1) = 1.2, m4.elem(1, 3) = 6;
    m4.elem(2, 2) = 7;  // depth is dropped
    DGImage c(DG_RGBA8, nullptr, 24, 24);
    src.drawTransformed(m4, c.bitmap());
    EXPECT_EQ(dgt::bytes_of(a), dgt::bytes_of(c));
}

TEST(GenericDrawTransformed, ProjectiveNearIdentityCopiesAndSingularDrawsNothing) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 6, 5), dst(DG_RGBA8, nullptr, 6, 5);
    fill_pattern(src);
    fill_sentinel(dst);
    // The tiny entry in the bottom row makes the matrix projective without moving anything
    // visibly: at x 6 the divisor is 1 + 6e-9, a shift of a few hundred-millionths of a pixel, so
    // each centre still samples its own pixel.
    EXPECT_EQ(src.drawTransformed(Matrix33(1, 0, 0, 0, 1, 0, 1e-9, 0, 1), dst.bitmap()), 1);
    EXPECT_EQ(dgt::bytes_of(dst), dgt::bytes_of(src));
    DGImage untouched_dst(DG_RGBA8, nullptr, 6, 5);
    fill_sentinel(untouched_dst);
    const std::vector<uint8_t> before = dgt::bytes_of(untouched_dst);
    // The first two rows agree in their leading entries, which makes the determinant 0. A matrix
    // that can't be inverted draws nothing and still returns 1, whereas drawAffine returns 0 for
    // collinear corners.
    EXPECT_EQ(src.drawTransformed(Matrix33(1, 1, 0, 1, 1, 0, 1e-3, 0, 1), untouched_dst.bitmap()), 1);
    EXPECT_EQ(src.drawTransformed(Matrix33(0, 0, 0, 0, 0, 0, 0, 0, 0), untouched_dst.bitmap()), 1);
    EXPECT_EQ(dgt::bytes_of(untouched_dst), before);
}

TEST(GenericDrawTransformed, AnImageWithoutColumnsDrawsNothing) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 0, 5), dst(DG_RGBA8, nullptr, 8, 8);
    fill_sentinel(dst);
    const std::vector<uint8_t> before = dgt::bytes_of(dst);
    // Part of the plane lies behind the viewer, so the whole destination is visited.
    src.drawTransformed(Matrix33(1, 0, 0, 0, 1, 0, -1, 0, 1), dst.bitmap());
    // The same draw again with filtering on, so that both ways of sampling meet a source with no
    // pixel to read.
    dst.bitmap().set_filtered(true);
    src.drawTransformed(Matrix33(1, 0, 0, 0, 1, 0, -1, 0, 1), dst.bitmap());
    EXPECT_EQ(dgt::bytes_of(dst), before);
}

TEST(GenericDrawTransformed, PixelsBehindTheViewerAreLeft) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 10, 10), dst(DG_RGBA8, nullptr, 20, 20);
    fill_pattern(src);
    fill_sentinel(dst);
    // N maps destination pixels back to the source; where its w' is negative the
    // nearest source pixel would still lie inside for some pixels.
    const Matrix33 N(0.5, 1, -10, -0.5, -0.5, 10, 0.2, -0.1, -2);
    // drawTransformed takes the map from source to destination, so the wanted backward map N is
    // inverted first. If that failed, the matrix would not describe the intended view, hence the
    // ASSERT.
    Matrix33 m = N;
    ASSERT_TRUE(m.invert());
    src.drawTransformed(m, dst.bitmap());
    int behind = 0, drawn = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // The bottom row of N at this pixel, which is w' of the backward map. At (0, 0) it is
            // -2, behind the viewer; at (19, 0) it is 1.8, in front.
            const double den = 0.2 * x - 0.1 * y - 2;
            // So close to zero, rounding in the two inversions may decide the sign, so these
            // pixels are not judged.
            if (std::fabs(den) < 1e-6) continue;
            // Within this raster the divisor stays below 2, so the reciprocal is under the limit
            // exactly when the divisor is negative.
            if (1 / den < 1e-6) {
                ++behind;
                ASSERT_TRUE(untouched(dst, x, mrow(dst, y))) << x << "," << y;
            } else if (!untouched(dst, x, mrow(dst, y))) {
                ++drawn;
            }
        }
    // Without these two counts the loop could pass when the view had no pixel behind the viewer or
    // when nothing was drawn at all.
    EXPECT_GT(behind, 0);
    EXPECT_GT(drawn, 10);
}

// ---- Filtered (bilinear) drawing ------------------------------------------------------------------

TEST(GenericFiltered, WholePixelOffsetReproducesTheSourceAndClearsTheRing) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 4, 4), dst(DG_RGBA8, nullptr, 10, 10);
    fill_pattern(src);
    fill_sentinel(dst);
    dst.bitmap().set_filtered(true);
    // The corners describe a 4 x 4 square at (2, 3), a plain shift without scaling. Each
    // destination centre then falls on a source centre, and the bilinear weights single out one
    // pixel.
    src.drawAffine(2, 3, 2, 7, 6, 7, dst.bitmap());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const int row = mrow(dst, y);
            if (x >= 2 && x < 6 && y >= 3 && y < 7) {
                EXPECT_EQ(dgt::rgba(dst, x, row), pattern(x - 2, 6 - y));
            } else if (x >= 1 && x < 7 && y >= 2 && y < 8) {
                // The one-pixel border of 20 pixels samples just outside the source, which counts
                // as transparent. Drawing stores that result instead of blending it, so the
                // sentinel is replaced by zeros.
                EXPECT_EQ(dgt::rgba(dst, x, row), (Pixel{0, 0, 0, 0}));
            } else {
                EXPECT_TRUE(untouched(dst, x, row)) << x << "," << y;
            }
        }
}

// A filtered shift by whole pixels reads its pixels straight: what it lays
// down is the unfiltered placement's, with the clear ring when drawing, for
// each depth pair (widened, narrowed, alpha or none) and offsets that put the
// source across every edge of the destination.
TEST(GenericFiltered, WholePixelShiftsMatchThePlacementAtEveryDepth) {
    DGOpEngineBypass generic;
    const int pairs[][2] = {{DG_RGBA16, DG_RGBA16}, {DG_RGBA16, DG_RGB16}, {DG_RGBA8, DG_RGBA16},
                            {DG_RGBA16, DG_RGBA8},  {DG_RGB16, DG_RGBA16}, {DG_RGB8, DG_RGBA8},
                            {DG_RGBA8, DG_RGBA8}};
    // For a 5 x 4 source in a 9 x 8 raster: -6 is wholly outside, -1 cuts the left or bottom, 0
    // leaves the ring off the raster, 3 fits inside, and 7 cuts the right or top.
    const int offsets[] = {-6, -1, 0, 3, 7};
    constexpr int kW = 9, kH = 8, kSw = 5, kSh = 4;
    // Mode 0 draws, mode 1 composites and mode 2 composites with replace.
    for (const auto& pair : pairs)
        for (int mode = 0; mode < 3; ++mode)
            for (int ox : offsets)
                for (int oy : offsets) {
                    SCOPED_TRACE(testing::Message() << pair[0] << " into " << pair[1] << " mode " << mode << " at "
                                                    << ox << "," << oy);
                    DGImage src(pair[0], nullptr, kSw, kSh), shifted(pair[1], nullptr, kW, kH),
                        placed(pair[1], nullptr, kW, kH);
                    // The seed changes with offset and mode to vary the source bytes. A negative
                    // sum simply wraps in the conversion to unsigned.
                    dgt::fill_bytes(src, uint32_t(ox * 31 + oy * 7 + mode + 1));
                    // Some pixels clear and some opaque, so both short cuts of the blend are taken.
                    const int alpha_bytes = src.record().bits_per_channel == 16 ? 2 : 1;
                    // Columns 0, 2 and 4 get alpha 0 or full alpha, while 1 and 3 keep their
                    // random one. The colours are left alone, so some exceed their alpha and the
                    // shift has to carry them through unchanged as well.
                    if (src.record().channels == 4)
                        for (int row = 0; row < kSh; ++row)
                            for (int x = 0; x < kSw; x += 2)
                                std::memset(dgt::at(src, x, row) + 3 * alpha_bytes, (x + row) % 4 == 0 ? 0 : 0xFF,
                                            alpha_bytes);
                    // The same seed gives both destinations identical contents, so a difference
                    // afterwards can only come from the drawing.
                    dgt::fill_bytes(shifted, 99);
                    dgt::fill_bytes(placed, 99);
                    shifted.bitmap().set_filtered(true);
                    if (mode == 0) {
                        src.drawAffine(ox, oy, ox, oy + kSh, ox + kSw, oy + kSh, shifted.bitmap());
                        src.drawAt(ox, oy, placed.bitmap());
                        // The ring just off the source is written clear.
                        for (int y = oy - 1; y <= oy + kSh; ++y)
                            for (int x = ox - 1; x <= ox + kSw; ++x) {
                                // The placed image has no ring of its own, so it is cleared by
                                // hand here, leaving out the parts that fall off the raster.
                                const bool ring = x < ox || x >= ox + kSw || y < oy || y >= oy + kSh;
                                if (ring && x >= 0 && x < kW && y >= 0 && y < kH)
                                    std::memset(dgt::at(placed, x, mrow(placed, y)), 0,
                                                size_t(placed.record().bytes_per_pixel));
                            }
                    } else {
                        // No ring is added in these modes: a transparent sample leaves the
                        // destination as it was, whether blended or put with replace.
                        src.compositeAffine(ox, oy, ox, oy + kSh, ox + kSw, oy + kSh, shifted.bitmap(), mode == 2);
                        src.compositeAt(ox, oy, placed.bitmap(), mode == 2);
                    }
                    EXPECT_EQ(dgt::bytes_of(shifted), dgt::bytes_of(placed));
                }
}

// Placing 16-bit RGBA over or onto 16-bit RGBA or RGB works on whole runs:
// each pixel must still be what the destination's one-pixel slot makes of it,
// for clear, opaque, partial and over-bright (colour above alpha) pixels alike.
TEST(GenericPlaced, Rgba16RunsMatchTheOnePixelSlots) {
    DGOpEngineBypass generic;
    constexpr int kW = 37, kH = 5;
    for (int type : {DG_RGBA16, DG_RGB16})
        for (bool replace : {false, true}) {
            SCOPED_TRACE(testing::Message() << type << (replace ? " put" : " over"));
            // The destinations are four columns wider and two rows taller than the source, so a
            // run that goes past its end on any side changes bytes the slots never touch.
            DGImage src(DG_RGBA16, nullptr, kW, kH), run(type, nullptr, kW + 4, kH + 2),
                slots(type, nullptr, kW + 4, kH + 2);
            dgt::fill_bytes(src, 5);
            dgt::fill_bytes(run, 6);
            dgt::fill_bytes(slots, 6);
            dgt::Bytes pick(7);
            for (int row = 0; row < kH; ++row)
                for (int x = 0; x < kW; ++x) {
                    // Clear, opaque, just short of either, or anything.
                    const int k = pick.below(5), alphas[] = {0, 65535, 1 + pick.below(300), 65534 - pick.below(300)};
                    // One pixel in five, k 4, keeps its random alpha. The colours stay random in
                    // each case, which is where the over-bright pixels come from.
                    if (k < 4) dgt::set_word16(src, x, row, 3, alphas[k]);
                }
            src.compositeAt(2, 1, run.bitmap(), replace);
            // One engine reads the source and the other writes the reference image. Each has to be
            // prepared before its first get or seek.
            std::unique_ptr<DGOpEngine> from = src.make_pixel_engine(), into = slots.make_pixel_engine();
            from->prepare();
            into->prepare();
            for (int row = 0; row < kH; ++row)
                for (int x = 0; x < kW; ++x) {
                    DGPixel v;
                    from->get(x, row, v);
                    into->seek(x + 2, row + 1);  // memory rows: the bottom row of the destination is left
                    // put has to leave the destination alone for alpha 0 just as compositeAt with
                    // replace does, since the source contains clear pixels and the two images must
                    // match.
                    if (replace) into->put(v);
                    else into->over(v);
                }
            EXPECT_EQ(dgt::bytes_of(run), dgt::bytes_of(slots));
        }
}

// 16-bit RGBA placed into 8-bit four-byte layouts goes a chunk at a time,
// narrowed first: each pixel must still be what the destination's one-pixel
// slot makes of the narrowed value, for widths round the vector and chunk
// sizes and for placements cut at every edge.
TEST(GenericPlaced, NarrowedRgba16RunsMatchTheOnePixelSlots) {
    DGOpEngineBypass generic;
    struct Case {
        int w, x, y;
    };
    constexpr int kDw = 300, kDh = 6, kH = 4;
    // Width, x and y. The 37 wide case loses five columns on the left and two rows at the bottom;
    // 261 at 290 shows ten columns and is cut at the top; 520 at -100 covers the full width with
    // source columns 100 to 399.
    const Case cases[] = {{1, 0, 0}, {3, 5, 1}, {4, 2, 2}, {37, -5, -2}, {261, 290, 3}, {299, 7, 0}, {520, -100, 1}};
    for (int type : {DG_RGBA8, DG_BGRA8})
        for (bool over : {false, true})
            for (const Case& k : cases) {
                SCOPED_TRACE(testing::Message() << type << (over ? " over " : " write ") << k.w << " at " << k.x
                                                << "," << k.y);
                DGImage src(DG_RGBA16, nullptr, k.w, kH), run(type, nullptr, kDw, kDh), slots(type, nullptr, kDw, kDh);
                dgt::fill_bytes(src, 11);
                dgt::fill_bytes(run, 12);
                dgt::fill_bytes(slots, 12);
                dgt::Bytes pick(13);
                for (int row = 0; row < kH; ++row)
                    for (int x = 0; x < k.w; ++x) {
                        const int p = pick.below(5), alphas[] = {0, 65535, 1 + pick.below(300), 65534 - pick.below(300)};
                        if (p < 4) dgt::set_word16(src, x, row, 3, alphas[p]);
                    }
                if (over) src.compositeAt(k.x, k.y, run.bitmap());
                else src.drawAt(k.x, k.y, run.bitmap());
                std::unique_ptr<DGOpEngine> from = src.make_pixel_engine(), into = slots.make_pixel_engine();
                from->prepare();
                into->prepare();
                for (int row = 0; row < kH; ++row)
                    for (int x = 0; x < k.w; ++x) {
                        // Converts the y up placement into a memory row. With y 0 the four source
                        // rows go to rows 2 to 5 of the six; with y -2 source row 0 goes to row 4,
                        // and source rows 2 and 3 fall off the bottom.
                        const int dx = k.x + x, drow = kDh - kH - k.y + row;
                        // The reference is built pixel by pixel without the clipping of a placed
                        // draw, so positions outside the raster are skipped here.
                        if (dx < 0 || dx >= kDw || drow < 0 || drow >= kDh) continue;
                        DGPixel v;
                        from->get(x, row, v);
                        // The high byte is kept, 51655 becoming 201, and the blend follows on the
                        // 8-bit scale. Blending first and narrowing afterwards could round
                        // differently.
                        v = DGPixel{v.r >> 8, v.g >> 8, v.b >> 8, v.a >> 8};
                        into->seek(dx, drow);
                        if (over) into->over(v);
                        else into->write(v);
                    }
                EXPECT_EQ(dgt::bytes_of(run), dgt::bytes_of(slots));
            }
}

// Scaled drawing copies 8- and 16-bit RGBA pixels straight and repeats a row
// that samples the source row before it. Both must give what the per-pixel
// path gives: 8-bit through the engine against the generic path, 16-bit RGBA
// against the same draw into the word-reversed 16-bit layout, at halving,
// whole and odd scales, odd widths and placements cut at every edge.
TEST(GenericDrawIn, CopiedAndRepeatedRowsMatchThePerPixelPath) {
    struct Case {
        int sw, sh;
        double x, y, w, h;
    };
    constexpr int kDw = 61, kDh = 23;
    // Source size, then the rectangle. The second doubles across and takes each row four times,
    // the third halves while cut at the left and bottom, the fourth enlarges by four past the
    // right and top, and the sixth overruns the destination on both sides.
    const Case cases[] = {
        {1, 1, 3, 2, 4, 4},          {7, 5, 0, 0, 14, 20},     {33, 9, -5, -3, 16.5, 4.5},
        {33, 9, 40, 15, 132, 36},    {12, 6, 0.4, 0.6, 37, 17}, {5, 3, -20, 10, 99, 13},
        {64, 40, 1, 1, 32, 20},      {3, 2, 2.5, -0.5, 57.3, 22.9},
    };
    for (int type : {DG_RGBA8, DG_RGBA16})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << type << " " << k.sw << "x" << k.sh << " in " << k.x << "," << k.y
                                            << " " << k.w << "x" << k.h);
            DGImage src(type, nullptr, k.sw, k.sh), fast(type, nullptr, kDw, kDh);
            dgt::fill_bytes(src, 21);
            fill_sentinel(fast);
            // No bypass here, so the 8-bit draw may go through its engine.
            src.drawIn(k.x, k.y, k.w, k.h, fast.bitmap());
            if (type == DG_RGBA8) {
                DGImage slow(type, nullptr, kDw, kDh);
                fill_sentinel(slow);
                {
                    // The bypass sits in its own block so that it ends before the next case, whose
                    // first draw needs the engines again.
                    DGOpEngineBypass generic;
                    src.drawIn(k.x, k.y, k.w, k.h, slow.bitmap());
                }
                EXPECT_EQ(dgt::bytes_of(fast), dgt::bytes_of(slow));
            } else {
                // The same 16-bit picture in a layout with its words the other way round, which
                // can't be produced by copying source pixels straight.
                DGImage reversed(DG_ABGR16, nullptr, kDw, kDh);
                fill_sentinel(reversed);
                src.drawIn(k.x, k.y, k.w, k.h, reversed.bitmap());
                std::vector<uint8_t> back = dgt::bytes_of(reversed);
                // Swaps word 0 with word 3 and word 1 with word 2 of each eight-byte pixel,
                // keeping the byte order inside a word. Pixels not drawn hold the same byte
                // throughout, so the swap leaves them equal to the other image's.
                for (size_t p = 0; p + 8 <= back.size(); p += 8)
                    for (int word = 0; word < 2; ++word) {
                        std::swap(back[p + 2 * word], back[p + 6 - 2 * word]);
                        std::swap(back[p + 2 * word + 1], back[p + 7 - 2 * word]);
                    }
                EXPECT_EQ(dgt::bytes_of(fast), back);
            }
        }
}

// A scaled composite gathers each row's nearest samples and lays the row over
// with the placed composite's row loop (8-bit sources through their engines,
// 16-bit ones narrowed on the generic path). Each must give what the engines'
// absence gives for the same picture drawn into a clear raster and then laid
// over: halving, odd, whole and enlarging scales (one way or both), odd
// widths, placements cut at
// every edge, with and without a clip, over clear, opaque and partial alpha.
TEST(GenericCompositeIn, GatheredRowsMatchTheDrawnAndPlacedPicture) {
    constexpr int kSw = 37, kSh = 21, kDw = 61, kDh = 23;
    enum Alpha { kClear, kOpaque, kPartial };
    // Across and up: the same, or one of them whole (columns one apart, or
    // two apart for a halving).
    const struct {
        double x, y;
    } scales[] = {{0.5, 0.5}, {0.37, 0.37}, {1, 1}, {3, 3}, {4, 4}, {1, 3}, {0.5, 2}, {1, 0.5}};
    for (int src_type : {DG_RGBA8, DG_RGBA16})
        for (int dst_type : {DG_RGBA8, DG_BGRA8, DG_RGB8})
            for (const auto& scale : scales)
                for (int where = 0; where < 6; ++where)
                    for (Alpha alpha : {kClear, kOpaque, kPartial})
                        for (bool clipped : {false, true}) {
                            // Generally fractional, 18.5 x 10.5 at one half, so the rectangle's
                            // edges fall inside pixels.
                            const double w = kSw * scale.x, h = kSh * scale.y;
                            // Inside, then cut at the left, right, top (y up) and bottom, then at a fraction.
                            const double xs[] = {2, -w / 2, kDw - w / 2, 3, 1, 0.5 - w / 3};
                            // Indexed together with xs. At half size, entry 3 puts y at 23 - 5.25
                            // and cuts the top, and entry 4 puts it at -5.25 and cuts the bottom.
                            const double ys[] = {1, 2, 1, kDh - h / 2, -h / 2, 0.37 - h / 4};
                            const double x = xs[where], y = ys[where];
                            SCOPED_TRACE(testing::Message() << src_type << " into " << dst_type << " at " << scale.x
                                                            << " x " << scale.y
                                                            << " placed " << x << "," << y << " alpha " << alpha
                                                            << (clipped ? " clipped" : ""));
                            DGImage src(src_type, nullptr, kSw, kSh);
                            // Seeded by the placement alone, so the other loops meet the same
                            // random sequence start for a given place.
                            dgt::Bytes pick(31 + where);
                            const int full = src_type == DG_RGBA16 ? 65535 : 255;
                            for (int row = 0; row < kSh; ++row)
                                for (int px = 0; px < kSw; ++px) {
                                    const int a = alpha == kClear ? 0 : alpha == kOpaque ? full : pick.below(full + 1);
                                    for (int c = 0; c < 4; ++c) {
                                        // Each colour is drawn from 0 up to the pixel's alpha,
                                        // which keeps the pixel properly premultiplied. A clear
                                        // pixel is zero in all four channels.
                                        const int v = c == 3 ? a : pick.below(a + 1);
                                        if (src_type == DG_RGBA16) dgt::set_word16(src, px, row, c, v);
                                        else dgt::at(src, px, row)[c] = static_cast<uint8_t>(v);
                                    }
                                }
                            // drawn is deliberately not filled: it has to start clear, so that the
                            // parts the scaled picture misses have alpha 0 and leave want as it
                            // was when drawn is laid over it.
                            DGImage got(dst_type, nullptr, kDw, kDh), want(dst_type, nullptr, kDw, kDh),
                                drawn(src_type, nullptr, kDw, kDh);
                            dgt::fill_bytes(got, 41);
                            dgt::fill_bytes(want, 41);
                            // The clip covers columns 5 to 51 and y 3 to 17. It goes on the
                            // intermediate image too, so both routes are limited alike.
                            for (DGImage* d : {&got, &want, &drawn})
                                if (clipped) d->bitmap().set_clip(5, 3, 47, 15);
                            ASSERT_EQ(src.compositeIn(x, y, w, h, got.bitmap()), 1);
                            {
                                // The reference takes two steps, a scaled draw and then a
                                // placement at the origin, both on the generic path. The call
                                // above ran with engines available.
                                DGOpEngineBypass generic;
                                src.drawIn(x, y, w, h, drawn.bitmap());
                                drawn.compositeAt(0, 0, want.bitmap());
                            }
                            // ASSERT ends the test at the first mismatch, which keeps the report
                            // readable with 1728 combinations; the trace names the one that
                            // failed.
                            ASSERT_EQ(dgt::bytes_of(got), dgt::bytes_of(want));
                        }
}

TEST(GenericFiltered, HalfPixelShiftAveragesNeighbourPairs) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 4, 1), dst(DG_RGBA8, nullptr, 8, 3);
    const uint8_t reds[4] = {0, 100, 40, 200};
    for (int x = 0; x < 4; ++x) dgt::set_rgba(src, x, 0, reds[x], 0, 0, 255);
    dst.bitmap().set_filtered(true);
    // A shift by 2.5 puts the centre of destination column 3 at 1.0 in the source, midway between
    // the centres of pixels 0 and 1, so red is (0 + 100) / 2 = 50. Columns 4 and 5 average 100
    // with 40 and 40 with 200.
    src.drawAffine(2.5, 1, 2.5, 2, 6.5, 2, dst.bitmap());
    const int row = mrow(dst, 1);
    EXPECT_EQ(dgt::rgba(dst, 3, row), (Pixel{50, 0, 0, 255}));
    EXPECT_EQ(dgt::rgba(dst, 4, row), (Pixel{70, 0, 0, 255}));
    EXPECT_EQ(dgt::rgba(dst, 5, row), (Pixel{120, 0, 0, 255}));
    EXPECT_EQ(dgt::rgba(dst, 2, row), (Pixel{0, 0, 0, 127}));  // half covered: half the alpha
}

TEST(GenericFiltered, FilteredDestinationSendsDrawInDownTheAffinePath) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 4, 4), a(DG_RGBA8, nullptr, 12, 12), b(DG_RGBA8, nullptr, 12, 12),
        c(DG_RGBA8, nullptr, 12, 12);
    fill_pattern(src);
    // c stays unfiltered. Its difference from a shows that filtering had an effect, since
    // otherwise a and b could agree just because both were drawn by nearest pixel.
    for (DGImage* im : {&a, &b}) im->bitmap().set_filtered(true);
    src.drawIn(1, 1, 8, 8, a.bitmap());
    src.drawAffine(1, 1, 1, 9, 9, 9, b.bitmap());
    src.drawIn(1, 1, 8, 8, c.bitmap());
    EXPECT_EQ(dgt::bytes_of(a), dgt::bytes_of(b));
    EXPECT_NE(dgt::bytes_of(a), dgt::bytes_of(c));
}

TEST(GenericFiltered, OpaqueSourcesStillBlendTheirSoftEdges) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGB8, nullptr, 2, 2), dst(DG_RGBA8, nullptr, 6, 4);
    std::memset(src.record().data, 200, static_cast<size_t>(src.record().size_bytes));
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 6; ++x) dgt::set_rgba(dst, x, row, 0, 0, 100, 255);
    dst.bitmap().set_filtered(true);
    // A source without alpha is simply copied by compositeAt, but a filtered edge is partly
    // transparent even so and has to be blended. The half-pixel shift is horizontal alone, so y 1
    // falls on the centre of a source row and no vertical weight comes in.
    src.compositeAffine(1.5, 1, 1.5, 3, 3.5, 3, dst.bitmap());
    // The left edge pixel is half covered: half the colour over the destination.
    const Pixel edge = dgt::rgba(dst, 1, mrow(dst, 1));
    const uint8_t* T = dg_product_table();
    // Half of 200 gives 100 in each channel. Blue adds the destination's 100 scaled by 127 / 255,
    // about 50.
    EXPECT_EQ(edge, (Pixel{uint8_t(100), uint8_t(100), uint8_t(100 + dg_product(T, 127, 100)), 255}));
}

TEST(GenericFiltered, StrongMinificationAveragesBlocks) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 30, 30), dst(DG_RGBA8, nullptr, 12, 12);
    // Red repeats 0, 90, 180 across the columns, so any three neighbouring columns average 90 and
    // the check doesn't depend on where a block starts.
    for (int row = 0; row < 30; ++row)
        for (int x = 0; x < 30; ++x) dgt::set_rgba(src, x, row, uint8_t((x % 3) * 90), 0, 0, 255);
    dst.bitmap().set_filtered(true);
    // A projective map shrinking by three: after the first pixel of a row each
    // destination pixel averages a 3 x 3 block.
    src.drawTransformed(Matrix33(1.0 / 3, 0, 0, 0, 1.0 / 3, 0, 1e-12, 0, 1), dst.bitmap());
    // The shrunken picture is ten columns wide. Its first and last columns are left out of the
    // check.
    for (int x = 1; x < 9; ++x) EXPECT_EQ(dgt::rgba(dst, x, mrow(dst, 4))[0], 90) << x;
}

// ---- Failures, convert and reduceBy --------------------------------------------------------------

TEST(GenericFailures, DestinationsWithoutDirectAccessGetTheMessageAndNoPixels) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 4, 4);
    fill_pattern(src);
    struct Case {
        const char* name;
        int (*call)(DGImage&, DGBitmap&);
    } cases[] = {
        {"drawAt", [](DGImage& s, DGBitmap& d) { return s.drawAt(0, 0, d); }},
        {"drawIn", [](DGImage& s, DGBitmap& d) { return s.drawIn(0, 0, 8, 8, d); }},
        {"drawAffine", [](DGImage& s, DGBitmap& d) { return s.drawAffine(0, 0, 1, 4, 5, 4, d); }},
        {"drawTransformed",
         [](DGImage& s, DGBitmap& d) { return s.drawTransformed(Matrix33(1, 0, 0, 0, 1, 0, 1e-3, 0, 1), d); }},
        {"compositeAt", [](DGImage& s, DGBitmap& d) { return s.compositeAt(0, 0, d); }},
        {"compositeIn", [](DGImage& s, DGBitmap& d) { return s.compositeIn(0, 0, 8, 8, d); }},
        {"compositeAffine", [](DGImage& s, DGBitmap& d) { return s.compositeAffine(0, 0, 1, 4, 5, 4, d); }},
        {"compositeTransformed",
         [](DGImage& s, DGBitmap& d) { return s.compositeTransformed(Matrix33(1, 0, 0, 0, 1, 0, 1e-3, 0, 1), d); }},
        {"matteAt", [](DGImage& s, DGBitmap& d) { return s.matteAt(0, 0, d); }},
    };
    // The scaled calls ask for 8 x 8 because a 4 x 4 request would be drawn as a plain placement,
    // and the matrices carry 1e-3 in the bottom row because an affine one is drawn as drawAffine
    // would.
    for (const Case& c : cases) {
        DGImage dst(DG_RUNS_FILL, nullptr, 8, 8);
        std::memset(dst.record().data, kSentinel, 4);
        Capture capture;
        // The call returns 1 although no pixel was drawn; the message on stderr is the sole sign
        // of failure, so callers can't rely on the result here.
        EXPECT_EQ(c.call(src, dst.bitmap()), 1);
        EXPECT_EQ(capture.text(), std::string("DG Failure in ") + c.name + " - inform QOR support\n");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(dst.record().data[i], kSentinel) << c.name;
    }
}

TEST(GenericConvert, DrawsWithoutAnEngineAndRefusesGrowingInPlace) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, 3, 2), dst(DG_BGRA8, nullptr, 3, 2);
    fill_pattern(src);
    {
        Capture capture;
        // Without an engine convert reports the failure, then still draws the picture through the
        // generic path and returns 1.
        EXPECT_EQ(src.convert(dst), 1);
        EXPECT_EQ(capture.text(), "DG Failure in convert - inform QOR support\n");
    }
    const Pixel p = pattern(2, 1);
    // pattern(2, 1) is {33, 18, 3, 255}. The destination keeps blue first in memory, so the bytes
    // read 3, 18, 33, 255.
    EXPECT_EQ(dgt::rgba(dst, 2, 1), (Pixel{p[2], p[1], p[0], 255}));
    // Different sizes: drawn without asking an engine.
    DGImage small(DG_RGBA8, nullptr, 2, 2);
    {
        Capture capture;
        EXPECT_EQ(src.convert(small), 1);
        EXPECT_EQ(capture.text(), "");
    }
    // Into a larger raster over the same memory: refused.
    DGImage grey(DG_GREY8, nullptr, 4, 4);
    // Shares the memory of a 16-byte grey image although its own pixels need 64 bytes, so
    // converting would run past the end of the buffer.
    DGImage wide(DG_RGBA8, grey.record().data, 4, 4);
    EXPECT_EQ(grey.convert(wide), 0);
}

TEST(GenericConvert, InPlaceToASmallerRasterHandsTheMemoryOn) {
    DGOpEngineBypass generic;
    // Held by pointer so that the source can be destroyed halfway through, while the converted
    // image goes on using its memory.
    auto src = std::make_unique<DGImage>(DG_RGBA8, nullptr, 5, 3);
    fill_pattern(*src);
    std::vector<Pixel> expected;
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x) expected.push_back(pattern(x, row));
    // Three bytes per pixel in place of four, so the result fits into the memory it is read from.
    DGImage rgb(DG_RGB8, src->record().data, 5, 3);
    Capture capture;
    EXPECT_EQ(src->convert(rgb), 1);
    // Ends the capture and drops the message about the absent engine, which another test checks.
    capture.text();
    // Ownership has to move in one piece: with both flags set the memory would be freed twice,
    // with neither it would leak.
    EXPECT_EQ(src->record().owns_data, 0);
    EXPECT_EQ(rgb.record().owns_data, 1);
    src.reset();  // must not free the converted pixels
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* q = dgt::at(rgb, x, row);
            const Pixel& e = expected[row * 5 + x];
            EXPECT_EQ((Pixel{q[0], q[1], q[2], 255}), e);
        }
}

// ---- Between 8- and 16-bit channel scales -------------------------------------------------------

// Pixel (x, row) through the image's own pixel engine, in its channel scale.
DGPixel engine_get(DGImage& image, int x, int row) {
    // The engine is made for this one read and freed on return. prepare() has to come before
    // get(), and the row is a memory row.
    std::unique_ptr<DGOpEngine> e = image.make_pixel_engine();
    e->prepare();
    DGPixel v;
    e->get(x, row, v);
    return v;
}

// The order matters: prepare() readies the engine, seek() chooses the pixel by memory row, and
// write() stores there, with the value already in the image's own channel scale.
void engine_set(DGImage& image, int x, int row, const DGPixel& v) {
    std::unique_ptr<DGOpEngine> e = image.make_pixel_engine();
    e->prepare();
    e->seek(x, row);
    e->write(v);
}

TEST(GenericDepths, ValuesAreBroughtToTheDestinationsScale) {
    // Each pair: a source pixel in its scale and what every kind of drawing
    // (placed, scaled, filtered affine, converted) leaves in the destination.
    struct Case {
        const char* what;
        int src, dst;
        // Going up, a channel is multiplied by 257, so 200 becomes 51400 and 255 becomes 65535.
        // Going down, the high byte is kept, so 511 becomes 1 and 255 becomes 0. Where the
        // destination has no alpha, out expects it read back as full.
        DGPixel in, out;
    } cases[] = {
        {"RGBA8 into RGBA16", DG_RGBA8, DG_RGBA16, {200, 100, 1, 255}, {51400, 25700, 257, 65535}},
        {"RGBA8 into RGB16", DG_RGBA8, DG_RGB16, {255, 0, 128, 255}, {65535, 0, 32896, 65535}},
        {"RGBA8 into ABGR16", DG_RGBA8, DG_ABGR16, {10, 20, 30, 255}, {2570, 5140, 7710, 65535}},
        {"RGB8 into RGBA16", DG_RGB8, DG_RGBA16, {10, 20, 30, 255}, {2570, 5140, 7710, 65535}},
        {"GREY8 into RGBA16", DG_GREY8, DG_RGBA16, {77, 77, 77, 255}, {19789, 19789, 19789, 65535}},
        {"RGBA16 into RGBA8: the high byte", DG_RGBA16, DG_RGBA8, {51655, 25700, 255, 65535}, {201, 100, 0, 255}},
        {"RGBA16 into RGB8", DG_RGBA16, DG_RGB8, {65535, 256, 511, 65535}, {255, 1, 1, 255}},
        {"RGBA8 into RGBA8 as it was", DG_RGBA8, DG_RGBA8, {200, 100, 1, 255}, {200, 100, 1, 255}},
        {"RGBA16 into RGBA16 as it was", DG_RGBA16, DG_RGBA16, {51400, 3, 1, 65535}, {51400, 3, 1, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DGImage src(c.src, nullptr, 3, 3);
        // A uniform source makes scaling, turning and filtering harmless to the value, so a
        // difference can come from the depth change alone.
        for (int row = 0; row < 3; ++row)
            for (int x = 0; x < 3; ++x) engine_set(src, x, row, c.in);
        struct Drawing {
            const char* how;
            bool filtered;
            int (*draw)(DGImage&, DGImage&);
        } drawings[] = {
            {"drawAt", false, [](DGImage& s, DGImage& d) { return s.drawAt(1, 1, d.bitmap()); }},
            {"drawIn doubled", false, [](DGImage& s, DGImage& d) { return s.drawIn(1, 1, 6, 6, d.bitmap()); }},
            {"filtered compositeAffine", true,
             [](DGImage& s, DGImage& d) { return s.compositeAffine(1, 1, 1, 4, 4, 4, d.bitmap()); }},
            {"drawAffine turned", false,
             [](DGImage& s, DGImage& d) { return s.drawAffine(4, 1, 1, 1, 1, 4, d.bitmap()); }},
        };
        for (const Drawing& d : drawings) {
            SCOPED_TRACE(d.how);
            DGImage dst(c.dst, nullptr, 8, 8);
            dst.bitmap().set_filtered(d.filtered);
            EXPECT_EQ(d.draw(src, dst), 1);
            // Pixel (2, 2) lies inside the picture for each of the four drawings and away from its
            // edge, so the filtered one has full coverage there.
            EXPECT_EQ(engine_get(dst, 2, mrow(dst, 2)), c.out);
        }
        DGImage converted(c.dst, nullptr, 3, 3);
        Capture no_engine_for_most_pairs;
        EXPECT_EQ(src.convert(converted), 1);
        no_engine_for_most_pairs.text();
        EXPECT_EQ(engine_get(converted, 1, 1), c.out);
    }
}

TEST(GenericDepths, AnEightBitCompositeBlendsOnTheSixteenBitScale) {
    DGImage src(DG_RGBA8, nullptr, 1, 1), dst(DG_RGBA16, nullptr, 1, 1);
    dgt::set_rgba(src, 0, 0, 64, 32, 0, 128);
    engine_set(dst, 0, 0, DGPixel{65535, 65535, 65535, 65535});
    EXPECT_EQ(src.compositeAt(0, 0, dst.bitmap()), 1);
    // trunc((1 - a / 65535) x 65535 + value + 0.5), a = 128 x 257 = 32896.
    EXPECT_EQ(engine_get(dst, 0, 0), (DGPixel{49087, 40863, 32639, 65535}));
}


TEST(GenericFailures, ReduceByNeedsAnEngine) {
    DGOpEngineBypass generic;  // the generic path has no reduction of its own
    DGImage src(DG_RGBA8, nullptr, 9, 4), dst(DG_RGBA8, nullptr, 5, 2);
    // A shift of 0 is refused with 0 as well; the message is checked for the real shifts alone.
    EXPECT_EQ(src.reduceBy(0, dst.bitmap(), 0), 0);
    for (int shift : {1, 2}) {
        Capture capture;
        EXPECT_EQ(src.reduceBy(shift, dst.bitmap(), 0), 0);
        EXPECT_EQ(capture.text(), "DG Failure in reduceBy - inform QOR support\n");
    }
}

// ---- Safety over random placements --------------------------------------------------------------

// Whatever the types, placement, scale, transform or clip, nothing outside the
// clip rectangle changes (and, under the sanitizers, nothing outside either image
// is touched).
TEST(GenericSafety, NothingIsWrittenOutsideTheClip) {
    DGOpEngineBypass generic;
    // A fixed seed makes a failing iteration repeatable, and the iteration number is part of the
    // failure text.
    dgt::Bytes rnd(2024);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const int st = DG_FIRST_TYPE + rnd.below(DG_DEFINED_TYPES), dt = DG_FIRST_TYPE + rnd.below(DG_DEFINED_TYPES);
        // Sources may have no columns or no rows. The destination has at least one pixel, so there
        // is something to check.
        DGImage src(st, nullptr, rnd.below(9), rnd.below(9));
        DGImage dst(dt, nullptr, 1 + rnd.below(12), 1 + rnd.below(12));
        // Comes before the sentinel fill and the capture, because such a destination has no pixels
        // to mark or examine one by one.
        if (dst.record().flags & DG_NO_DIRECT_ACCESS) continue;
        dgt::fill_bytes(src, iteration + 1);
        src.bitmap().set_fill_colour(0x80402010u);
        fill_sentinel(dst);
        // In about a third of the rounds the rectangle may start at -1 and have zero or negative
        // sizes, so the clamping is exercised too.
        if (rnd.below(3) == 0) src.set_source_rect(rnd.below(4) - 1, rnd.below(4) - 1, rnd.below(8) - 2, rnd.below(8) - 2);
        const int W = dst.width(), H = dst.height();
        const int cx = rnd.below(W + 1), cy = rnd.below(H + 1);
        // The origin may lie on the far edge and the size may exceed the raster or be 0, which
        // includes empty clips and clips that stick out.
        dst.bitmap().set_clip(cx, cy, rnd.below(W + 2), rnd.below(H + 2));
        dst.bitmap().set_filtered(rnd.below(2) == 0);
        // Hundredths from -15.00 to 24.99, well past a destination of at most 12 pixels on either
        // side. Used as a width or height, the value may be negative.
        auto coord = [&] { return (rnd.below(4000) - 1500) / 100.0; };
        const double p[6] = {coord(), coord(), coord(), coord(), coord(), coord()};
        const bool replace = rnd.below(2) == 0;
        // Random type pairs may produce failure messages; they are collected and thrown away after
        // the draw.
        Capture capture;
        switch (rnd.below(8)) {
            case 0: src.drawAt(rnd.below(30) - 12, rnd.below(30) - 12, dst.bitmap()); break;
            case 1: src.compositeAt(rnd.below(30) - 12, rnd.below(30) - 12, dst.bitmap(), replace); break;
            case 2: src.drawIn(p[0], p[1], p[2], p[3], dst.bitmap()); break;
            case 3: src.compositeIn(p[0], p[1], p[2], p[3], dst.bitmap(), replace); break;
            case 4: src.drawAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.bitmap()); break;
            case 5: src.compositeAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.bitmap(), replace); break;
            case 6:
                src.drawTransformed(Matrix33(p[0] / 4, p[1] / 4, p[2], p[3] / 4, p[4] / 4, p[5], coord() / 40,
                                             coord() / 40, 1 + coord() / 20),
                                    dst.bitmap());
                break;
            case 7:
                src.compositeTransformed(Matrix33(p[0] / 4, p[1] / 4, p[2], p[3] / 4, p[4] / 4, p[5], 0, 0, 1),
                                         dst.bitmap(), replace);
                break;
        }
        capture.text();
        const DGBitmap& bm = dst.bitmap();
        for (int row = 0; row < H; ++row)
            for (int x = 0; x < W; ++x) {
                const int y = H - 1 - row;
                // Reads the clip back from the bitmap instead of using the requested numbers, so
                // the check follows the rectangle the bitmap actually holds.
                const bool in_clip =
                    x >= bm.clip_x() && x < bm.clip_x() + bm.clip_width() && y >= bm.clip_y() && y < bm.clip_y() + bm.clip_height();
                if (!in_clip) {
                    ASSERT_TRUE(untouched(dst, x, row)) << "iteration " << iteration << " at " << x << "," << y;
                }
            }
    }
}

// The shared tables and registries are built once, whichever thread first draws.
TEST(PixelEngineThreads, TwoThreadsDrawAtOnce) {
    // Each run has its own images and its own bypass, so what two runs share is the library's
    // tables and registries. Twenty blends pile up in one destination, and an error in any of them
    // is likely to reach the final bytes.
    auto draw = [](std::vector<uint8_t>& out) {
        DGOpEngineBypass generic;
        DGImage src(DG_RGBA8, nullptr, 40, 30), dst(DG_GREY_ALPHA8, nullptr, 50, 50);
        fill_pattern(src);
        dst.bitmap().set_filtered(true);
        for (int i = 0; i < 20; ++i) src.compositeAffine(3 + i * 0.1, 2, 1, 30, 41, 33, dst.bitmap());
        out = dgt::bytes_of(dst);
    };
    std::vector<uint8_t> a, b, alone;
    std::thread first(draw, std::ref(a)), second(draw, std::ref(b));
    first.join();
    second.join();
    // The lone reference run comes after the threads. Run first, it would build the shared tables
    // beforehand, and the threads would no longer meet them unbuilt.
    draw(alone);
    EXPECT_EQ(a, alone);
    EXPECT_EQ(b, alone);
}

// ---- Dispatch to operation engines ------------------------------------------------------------

TEST_F(Dispatch, PreferredVariantsFirstAndFilteredNeverFallsBackToPlain) {
    DGImage src(kSrc, nullptr, 4, 4), dst(kDst, nullptr, 8, 8);
    {
        // Variants 0 and 1 serve unfiltered drawing and 2 and 3 filtered drawing; within each pair
        // the odd one is asked first.
        ScopedEngine plain(&make_fake<0>, kDst, kSrc, 0), preferred(&make_fake<1>, kDst, kSrc, 1);
        src.drawAt(0, 0, dst.bitmap());
        dst.bitmap().set_filtered(true);
        src.drawAt(0, 0, dst.bitmap());  // no filtered engine: the generic path, not variant 0 or 1
        src.compositeAt(0, 0, dst.bitmap());  // compositeAt looks up unfiltered
    }
    EXPECT_EQ(calls.names, (std::vector<std::string>{"1:drawAt", "1:compositeAt"}));
    // SetUp runs once per test, so the second phase has to clear the log itself.
    calls = Calls();
    {
        ScopedEngine filtered(&make_fake<2>, kDst, kSrc, 2), preferred(&make_fake<3>, kDst, kSrc, 3);
        // The destination is still filtered from the first block, so this call finds variant 3.
        // The draw after filtering is switched off finds neither variant 0 nor 1 and logs nothing.
        src.drawAt(0, 0, dst.bitmap());
        dst.bitmap().set_filtered(false);
        src.drawAt(0, 0, dst.bitmap());
    }
    EXPECT_EQ(calls.names, (std::vector<std::string>{"3:drawAt"}));
    EXPECT_EQ(dg_op_registration(0, kDst, kSrc), nullptr);  // all put back
}

TEST_F(Dispatch, AnEngineThatHandlesTheCallReplacesTheGenericPath) {
    DGImage src(DG_ABGR16, nullptr, 2, 2), dst(DG_RGBA8, nullptr, 4, 4);
    dgt::fill_bytes(src, 3);
    // The destination has four-byte pixels, so the fake stamps the whole raster, including pixel
    // (0, 0), which a 2 x 2 placement at (1, 1) would never reach.
    ScopedEngine engine(&make_fake<0>, DG_RGBA8, DG_ABGR16, 0);
    src.drawAt(1, 1, dst.bitmap());
    EXPECT_EQ(dgt::rgba(dst, 0, 0), (Pixel{0x11, 0x11, 0x11, 0x11}));  // the engine's mark everywhere
    calls.decline = true;
    // A fresh image is needed because the first one carries the engine's stamp all over.
    DGImage generic(DG_RGBA8, nullptr, 4, 4);
    src.drawAt(1, 1, generic.bitmap());
    EXPECT_EQ(dgt::rgba(generic, 0, 0), (Pixel{0, 0, 0, 0}));  // declined: the generic path drew
    EXPECT_NE(dgt::rgba(generic, 1, 1), (Pixel{0, 0, 0, 0}));
    {
        DGOpEngineBypass bypass;
        src.drawAt(1, 1, dst.bitmap());
    }
    // Three draws but two entries: the declined call is logged, the one under the bypass is not.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"0:drawAt", "0:drawAt"}));
}

TEST_F(Dispatch, DeclinedByAnEngineIntoADestinationWithoutAccessIsReported) {
    DGImage src(kSrc, nullptr, 2, 2), dst(DG_SOLID, nullptr, 4, 4);
    ScopedEngine engine(&make_fake<0>, DG_SOLID, kSrc, 0);
    // With the engine declining and no direct access to the pixels, neither route can draw, so the
    // failure has to be reported.
    calls.decline = true;
    Capture capture;
    src.drawAt(0, 0, dst.bitmap());
    EXPECT_EQ(capture.text(), "DG Failure in drawAt - inform QOR support\n");
}

TEST_F(Dispatch, MatteAtRetriesUnfilteredAndIgnoresNotHandled) {
    DGImage src(kSrc, nullptr, 2, 2), dst(kDst, nullptr, 4, 4);
    dst.bitmap().set_filtered(true);
    // The destination is filtered but just the plain variant is registered. drawAt would not use
    // it in that state; matteAt does.
    ScopedEngine engine(&make_fake<0>, kDst, kSrc, 0);
    Capture capture;
    src.matteAt(0, 0, dst.bitmap(), true);
    // The fake has raised not_handled_ by now, and still no failure is reported.
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(calls.names, (std::vector<std::string>{"0:matteAt invert"}));
}

TEST_F(Dispatch, FilteredCompositeAffineUsesEnginesOnlyBetweenRGBA8Images) {
    DGImage src(DG_ABGR16, nullptr, 4, 4), dst(DG_RGBA8, nullptr, 8, 8);
    dst.bitmap().set_filtered(true);
    ScopedEngine engine(&make_fake<2>, DG_RGBA8, DG_ABGR16, 2);
    // A filtered engine for this pair exists, yet the composite passes it by because the source
    // isn't RGBA8, and the picture is blended generically. The drawAffine that follows does use
    // the engine.
    src.compositeAffine(0, 0, 1, 4, 5, 4, dst.bitmap());
    src.drawAffine(0, 0, 1, 4, 5, 4, dst.bitmap());
    EXPECT_EQ(calls.names, (std::vector<std::string>{"2:drawAffine"}));
}

TEST_F(Dispatch, ScaledAndAffineCallsReachTheirSlots) {
    DGImage src(DG_ABGR16, nullptr, 4, 4), dst(DG_RGBA8, nullptr, 8, 8);
    ScopedEngine engine(&make_fake<0>, DG_RGBA8, DG_ABGR16, 0);
    src.drawIn(0, 0, 8, 8, dst.bitmap());
    src.compositeIn(0, 0, 8, 8, dst.bitmap());
    src.drawAffine(0, 0, 1, 4, 5, 4, dst.bitmap());
    src.compositeAffine(0, 0, 1, 4, 5, 4, dst.bitmap());
    // The entry in the bottom row keeps the matrix projective, so the call reaches drawTransformed
    // instead of being treated as an affine draw.
    src.drawTransformed(Matrix33(1, 0, 0, 0, 1, 0, 1e-3, 0, 1), dst.bitmap());
    EXPECT_EQ(calls.names, (std::vector<std::string>{"0:drawIn", "0:compositeIn", "0:drawAffine", "0:compositeAffine",
                                                     "0:drawTransformed"}));
}

TEST_F(Dispatch, ConvertAndReduceByUseTheirEngines) {
    DGImage src(DG_ABGR16, nullptr, 9, 4), same(DG_RGBA8, nullptr, 9, 4), half(DG_RGBA8, nullptr, 5, 2);
    ScopedEngine engine(&make_fake<0>, DG_RGBA8, DG_ABGR16, 0);
    EXPECT_EQ(src.convert(same), 1);
    // The destination must be the source size divided by two to the shift and rounded up: 9 x 4
    // with shift 1 gives 5 x 2.
    EXPECT_EQ(src.reduceBy(1, half.bitmap(), 0), 1);
    Capture capture;
    EXPECT_EQ(src.reduceBy(2, half.bitmap(), 0), 0);  // width 5 is not ceil(9 / 4)
    EXPECT_EQ(capture.text(), "DG Failure in reduceBy - inform QOR support\n");
    // The second reduction is absent from the log: the size check turned it away before an engine
    // was called.
    EXPECT_EQ(calls.names, (std::vector<std::string>{"0:convert", "0:reduceBy"}));
}

TEST_F(Dispatch, RasteriseFirstSourcesAreScaledIntoATemporary) {
    DGImage src(DG_RUNS_LINE, nullptr, 20, 10), dst(DG_RGBA8, nullptr, 40, 40);
    ScopedEngine engine(&make_fake<0>, DG_RGBA8, DG_RUNS_LINE, 0);
    // A quarter turn 8 wide and 30 tall: the temporary is min(30, 20) x min(8, 10).
    src.drawAffine(30, 2, 22, 2, 22, 32, dst.bitmap());
    // ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(calls.names.empty());
    EXPECT_EQ(calls.names.front(), "0:drawIn");
    // The log holds the size of the latest engine call. A later one on the 40 x 40 destination
    // would show here, so this also proves that the engine drew into the temporary last.
    EXPECT_EQ(calls.dst_width, 20);
    EXPECT_EQ(calls.dst_height, 8);
    // The temporary (all engine mark) was then drawn affinely into the destination.
    EXPECT_EQ(dgt::rgba(dst, 25, mrow(dst, 10)), (Pixel{0x11, 0x11, 0x11, 0x11}));
}

// Each test runs in a process of its own, so this registration may come before
// the first lookup: the built-in engine of the key must not replace it then.
TEST(DGRegistryKeys, ARegistrationBeforeTheFirstLookupIsKept) {
    DGOpRegistration mine(&make_fake<7>, DG_RGBA8, DG_RUNS_FILL, 0);
    const DGOpRegistration* previous = register_op_engine(mine);
    EXPECT_NE(previous, nullptr);  // the built-in engine it replaced
    // The registry hands back the very address it was given, not a copy.
    EXPECT_EQ(dg_op_registration(0, DG_RGBA8, DG_RUNS_FILL), &mine);
    // Has to happen before mine goes out of scope, or the registry would keep a pointer to a
    // destroyed local.
    register_op_engine(*previous);
}

TEST(DGRegistryKeys, OutOfRangeKeysAreRefusedAndRegistrationsLogged) {
    // One key has a type number outside the table, the other a variant past the last one, 3. Both
    // are refused with null, which by itself looks the same as registering under a free key.
    DGOpRegistration bad(&make_fake<9>, 1040, DG_RGBA8, 0), worse(&make_fake<9>, DG_RGBA8, DG_RGBA8, 4);
    Capture capture;
    EXPECT_EQ(register_op_engine(bad), nullptr);
    EXPECT_EQ(register_op_engine(worse), nullptr);
    EXPECT_NE(capture.text().find("image/pixel_engine/src/DGRegistry("), std::string::npos);
    EXPECT_EQ(dg_op_registration(0, 1040, DG_RGBA8), nullptr);
    // An image of such a type can still be constructed, so the engine lookup has to cope with the
    // number and answer null.
    DGImage odd(1040, nullptr, 2, 2);
    EXPECT_EQ(odd.find_op_engine(DG_RGBA8, false), nullptr);
    // The start-up registers each key once.
    const std::vector<const DGOpRegistration*> log = dg_start_up_registrations();
    // Looking up each logged key must give back the logged object itself, so none has been
    // displaced by a later registration.
    for (const DGOpRegistration* r : log)
        EXPECT_EQ(dg_op_registration(r->variant(), r->destination_type(), r->source_type()), r);
    // Compares each pair once. Two different objects under one key are an error; the same object
    // appearing twice in the log is let through.
    for (size_t i = 0; i < log.size(); ++i)
        for (size_t j = i + 1; j < log.size(); ++j)
            EXPECT_FALSE(log[i]->variant() == log[j]->variant() &&
                         log[i]->destination_type() == log[j]->destination_type() &&
                         log[i]->source_type() == log[j]->source_type() && log[i] != log[j]);
}
