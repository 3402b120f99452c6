// The Drawing Provider: keys by drawing, flag and palette versions, labelled
// lock sections and their reports, and the rendered drawings it makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "DrawingProvider.h"
#include "RenderedDrawing.h"
#include "Settings.h"
#include "image_fixture.h"
#include "provided_source.h"

namespace {
using namespace fixture;

// Entries are looked up by a key made of the drawing id, the palettes and the flag. An equal key
// must give back the same handle, and a change in any one part must give another.
TEST(DrawingProviderKeys, KeysByDrawingFlagAndPaletteStamps) {
    Palettes pal;
    DrawingProviderSection section("KeysByDrawingFlagAndPaletteStamps");
    DrawingProvider& p = rendered_drawing_provider();
    EXPECT_EQ(drawing_provider_key(7, nullptr, 0).length(), 12);
    // Handle a is the reference for the next three checks: repeating the call finds it again,
    // while another flag or another drawing id has to lead elsewhere.
    const int a = find_or_add(p, 7, nullptr, 0);
    EXPECT_EQ(find_or_add(p, 7, nullptr, 0), a);
    EXPECT_NE(find_or_add(p, 7, nullptr, 1), a);
    EXPECT_NE(find_or_add(p, 8, nullptr, 0), a);

    ChangeManager cm(10);
    PalPalette edited(nullptr, &pal.model, &cm, nullptr);
    edited.add_attribute_raw(8, VisualAttribute(QORColour(0, 0, 0)));
    PaletteLookupTable table(pal.models, false);
    table.add_palette(&edited, false);
    table.add_palette(&pal.system, false);
    // Built while the palette is still unedited, so the parsed parts and the length describe the
    // table as first set up.
    const ObjectProviderID k = drawing_provider_key(7, &table, 0);
    DrawingProviderKey parts;
    ASSERT_TRUE(read_drawing_provider_key(k, parts));
    EXPECT_EQ(parts.palettes.size(), 2u);
    // Each palette adds a pointer's size plus 4 bytes to the 12 of the bare key. With 8-byte
    // pointers, two palettes give 12 + 2 * 12 = 36.
    EXPECT_EQ(k.length(), 12 + 2 * static_cast<int>(sizeof(void*) + 4));
    const int before = find_or_add(p, 7, &table, 0);
    EXPECT_EQ(find_or_add(p, 7, &table, 0), before);
    // The table still holds the same palette at the same address, so the edit itself has to change
    // the key. Without that, a rendering in the old colours would be found again.
    edited.set_attribute(8, VisualAttribute(QORColour(1, 1, 1)));
    edited.recorder()->commit_unnamed();
    EXPECT_NE(find_or_add(p, 7, &table, 0), before) << "an edited palette makes a new entry";
}

// Runs lock and unlock calls with their labels and compares the whole of stderr, so a missing
// report, an extra one or a second copy of the same one all fail.
TEST(DrawingProviderKeys, LockSectionsReportMismatchesAndAccessOutside) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, const char*>> steps;  // (lock, label)
        bool access_after;
        // The exact text expected on stderr for all the steps together. The nested case makes four
        // calls and still expects the mismatch line once.
        std::string want;
    };
    const std::string mismatch = "Mismatched lock/unlocked calls to Drawing Provider\n";
    const std::string outside = "Drawing Provider accessed while not locked\n";
    const Case cases[] = {
        {"paired", {{true, "A"}, {false, "A"}}, false, ""},
        {"other label", {{true, "A"}, {false, "B"}}, false, mismatch},
        {"nested", {{true, "Outer"}, {true, "Inner"}, {false, "Inner"}, {false, "Outer"}}, false, mismatch},
        {"outside a section", {}, true, outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string err = stderr_of([&] {
            for (const auto& [lock, label] : c.steps) lock ? drawing_provider_lock(label) : drawing_provider_unlock(label);
            if (c.access_after) {
                // The access is reported but still answered: the caller gets a working provider,
                // here the one of depth 8.
                EXPECT_EQ(rendered_drawing_provider().depth_code(), 8);
            }
        });
        EXPECT_EQ(err, c.want);
        // Even mismatched steps must leave the provider unlocked, otherwise one case would change
        // what the next one reports.
        EXPECT_FALSE(drawing_provider_locked());
    }
    // Opened after the loop because the cases above need to start with no section held.
    DrawingProviderSection s("depths");
    EXPECT_EQ(rendered_drawing_provider_16().depth_code(), 16);
}

// Shared set-up for the rendering tests: it makes a small known drawing, holds one entry of a
// provider in use, and gives that use back when the test ends.
class RenderedDrawingTest : public ::testing::Test {
protected:
    // A 40 x 24 drawing: red paint on the left, half blue on the right, a band
    // of ink over drawing rows 8 to 11 (rows count up from the bottom).
    ProvidedSource* make(const char* leaf, int w = 40, int h = 24) {
        auto* d = new ProvidedSource(test_path(leaf), w, h);
        std::vector<std::vector<RegionRun>> paint, ink;
        std::vector<std::vector<std::uint8_t>> grey;
        for (int y = 0; y < h; ++y) {
            // Each run is a length and a colour index, and the index is looked up in the list
            // given to set_fill. For w = 40 that is 20 pixels of index 0 and 20 of index 1; w - w
            // / 2 keeps the total right for an odd width.
            paint.push_back({{static_cast<std::uint16_t>(w / 2), 0}, {static_cast<std::uint16_t>(w - w / 2), 1}});
            ink.push_back({{static_cast<std::uint16_t>(w), 0}});
            // A tone of 0 shows the ink in full and 255 shows none. The ink layer covers the whole
            // drawing, so these tones alone decide where the band appears.
            grey.push_back(std::vector<std::uint8_t>(static_cast<std::size_t>(w), y >= 8 && y < 12 ? 0 : 255));
        }
        d->set_fill(0, paint, {{0, kRed}, {1, kHalfBlue}});
        d->set_fill(1, ink, {{0, kInk}});
        d->set_grey(0, grey);
        d->models = pal.models;
        return d;
    }
    // The entry's rendered drawing, inside the test's section.
    RenderedDrawing* rendered(ProvidedSource* d, int flag, DrawingProvider& p, PaletteLookupTable* table = nullptr) {
        // The handle and the provider are remembered so that TearDown can end this use. A second
        // call without a TearDown between would overwrite them and leave the first use open.
        const int id = register_source(d);
        handle = find_or_add(p, id, table ? table : &pal.table, flag);
        provider = &p;
        return rendered_drawing(p, handle);
    }
    // Undoes rendered() in reverse order, the lock on the object first and then the handle. Tests
    // that render several drawings call it by hand and then clear provider, so that the
    // framework's own call at the end does not release the same handle twice.
    void TearDown() override {
        if (provider) {
            provider->unlock_object(handle);
            provider->release(handle);
        }
    }
    std::int64_t entry_bytes() { return provider->entry_at(handle)->bytes(); }

    Palettes pal;
    // TearDown runs before the members are destroyed, so the release still happens inside this
    // section. Being declared after pal, the section also ends before the palettes go.
    DrawingProviderSection section{"RenderedDrawingTest"};
    DrawingProvider* provider = nullptr;
    int handle = -1;
};

std::uint32_t rgba_at(QORPixmap* p, int x, int memory_row) {
    std::uint32_t v;
    // Reads one 4-byte pixel, so it suits 8-bit levels alone; the 16-bit tests read their 8-byte
    // pixels themselves. The copy avoids relying on the alignment of the pixel data.
    std::memcpy(&v, p->data() + static_cast<std::ptrdiff_t>(memory_row) * p->bytes_per_row() + 4 * x, 4);
    return v;
}

// Drawing row y of a level holding the whole drawing: memory row height - 1 - y.
std::uint32_t rgba_at_row(QORPixmap* p, int x, int y) { return rgba_at(p, x, p->height() - 1 - y); }

TEST_F(RenderedDrawingTest, LevelsAreHalvedFromFinerOnesAndCharged) {
    RenderedDrawing* r = rendered(make("d"), 0, rendered_drawing_provider());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->width(), 40);
    // Taken before any level is asked for, so that the later sums show what each step adds to the
    // entry.
    const std::int64_t base = entry_bytes();
    QORPixmap* one = r->level(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->width(), 20);
    // A level is charged one unit per pixel, here 20 * 12 = 240. The first level also causes the
    // drawing image to be made, and its memory is added to the same entry.
    EXPECT_EQ(entry_bytes(), base + 20 * 12 + r->drawing_image()->memory_size(-1));
    const std::int64_t with_one = entry_bytes();
    // Level 3 is 40 / 8 by 24 / 8, that is 5 x 3. It is reached by way of level 2, which stays and
    // is charged too, so the entry grows by 60 + 15 = 75. Level 0 is not needed and stays unmade.
    QORPixmap* three = r->level(3);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->width(), 5);
    EXPECT_TRUE(r->existing_level(2));
    EXPECT_FALSE(r->existing_level(0));
    EXPECT_EQ(entry_bytes(), with_one + 10 * 6 + 5 * 3);
    // The same line colour keeps them; another drops them.
    r->set_line_colour(QORColour(0, 0, 0, 1, false));
    EXPECT_TRUE(r->existing_level(3));
    r->set_line_colour(QORColour(1, 0, 0, 1, false));
    EXPECT_FALSE(r->existing_level(3));
    // Dropping the levels gives back their charge, while the drawing image is kept and still
    // counted.
    EXPECT_EQ(entry_bytes(), base + r->drawing_image()->memory_size(-1));
}

// Flag 0 shows paint and ink, 1 the ink alone and 2 the paint alone. Where the selected part has
// nothing, the pixel must be fully transparent, which reads as 0.
TEST_F(RenderedDrawingTest, RenderingFlagsSelectPaintAndLines) {
    struct Case {
        const char* name;
        int flag;
        std::uint32_t paint_pixel, ink_pixel;  // drawing row 2 (paint only) and row 9 (ink), column 0
    };
    // Column 0 lies in the red half. Row 2 is below the ink band and row 9 is inside it, so the
    // two pixels separate the parts.
    const std::uint32_t red = packed(1, 0, 0), ink = packed(0, 0, 0.5);
    const Case cases[] = {
        {"paint and lines", 0, red, ink},
        {"lines only", 1, 0, ink},
        {"paint only", 2, red, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderedDrawing* r = rendered(make(c.name), c.flag, rendered_drawing_provider());
        QORPixmap* l0 = r->level(0);
        ASSERT_TRUE(l0);
        EXPECT_EQ(rgba_at_row(l0, 0, 2), c.paint_pixel);
        EXPECT_EQ(rgba_at_row(l0, 0, 9), c.ink_pixel);
        TearDown();
        provider = nullptr;
    }
}

// The ink-alone and paint-alone entries must hold only their part whichever
// way the level is made: through the drawing image, through the renderer (a
// large drawing with "AlwaysUseDGDrawings" off, at a level much smaller than
// the tones), or with the renderer's line effects at 16 bits.
TEST_F(RenderedDrawingTest, RenderingFlagsHoldOnEveryRoute) {
    struct Route {
        const char* name;
        bool renderer;  // else the drawing image
        bool effects;
        bool sixteen;
    } routes[] = {{"drawing image", false, false, false},
                  {"drawing image, 16 bits with line effects", false, true, true},
                  {"renderer", true, false, false},
                  {"renderer, 16 bits", true, false, true}};
    constexpr int kSize = 256, kBand0 = 96, kBand1 = 160;  // ink over drawing rows [96, 160)
    ScopedDefault always("*.AlwaysUseDGDrawings", "0");
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // Level 2 reduces 256 pixels to 64, small enough to lead to the renderer, while level 0
        // goes through the drawing image.
        const int level = route.renderer ? 2 : 0;
        // Drawing rows of the level: paint alone, and the middle of the ink band.
        const int paint_row = 4 >> level, ink_row = (kBand0 + kBand1) / 2 >> level;
        // Wide enough for a 16-bit pixel of 8 bytes. An 8-bit pixel fills 4 of them and the rest
        // stay zero, so whole values can be compared at either depth.
        std::uint64_t pixels[3][2] = {};  // by flag: (paint row, ink row)
        for (int flag : {0, 1, 2}) {
            SCOPED_TRACE(flag);
            auto* d = new ProvidedSource(test_path((std::string(route.name) + std::to_string(flag)).c_str()), kSize,
                                         kSize);
            std::vector<std::vector<RegionRun>> paint(kSize, {{kSize, 0}}), ink(kSize, {{kSize, 0}});
            std::vector<std::vector<std::uint8_t>> grey;
            // The same picture in the renderer's own form: runs given by first and last column,
            // both included. The two descriptions must agree, or the routes would be drawing
            // different things.
            FixtureDrawing::Rows fill_rows, grey_rows;
            for (int y = 0; y < kSize; ++y) {
                const bool inked = y >= kBand0 && y < kBand1;
                grey.push_back(std::vector<std::uint8_t>(kSize, inked ? 0 : 255));
                fill_rows[y] = {FixtureRun(0, kSize - 1, kRed)};
                if (inked) grey_rows[y] = {FixtureRun(0, kSize - 1, kInk)};  // full cover
            }
            d->set_fill(0, paint, {{0, kRed}});
            d->set_fill(1, ink, {{0, kInk}});
            // Literal rows: tones large enough to be worth the renderer.
            d->set_grey(0, grey, {}, true);
            d->models = pal.models;
            d->fixture().fills = {fill_rows};
            d->fixture().greys = {grey_rows};
            // One row of blend code is enough to call for the line effects. It is put on row 0,
            // away from the sampled rows 4 and 128.
            if (route.effects) d->fixture().fills[0][0] = {FixtureRun(0, kSize - 1, kBlend)};
            RenderedDrawing* r = rendered(d, flag, route.sixteen ? rendered_drawing_provider_16()
                                                                 : rendered_drawing_provider());
            ASSERT_TRUE(r);
            QORPixmap* l = r->level(level);
            ASSERT_TRUE(l);
            EXPECT_EQ(l->bits_per_sample(), route.sixteen ? 16 : 8);
            const int bytes = route.sixteen ? 8 : 4;
            for (int i = 0; i < 2; ++i) {
                const int row = l->height() - 1 - (i == 0 ? paint_row : ink_row);
                std::memcpy(&pixels[flag][i], l->data() + static_cast<std::ptrdiff_t>(row) * l->bytes_per_row(),
                            static_cast<std::size_t>(bytes));
            }
            TearDown();
            provider = nullptr;
        }
        const std::uint64_t paint = pixels[0][0], inked = pixels[0][1];
        // These two guard the checks below. If the paint were 0, or the ink looked like the paint,
        // the comparisons could pass without showing that the parts were separated.
        ASSERT_NE(paint, 0u);
        ASSERT_NE(inked, paint);
        EXPECT_EQ(pixels[1][0], 0u) << "the ink alone has no paint";
        EXPECT_EQ(pixels[1][1], inked) << "the ink alone keeps the ink";
        EXPECT_EQ(pixels[2][0], paint) << "the paint alone keeps the paint";
        EXPECT_EQ(pixels[2][1], paint) << "the paint alone has no ink";
    }
}

TEST_F(RenderedDrawingTest, GrayRenderingUsesTheLineColourAfterARebuild) {
    RenderedDrawing* r = rendered(make("g"), 0, rendered_drawing_provider());
    r->set_painted(false);
    r->set_line_colour(QORColour(0, 1, 0, 1, false));
    QORPixmap* l0 = r->level(0);
    ASSERT_TRUE(l0);
    EXPECT_EQ(rgba_at_row(l0, 0, 9), packed(0, 1, 0));
    EXPECT_EQ(rgba_at_row(l0, 0, 2), 0u) << "no paint";
    // Switching the paint on and off again discards the drawing image. The line colour was set
    // before that, so the rebuilt image has to take it up once more.
    r->set_painted(true);
    r->set_painted(false);  // the drawing image is built again
    EXPECT_EQ(rgba_at_row(r->level(0), 0, 9), packed(0, 1, 0));
}

TEST_F(RenderedDrawingTest, DepthSixteenGivesSixteenBitLevels) {
    RenderedDrawing* r = rendered(make("deep"), 0, rendered_drawing_provider_16());
    for (int k : {0, 2}) {
        QORPixmap* l = r->level(k);
        ASSERT_TRUE(l) << k;
        EXPECT_EQ(l->bits_per_sample(), 16) << k;
    }
    std::uint16_t px[4];
    // Memory row 2 is drawing row 24 - 1 - 2 = 21, above the ink, and column 0 is in the red half.
    // Opaque red at 16 bits has both its red and its alpha at 65535.
    std::memcpy(px, r->level(0)->data() + 2 * r->level(0)->bytes_per_row(), 8);
    EXPECT_EQ(px[3], 65535);
    EXPECT_EQ(px[0], 65535);
}

TEST_F(RenderedDrawingTest, SixteenBitLevelsWithLineEffectsCompositeThePaintOnce) {
    // A blend code in the renderer's view calls for the line effects, so the
    // 16-bit level is built from the paint, the effects, then the ink alone.
    ProvidedSource* d = make("effects");
    FixtureDrawing::Rows rows;
    // The blend code covers the whole renderer's view, so the effects step touches every pixel,
    // including the one sampled below.
    for (int y = 0; y < 24; ++y) rows[y] = {FixtureRun(0, 39, kBlend)};
    d->fixture().fills = {rows};
    RenderedDrawing* r = rendered(d, 0, rendered_drawing_provider_16());
    QORPixmap* l0 = r->level(0);
    ASSERT_TRUE(l0);
    ASSERT_EQ(l0->bits_per_sample(), 16);
    std::uint16_t px[4];
    std::memcpy(px, l0->data() + 2 * l0->bytes_per_row() + 8 * 30, 8);  // half blue paint, no ink
    // Multiplying by 257 widens 8 bits to 16, since 255 * 257 = 65535. Half cover is thus 128 *
    // 257 = 32896; laying the same paint twice would raise it to about 49,280.
    EXPECT_EQ(px[3], 128 * 257) << "the half-transparent paint is not laid twice";
}

TEST_F(RenderedDrawingTest, BlendLinesAgreeAtEightAndSixteenBits) {
    // A blend line on the ink (fill layer 1) between the red and the half
    // blue paint over drawing rows 14 to 20, 4 pixels wide: the 16-bit level
    // takes its line effects in 16 bits and must show the same ramp.
    struct Level {
        int width = 0, height = 0, bits = 0;
        std::vector<int> samples;  // drawing row y, from the bottom, first
        int at(int x, int y, int k) const { return samples[static_cast<std::size_t>((y * width + x) * 4 + k)]; }
    } levels[2];
    for (int i = 0; i < 2; ++i) {
        const bool sixteen = i == 1;
        SCOPED_TRACE(sixteen);
        ProvidedSource* d = make(sixteen ? "blend16" : "blend8");
        FixtureDrawing& f = d->fixture();
        FixtureDrawing::Rows paint;
        for (int y = 0; y < 24; ++y) paint[y] = {FixtureRun(0, 19, kRed), FixtureRun(20, 39, kHalfBlue)};
        // The blend line is a single run on row 17 over columns 19 and 20, the last red column and
        // the first half blue one. The rows 14 to 20 set next reach 3 rows to each side of it.
        f.fills = {paint, {{17, {FixtureRun(19, 20, kBlend)}}}};
        for (int y = 14; y <= 20; ++y) f.blend_paint[y] = {FixtureRun(0, 19, kRed), FixtureRun(20, 39, kHalfBlue)};
        f.resolution_ = 8;
        RenderedDrawing* r = rendered(d, 0, sixteen ? rendered_drawing_provider_16() : rendered_drawing_provider());
        ASSERT_TRUE(r);
        QORPixmap* l = r->level(0);
        ASSERT_TRUE(l);
        Level& v = levels[i];
        v.width = l->width();
        v.height = l->height();
        v.bits = l->bits_per_sample();
        for (int y = 0; y < v.height; ++y) {
            // Memory starts at the top row, so the rows are read backwards to put drawing row 0
            // first, as at() expects.
            const std::uint8_t* row = l->data() + static_cast<std::ptrdiff_t>(v.height - 1 - y) * l->bytes_per_row();
            for (int s = 0; s < 4 * v.width; ++s) {
                std::uint16_t wide = 0;
                if (sixteen) std::memcpy(&wide, row + 2 * s, 2);
                v.samples.push_back(sixteen ? wide : row[s]);
            }
        }
        // The samples are copied out by now, so nothing below depends on the entry that is
        // released here.
        TearDown();
        provider = nullptr;
    }
    const Level &l8 = levels[0], &l16 = levels[1];
    ASSERT_EQ(l16.bits, 16);
    ASSERT_EQ(l8.width, 40);
    ASSERT_EQ(l8.height, 24);
    ASSERT_EQ(l8.samples.size(), l16.samples.size());
    // Around the boundary the paint mixes: redder to the left, bluer to the right.
    for (int x = 17; x < 23; ++x) {
        EXPECT_LT(l8.at(x, 17, 0), l8.at(x - 1, 17, 0)) << x;
        EXPECT_GT(l8.at(x, 17, 2), l8.at(x - 1, 17, 2)) << x;
    }
    // The tolerance of 257 is one 8-bit step seen at 16 bits: an 8-bit sample of 128 allows 32639
    // to 33153. It leaves room for rounding but not for a different ramp.
    for (std::size_t i = 0; i < l8.samples.size(); ++i)
        EXPECT_NEAR(l16.samples[i], l8.samples[i] * 257, 257) << "sample " << i;
}

TEST_F(RenderedDrawingTest, PurgeDropsRenderingsOfDrawingsNoLongerLoaded) {
    ProvidedSource* d = make("purged");
    // Kept in a variable of its own, because it is needed to release the drawing that d stands
    // for.
    const QORString path = d->drawing_path();
    RenderedDrawing* r = rendered(d, 0, rendered_drawing_provider());
    ASSERT_TRUE(r && r->level(0));
    // The entry must be out of use before the purge, so that the first check shows it is kept for
    // its loaded drawing and not for the lock.
    provider->unlock_object(handle);
    purge_unloaded(*provider);
    EXPECT_TRUE(provider->has_object(handle)) << "its drawing is still loaded";
    release_drawing_path(path);
    purge_unloaded(*provider);
    EXPECT_FALSE(provider->has_object(handle));
    // The handle outlives the object it led to. This call makes the object again and takes the
    // lock that TearDown will give back, replacing the one given up above.
    EXPECT_TRUE(rendered_drawing(*provider, handle)) << "made again, finding no drawing";
}

TEST_F(RenderedDrawingTest, ZeroSizedLevelIsReported) {
    ProvidedSource* d = make("empty");
    d->set_fill(0, {}, {{0, SysTransparent}});
    d->set_fill(1, {}, {{0, SysTransparent}});
    d->fixture().fills.assign(1, {});  // the renderer's view: paint that shows nowhere
    RenderedDrawing* r = nullptr;
    std::string err = stderr_of([&] { r = rendered(d, 0, rendered_drawing_provider()); });
    ASSERT_TRUE(r);
    QORPixmap* l = nullptr;
    // Captured apart from the set-up, whose output is overwritten, so the message must come from
    // asking for the level. The caller gets a null level and has to expect it.
    err = stderr_of([&] { l = r->level(0); });
    EXPECT_EQ(l, nullptr);
    EXPECT_NE(err.find("Program error: zero sized image.\n"), std::string::npos) << err;
}

TEST_F(RenderedDrawingTest, RefreshDropsWhatAPaletteEditMadeStale) {
    ChangeManager cm(10);
    PalPalette edited(nullptr, &pal.model, &cm, nullptr);
    edited.add_attribute_raw(1, VisualAttribute(QORColour(1, 0, 0)));
    edited.add_attribute_raw(5, VisualAttribute(QORColour(0, 0, 0.5)));
    PaletteLookupTable table(pal.models, false);
    table.add_palette(&edited, false);
    table.add_palette(&pal.system, false);
    ProvidedSource* d = make("edited");
    // Every row is a single run of 40 red pixels, so all the paint follows the palette entry
    // edited below.
    d->set_fill(0, std::vector<std::vector<RegionRun>>(24, {{40, 0}}), {{0, kRed}});
    RenderedDrawing* r = rendered(d, 0, rendered_drawing_provider(), &table);
    ASSERT_TRUE(r);
    // Done before level 0 exists. Otherwise this first look would count as a change, and the check
    // that an idle refresh keeps the level could not hold.
    r->refresh();  // the first look sees every palette as new
    ASSERT_TRUE(r->level(0));
    r->refresh();
    EXPECT_TRUE(r->existing_level(0)) << "nothing changed";
    edited.set_attribute(1, VisualAttribute(QORColour(0, 1, 0)));
    edited.recorder()->commit_unnamed();
    r->refresh();
    EXPECT_FALSE(r->existing_level(0));
    EXPECT_EQ(rgba_at(r->level(0), 0, 2), packed(0, 1, 0)) << "the drawing image was built again";
}

TEST_F(RenderedDrawingTest, TransformedRenderingAndDetailedLevels) {
    RenderedDrawing* r = rendered(make("placed"), 0, rendered_drawing_provider());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->has_detailed_level());
    // The unit square onto 20 x 12 pixels: the halved level, composited.
    std::unique_ptr<QORPixmap> p(r->render_transformed(20, 12, Matrix33(20, 0, 0, 0, 12, 0, 0, 0, 1), false));
    ASSERT_TRUE(p);
    EXPECT_TRUE(r->existing_level(1));
    EXPECT_FALSE(r->existing_level(0));
    EXPECT_EQ(rgba_at(p.get(), 2, 1), rgba_at(r->level(1), 2, 1));
    r->set_edge_blend(true);
    EXPECT_FALSE(r->existing_level(1)) << "the edge option drops the levels";
    EXPECT_FALSE(r->has_detailed_level());
    // With the edge option on, a detailed level is reported once level 0 has been made; without
    // it, the drawing had one from the start.
    ASSERT_TRUE(r->level(0));
    EXPECT_TRUE(r->has_detailed_level());
}

TEST_F(RenderedDrawingTest, DescribesItsEntryAndInvalidates) {
    ProvidedSource* d = make("named");
    d->name = "A12";
    RenderedDrawing* r = rendered(d, 0, rendered_drawing_provider());
    ASSERT_TRUE(r);
    EXPECT_EQ(std::string(provider->key_text(provider->entry_at(handle)->key()).c_str()),
              "A12 + some palettes (can't tell you which ones)");
    ASSERT_TRUE(r->level(0));
    DrawingProviderKey k;
    ASSERT_TRUE(read_drawing_provider_key(provider->entry_at(handle)->key(), k));
    // Goes by the drawing id alone, read back from the entry's key. A locked entry is marked but
    // left in place, so the pointer r is not pulled away from its user.
    invalidate_drawing(*provider, k.drawing_id);
    EXPECT_TRUE(provider->has_object(handle)) << "in use: dropped when the use ends";
    provider->unlock_object(handle);
    EXPECT_FALSE(provider->has_object(handle));
    // As in the purge test, the object is made again under the same handle, and the lock taken
    // here is the one TearDown gives back.
    EXPECT_TRUE(rendered_drawing(*provider, handle));
}

// A rendering outlives the uses that made it: the drawing shown again finds it
// made, until the budget needs its room (the least recently used goes first).
TEST_F(RenderedDrawingTest, RenderingsStayBetweenUsesWithinTheBudget) {
    struct Case {
        const char* budget;  // megabytes
        bool first_kept;
    };
    // Each rendering is charged by the pixels of its level 0, 577,600: two fit
    // in 64 MB, not in 1.
    for (const Case& c : {Case{"64", true}, Case{"1", false}}) {
        SCOPED_TRACE(c.budget);
        {
            ScopedDefault budget("*.SystemCacheSize", c.budget);
            // The budget is read from the setting on request, so it has to be read again after
            // each change. The inner block ends the changed setting before the last reread, which
            // keeps it from reaching other tests.
            ObjectProvider::reread_budget();
            DrawingProvider& p = rendered_drawing_provider();
            int handles[2];
            // Kept for comparing addresses and not for use, since the first rendering may already
            // be gone.
            const QORObject* made[2];
            for (int i = 0; i < 2; ++i) {
                // The budget is part of the name, so the second case cannot find a rendering that
                // the first one left behind.
                const std::string leaf = std::string(i == 0 ? "first" : "second") + c.budget;
                handles[i] = find_or_add(p, register_source(make(leaf.c_str(), 760, 760)), &pal.table, 0);
                RenderedDrawing* r = rendered_drawing(p, handles[i]);
                ASSERT_TRUE(r && r->level(0));
                made[i] = r;
                // Both uses end here, which lets the entry be dropped for room. Two renderings
                // need 1,155,200, more than the 1,048,576 of one megabyte, so making the second
                // pushes out the first.
                p.unlock_object(handles[i]);
                p.release(handles[i]);
            }
            EXPECT_LE(ObjectProvider::bytes_in_use(), std::int64_t(std::atoi(c.budget)) * 1048576);
            EXPECT_TRUE(p.has_object(handles[1])) << "the latest use stays";
            EXPECT_EQ(p.has_object(handles[0]), c.first_kept);
            // Shown again: the same rendering, its level already made.
            for (int i = 0; i < 2; ++i) {
                if (i == 0 && !c.first_kept) continue;
                // Acquires by key, as a fresh user would, and not by the old handle. Getting the
                // same handle, the same object and a ready level 0 shows that nothing was rendered
                // again.
                const int again = p.acquire(p.entry_at(handles[i])->key());
                EXPECT_EQ(again, handles[i]);
                RenderedDrawing* r = rendered_drawing(p, again);
                EXPECT_EQ(r, made[i]);
                EXPECT_TRUE(r && r->existing_level(0)) << "not rendered again";
                p.unlock_object(again);
                p.release(again);
            }
        }
        ObjectProvider::reread_budget();
    }
}
}  // namespace
