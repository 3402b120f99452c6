/*
 * Tests run-length coded gray layers, the pyramid of halved levels built on them, and the scan and
 * drawing records around it. Pictures are small grids: layer_of codes a grid into rows and gray_of
 * decodes a layer back, so tests compare plain values. Pyramids are built from a layer, from a
 * .gra file in a temporary folder or from a scan, and a level is either read from the file or
 * halved from the one before. Damaged input has to leave an error and nothing to use. The
 * orientation tests turn a 3 by 2 picture whose six values all differ, which shows where a pixel
 * went.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "AlignInfo.h"
#include "BitmapAlignment.h"
#include "ByteBuffer.h"
#include "DrawingInfo.h"
#include "GrayscaleLayer.h"
#include "GrayscalePyramid.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"
#include "RunLengthImage.h"
#include "ScanRecord.h"
#include "QORStreamErrManager.h"
#include "StreamRoundTrip.h"
#include "gra_writer.h"

namespace {

using Gray = std::vector<std::vector<int>>;

// A layer whose rows are the given values, coded as runs.
std::unique_ptr<GrayscaleLayer> layer_of(const Gray& g) {
    // The first row sets the width for the whole grid, so rows must be equally long: RunLengthRow
    // is told to take w bytes from each. An empty grid gives width 0.
    const int h = static_cast<int>(g.size()), w = h ? static_cast<int>(g[0].size()) : 0;
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    for (const auto& r : g) {
        std::vector<unsigned char> bytes(r.begin(), r.end());
        rows.push_back(std::make_unique<RunLengthRow>(bytes.data(), w, 1));
    }
    return std::make_unique<GrayscaleLayer>(w, h, std::move(rows));
}

Gray gray_of(const GrayscaleLayer& l) {
    Gray out;
    for (int y = 0; y < l.height(); ++y) {
        const auto r = l.decoded_row(y);
        out.emplace_back(r.begin(), r.end());
    }
    return out;
}

// Pixels where 7x + 3y divides by 5 are 255, the others 16x + y cut to a byte. Row 0 starts 255,
// 16, 32, 48, 64, 255, so both the code for 255 and plain values turn up.
Gray ramp(int w, int h) {
    Gray g(static_cast<std::size_t>(h), std::vector<int>(static_cast<std::size_t>(w)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g[y][x] = (x * 7 + y * 3) % 5 == 0 ? 255 : (x * 16 + y) & 0xff;
    return g;
}

// A body of a gray layer stream: width, height and the block of row bytes.
std::string layer_body(int w, int h, const std::string& block, int version = 99) {
    return roundtrip::write(true, [&](QOROStream& o) {
        o << w << h;
        ByteBuffer b(static_cast<int>(block.size()));
        std::copy(block.begin(), block.end(), b.data());
        o << b;
    }, version);
}

class TempDir {
public:
    // The process id and the counter keep folders apart when test runs overlap or one run makes
    // several.
    TempDir() : path_(std::filesystem::temp_directory_path() / ("gra_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++))) {
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string put(const std::string& name, const std::string& bytes) const {
        const std::string p = (path_ / name).string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

}  // namespace

TEST(GrayscaleLayer, RowCodesOfEveryControlKindDecode) {
    struct Case {
        const char* name;
        // Lengths are given because a code may hold zero bytes, which would end a plain literal
        // early. In the mixed row 01 05 is one literal 5, 81 00 a run of 0x100 = 256 pixels of 255
        // and 41 00 a single 0, 258 pixels together.
        std::string row;
        int width;
        std::vector<int> pixels;
    } cases[] = {
        {"literal", std::string("\x03\x01\x02\x03", 4), 3, {1, 2, 3}},
        {"short run", std::string("\x44\x09", 2), 4, {9, 9, 9, 9}},
        {"run of 255, 14-bit count", std::string("\x80\x05", 2), 5, {255, 255, 255, 255, 255}},
        {"long run", std::string("\xC0\x03\x07", 3), 3, {7, 7, 7}},
        {"kinds mixed", std::string("\x01\x05\x81\x00\x41\x00", 6), 258, {}},
    };
    for (const auto& c : cases) {
        roundtrip::Reading r(layer_body(c.width, 1, c.row));
        GrayscaleLayer l(r.in);
        ASSERT_EQ(r.in.error(), 0) << c.name;
        const auto row = l.decoded_row(0);
        // An empty pixel list stands for the long mixed row, which is checked at the borders of
        // its runs: indexes 0, 1, 256 and 257.
        if (c.pixels.empty()) {
            EXPECT_EQ(row.front(), 5) << c.name;
            EXPECT_EQ(row[1], 255);
            EXPECT_EQ(row[256], 255);
            EXPECT_EQ(row.back(), 0);
        } else {
            EXPECT_EQ(std::vector<int>(row.begin(), row.end()), c.pixels) << c.name;
        }
        // The memory size is that of the codes and not the pixel count, as rows are kept coded.
        EXPECT_EQ(l.memory_size(), static_cast<int>(c.row.size()));
    }
}

TEST(GrayscaleLayer, StoresBlockAndRaisesTheVersionAndRoundTrips) {
    auto l = layer_of(ramp(9, 4));
    const std::string text = roundtrip::write(false, [&](QOROStream& o) { l->storer(o); });
    // No version is asked for when writing, so the 099 in the header comes from storer. rfind with
    // position 0 tests for a prefix.
    EXPECT_EQ(text.rfind("@QOR-ASCII:099\n", 0), 0u) << text.substr(0, 20);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<GrayscaleLayer>(binary, l.get());
        ASSERT_TRUE(back.object);
        EXPECT_EQ(gray_of(*back.object), ramp(9, 4));
        EXPECT_EQ(back.object->row_table().height, 4);
        // The table points at the layer's own row bytes and not at copies, so it must not be used
        // after the layer is gone.
        EXPECT_EQ(back.object->row_table().rows[1], back.object->row(1).bytes());
    }
}

TEST(GrayscaleLayer, DamagedBodiesFailTheRead) {
    struct Case {
        const char* name;
        int w, h;
        std::string block;
    } cases[] = {
        {"row code short of the width", 5, 1, std::string("\x42\x01", 2)},
        {"packet past the block", 3, 1, std::string("\x03\x01", 2)},
        {"fewer rows than the height", 2, 3, std::string("\x42\x01\x42\x02", 4)},
        {"negative width", -1, 1, ""},
        {"size past the limit", 70000, 1, std::string("\x80\x01", 2)},
        {"huge height, no bytes", 4, 65535, ""},
    };
    for (const auto& c : cases) {
        roundtrip::Reading r(layer_body(c.w, c.h, c.block));
        GrayscaleLayer l(r.in);
        EXPECT_NE(r.in.error(), 0) << c.name;
        // A failed read leaves height 0, so loops over the rows do nothing, even where the stream
        // had named 65535 rows.
        EXPECT_EQ(l.height(), 0) << c.name;
    }
    // Truncated anywhere in the body: an error, never a partial layer (the
    // record's closing byte is not needed to read it).
    const std::string whole = roundtrip::write_object(true, layer_of(ramp(6, 3)).get());
    // The longest piece tried lacks two bytes, as the closing byte alone may be missing. Adding to
    // n instead of subtracting from the unsigned size avoids a wrap on an empty string.
    for (std::size_t n = 0; n + 1 < whole.size(); ++n) {
        auto back = roundtrip::read_object<GrayscaleLayer>(whole.substr(0, n));
        EXPECT_FALSE(back.object) << n << " of " << whole.size();
    }
}

TEST(GrayscaleLayer, CroppedReadPadsWithTheOutsideValue) {
    const Gray g = ramp(5, 3);
    const std::string body = roundtrip::write(true, [&](QOROStream& o) { layer_of(g)->storer(o); });
    const IntRect region(2, -4, -1, 3);  // rows -4 .. 1, columns -1 .. 2
    roundtrip::Reading r(body);
    GrayscaleLayer l(r.in, &region, 77);
    ASSERT_EQ(r.in.error(), 0);
    ASSERT_EQ(l.width(), 4);
    ASSERT_EQ(l.height(), 6);
    const Gray got = gray_of(l);
    // Result pixel (x, y) is image pixel (x - 1, y - 4), so the first four rows and the first
    // column lie outside the image and take the 77.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(got[y], (std::vector<int>{77, 77, 77, 77})) << y;
    EXPECT_EQ(got[4], (std::vector<int>{77, g[0][0], g[0][1], g[0][2]}));
    EXPECT_EQ(got[5], (std::vector<int>{77, g[1][0], g[1][1], g[1][2]}));
}

TEST(GrayscaleLayer, PixmapsAreReadInEachOrientation) {
    // Stored bottom row first: the picture's top row is row 1.
    QORPixmap p(3, 2, QORPixmap::GREY8);
    const unsigned char top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
    std::copy(top, top + 3, p.row(1));
    std::copy(bottom, bottom + 3, p.row(0));
    // Values 1 and 3 are quarter turns, clockwise and anticlockwise, and 2 is a half turn.
    // Clockwise, the left column read upwards, 4 1, becomes the top row.
    struct Case {
        int t;
        Gray rows;
    } cases[] = {
        {0, {{1, 2, 3}, {4, 5, 6}}},
        {1, {{4, 1}, {5, 2}, {6, 3}}},
        {2, {{6, 5, 4}, {3, 2, 1}}},
        {3, {{3, 6}, {2, 5}, {1, 4}}},
    };
    for (const auto& c : cases) EXPECT_EQ(gray_of(GrayscaleLayer(p, c.t)), c.rows) << c.t;
    QORPixmap rgb(2, 2, QORPixmap::RGBA8);
    // An RGBA8 pixmap is not converted to gray: the layer gets its size but is 255 throughout.
    EXPECT_EQ(gray_of(GrayscaleLayer(rgb, 0)), (Gray{{255, 255}, {255, 255}}));
}

TEST(GrayscalePyramid, LevelCountsHalveUntilASideIsOne) {
    // Halving rounds up and ends when a side is 1: 3 by 3 goes to 2 by 2 and 1 by 1, three levels,
    // while 9 by 2 stops at 5 by 1. A zero side still counts as one level.
    struct Case {
        int w, h, levels;
    } cases[] = {{1, 1, 1}, {2, 1, 1}, {3, 3, 3}, {8, 8, 4}, {9, 2, 2}, {0, 5, 1}};
    for (const auto& c : cases) EXPECT_EQ(GrayscalePyramid::levels_for(c.w, c.h), c.levels) << c.w << "x" << c.h;
    auto l = layer_of(ramp(3, 3));
    GrayscalePyramid p(*l, nullptr);
    EXPECT_EQ(p.level_count(), 3);
    // A level past the end is cut to the last, here 2, while a negative one gives -1.
    // best_loaded_level gives the highest loaded level not above the one asked for.
    EXPECT_EQ(p.load_level(5, nullptr), 2);
    EXPECT_EQ(p.level(2)->width(), 1);
    EXPECT_EQ(p.level(1)->height(), 2);
    EXPECT_EQ(p.load_level(-1, nullptr), -1);
    EXPECT_EQ(p.best_loaded_level(7), 2);
}

TEST(GrayscalePyramid, LevelsAreReadFromTheirIndexEntriesOrHalved) {
    TempDir dir;
    const Gray g = ramp(8, 6);
    auto l0 = layer_of(g);
    const GrayscaleLayer l1(*l0, 0);
    struct Case {
        const char* name;
        int version;
        std::function<void(QOROStream&)> size;
    } cases[] = {
        {"121: width and height", 121, gra::size(8, 6)},
        {"70: width and height", 70, gra::size(8, 6)},
        {"100: an alignment record", 100, [](QOROStream& o) {
             AlignInfo a;
             a.pixel_width = 8;
             a.pixel_height = 6;
             o << static_cast<const QORObject*>(&a);
         }},
    };
    for (const auto& c : cases) {
        const std::string path = dir.put("a.gra", gra::file(c.version, c.size, {gra::level(*l0), gra::level(l1, false)}));
        QORStreamErrManager errors;
        // The fifth argument names the level to read at once, here 1, so level 0 is missing until
        // load_level fetches it from the file.
        GrayscalePyramid p(QORString(path.c_str()), nullptr, nullptr, nullptr, 1, &errors, 0, 255);
        EXPECT_EQ(errors.error(), 0) << c.name;
        EXPECT_EQ(p.width(), 8) << c.name;
        EXPECT_EQ(p.stored_count(), 2) << c.name;
        EXPECT_EQ(p.level_count(), 4) << c.name;
        EXPECT_EQ(p.best_loaded_level(3), 1) << c.name;  // only the level asked for was read
        EXPECT_EQ(p.best_loaded_level(0), -1) << c.name;
        ASSERT_EQ(p.load_level(0, &errors), 0) << c.name;
        EXPECT_EQ(gray_of(*p.level(0)), g) << c.name;
        EXPECT_EQ(gray_of(*p.level(1)), gray_of(l1)) << c.name;
        // An 8 by 6 image has four levels, going on with 4 by 3, 2 by 2 and 1 by 1. Two are
        // stored, so level 2 has to be made by halving level 1.
        ASSERT_EQ(p.load_level(2, &errors), 2) << c.name;  // not stored: halved
        EXPECT_EQ(gray_of(*p.level(2)), gray_of(GrayscaleLayer(l1, 0))) << c.name;
        EXPECT_EQ(c.version == 100, p.align_info() != nullptr) << c.name;
    }
    // A drawing path reads its member, a flat file beside it first.
    const std::string member = dir.put("b.gra", gra::file(121, gra::size(8, 6), {gra::level(*l0)}));
    // The path is passed without its .gra ending, and the constructor finds b.gra beside it. A
    // null error manager is accepted.
    GrayscalePyramid beside(QORString((member.substr(0, member.size() - 4)).c_str()), nullptr, nullptr, nullptr, 0,
                            nullptr, 0, 255);
    EXPECT_EQ(beside.best_loaded_level(0), 0);
}

TEST(GrayscalePyramid, RegionsCropEveryLevel) {
    TempDir dir;
    const Gray g = ramp(8, 6);
    auto l0 = layer_of(g);
    const std::string path = dir.put("r.gra", gra::file(121, gra::size(8, 6), {gra::level(*l0), gra::level(GrayscaleLayer(*l0, 0))}));
    const IntRect region(2, -4, 2, 6);  // 4 wide, 6 high, starting 4 rows above the image
    GrayscalePyramid p(QORString(path.c_str()), nullptr, nullptr, &region, 0, nullptr, 0, 200);
    EXPECT_EQ(p.width(), 4);
    EXPECT_EQ(p.height(), 6);
    // Counted from the cropped size it would be three: 4 by 6, 2 by 3, 1 by 2.
    EXPECT_EQ(p.level_count(), 4);  // from the stored size
    const Gray got = gray_of(*p.level(0));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(got[y], (std::vector<int>(4, 200)));
    EXPECT_EQ(got[4], (std::vector<int>(g[0].begin() + 2, g[0].begin() + 6)));
    // Level 1: the region halved with rounding up, (1, -2) and 2 by 3.
    EXPECT_EQ(p.level(1)->width(), 2);
    EXPECT_EQ(p.level(1)->height(), 3);
}

TEST(GrayscalePyramid, DamagedFilesStopTheReading) {
    TempDir dir;
    auto l0 = layer_of(ramp(4, 4));
    const std::string good_level = gra::level(*l0);
    std::string bad_level = good_level;
    bad_level.resize(bad_level.size() - 3);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"level cut short", gra::file(121, gra::size(4, 4), {bad_level})},
        {"level of the wrong size", gra::file(121, gra::size(5, 4), {good_level})},
        {"negative size", gra::file(121, gra::size(-4, 4), {good_level})},
        {"size past the limit", gra::file(121, gra::size(1 << 20, 4), {good_level})},
        {"entry past the end", [&] {
             std::string f = gra::file(121, gra::size(4, 4), {good_level});
             // A digit more in the first entry, a filler byte less: the header keeps its length.
             const auto at = f.find(' ', f.find(' ', f.find('\n')) + 1) + 1;
             // The position is just after the second space that follows the first newline. A 9 put
             // in front of that number makes it far larger, and dropping one filler star moves the
             // level data back to where it was, so the entry alone is wrong.
             f.replace(at, 0, "9");
             return f.erase(f.find('*'), 1);
         }()},
        {"no file", ""},
    };
    for (const auto& c : cases) {
        const std::string path = c.bytes.empty() ? std::string("/nonexistent/x.gra") : dir.put("d.gra", c.bytes);
        QORStreamErrManager errors;
        GrayscalePyramid p(QORString(path.c_str()), nullptr, nullptr, nullptr, 0, &errors, 0, 255);
        EXPECT_NE(errors.error(), 0) << c.name;
        EXPECT_FALSE(p.readable()) << c.name;
        EXPECT_EQ(p.best_loaded_level(0), -1) << c.name;
        // A failed pyramid stays failed: asking for the level afterwards gives -1 too.
        EXPECT_EQ(p.load_level(0, &errors), -1) << c.name;
    }
}

TEST(DrawingInfo, StoresAlignmentSizeAndScanValues) {
    BitmapAlignment a;
    a.set_dpi(150.0);
    DrawingInfo info(&a, 130, 7, 2, 640, 480);
    EXPECT_FALSE(info.is_dirty());
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<DrawingInfo>(binary, &info);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.object->alignment().dpi(), 150.0);
        EXPECT_EQ(back.object->width(), 640);
        EXPECT_EQ(back.object->height(), 480);
        EXPECT_EQ(back.object->scan_byte_1(), 130);
        EXPECT_EQ(back.object->scan_byte_2(), 7);
        EXPECT_EQ(back.object->scan_code(), 2);
    }
    info.set_size(640, 480);
    EXPECT_FALSE(info.is_dirty());
    // Setting the size it already had left the record clean; one column more counts as a change.
    info.set_size(641, 480);
    EXPECT_TRUE(info.is_dirty());
    DrawingInfo defaulted(nullptr, 128, 128, 4, 0, 0);
    // A null alignment is replaced by a default one, which reports a dpi of -1.
    EXPECT_EQ(defaulted.alignment().dpi(), -1.0);
    AlignInfo old;
    old.pixel_width = 12;
    old.pixel_height = 9;
    old.first_level = 3;
    // The old record's first level goes into scan byte 1, and the scan code becomes 4.
    DrawingInfo from_old(old);
    EXPECT_EQ(from_old.width(), 12);
    EXPECT_EQ(from_old.height(), 9);
    EXPECT_EQ(from_old.scan_byte_1(), 3);
    EXPECT_EQ(from_old.scan_code(), 4);
}

TEST(GrayscalePyramid, ScansAreTurnedByTheScannerAndTheAlignment) {
    // A 3 x 2 scan, stored bottom row first: the picture's top row is 1, 2, 3.
    auto scan_image = [] {
        auto* p = new QORPixmap(3, 2, QORPixmap::GREY8);
        const unsigned char top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
        std::copy(top, top + 3, p->row(1));
        std::copy(bottom, bottom + 3, p->row(0));
        return p;
    };
    struct Case {
        const char* name;
        int code;
        double angle;
        Gray rows;
        // The position in the scan is moved along with the pixels. For code 3 W is the turned
        // width 2, so (1, 2) goes to (2 - 2, 1) = (0, 1) and the position to (0, -1). For code 0
        // the point goes to (3 - 1, 2 - 2) = (2, 0) and the position to (-2, 0).
        Vector2 origin;  // from (-1, -2) at 60 dpi: the pixel point (1, 2)
    } cases[] = {
        {"code 3: a quarter turn, (x, y) to (W - y, x)", 3, 0.0, {{4, 1}, {5, 2}, {6, 3}}, Vector2(0, -1)},
        {"code 1 at a right angle: turned by the angle, origin kept", 1, M_PI / 2, {{4, 1}, {5, 2}, {6, 3}}, Vector2(-1, -2)},
        {"code 0: a half turn, (x, y) to (W - x, H - y)", 0, 0.0, {{6, 5, 4}, {3, 2, 1}}, Vector2(-2, 0)},
        {"code 4: as scanned", 4, 0.0, {{1, 2, 3}, {4, 5, 6}}, Vector2(-1, -2)},
    };
    for (const auto& c : cases) {
        // PixmapDGImage does not own the pixmap, so the unique_ptr is declared before the scan and
        // outlives it.
        std::unique_ptr<QORPixmap> pixmap(scan_image());
        BitmapAlignment a(60.0, Vector2(-1, -2), "scan", 0, 0, c.angle);
        ScanRecord scan(std::make_unique<PixmapDGImage>(pixmap.get()), a, c.code);
        GrayscalePyramid p(scan, nullptr, 255);
        // Building the pyramid uses the scan up: its image is gone, and its alignment is changed
        // to fit the turned picture, with angle 0.
        EXPECT_FALSE(scan.image()) << c.name;
        EXPECT_EQ(p.width(), static_cast<int>(c.rows[0].size())) << c.name;
        ASSERT_EQ(p.best_loaded_level(0), 0) << c.name;
        EXPECT_EQ(gray_of(*p.level(0)), c.rows) << c.name;
        EXPECT_NEAR(scan.alignment().angle(), 0.0, 1e-12) << c.name;
        EXPECT_NEAR(scan.alignment().position().x, c.origin.x, 1e-9) << c.name;
        EXPECT_NEAR(scan.alignment().position().y, c.origin.y, 1e-9) << c.name;
    }
    // Run-length scans are turned by the image operation.
    auto runs = std::make_unique<RunLengthImage>(3, 2);
    const unsigned char r0[3] = {4, 5, 6}, r1[3] = {1, 2, 3};
    runs->set_row(0, new RunLengthRow(r0, 3, 1));
    runs->set_row(1, new RunLengthRow(r1, 3, 1));
    ScanRecord scan(std::move(runs), BitmapAlignment(), 3);
    GrayscalePyramid p(scan, nullptr, 255);
    ASSERT_EQ(p.best_loaded_level(0), 0);
    // A quarter turn makes 2 by 3 out of 3 by 2, so the size alone shows that the turn took place.
    EXPECT_EQ(p.level(0)->width(), 2);
    EXPECT_EQ(p.level(0)->height(), 3);
}

TEST(GrayscalePyramid, RunLengthAndPixmapScansOfOnePictureGiveOneLayer) {
    // The picture's top row is 1, 2, 3: the pixmap's first memory row, the
    // run-length image's last row (its rows count up from the bottom).
    for (const int code : {4, 0, 3, 2}) {
        QORPixmap pixmap(3, 2, QORPixmap::GREY8);
        const unsigned char top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
        std::copy(top, top + 3, pixmap.row(0));
        std::copy(bottom, bottom + 3, pixmap.row(1));
        ScanRecord from_pixmap(std::make_unique<PixmapDGImage>(&pixmap), BitmapAlignment(), code);
        GrayscalePyramid a(from_pixmap, nullptr, 255);
        auto runs = std::make_unique<RunLengthImage>(3, 2);
        runs->set_row(0, new RunLengthRow(bottom, 3, 1));
        runs->set_row(1, new RunLengthRow(top, 3, 1));
        ScanRecord from_runs(std::move(runs), BitmapAlignment(), code);
        GrayscalePyramid b(from_runs, nullptr, 255);
        ASSERT_EQ(a.best_loaded_level(0), 0) << code;
        ASSERT_EQ(b.best_loaded_level(0), 0) << code;
        // The two pyramids are compared with each other and not with a fixed grid, so the row
        // order and the turning of both image kinds are tied together. A change to one of them
        // alone fails here.
        EXPECT_EQ(gray_of(*b.level(0)), gray_of(*a.level(0))) << "scanner code " << code;
    }
}
