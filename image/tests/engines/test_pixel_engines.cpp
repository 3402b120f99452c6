/*
 * Checks how the pixel engines of an image read, write, blend and cover stored pixels, type by
 * type, and that their bulk calls agree with the single ones. A test makes an image, asks it for
 * an engine, calls prepare and usually seek, then compares raster bytes or returned values with
 * expected ones. Sequential calls share one position in the engine and move it along the row,
 * while the get calls name the pixel or column they want. Five-bit types also carry dither phases
 * that come from x_start and y_start, so a test sets those fields before it makes the engine.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DGImage.h"
#include "DGOpEngine.h"
#include "DGPixelEngine.h"
#include "DGRegistry.h"
#include "DGTables.h"
#include "dg_test_support.h"

namespace {

// Gives an engine ready for sequential calls at (x, row). The engine refers back to the image and
// writes into its raster, so the image must outlive it; the tests ensure this by declaring the
// image first.
std::unique_ptr<DGOpEngine> engine_at(DGImage& image, int x, int row) {
    std::unique_ptr<DGOpEngine> e = image.make_pixel_engine();
    // prepare comes before seek here and in each test that positions an engine by hand; keep that
    // order when adding a setup step.
    e->prepare();
    e->seek(x, row);
    return e;
}

// Copies the bytes out, so the result stays as it was when later calls change the raster. The
// length comes from the record, and a type with 0 bytes per pixel gives an empty vector.
std::vector<uint8_t> pixel_bytes(DGImage& image, int x, int row) {
    const int n = image.record().bytes_per_pixel;
    const uint8_t* p = dgt::at(image, x, row);
    return std::vector<uint8_t>(p, p + n);
}

// Copies as many bytes as the vector holds, with no check against the pixel size. A longer vector
// would run into the next pixel or past the raster, so a case must list exactly one pixel.
void store_bytes(DGImage& image, int x, int row, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), dgt::at(image, x, row));
}

// Level of the ordered dither for v at row phase q and column phase p, from the
// threshold matrix.
int dither_level(int q, int p, int v) {
    static const int M[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Q is the five-bit level and R the lost remainder, doubled to match thresholds of 0 to 15.
    // For v = 132, Q is 16 and R is 8, so the result is 17 where the threshold is below 8 and 16
    // elsewhere. Level 31 gets R = 0, because rounding it up would give 32, which no longer fits
    // in five bits.
    const int Q = v >> 3, R = Q < 31 ? 2 * (v & 7) : 0;
    // Masking with 3 makes the matrix repeat every four pixels and lets callers pass p + 1 or p +
    // 2 without wrapping them first.
    return R > M[q & 3][p & 3] ? Q + 1 : Q;
}

// Stores the low byte of each word first, whatever the host order: 1234 is 0x04D2 and becomes D2,
// 04. Bits above 16 are dropped.
std::vector<uint8_t> le16(std::initializer_list<int> words) {
    std::vector<uint8_t> out;
    for (int w : words) out.push_back(uint8_t(w)), out.push_back(uint8_t(w >> 8));
    return out;
}

}  // namespace

// Walks the whole range of defined codes, so a type added to the table without a registered engine
// fails here. The engine must point at the very image that made it, and its not_handled count must
// start at 0.
TEST(DGPixelEngineRegistry, EveryTypeHasItsEngine) {
    for (int type = DG_FIRST_TYPE; type < DG_FIRST_TYPE + DG_DEFINED_TYPES; ++type) {
        const DGPixelEngineRegistration* r = dg_pixel_engine_registration(type);
        // ASSERT rather than EXPECT, since the next line dereferences the pointer.
        ASSERT_NE(r, nullptr) << type;
        EXPECT_EQ(r->type(), type);
        DGImage image(type, nullptr, 3, 2);
        std::unique_ptr<DGOpEngine> engine = image.make_pixel_engine();
        ASSERT_NE(engine, nullptr) << type;
        EXPECT_EQ(&engine->image(), &image);
        EXPECT_EQ(engine->not_handled(), 0);
    }
    // Codes outside the defined range must give null instead of a neighbouring entry.
    for (int type : {1026, 1033, 999, 2000}) EXPECT_EQ(dg_pixel_engine_registration(type), nullptr);
}

// An image can be built with a code that has no engine; the failure appears only when an engine is
// asked for, as a null pointer and a message on stderr.
TEST(DGPixelEngineRegistry, TypesWithoutAnEngineAreReported) {
    DGImage image(1030, nullptr, 2, 2);
    // Capture starts after the image is built, so the exact comparison below covers only what
    // make_pixel_engine prints.
    testing::internal::CaptureStderr();
    EXPECT_EQ(image.make_pixel_engine(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DG Failure in make_pixel_engine - inform QOR support\n");
}

// The cast succeeds only if the object really is the DG_ABGR8 engine or derives from it, so this
// checks the class and not merely similar behaviour.
TEST(DGPixelEngineRegistry, ABGR8AltSharesTheABGR8Engine) {
    DGImage image(DG_ABGR8_ALT, nullptr, 1, 1);
    std::unique_ptr<DGOpEngine> engine = image.make_pixel_engine();
    EXPECT_NE(dynamic_cast<DGPixelEngine<DG_ABGR8>*>(engine.get()), nullptr);
}

// The table holds the share of a stored channel c that stays visible under a source of alpha a,
// close to c * (255 - a) / 255. For a = 128 and c = 200 that is 99.6, held as 100.
TEST(DGProductTable, BlendsWithoutCarryingOutOfAByte) {
    const uint8_t* T = dg_product_table();
    EXPECT_EQ(dg_product(T, 128, 200), 100);
    EXPECT_EQ(dg_product(T, 128, 255), 127);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            // This bound is what lets a blend add bytes without clamping. A premultiplied source
            // channel is at most a, so source plus product is at most 255; with a = 128 and c =
            // 255 the sum is 128 + 127 = 255. A source channel larger than its alpha has no such
            // guarantee.
            ASSERT_LE(dg_product(T, a, c) + a, 255) << a << " " << c;
            // The two ends must be exact: alpha 0 keeps the stored value unchanged and alpha 255
            // removes it completely.
            if (a == 0) {
                ASSERT_EQ(dg_product(T, a, c), c);
            }
            if (a == 255) {
                ASSERT_EQ(dg_product(T, a, c), 0);
            }
        }
}

// Reads, writes, blends and covers one pixel of each type. Each case starts from
// the stored bytes `before`.
TEST(DGPixelEngines, PerTypeRules) {
    // write stores the value whatever its alpha. over blends it onto the stored pixel. put stores
    // it unblended, but leaves the pixel alone when the alpha is 0.
    enum Slot { read, write, over, put };
    struct Case {
        const char* what;
        int type;
        std::vector<uint8_t> before;
        Slot slot;
        DGPixel value;                // written value, or the expected read
        std::vector<uint8_t> after;   // expected bytes after a writing slot
    };
    // In "rgba8 over", alpha 128 keeps 100 of each stored 200, so adding 100, 50 and 0 gives 200,
    // 150 and 100, and the stored alpha 255 keeps 127, which with 128 makes 255. In "grey8 over"
    // the same 100 remains and the source adds a grey of 59, giving 159. Types without alpha read
    // back full alpha, 255 or 65535 by channel width. Five-bit types read raw levels, so white
    // comes back as 31 and not 255.
    const std::vector<Case> cases = {
        {"rgba8 read", DG_RGBA8, {10, 20, 30, 40}, read, {10, 20, 30, 40}, {}},
        {"rgba8 write", DG_RGBA8, {9, 9, 9, 9}, write, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"rgba8 over", DG_RGBA8, {200, 200, 200, 255}, over, {100, 50, 0, 128}, {200, 150, 100, 255}},
        {"rgba8 over alpha 0", DG_RGBA8, {7, 8, 9, 10}, over, {100, 50, 0, 0}, {7, 8, 9, 10}},
        {"rgba8 over opaque", DG_RGBA8, {7, 8, 9, 10}, over, {1, 2, 3, 255}, {1, 2, 3, 255}},
        {"rgba8 put alpha 0", DG_RGBA8, {7, 8, 9, 10}, put, {1, 2, 3, 0}, {7, 8, 9, 10}},
        {"rgba8 put", DG_RGBA8, {7, 8, 9, 10}, put, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"divided8 read", DG_RGBA8_DIVIDED, {200, 100, 0, 128}, read, {100, 50, 0, 128}, {}},
        {"divided8 write", DG_RGBA8_DIVIDED, {0, 0, 0, 0}, write, {100, 50, 0, 128}, {200, 100, 0, 128}},
        {"divided8 write opaque", DG_RGBA8_DIVIDED, {1, 1, 1, 1}, write, {100, 50, 9, 255}, {0, 0, 0, 255}},
        {"divided8 over", DG_RGBA8_DIVIDED, {200, 100, 0, 128}, over, {20, 10, 0, 64}, {176, 88, 0, 160}},
        {"abgr8 read", DG_ABGR8, {40, 30, 20, 10}, read, {10, 20, 30, 40}, {}},
        {"abgr8 write", DG_ABGR8, {0, 0, 0, 0}, write, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"rgb8 read", DG_RGB8, {10, 20, 30}, read, {10, 20, 30, 255}, {}},
        {"rgb8 write", DG_RGB8, {0, 0, 0}, write, {1, 2, 3, 4}, {1, 2, 3}},
        {"rgb8 over", DG_RGB8, {200, 200, 200}, over, {100, 50, 0, 128}, {200, 150, 100}},
        {"grey8 read", DG_GREY8, {77}, read, {77, 77, 77, 255}, {}},
        {"grey8 write red", DG_GREY8, {0}, write, {255, 0, 0, 255}, {76}},
        {"grey8 write white", DG_GREY8, {0}, write, {255, 255, 255, 255}, {255}},
        {"grey8 over", DG_GREY8, {200}, over, {100, 50, 0, 128}, {159}},
        {"grey8 put", DG_GREY8, {200}, put, {255, 0, 0, 1}, {76}},
        {"bgra8 read ignores alpha", DG_BGRA8, {30, 20, 10, 0}, read, {10, 20, 30, 255}, {}},
        {"bgra8 write", DG_BGRA8, {0, 0, 0, 0}, write, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {"bgra8 over blends the alpha byte", DG_BGRA8, {200, 200, 200, 255}, over, {100, 50, 0, 128},
         {100, 150, 200, 255}},
        {"grey16 read", DG_GREY16, le16({1234}), read, {1234, 1234, 1234, 65535}, {}},
        {"grey16 write white", DG_GREY16, le16({0}), write, {65535, 65535, 65535, 65535}, le16({65528})},
        {"grey16 over opaque", DG_GREY16, le16({7}), over, {65535, 65535, 65535, 65535}, le16({65528})},
        {"grey16 over half", DG_GREY16, le16({65535}), over, {0, 0, 0, 32768}, le16({32767})},
        {"grey16 put alpha 0", DG_GREY16, le16({7}), put, {65535, 65535, 65535, 0}, le16({7})},
        {"rgb16 read", DG_RGB16, le16({1000, 2000, 3000}), read, {1000, 2000, 3000, 65535}, {}},
        {"rgb16 over", DG_RGB16, le16({65535, 65535, 65535}), over, {0, 0, 0, 32768}, le16({32767, 32767, 32767})},
        {"rgba16 read", DG_RGBA16, le16({1, 2, 3, 4}), read, {1, 2, 3, 4}, {}},
        {"rgba16 write", DG_RGBA16, le16({0, 0, 0, 0}), write, {100, 200, 300, 400}, le16({100, 200, 300, 400})},
        {"rgba16 over half", DG_RGBA16, le16({65535, 65535, 65535, 65535}), over, {0, 0, 0, 32768},
         le16({32767, 32767, 32767, 65535})},
        {"rgba16 over transparent", DG_RGBA16, le16({5, 6, 7, 8}), over, {9, 9, 9, 0}, le16({5, 6, 7, 8})},
        {"rgba16 put", DG_RGBA16, le16({5, 6, 7, 8}), put, {9, 9, 9, 1}, le16({9, 9, 9, 1})},
        {"divided16 read", DG_RGBA16_DIVIDED, le16({1844, 0, 0, 30000}), read, {1000, 0, 0, 30000}, {}},
        {"divided16 write", DG_RGBA16_DIVIDED, le16({0, 0, 0, 0}), write, {1000, 0, 0, 30000},
         le16({1844, 0, 0, 30000})},
        {"abgr16 read", DG_ABGR16, le16({4, 3, 2, 1}), read, {1, 2, 3, 4}, {}},
        {"abgr16 write", DG_ABGR16, le16({0, 0, 0, 0}), write, {1, 2, 3, 4}, le16({4, 3, 2, 1})},
        {"grey-alpha8 read", DG_GREY_ALPHA8, {50, 100}, read, {50, 50, 50, 100}, {}},
        {"grey-alpha8 write", DG_GREY_ALPHA8, {0, 0}, write, {255, 0, 0, 200}, {76, 200}},
        {"grey-alpha8 put is unrounded", DG_GREY_ALPHA8, {0, 0}, put, {255, 255, 255, 10}, {254, 10}},
        {"grey-alpha8 over", DG_GREY_ALPHA8, {200, 100}, over, {100, 50, 0, 128}, {159, 178}},
        {"grey-alpha16 write", DG_GREY_ALPHA16, le16({0, 0}), write, {65535, 65535, 65535, 40000},
         le16({65528, 40000})},
        {"grey-alpha16 over", DG_GREY_ALPHA16, le16({65535, 65535}), over, {0, 0, 0, 32768}, le16({32767, 65535})},
        {"bgr8 read", DG_BGR8, {30, 20, 10}, read, {10, 20, 30, 255}, {}},
        {"bgr8 write", DG_BGR8, {0, 0, 0}, write, {1, 2, 3, 4}, {3, 2, 1}},
        {"555 read", DG_RGB555, le16({0x7FFF}), read, {31, 31, 31, 255}, {}},
        {"555 low read", DG_RGB555_LOW, le16({0xFFFE}), read, {31, 31, 31, 255}, {}},
        {"565_5 read ignores bit 5", DG_RGB565_5, le16({0x0020}), read, {0, 0, 0, 255}, {}},
        {"565_5 read", DG_RGB565_5, le16({0xFFDF}), read, {31, 31, 31, 255}, {}},
        {"555 write white", DG_RGB555, le16({0}), write, {255, 255, 255, 255}, le16({0x7FFF})},
        {"555 low write white", DG_RGB555_LOW, le16({0}), write, {255, 255, 255, 255}, le16({0xFFFE})},
        {"565_5 write white", DG_RGB565_5, le16({0}), write, {255, 255, 255, 255}, le16({0xFFDF})},
        {"555 over transparent", DG_RGB555, le16({0x1234}), over, {255, 255, 255, 0}, le16({0x1234})},
        {"555 put transparent", DG_RGB555, le16({0x1234}), put, {255, 255, 255, 0}, le16({0x1234})},
        // Values are taken at the width of the channel: no table is indexed past its end.
        {"rgba8 write of 16-bit values", DG_RGBA8, {0, 0, 0, 0}, write, {0x1234, 0x5678, 0x9ABC, 0xFFFF},
         {0x34, 0x78, 0xBC, 0xFF}},
        {"rgba8 over with a 16-bit alpha of 256", DG_RGBA8, {200, 200, 200, 255}, over, {0, 0, 0, 0x100},
         {200, 200, 200, 255}},
        {"rgba8 over with a 16-bit alpha", DG_RGBA8, {200, 200, 200, 255}, over, {0x100, 0, 0, 0x180},
         {100, 100, 100, 255}},
        {"grey8 write of 16-bit values", DG_GREY8, {0}, write, {65535, 0, 0, 65535}, {76}},
        {"555 write of 16-bit values", DG_RGB555, le16({0}), write, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, le16({0x7FFF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new image for each case keeps one case's bytes out of the next.
        DGImage image(c.type, nullptr, 2, 2);
        // The pixel at (1, 1) is neither in the first row nor in the first column, so an engine
        // that ignored x, row or the row stride would touch other bytes.
        store_bytes(image, 1, 1, c.before);
        std::unique_ptr<DGOpEngine> e = engine_at(image, 1, 1);
        if (c.slot == read) {
            // No expected value is negative, so a channel that read leaves unset shows up as -1.
            DGPixel v{-1, -1, -1, -1};
            // read also returns the alpha, which must agree with the one it stores in v.
            EXPECT_EQ(e->read(v), c.value.a);
            EXPECT_EQ(v, c.value);
            DGPixel w;
            // get names its pixel, so it works here although read has already moved the position
            // past the end of the row.
            e->get(1, 1, w);
            EXPECT_EQ(w, c.value);
            DGPixelF f;
            e->get_f(1, 1, f);
            EXPECT_EQ(f.r, float(c.value.r));
            EXPECT_EQ(f.a, float(c.value.a));
            continue;
        }
        if (c.slot == write) e->write(c.value);
        if (c.slot == over) e->over(c.value);
        if (c.slot == put) e->put(c.value);
        EXPECT_EQ(pixel_bytes(image, 1, 1), c.after);
        // Column 2 is one past the end of this two-pixel row. Only the address is compared;
        // nothing is read there.
        EXPECT_EQ(e->pixel_position(), dgt::at(image, 2, 1));  // moved on one pixel
    }
}

// These types still get an engine, but its pixel calls must do nothing: a read keeps the caller's
// value and a write keeps the raster. Callers therefore can't take an unchanged value as a pixel
// that was read.
TEST(DGPixelEngines, TypesWithoutPixelAccessLeaveValuesAndMemory) {
    for (int type : {DG_GREY8_PAIR, DG_RUNS_LINE, DG_RUNS_FILL, DG_TINT_MASK8, DG_BITMASK1, DG_RUNS_OTHER}) {
        SCOPED_TRACE(type);
        DGImage image(type, nullptr, 9, 3);
        dgt::fill_bytes(image, 5);
        const std::vector<uint8_t> before = dgt::bytes_of(image);
        std::unique_ptr<DGOpEngine> e = engine_at(image, 0, 0);
        // Four different values, so that a read which cleared or swapped channels would be
        // noticed.
        DGPixel v{1, 2, 3, 4};
        e->read(v);
        e->get(1, 1, v);
        e->get_in_row(2, v);
        EXPECT_EQ(v, (DGPixel{1, 2, 3, 4}));
        e->write({9, 9, 9, 9});
        e->over({9, 9, 9, 9});
        e->put({9, 9, 9, 9});
        e->write_f({9, 9, 9, 9});
        EXPECT_EQ(dgt::bytes_of(image), before);
    }
}

// A solid has no pixels to address: each read returns the fill colour, with red in the low byte,
// so 0x80402010 reads as 16, 32, 64, 128. That is why no seek is needed and why column 100 of a
// four-pixel row is a valid request.
TEST(DGPixelEngines, SolidReadsItsColourEverywhere) {
    DGImage image(DG_SOLID, nullptr, 4, 4);
    image.bitmap().set_fill_colour(0x80402010u);
    std::unique_ptr<DGOpEngine> e = image.make_pixel_engine();
    e->prepare();
    DGPixel v;
    e->get(3, 2, v);
    EXPECT_EQ(v, (DGPixel{16, 32, 64, 128}));
    e->read(v);
    EXPECT_EQ(v, (DGPixel{16, 32, 64, 128}));
    DGPixelF f;
    e->get_in_row_f(100, f);
    EXPECT_EQ(f, (DGPixelF{16, 32, 64, 128}));
    const uint8_t before = image.record().data[0];
    // A write must change nothing, neither the colour nor the memory behind the record.
    e->write({1, 2, 3, 4});
    EXPECT_EQ(image.record().data[0], before);
}

TEST(DGPixelEngines, FloatSlotsTruncateAndPutTestsTheFloatAlpha) {
    DGImage image(DG_RGBA8, nullptr, 3, 1);
    std::unique_ptr<DGOpEngine> e = engine_at(image, 0, 0);
    e->write_f({100.7f, 50.2f, 0.9f, 128.99f});
    e->put_f({10.0f, 0.0f, 0.0f, 0.5f});  // alpha 0.5 is not 0: stored (as 0)
    // over_f goes by the truncated alpha: 0.3 becomes 0, so the pixel is left alone. If the float
    // alpha counted, as it does for put_f, a colour of 10 would appear in column 2.
    e->over_f({10.0f, 10.0f, 10.0f, 0.3f});
    EXPECT_EQ(dgt::rgba(image, 0, 0), (std::array<uint8_t, 4>{100, 50, 0, 128}));
    EXPECT_EQ(dgt::rgba(image, 1, 0), (std::array<uint8_t, 4>{10, 0, 0, 0}));
    EXPECT_EQ(dgt::rgba(image, 2, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

// The stored colour is truncated, so a write and a read agree within one level.
TEST(DGPixelEngines, DividedTypesRoundTripWithinOneLevel) {
    struct Case {
        // full is the opaque alpha of the type. The step of 251 samples the 16-bit range at 262
        // alphas, since trying every pair would take far too long.
        int type, full, step;
    } cases[] = {{DG_RGBA8_DIVIDED, 255, 1}, {DG_RGBA16_DIVIDED, 65535, 251}};
    for (const Case& t : cases) {
        DGImage image(t.type, nullptr, 1, 1);
        // Full alpha is left out: the case table above expects an opaque 8-bit write to store
        // colour 0, which can't be read back within one level.
        for (int a = 0; a < t.full; a += t.step)
            for (int c = 0; c <= a && c + a <= t.full; c += t.step) {
                // The write moves past the only pixel, so each round needs a newly positioned
                // engine.
                std::unique_ptr<DGOpEngine> e = engine_at(image, 0, 0);
                e->write({c, 0, c, a});
                DGPixel v;
                e->get(0, 0, v);
                ASSERT_LE(std::abs(v.r - c), 1) << t.type << " a " << a << " c " << c;
                ASSERT_EQ(v.g, 0);
                ASSERT_EQ(v.a, a);
            }
    }
}

TEST(DGPixelEngines, FiveBitPhasesStepBackPerPixelAndForwardPerRow) {
    DGImage image(DG_RGB555, nullptr, 8, 3);
    // Phases are the low two bits: 5 & 3 is 1 and 6 & 3 is 2. Both fields must be set before
    // engine_at, which makes the engine.
    image.record().x_start = 5;  // phases at creation: column 1, row 2
    image.record().y_start = 6;
    std::unique_ptr<DGOpEngine> e = engine_at(image, 0, 0);
    // The channels differ so that exchanged channels or phases show. Their remainders R are 8, 8
    // and 2, never 0, so each channel can round up.
    const DGPixel grey{132, 100, 9, 255};
    e->write(grey);
    e->next_pixel();  // skipped pixels step the phase too
    for (int x = 2; x < 8; ++x) e->write(grey);
    // Goes back to the first column and restarts the column phase, while the row phase moves from
    // 2 to 3.
    e->next_row();
    for (int x = 0; x < 8; ++x) e->write(grey);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 8; ++x) {
            // The skipped pixel keeps the 0 of newly made memory.
            if (row == 0 && x == 1) {
                EXPECT_EQ(dgt::word16(image, x, row), 0);
                continue;
            }
            // p goes negative from x = 2 on; & 3 still wraps it properly, as -1 & 3 is 3 and -2 &
            // 3 is 2.
            const int q = 2 + row, p = 1 - x;  // the column phase restarts at x_start each row
            // Green and blue use the phases one and two columns after red, so the three channels
            // don't round up together at the same pixels.
            const int expected = (dither_level(q, p & 3, 132) << 10) | (dither_level(q, (p + 1) & 3, 100) << 5) |
                                 dither_level(q, (p + 2) & 3, 9);
            EXPECT_EQ(dgt::word16(image, x, row), expected) << x << "," << row;
        }
    // The same value in adjacent pixels takes different levels.
    EXPECT_NE(dgt::word16(image, 2, 0) >> 10, dgt::word16(image, 3, 0) >> 10);
}

// Blending happens at eight bits: the stored level is widened, reduced through the product table,
// added to the source and dithered back to five bits. The source here is black, so only the stored
// part remains.
TEST(DGPixelEngines, FiveBitOverWidensBlendsAndDithers) {
    DGImage image(DG_RGB555_LOW, nullptr, 4, 1);
    for (int x = 0; x < 4; ++x) dgt::set_word16(image, x, 0, 0, 0xFFFE);
    std::unique_ptr<DGOpEngine> e = engine_at(image, 0, 0);
    for (int x = 0; x < 4; ++x) e->over({0, 0, 0, 128});
    // 31 widens to 248 (not 255); T[128][248] = 124, dithered to 15 or 16.
    EXPECT_EQ(dg_product(dg_product_table(), 128, 248), 124);
    for (int x = 0; x < 4; ++x) {
        // Both phases start at 0 and the column phase steps back, giving 0, 3, 2, 1. Against
        // thresholds 0, 10, 2 and 8, red comes out as 16, 15, 16, 15; the remainder of 8 doesn't
        // exceed a threshold of 8.
        const int p = -x & 3;
        const int expected =
            (dither_level(0, p, 124) << 11) | (dither_level(0, p + 1, 124) << 6) | (dither_level(0, p + 2, 124) << 1);
        EXPECT_EQ(dgt::word16(image, x, 0), expected) << x;
    }
}

// This type has no fixed layout, so the record must be filled in before the engine is made.
TEST(DGPixelEngines, MaskedSixteenBitUsesTheRecordsMasks) {
    DGImage image(DG_RGB16_MASKED, nullptr, 2, 1);
    DGImageRecord& r = image.record();
    r.red_mask = 0xF800, r.green_mask = 0x07E0, r.blue_mask = 0x001F;
    // The green mask covers six bits, 5 to 10, but the shift of 6 drops the lowest. All ones
    // therefore read as 31, and written white leaves bit 5 clear, giving 0xFFDF.
    r.red_shift = 11, r.green_shift = 6, r.blue_shift = 0;
    r.red_expand = r.green_expand = r.blue_expand = 3;
    dgt::set_word16(image, 0, 0, 0, 0xFFFF);
    std::unique_ptr<DGOpEngine> e = engine_at(image, 0, 0);
    DGPixel v;
    e->read(v);
    EXPECT_EQ(v, (DGPixel{31, 31, 31, 255}));
    // The read has moved on, so this write lands on pixel 1.
    e->write({255, 255, 255, 255});
    EXPECT_EQ(dgt::word16(image, 1, 0), 0xFFDF);
}

// The row forms must do exactly what the same number of single-slot calls do.
TEST(DGPixelEngines, RowFormsMatchTheSingleSlots) {
    dgt::Bytes rnd(42);
    for (int type = DG_FIRST_TYPE; type < DG_FIRST_TYPE + DG_DEFINED_TYPES; ++type) {
        SCOPED_TRACE(type);
        const int W = 11, H = 3;
        // Alpha is drawn up to the channel's own maximum, so 16-bit types are tested over their
        // whole range.
        const int full = dg_type_info(type)->bits_per_channel == 16 ? 65536 : 256;
        std::vector<DGPixel> values(W);
        std::vector<DGPixelF> fvalues(W);
        std::vector<uint8_t> valid(W);
        for (int i = 0; i < W; ++i) {
            // Transparent and opaque alphas are made common on purpose, because over and put can
            // treat them as special cases that an even draw would seldom reach.
            const int a = rnd.below(4) == 0 ? 0 : rnd.below(4) == 0 ? full - 1 : rnd.below(full);
            // Colours stay at or below the alpha, as premultiplied values must, so that blending
            // can't overflow a channel.
            values[i] = {rnd.below(a + 1), rnd.below(a + 1), rnd.below(a + 1), a};
            // The fractions expose a bulk form that rounds where the single one truncates. Entry 3
            // has alpha 0.5, which is not 0 as a float but is 0 once truncated, the point where
            // put_f and over_f part.
            fvalues[i] = {values[i].r + 0.25f, values[i].g + 0.5f, values[i].b + 0.75f,
                          i == 3 ? 0.5f : static_cast<float>(a)};
            valid[i] = static_cast<uint8_t>(rnd.below(3) != 0);
        }
        for (int form = 0; form < 6; ++form)
            for (int masked = 0; masked < 2; ++masked) {
                // Both rasters get the same fill, so a difference can come only from the calls.
                DGImage one(type, nullptr, W, H), many(type, nullptr, W, H);
                dgt::fill_bytes(one, 7);
                dgt::fill_bytes(many, 7);
                // Non-zero starts give non-zero dither phases, so a bulk form that began at phase
                // 0 would fail for five-bit types.
                for (DGImage* im : {&one, &many}) im->record().x_start = 2, im->record().y_start = 1;
                // Starting in row 1 of 3 leaves row 2 for the next_row check below, still inside
                // the raster.
                std::unique_ptr<DGOpEngine> a = engine_at(one, 0, 1), b = engine_at(many, 0, 1);
                const uint8_t* mask = masked ? valid.data() : nullptr;
                for (int i = 0; i < W; ++i) {
                    if (mask && !mask[i]) {
                        // A masked-out pixel is stepped over, not dropped: later values keep their
                        // own columns and dither phases.
                        a->next_pixel();
                        continue;
                    }
                    switch (form) {
                        case 0: a->write(values[i]); break;
                        case 1: a->over(values[i]); break;
                        case 2: a->put(values[i]); break;
                        case 3: a->write_f(fvalues[i]); break;
                        case 4: a->over_f(fvalues[i]); break;
                        case 5: a->put_f(fvalues[i]); break;
                    }
                }
                switch (form) {
                    case 0: b->write_n(values.data(), mask, W); break;
                    case 1: b->over_n(values.data(), mask, W); break;
                    case 2: b->put_n(values.data(), mask, W); break;
                    case 3: b->write_f_n(fvalues.data(), mask, W); break;
                    case 4: b->over_f_n(fvalues.data(), mask, W); break;
                    case 5: b->put_f_n(fvalues.data(), mask, W); break;
                }
                ASSERT_EQ(dgt::bytes_of(one), dgt::bytes_of(many)) << "form " << form << " masked " << masked;
                // Both stay in step: the next row starts with the same phases.
                a->next_row();
                b->next_row();
                a->write(values[0]);
                b->write_n(values.data(), nullptr, 1);
                ASSERT_EQ(dgt::bytes_of(one), dgt::bytes_of(many)) << "after next_row, form " << form;
            }
        // Reading forms.
        DGImage image(type, nullptr, W, H);
        dgt::fill_bytes(image, 11);
        // Only solids read this colour. It is set before the engine is made, so their reads have
        // something other than 0 to return.
        image.bitmap().set_fill_colour(0x11223344u);
        std::unique_ptr<DGOpEngine> e = engine_at(image, 0, 2);
        std::vector<DGPixel> single(W), bulk(W);
        for (int i = 0; i < W; ++i) e->read(single[i]);
        // The single reads moved the position to the end of the row, so the bulk read needs the
        // same start again.
        e->seek(0, 2);
        e->read_n(bulk.data(), W);
        ASSERT_EQ(single, bulk);
        // Positions are unordered, column 3 occurs twice and column 10 is the last one, so a bulk
        // form can't rely on sorted or distinct input.
        int columns[5] = {10, 0, 3, 3, 7}, xs[5] = {1, 9, 4, 0, 10}, rows[5] = {0, 2, 1, 1, 0};
        std::vector<DGPixel> s5(5), b5(5);
        std::vector<DGPixelF> f5(5), g5(5);
        // get_in_row takes only a column; the row is the one last sought.
        e->seek(0, 1);
        for (int i = 0; i < 5; ++i) e->get_in_row(columns[i], s5[i]);
        e->seek(0, 1);
        e->get_in_row_n(columns, 5, b5.data());
        ASSERT_EQ(s5, b5);
        for (int i = 0; i < 5; ++i) e->get(xs[i], rows[i], s5[i]), e->get_f(xs[i], rows[i], f5[i]);
        e->get_n(xs, rows, 5, b5.data());
        e->get_f_n(xs, rows, 5, g5.data());
        ASSERT_EQ(s5, b5);
        ASSERT_EQ(f5, g5);
    }
}
