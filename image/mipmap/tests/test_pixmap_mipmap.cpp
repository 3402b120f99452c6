// The pixmap mipmap: level table, level choice, drawing from the chosen level,
// trilinear sampling, level operations and level 0 read from a file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PixOpInvert.h"
#include "PixelRows.h"
#include "PixmapMipmap.h"
#include "QORString.h"
#include "Settings.h"
#include "TempFolder.h"

namespace {

// Fills the raw bytes, so every channel, alpha included, gets the value. The caller must delete
// the pixmap or hand it to an owner.
QORPixmap* solid(int w, int h, uint32_t type, int value) {
    auto* p = new QORPixmap(w, h, type);
    std::memset(p->data(), value, p->data_size());
    return p;
}

// Every level's samples are the level's own number times 20, so a drawing
// shows which level it read.
class MarkLevels : public LevelOperation {
public:
    explicit MarkLevels(bool skip) : skip_(skip) {}
    QORPixmap* transform(QORPixmap* level) override {
        // Counts calls, not levels: apply_to_levels passes over missing levels, so the number
        // matches the level only when all finer ones exist.
        const int k = seen++;
        // Size and type are kept so that the drawing geometry does not change. The mark fits a
        // byte up to level 12, 240.
        QORPixmap* p = solid(level->width(), level->height(), level->type(), 20 * k);
        return p;
    }
    bool skip() override { return skip_; }
    int seen = 0;

private:
    bool skip_;
};

// The setting is read once per run: make each test read it afresh.
class SettingScope {
public:
    // The member is initialised before the body runs, so the new value is in place when the
    // remembered one is dropped.
    explicit SettingScope(const char* value) : entry_("*.Use2.1RenderingLayer", value) {
        PixmapMipmap::forget_settings();
    }
    // Without this the remembered value would outlive the scope and reach the next test.
    ~SettingScope() { PixmapMipmap::forget_settings(); }

private:
    ScopedDefault entry_;
};

TEST(PixmapMipmap, LevelTableHalvesRoundingUp) {
    struct Case {
        int w, h, count, last_w, last_h;
    } cases[] = {{640, 480, 10, 2, 1}, {1, 5000, 1, 1, 5000}, {5, 3, 3, 2, 1}, {2, 2, 2, 1, 1}, {1, 1, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        PixmapMipmap m(solid(c.w, c.h, QORPixmap::GREY8, 9), true);
        ASSERT_EQ(m.level_count(), c.count);
        // Asking for the last level first makes the whole chain in one call.
        QORPixmap* last = m.level(c.count - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->width(), c.last_w);
        EXPECT_EQ(last->height(), c.last_h);
        EXPECT_EQ(m.level_width(c.count - 1), c.last_w);
        EXPECT_EQ(m.level(c.count), nullptr);
        EXPECT_EQ(m.level(-1), nullptr);
    }
    PixmapMipmap m(solid(640, 480, QORPixmap::GREY8, 9), true);
    ASSERT_NE(m.level(1), nullptr);
    EXPECT_EQ(m.level(1)->width(), 320);
    EXPECT_EQ(m.level(1)->height(), 240);
    // A uniform picture stays uniform when reduced, so the same coordinates can be compared across
    // levels.
    EXPECT_EQ(m.level(1)->get_pixel(5, 5), m.level(0)->get_pixel(5, 5));
    PixmapMipmap empty;
    EXPECT_EQ(empty.level(0), nullptr);
    // The null row is never reached: a level count of 0 returns first.
    EXPECT_FALSE(empty.render_line(nullptr, Vector2(), Vector2(), 0));
}

TEST(PixmapMipmap, LevelChoiceWithAndWithoutTheSetting) {
    struct Case {
        const char* setting;
        int w, h, level;
    } cases[] = {
        {"0", 300, 200, 1},   // 320 <= 450, 240 <= 300
        {"0", 100, 100, 3},   // 160 > 150 at level 2
        {"0", 2000, 2000, 0},
        {"0", 0, 0, 9},
        {"1", 300, 200, 1},   // level 2 (160 x 120) is smaller than asked
        {"1", 700, 100, 0},   // larger than the image
        {"1", 160, 120, 2},
        {"1", 1, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.w << "x" << c.h);
        // Must come before the level query, which reads the setting and remembers it. Its end at
        // each turn lets the next case read its own.
        SettingScope setting(c.setting);
        PixmapMipmap m(solid(640, 480, QORPixmap::GREY8, 0), true);
        // The 0 x 0 request has limits of 0, which no side can meet, so only the end of the table
        // stops it, at level 9.
        EXPECT_EQ(m.level_for_size(c.w, c.h), c.level);
    }
    SettingScope off("0");
    PixmapMipmap m(solid(640, 480, QORPixmap::GREY8, 0), true);
    EXPECT_EQ(m.level_for_width(300), 1);  // 320 <= 450
    EXPECT_EQ(m.level_for_width(100), 3);
    // Whichever side is evaluated first makes level 3; the other finds the same pointer in the
    // table.
    EXPECT_EQ(m.pixmap_for_size(100, 100), m.level(3));
}

TEST(PixmapMipmap, RenderLineDrawsFromTheLevelOfTheFootprint) {
    struct Case {
        double footprint;
        int level;
    } cases[] = {{1, 0}, {1.4, 0}, {2, 1}, {3, 1}, {5, 2}, {4000, 9}, {1e20, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.footprint);
        PixmapMipmap m(solid(640, 480, QORPixmap::RGBA8, 0), true);
        MarkLevels mark(false);
        // All levels must exist before marking: one made afterwards would be reduced from a marked
        // level and carry that level's number.
        for (int k = 0; k < m.level_count(); ++k) ASSERT_NE(m.level(k), nullptr);
        m.apply_to_levels(mark);
        RGBAPixelRow8 row(4);
        // Dividing by the width makes the footprint come out as given. 1.4 rounds to 1 and stays
        // at level 0, while 1e20 runs to the last level. The line starts at the top left corner.
        ASSERT_TRUE(m.render_line(&row, Vector2(0, 1), Vector2(c.footprint / 640, 0), 0));
        EXPECT_EQ(row.samples()[0], 20 * c.level);
        EXPECT_EQ(row.samples()[3], 20 * c.level);
    }
}

TEST(PixmapMipmap, RenderLineKeepsTheTopLeftOfARoundedUpLevel) {
    // 5 x 1 columns 0..4: level 1 is 3 wide, nominally 2.5. A line at step two
    // level-0 pixels from the left edge must read level 1's columns 0 and 1.
    auto* p = new QORPixmap(6, 2, QORPixmap::GREY8);
    // Equal pairs of columns average without mixing, so level 1 holds exactly 0, 100 and 200.
    const unsigned char v[2][6] = {{0, 0, 100, 100, 200, 200}, {0, 0, 100, 100, 200, 200}};
    // Copied row by row, so nothing is assumed about padding between rows.
    for (int y = 0; y < 2; ++y) std::memcpy(p->row(y), v[y], 6);
    PixmapMipmap m(p, true);
    RGBAPixelRow8 row(3);
    // A step of 2/6 spans two level-0 pixels, which picks level 1. On its three columns the points
    // fall at 0.25, 1.25 and 2.25.
    ASSERT_TRUE(m.render_line(&row, Vector2(1.0 / 12, 0.5), Vector2(2.0 / 6, 0), 0));
    // Four samples make a pixel, so indices 0, 4 and 8 are the first channel of the three pixels.
    EXPECT_EQ(row.samples()[0], 0);
    EXPECT_EQ(row.samples()[4], 100);
    EXPECT_EQ(row.samples()[8], 200);
}

TEST(PixmapMipmap, SampleBlendsTheTwoLevelsAroundTheScale) {
    PixmapMipmap m(solid(64, 64, QORPixmap::GREY8, 0), true);
    // 64 x 64 has seven levels, so the marks run from 0 to 120.
    for (int k = 0; k < m.level_count(); ++k) ASSERT_NE(m.level(k), nullptr);
    MarkLevels mark(false);
    m.apply_to_levels(mark);
    struct Case {
        double scale, grey;
    } cases[] = {
        {1.0, 0.0},
        {0.5, 0.0},
        {2.0, 20.0},
        {3.0, 20.0 + 20.0 * (std::log2(3.0) - 1)},  // 0.585 of the way to level 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Each level is uniform, so the result depends on the scale and not on the point.
        const QORColour s = m.sample(Vector2(20, 20), c.scale);
        EXPECT_TRUE(s.is_premultiplied());
        EXPECT_NEAR(s.red() * 255.0, c.grey, 1e-3);
        EXPECT_NEAR(s.alpha(), 1.0, 1e-6);
    }
    // Past the last level (1 x 1): that level, at the point scaled to it.
    EXPECT_NEAR(m.sample(Vector2(32, 96), 1e6).red() * 255.0, 20.0 * 6, 1e-3);
}

TEST(PixmapMipmap, ApplyToLevelsReplacesOnlyExistingLevelsUnlessSkipped) {
    auto* base = solid(64, 64, QORPixmap::GREY8, 5);
    PixmapMipmap m(base, false);  // not owned: the test deletes it
    // Makes levels 1 and 2 and leaves level 3 missing for the check further down.
    ASSERT_NE(m.level(2), nullptr);
    QORPixmap* before[3] = {m.level(0), m.level(1), m.level(2)};
    MarkLevels skipped(true);
    m.apply_to_levels(skipped);
    // A skipping operation must be turned away before any transform is called.
    EXPECT_EQ(skipped.seen, 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.existing_level(k), before[k]);

    MarkLevels mark(false);
    m.apply_to_levels(mark);
    EXPECT_EQ(mark.seen, 3);
    // Has to be existing_level: level(3) would make the level and defeat the check.
    EXPECT_EQ(m.existing_level(3), nullptr);
    EXPECT_NE(m.existing_level(0), base);
    EXPECT_EQ(m.existing_level(2)->row(0)[0], 40);
    EXPECT_EQ(base->row(0)[0], 5);  // the caller's pixmap is left to the caller
    // The table now holds the replacement, so base can go while the mipmap is still alive.
    delete base;
}

TEST(PixmapMipmap, CompositeAndQuadsUseTheLevelForTheSize) {
    PixmapMipmap m(solid(640, 480, QORPixmap::RGB8, 0), true);
    // Levels 0 to 3 now exist and will be marked 0, 20, 40 and 60.
    ASSERT_NE(m.level(3), nullptr);
    MarkLevels mark(false);
    m.apply_to_levels(mark);

    QORPixmap dest(160, 120, QORPixmap::RGB8);
    // No level is marked 255, so a pixel left undrawn would show.
    std::memset(dest.data(), 255, dest.data_size());
    // The limits are 240 and 180; 320 x 240 is over both, and 160 x 120 fits.
    ASSERT_TRUE(m.composite_into(&dest, QORRectangle(Vector2(0, 0), 160, 120)));
    EXPECT_EQ(dest.row(60)[30], 40);  // level 2

    PixmapQuadList quads = m.quad_pieces(Vector2(0, 0), Vector2(300, 0), Vector2(300, 200), Vector2(0, 200));
    ASSERT_EQ(quads.size(), 1u);
    // Edges of 300 and 200 allow 450 and 300, so 320 x 240 is taken.
    EXPECT_EQ(quads[0]->pixmap, m.level(1));
    EXPECT_EQ(quads[0]->corners[2].x, 300);
}

TEST(PixmapMipmap, LevelZeroFromAFile) {
    TempFolder dir;
    const std::string path = dir.file("level0.tif");
    {
        QORPixmap p(9, 7, QORPixmap::RGB8);
        for (int y = 0; y < 7; ++y)
            for (int i = 0; i < 27; ++i) p.row(y)[i] = static_cast<unsigned char>(10 * y + i);
        ASSERT_TRUE(p.write_file(path.c_str(), 0, 0, 0));
    }
    PixmapMipmap m(QORString(path.c_str()), nullptr, nullptr, 0, false, false, false);
    EXPECT_EQ(m.width(), 9);
    EXPECT_EQ(m.height(), 7);
    // The sizes are 9 x 7, 5 x 4, 3 x 2 and 2 x 1.
    EXPECT_EQ(m.level_count(), 4);
    EXPECT_EQ(m.samples_per_pixel(), 3u);
    QORPixmap* l1 = m.level(1);
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->width(), 5);
    // The first channel of the top left 2 x 2 block, averaged and rounded down: 26 / 4 gives 6.
    EXPECT_EQ(l1->row(0)[0], (0 + 3 + 10 + 13) / 4);

    // The colour conversion runs after reading.
    PixmapMipmap inverted(QORString(path.c_str()), nullptr, new PixOpInvert(), 0, false, false, false);
    ASSERT_NE(inverted.level(0), nullptr);
    // Loading must come before the row is read, since it runs the reader and then the conversion.
    ASSERT_TRUE(inverted.level(0)->ensure_loaded());
    // Row 1, byte 2 was written as 10 + 2 = 12, so 243 is expected.
    EXPECT_EQ(inverted.level(0)->row(1)[2], 255 - 12);

    // No reader: level 0 never loads and nothing draws.
    PixmapMipmap none(QORString(dir.file("level0.unknown").c_str()), nullptr, nullptr, 0, false, false, false);
    EXPECT_FALSE(none.loaded());
    RGBAPixelRow8 row(2);
    EXPECT_FALSE(none.render_line(&row, Vector2(0, 1), Vector2(0.5, 0), 0));
    EXPECT_TRUE(none.quad_pieces(Vector2(), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)).empty());
}

}  // namespace
