/*
 * Checks palettes and what surrounds them: single attributes, palette and arrangement files of
 * several versions, built-in palettes, undo, blending, lists by model, and the exchange of
 * selected attributes as text. Most file tests work in a model folder that holds a template and an
 * arrangement map. Acquiring a palette there also takes a use of both, and releasing it gives them
 * back, so the tests end by looking for use counts of 0. The colour space and the registered
 * converters are shared by the whole process, so a test that changes the current space sets it
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "AlertHandler.h"
#include "ByteReader.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColourCodes.h"
#include "ColourManager.h"
#include "HeaderIStream.h"
#include "QORMessage.h"
#include "TemplatePaletteList.h"
#include "VisAttSelection.h"
#include "fixture_files.h"
#include "RecordingAlerts.h"

namespace {


// A conversion that is easy to see in the result: pure red comes out as pure blue, while green and
// alpha stay.
class SwapRedBlue : public ColourConverter {
public:
    QORColour convert(const QORColour& c) const override {
        return QORColour(c.blue(), c.green(), c.red(), c.alpha(), false);
    }
};

// A model folder with a template of slots 0..9 and a map of 4 columns.
class ModelFolder : public FolderTest {
protected:
    void SetUp() override {
        // The base makes dir_, which everything below writes into.
        FolderTest::SetUp();
        std::filesystem::create_directories(dir_ / "m.crm");
        PalTemplate t;
        for (int i = 0; i < 10; ++i) t.put_info(i, PalLColInfo(QORString(i, 0), VisAttAbility(true, true)));
        ASSERT_EQ(save_template(t, path("m.crm/ref_mod.nam")), 0);
        PalArrangeMap m(4);
        // Fills the rows from the left: index 9 goes to column 1 of row 2.
        for (int i = 0; i < 10; ++i) m.put_position(i, IntVector2(i % 4, i / 4));
        ASSERT_EQ(save_arrange_map(m, path("m.crm/palmap.arr")), 0);
    }
    // Writes a palette without template or map; these are found through the folder when the file
    // is acquired. The red part tells the entries apart: index 1 gets 0.1, index 2 gets 0.2.
    QORString write_palette(const std::string& leaf, std::initializer_list<int> indices) {
        PalPalette p(nullptr, nullptr);
        for (int i : indices) p.add_attribute_raw(i, VisualAttribute(QORColour(i / 10.0, 0.5, 1.0)));
        const QORString file = path("m.crm/" + leaf);
        EXPECT_EQ(save_palette(p, file), 0);
        return file;
    }
    QORFileReference model_ref() { return QORFileReference(path("m.crm")); }
    QORFileReference beside(const char* leaf) { return QORFileReference(path(std::string("m.crm/") + leaf)); }
};

TEST(VisualAttributes, KindsMixAndCompare) {
    const VisualAttribute blend(0.8f);
    const VisualAttribute colour(QORColour(0.2, 0.4, 0.6));
    // The mix keeps the kind of the first attribute. The colour adds nothing to the blend value,
    // so 0.8 * 0.75 leaves 0.6.
    EXPECT_NEAR(VisualAttribute(blend, colour, 0.25f, false).inq_value(), 0.6, 1e-6);
    EXPECT_EQ(VisualAttribute(blend, colour, 0.25f, false).inq_kind(), 1);
    // As a colour, a blend value becomes the red part, held between 0 and 1: 1.7 shows as full red
    // and -0.2 as black.
    EXPECT_EQ(VisualAttribute(1.7f).inq_colour(), QORColour(1.0, 0.0, 0.0));
    EXPECT_EQ(VisualAttribute(-0.2f).inq_colour(), QORColour(0.0, 0.0, 0.0));
    const VisualAttribute t1(QORColour(1, 0, 0), 2.0f, 0.5f), t2(QORColour(0, 0, 1), 6.0f, 1.5f);
    const VisualAttribute at0(t1, t2, 0.0f, false), at1(t1, t2, 1.0f, false);
    // Width and sharpness are mixed along with the colour, so factor 0 gives those of t1 and
    // factor 1 those of t2.
    EXPECT_EQ(at0.data().inq_thick_data()->width(), 2.0f);
    EXPECT_EQ(at1.data().inq_thick_data()->sharpness(), 1.5f);
    // Two blend values count as the same within a small tolerance: a distance of 4e-7 passes and
    // 6e-7 does not.
    EXPECT_TRUE(VisualAttribute(0.5f).same_as(VisualAttribute(0.5f + 4e-7f)));
    EXPECT_FALSE(VisualAttribute(0.5f).same_as(VisualAttribute(0.5f + 6e-7f)));
    // Equal colours are not enough, since the kinds differ: one has a thickness and the other has
    // none.
    EXPECT_FALSE(VisualAttribute(QORColour(1, 0, 0)).same_as(t1));
    VisualAttribute b(0.3f);
    // recolour leaves a blend a blend, while set_colour turns it into a plain colour. A thick
    // attribute keeps its width under set_colour.
    b.recolour(QORColour(1, 1, 1));
    EXPECT_EQ(b.inq_kind(), 1);
    b.set_colour(QORColour(1, 1, 1));
    EXPECT_EQ(b.inq_kind(), 0);
    VisualAttribute th(t1);
    th.set_colour(QORColour(0, 1, 0));
    EXPECT_EQ(th.data().inq_thick_data()->width(), 2.0f);
    std::ostringstream dump;
    VisualAttribute(0.5f).data().dump(dump);
    EXPECT_EQ(dump.str().rfind("VisAttBlendData(", 0), 0u);
    EXPECT_EQ(dump.str().substr(dump.str().size() - 2), ")\n");
    QORColour hue350, hue10;
    hue350.set_hsv(350, 1, 1);
    hue10.set_hsv(10, 1, 1);
    // The hue takes the short way round the circle: halfway between 350 and 10 is 0, where a plain
    // average would give 180. Rounding may land just under 360, so both ends are accepted.
    const QORColour mid = VisualAttribute(VisualAttribute(hue350), VisualAttribute(hue10), 0.5f, true).inq_colour();
    double h, s, v;
    mid.get_hsv(&h, &s, &v);
    EXPECT_TRUE(h < 1e-3 || h > 359.999) << h;
}

class PaletteFiles : public ModelFolder {};

// Writes one palette by hand for each layout and acquires them through the folder, so the template
// and the map are found as well. Values that a layout lacks must get a default, and a stored
// colour space must be converted on reading.
TEST_F(PaletteFiles, ReadersByVersion) {
    // Before 71: index, colour, an ignored integer.
    write_fixture(path("m.crm/old.pal"), 70, PalPalette::descriptor(), [](QOROStream& out) {
        out.store(QORString(""));
        out << 2L;
        out.put(5);
        out.store(QORColour(1, 0, 0));
        // The ignored number differs between the two entries, 7 and 0, so a reader that used it
        // would treat them differently.
        out << 7;
        out.put(9);
        out.store(QORColour(0, 1, 0));
        out << 0;
    });
    // 100: no colour space; 78: a thick attribute without sharpness.
    for (int version : {78, 100, 108}) {
        write_fixture(path("m.crm/v" + std::to_string(version) + ".pal"), version, PalPalette::descriptor(),
                      [version](QOROStream& out) {
                          // Only version 108 stores the name of a colour space, and it goes ahead
                          // of the other string.
                          if (version >= 108) out.store(QORString("swapped"));
                          out.store(QORString("reserved"));
                          out << 1L;
                          out.put(3);
                          // The attribute refers to its data as an object of its own, so two
                          // records are nested and thick has to live until attr is written.
                          FixtureRecord thick(VisAttThickData::descriptor(), [version](QOROStream& o) {
                              o.store(QORColour(1, 0, 0));
                              o << 2.5f;
                              if (version >= 79) o << 0.25f;
                          });
                          FixtureRecord attr(VisualAttribute::descriptor(),
                                             [&thick](QOROStream& o) { o << static_cast<const QORObject*>(&thick); });
                          out.store(attr);
                      });
    }
    // The converter has to be known before v108.pal is acquired, because the colours are converted
    // during the load.
    ColourManager::instance()->register_converter("swapped", std::make_shared<SwapRedBlue>());
    ColourManager::instance()->set_current_colour_space("");

    PalPalette* old = acquire_palette(beside("old.pal"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->inq_count(), 2);
    EXPECT_EQ(old->inq_attribute(5).inq_colour(), QORColour(1, 0, 0));
    EXPECT_EQ(old->inq_attribute(9).inq_kind(), 0);
    // The palette file holds no slot names. This one comes from the template beside it, whose
    // slots are named after their numbers.
    EXPECT_EQ(old->inq_template()->inq_info(3).name(), "3");
    EXPECT_EQ(old->inq_arrange_map()->inq_columns(), 4);

    PalPalette* v78 = acquire_palette(beside("v78.pal"));
    ASSERT_TRUE(v78);
    // Version 78 stored no sharpness, so the reader fills in 1.
    EXPECT_EQ(v78->inq_attribute(3).data().inq_thick_data()->sharpness(), 1.0f);
    PalPalette* v108 = acquire_palette(beside("v108.pal"));
    ASSERT_TRUE(v108);
    // The file holds red; blue shows that the converter for "swapped" ran.
    EXPECT_EQ(v108->inq_attribute(3).inq_colour(), QORColour(0, 0, 1));
    EXPECT_EQ(v108->inq_attribute(3).data().inq_thick_data()->sharpness(), 0.25f);
    EXPECT_EQ(v108->colour_space(), "swapped");
    // A file without a colour space takes the one that is current while it loads, so this has to
    // be set before the acquire and not after it.
    ColourManager::instance()->set_current_colour_space("sRGB");
    PalPalette* v100 = acquire_palette(beside("v100.pal"));
    ASSERT_TRUE(v100);
    EXPECT_EQ(v100->colour_space(), "sRGB");
    ColourManager::instance()->set_current_colour_space("");
    for (const char* leaf : {"old.pal", "v78.pal", "v108.pal", "v100.pal"}) release_palette(beside(leaf));
    // Four palettes shared one template and one map. Once the last is released, neither may have a
    // use left.
    EXPECT_EQ(template_use_count(beside("ref_mod.nam")), 0);
    EXPECT_EQ(arrange_map_use_count(beside("palmap.arr")), 0);
}

// Index modulo 3 picks the kind: colour, blend or thick. All 256 indices are used, so the largest
// count is stored as well. Blend values go up to 2.53, for index 253, which shows that values
// above 1 are stored as they are and not cut off.
TEST_F(PaletteFiles, WriterRoundTripsEveryIndexAndKind) {
    PalPalette p(nullptr, nullptr);
    for (int i = 0; i < 256; ++i) {
        if (i % 3 == 0) p.add_attribute_raw(i, VisualAttribute(QORColour(i / 255.0, 0.25, 0.75, 0.5, false)));
        if (i % 3 == 1) p.add_attribute_raw(i, VisualAttribute(i / 100.0f));
        if (i % 3 == 2) p.add_attribute_raw(i, VisualAttribute(QORColour(0.1, 0.2, 0.3), i / 10.0f, 0.5f));
    }
    ASSERT_EQ(save_palette(p, path("m.crm/all.pal")), 0);
    PalPalette* back = acquire_palette(beside("all.pal"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->inq_count(), 256);
    for (int i = 0; i < 256; ++i) EXPECT_TRUE(back->inq_attribute(i).same_as(p.inq_attribute(i))) << i;
    release_palette(beside("all.pal"));
}

// A count of 257 is one more than there are indices, and -1 is below zero. Both must be refused,
// as must a colour part that is no number.
TEST_F(PaletteFiles, HostileCountsAndNumbersAreRefused) {
    struct Case {
        const char* leaf;
        long count;
        float value;
    } cases[] = {{"many.pal", 257, 0.5f}, {"negative.pal", -1, 0.5f}};
    for (const Case& c : cases) {
        const QORString file = path(std::string("m.crm/") + c.leaf);
        {
            // The fixture helper writes the text form, so the binary stream is set up by hand
            // here.
            BinaryOStream out(file.c_str(), 1, 108);
            FixtureRecord r(PalPalette::descriptor(), [&c](QOROStream& o) {
                o.store(QORString(""));
                o.store(QORString(""));
                o << c.count;
                // At most one entry is written whatever the count says; for -1 the loop does not
                // run at all.
                for (long n = 0; n < std::min(c.count, 1L); ++n) {
                    o.put(1);
                    VisualAttribute a(c.value);
                    o.store(a);
                }
            });
            out << static_cast<const QORObject*>(&r);
            out.close();
        }
        EXPECT_EQ(acquire_palette(QORFileReference(file)), nullptr) << c.leaf;
    }
    // Numbers that are not numbers, in the text form.
    write_palette("nan.pal", {1});
    std::string text = read_text(path("m.crm/nan.pal"));
    // The palette has one colour, (0.1, 0.5, 1), so the first match is its green part. The text to
    // replace is 8 characters long.
    const auto at = text.find("0.500000");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 8, "nan");
    write_text(path("m.crm/nan.pal"), text);
    EXPECT_EQ(acquire_palette(beside("nan.pal")), nullptr);
    // The refused loads must not leave a use of the model's template behind.
    EXPECT_EQ(template_use_count(beside("ref_mod.nam")), 0);
}

TEST_F(PaletteFiles, RepeatedIndexReplacesItsEntry) {
    write_fixture(path("m.crm/twice.pal"), 108, PalPalette::descriptor(), [](QOROStream& out) {
        out.store(QORString(""));
        out.store(QORString(""));
        out << 2L;
        // Both alive while written, so that the second is not a reference back to the first.
        const VisualAttribute first(0.25f), second(0.75f);
        for (const VisualAttribute* a : {&first, &second}) {
            out.put(7);
            out.store(*a);
        }
    });
    PalPalette* p = acquire_palette(beside("twice.pal"));
    ASSERT_TRUE(p);
    // Two entries were read for index 7, but it counts once, and the later value 0.75 is kept.
    EXPECT_EQ(p->inq_count(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(p->inq_attribute(7).inq_value()), 0.75f);
    release_palette(beside("twice.pal"));
}

// Each acquire of the palette takes a use of the template and the map too, even when the palette
// is already loaded, and each release gives one of each back. The counts therefore go 2, 1, 0
// together.
TEST_F(PaletteFiles, SharedUsesAndUnbalancedRelease) {
    const QORString a = write_palette("a.pal", {1, 2});
    PalPalette* p = acquire_palette(beside("a.pal"));
    ASSERT_TRUE(p);
    EXPECT_EQ(acquire_palette(beside("a.pal")), p);
    EXPECT_EQ(palette_use_count(beside("a.pal")), 2);
    EXPECT_EQ(template_use_count(beside("ref_mod.nam")), 2);
    EXPECT_EQ(arrange_map_use_count(beside("palmap.arr")), 2);
    // A release of a palette that is not registered takes nothing from the model.
    release_palette(beside("other.pal"));
    EXPECT_EQ(template_use_count(beside("ref_mod.nam")), 2);
    release_palette(beside("a.pal"));
    EXPECT_EQ(template_use_count(beside("ref_mod.nam")), 1);
    release_palette(beside("a.pal"));
    EXPECT_EQ(palette_use_count(beside("a.pal")), 0);
    EXPECT_EQ(template_use_count(beside("ref_mod.nam")), 0);
    EXPECT_EQ(arrange_map_use_count(beside("palmap.arr")), 0);
}

// The folder has no template or map of its own, and the palette gets the system ones. Indices the
// file lacks are filled in, such as 4 with grey and 255 with black, while stored ones are kept: 5
// stays white.
TEST_F(PaletteFiles, SystemPaletteFile) {
    std::filesystem::create_directories(dir_ / "sys");
    PalPalette p(nullptr, nullptr);
    p.add_attribute_raw(0, white_attribute());
    p.add_attribute_raw(5, white_attribute());
    ASSERT_EQ(save_palette(p, path("sys/syspal.pal")), 0);
    const QORFileReference ref(path("sys/syspal.pal"));
    PalPalette* s = acquire_palette(ref);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->inq_template(), system_pal_template());
    EXPECT_EQ(s->inq_arrange_map(), system_arrange_map());
    EXPECT_TRUE(s->inq_attribute(255).same_as(black_attribute()));
    EXPECT_TRUE(s->inq_attribute(4).same_as(grey_attribute()));
    EXPECT_TRUE(s->inq_attribute(5).same_as(white_attribute()));  // present: kept
    EXPECT_TRUE(s->inq_attribute(6).same_as(black_attribute()));
    const PalArrangeMap* m = system_arrange_map();
    EXPECT_EQ(m->inq_columns(), 3);
    EXPECT_EQ(m->inq_index_at(IntVector2(1, 0)), 0);
    EXPECT_EQ(m->inq_index_at(IntVector2(2, 0)), 1);
    // Index 2 has no cell, although the system template has a slot of that number.
    EXPECT_FALSE(m->is_placed(2));
    release_palette(ref);
}

// Both palettes have the same indices but differ at 0, 1 and 4: white, grey and grey for editing,
// transparent for rendering. Only the first may be edited.
TEST(SystemPalettes, EditAndRender) {
    std::unique_ptr<PalPalette> edit(make_system_palette(nullptr, false));
    std::unique_ptr<PalPalette> render(make_system_palette(nullptr, true));
    EXPECT_EQ(edit->inq_name(), "[System Edit]");
    EXPECT_EQ(render->inq_name(), "[System Render]");
    EXPECT_TRUE(edit->is_editable());
    EXPECT_FALSE(render->is_editable());
    const VisualAttribute* e[] = {&white_attribute(), &grey_attribute(),  &black_attribute(), &black_attribute(),
                                  &grey_attribute(),  &black_attribute(), &black_attribute()};
    const VisualAttribute* r[] = {&transparent_attribute(), &transparent_attribute(), &black_attribute(),
                                  &black_attribute(), &transparent_attribute(), &black_attribute(),
                                  &black_attribute()};
    for (int i = 0; i <= 6; ++i) {
        EXPECT_TRUE(edit->inq_attribute(i).same_as(*e[i])) << i;
        EXPECT_TRUE(render->inq_attribute(i).same_as(*r[i])) << i;
    }
    // The arrays cover 0 to 6, so one more index exists beyond them.
    EXPECT_EQ(edit->inq_count(), 8);
    EXPECT_EQ(PalPalette(nullptr, nullptr).inq_name(), "[unknown]");
}

// Three steps are committed: set 1 to red, add 2, remove 1. The undos take them back from the last
// to the first, ending with the blue that was there at the start.
TEST(PaletteEdits, UndoRestoresAttributesAndRepeatsReplace) {
    ChangeManager cm(20);
    PalArrangeMap map(4);
    PalTemplate t;
    PalPalette p(&map, &t, &cm, nullptr);
    const VisualAttribute red(QORColour(1, 0, 0)), blue(QORColour(0, 0, 1));
    // The raw calls are not recorded, so they come before the start position and no undo reaches
    // them.
    p.add_attribute_raw(1, red);
    EXPECT_TRUE(p.add_attribute_raw(1, blue));  // a repeated index replaces its entry
    EXPECT_EQ(p.inq_count(), 1);
    EXPECT_TRUE(p.inq_attribute(1).same_as(blue));
    const unsigned start = cm.position();
    p.set_attribute(1, red);
    p.recorder()->commit_unnamed();
    p.add_attribute(2, blue);
    p.recorder()->commit_unnamed();
    p.remove_attribute(1);
    p.recorder()->commit_unnamed();
    EXPECT_FALSE(p.has_attribute(1));
    cm.undo();
    EXPECT_TRUE(p.inq_attribute(1).same_as(red));
    cm.undo();
    EXPECT_FALSE(p.has_attribute(2));
    cm.undo();
    EXPECT_TRUE(p.inq_attribute(1).same_as(blue));
    // Redoes only the first step. Index 1 is red again, so it counts as changed since start.
    cm.redo();
    PalLColSet changed;
    bool all = false;
    unsigned now = 0;
    p.changes_since(start, &now, changed, &all);
    EXPECT_TRUE(changed.contains(1));
    // The same question with a new set has to give the full answer again, not just what came since
    // the last call.
    PalLColSet again;
    p.changes_since(start, &now, again, &all);
    EXPECT_TRUE(again.contains(1));
    // Removing an index that is not there changes nothing. Index 1 is the only one left, as adding
    // 2 was undone.
    p.remove_attribute_raw(77);
    EXPECT_EQ(p.inq_count(), 1);
}

TEST(PaletteBlend, FactorsAndMissingIndices) {
    PalPalette a(nullptr, nullptr), b(nullptr, nullptr), short_b(nullptr, nullptr);
    for (int i : {1, 2}) {
        a.add_attribute_raw(i, VisualAttribute(QORColour(0, 0, 0)));
        b.add_attribute_raw(i, VisualAttribute(QORColour(1, 1, 1)));
    }
    short_b.add_attribute_raw(1, VisualAttribute(QORColour(1, 1, 1)));
    // The factor has to lie in 0 to 1. NaN is refused too, which a test for too small or too large
    // alone would let through.
    EXPECT_EQ(blend_palettes(a, b, 1.5f, false), nullptr);
    EXPECT_EQ(blend_palettes(a, b, NAN, false), nullptr);
    // short_b has no index 2, and the whole blend is refused rather than made from the shared
    // indices.
    EXPECT_EQ(blend_palettes(a, short_b, 0.5f, false), nullptr);
    std::unique_ptr<PalPalette> zero(blend_palettes(a, b, 0.0f, false));
    std::unique_ptr<PalPalette> half(blend_palettes(a, b, 0.5f, false));
    ASSERT_TRUE(zero && half);
    EXPECT_EQ(zero->kind(), PalPalette::kBlended);
    EXPECT_TRUE(zero->inq_attribute(1).same_as(a.inq_attribute(1)));
    EXPECT_EQ(half->inq_attribute(2).inq_colour(), QORColour(0.5, 0.5, 0.5));
    // A palette made later has the higher serial.
    EXPECT_GT(half->serial(), zero->serial());
}

class ArrangeMaps : public FolderTest {};

TEST_F(ArrangeMaps, FileAndQueries) {
    write_fixture(path("palmap.arr"), 55, PalArrangeMap::descriptor(), [](QOROStream& out) {
        // The body is the number of columns, then an index and its cell for each entry, closed by
        // -1 in place of an index.
        out << 4 << 255;
        out.store(IntVector2(0, 0));
        out << 0;
        out.store(IntVector2(1, 0));
        out << -1;
    });
    PalArrangeMap* m = acquire_arrange_map(QORFileReference(path("palmap.arr")));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->inq_rows(), 1);
    // Cells 0 and 1 of the first row are taken, so the next one is column 2 of that row.
    EXPECT_EQ(m->inq_next_position().x, 2);
    EXPECT_EQ(m->inq_next_position().y, 0);
    EXPECT_FALSE(m->is_placed(7));
    ASSERT_EQ(save_arrange_map(*m, path("copy.arr")), 0);
    PalArrangeMap* copy = acquire_arrange_map(QORFileReference(path("copy.arr")));
    ASSERT_TRUE(copy);
    // Compares unplaced indices too, so the copy must not place one that the first map leaves out.
    for (int i = 0; i < 256; ++i) EXPECT_TRUE(same_cell(copy->inq_position(i), m->inq_position(i))) << i;
    EXPECT_EQ(copy->inq_columns(), 4);
    release_arrange_map(QORFileReference(path("copy.arr")));
    release_arrange_map(QORFileReference(path("palmap.arr")));

    PalArrangeMap full(4);
    full.put_position(3, IntVector2(3, 2));
    // Column 3 is the last of four, so the next position wraps to the start of row 3.
    EXPECT_TRUE(same_cell(full.inq_next_position(), IntVector2(0, 3)));
    PalLColSet deep;
    full.put_position(9, IntVector2(5, 120));
    deep.add(9);
    EXPECT_TRUE(same_cell(full.inq_top_left(deep), IntVector2(99, 99)));
}

TEST(ArrangeEdits, ColumnsRoomAndChangedArea) {
    ChangeManager cm(10);
    PalArrangeMap m(8, &cm);
    for (int i = 0; i < 8; ++i) m.put_position(i, IntVector2(i, 0));
    const unsigned start = cm.position();
    // Narrowing to 4 columns moves what no longer fits to the next row: index 5 goes from (5, 0)
    // to (1, 1).
    m.set_columns(4);
    // Closes the change, so that the new width and all the moved cells are one step. The single
    // undo below has to restore both.
    cm.record(QORMessage(nullptr));
    for (int i = 4; i < 8; ++i) EXPECT_TRUE(same_cell(m.inq_position(i), IntVector2(i - 4, 1))) << i;
    unsigned now = 0;
    const IntRect area = m.area_changed_since(start, &now);
    EXPECT_FALSE(area.is_empty());
    cm.undo();
    EXPECT_EQ(m.inq_columns(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(same_cell(m.inq_position(i), IntVector2(i, 0))) << i;

    PalArrangeMap empty(1);
    IntVector2 offset(0, 0);
    EXPECT_EQ(empty.make_room(IntRect(1, 0, 60, 66), offset), 60);
    // The offset is the returned 60 with its sign turned.
    EXPECT_EQ(offset.x, -60);
    EXPECT_GE(empty.inq_columns(), 5);

    // The manager keeps one step and three are recorded. The cells changed since the old position
    // can no longer be traced, so the answer is the whole map, all rows and all columns.
    ChangeManager shallow(1);
    PalArrangeMap s(4, &shallow);
    const unsigned old = shallow.position();
    for (int i = 0; i < 3; ++i) {
        s.set_position(i, IntVector2(i, 0));
        shallow.record(QORMessage(nullptr));
    }
    const IntRect whole = s.area_changed_since(old, &now);
    EXPECT_EQ(whole, IntRect(s.inq_rows(), 0, 0, s.inq_columns()));
}

class PaletteLists : public ModelFolder {};

// Four references go in, three with the same name and one without a file. The list must load the
// three, make their names differ and warn about the fourth. The second part creates a palette
// beside them and tries the names that have to be refused.
TEST_F(PaletteLists, DuplicateNamesMissingFilesAndCreation) {
    RecordingAlerts alerts;
    alerts.answer = 0;
    ScopedAlertHandler scope(&alerts);
    QORFileReference model = model_ref();
    QORFileReferenceList refs;
    // The references that named the palettes live on, so that the names stay.
    std::vector<std::unique_ptr<QORFileReference>> named;
    for (const char* leaf : {"n1.pal", "n2.pal", "n3.pal"}) {
        write_palette(leaf, {1});
        named.push_back(std::make_unique<QORFileReference>(beside(leaf)));
        named.back()->set_attribute("Name", "N");
        refs.add(FileReferenceRecord(model, *named.back(), "Palettes"));
    }
    refs.add(FileReferenceRecord(model, beside("gone.pal"), "Palettes"));
    std::unique_ptr<TemplatePaletteList> list(
        make_palette_list(&refs, 1, "primary", nullptr, nullptr, nullptr, nullptr, 0));
    ASSERT_EQ(list->count(), 3);
    std::vector<std::string> names;
    for (PaletteListIter it(*list); it.more(); it.next()) names.push_back(it.palette()->inq_name().c_str());
    // Sorted because only the set of names is checked, not which palette got which.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"N", "N/a", "N/b"}));
    const std::string missing = QORMessage("drawpal/MissingPaletteWarning", path("m.crm/gone.pal")).text.c_str();
    int duplicates = 0, missed = 0;
    for (const auto& t : alerts.texts) {
        if (t == missing) ++missed;
        if (t.find("more than one palette") != std::string::npos) ++duplicates;
    }
    EXPECT_EQ(missed, 1);
    // The first "N" keeps its name; only the second and the third are reported and get a suffix.
    EXPECT_EQ(duplicates, 2);
    EXPECT_EQ(list->model_path(), path("m.crm"));
    EXPECT_TRUE(list->palette_at(0)->is_editable());

    PalPalette* made = create_palette(model, "a b.c", *list->palette_at(0), false);
    ASSERT_TRUE(made);
    // The space and the dot become underscores in the file name, while the palette keeps the name
    // as it was given.
    EXPECT_EQ(made->file()->local_path(), path("m.crm/a_b_c.pal"));
    EXPECT_EQ(made->inq_name(), "a b.c");
    // The file has to exist on disk before the next call, which is refused for that reason.
    EXPECT_EQ(save_palette(*made, made->file()->local_path()), 0);
    EXPECT_EQ(create_palette(model, "a b.c", *made, false), nullptr);  // never over an existing file
    EXPECT_EQ(create_palette(model, "", *made, false), nullptr);
    EXPECT_TRUE(remove_palette_file(model, made));
    // Gives back the palettes the list acquired. The list object itself stays with the unique_ptr.
    release_palette_list(list.get());
}

TEST_F(PaletteLists, ModelPathOfAFolderReference) {
    PalTemplate* t = acquire_template(model_ref());
    ASSERT_TRUE(t);
    PalPalette p(nullptr, t);
    TemplatePaletteList list("x");
    list.add(&p);
    // Adding the same palette twice leaves one entry.
    list.add(&p);
    EXPECT_EQ(list.count(), 1);
    // The template was acquired by its folder, and the list finds the model path through the
    // template of its palette.
    EXPECT_EQ(list.model_path(), path("m.crm"));
    EXPECT_EQ(TemplatePaletteList("empty").model_path(), QORString());
    release_template(model_ref());
}

// Models are numbered in the order they were first added, and palettes within a model likewise. A
// filter takes models out before the counting, so the numbers behind them move up.
TEST(PaletteListDict, InsertionOrderAndFilters) {
    // Entered in the reverse of their address order: walks follow entry, not identity.
    PalTemplate models[2];
    PalTemplate& a = models[1];
    PalTemplate& b = models[0];
    PalPalette pa(nullptr, &a), pb(nullptr, &b), pb2(nullptr, &b);
    // Both dictionaries are freed by their own delete function, so the unique_ptr is given that
    // one instead of plain delete.
    std::unique_ptr<PalTemplatePtrPaletteListPtrDict, void (*)(PalTemplatePtrPaletteListPtrDict*)> dict(
        make_palette_list_dict(), delete_palette_list_dict);
    add_palette(*dict, &pa);
    add_palette(*dict, &pb);
    add_palette(*dict, &pb2);
    PalTemplate* model = nullptr;
    EXPECT_EQ(palette_list_at(*dict, 0, &model, nullptr, nullptr)->palette_at(0), &pa);
    EXPECT_EQ(model, &a);
    // pb and pb2 share the template b and therefore one list, so model 1, palette 1 is pb2.
    EXPECT_EQ(palette_at(*dict, 1, 1, nullptr, nullptr), &pb2);
    PalTemplateTable exclude;
    exclude.set(0, &a);
    // With a excluded, b moves to number 0, and number 1 below no longer exists.
    EXPECT_EQ(palette_list_at(*dict, 0, &model, &exclude, nullptr)->palette_at(0), &pb);
    EXPECT_EQ(model, &b);
    EXPECT_EQ(palette_list_at(*dict, 1, &model, &exclude, nullptr), nullptr);
    PalTemplateTable include;
    include.set(3, &b);
    EXPECT_EQ(palette_list_at(*dict, 0, &model, nullptr, &include)->palette_at(0), &pb);
    std::unique_ptr<PalTemplatePtrPaletteListPtrDict, void (*)(PalTemplatePtrPaletteListPtrDict*)> copy(
        copy_palette_list_dict(*dict), delete_palette_list_dict);
    EXPECT_EQ(palette_at(*copy, 1, 1, nullptr, nullptr), &pb2);
    remove_palette(*dict, &pa);
    // pa was the only palette of a, so its list goes with it and b becomes number 0.
    EXPECT_EQ(find_palette_list(*dict, &a), nullptr);
    EXPECT_EQ(palette_list_at(*dict, 0, &model, nullptr, nullptr)->palette_at(0), &pb);
}

// Turns selected attributes into text and back. The text has a count, and for each entry its
// column and row, the length of the name, the name, the abilities, the kind and the values: one
// number for a blend, four for a colour, and width and sharpness after these for a thick line.
TEST(AttributeSelection, ExchangeBytes) {
    PalTemplate t;
    t.put_info(4, PalLColInfo("Red", VisAttAbility(true, true)));
    PalArrangeMap m(10);
    m.put_position(4, IntVector2(0, 0));
    PalPalette p(&m, &t);
    p.add_attribute_raw(4, VisualAttribute(QORColour(1, 0, 0)));
    PalLColSet s;
    s.add(4);
    VisAttSelection sel(p, s);
    std::unique_ptr<ByteBuffer> bytes = sel.to_bytes();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->chars(), static_cast<size_t>(bytes->size())),
              "0 1 0 0 3 Red 3 0 1.000000 0.000000 0.000000 1.000000 ");
    VisAttSelection back(*bytes);
    EXPECT_EQ(back.palette().inq_count(), 1);
    // The receiver numbers its slots afresh: index 4 of the source arrives as 0, with its name,
    // cell and attribute.
    EXPECT_EQ(back.own_template().inq_info(0).name(), "Red");
    EXPECT_TRUE(back.palette().inq_attribute(0).same_as(p.inq_attribute(4)));

    // Reading stops at the first bad entry and keeps those before it. Name lengths of -4 and 999,
    // a colour part that is no number and the unknown kind 7 each spoil the only entry, so nothing
    // is left.
    struct Case {
        std::string text;
        int attributes;
    } cases[] = {
        {"0 2 0 0 1 a 3 1 0.500000 1 0 1 b 2 2 1.0 0.0 0.0 1.0 3.0 0.5 ", 2},
        {"0 2 0 0 1 a 3 1 0.500000 -1 0 1 b 3 1 0.5 ", 1},  // negative x stops the read
        {"0 1 0 0 -4 a 3 1 0.5 ", 0},
        {"0 1 0 0 999 a 3 1 0.5 ", 0},
        {"0 1 0 0 1 a 3 0 nan 0 0 1 ", 0},
        {"0 1 0 0 1 a 3 7 0.5 ", 0},
    };
    for (const Case& c : cases) {
        ByteReader r(c.text.data(), static_cast<int>(c.text.size()));
        // The constructor reports on stderr, so the capture has to start before it runs and end
        // before the text is checked.
        testing::internal::CaptureStderr();
        VisAttSelection got(r);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got.palette().inq_count(), c.attributes) << c.text;
        if (c.attributes == 1) {
            EXPECT_NE(said.find("Construction incomplete only 2 attributes available."), std::string::npos) << said;
        }
        if (c.attributes == 0) {
            EXPECT_NE(said.find("No attributes available."), std::string::npos) << said;
        }
    }

    // Blends and thick lines travel too; an index the source grid does not place carries nothing.
    t.put_info(5, PalLColInfo("Blend", VisAttAbility(false, true)));
    t.put_info(6, PalLColInfo("Thick", VisAttAbility(false, true)));
    t.put_info(7, PalLColInfo("Hidden", VisAttAbility(true, true)));
    m.put_position(5, IntVector2(1, 0));
    m.put_position(6, IntVector2(2, 1));
    p.add_attribute_raw(5, VisualAttribute(0.25f));
    p.add_attribute_raw(6, VisualAttribute(QORColour(0, 1, 0), 3.0f, 0.5f));
    p.add_attribute_raw(7, VisualAttribute(QORColour(0, 0, 1)));
    PalLColSet kinds;
    for (int i : {4, 5, 6, 7}) kinds.add(i);
    VisAttSelection mixed(p, kinds);
    // Index 7 has an attribute and a slot but no cell, so three of the four chosen are taken.
    EXPECT_EQ(mixed.palette().inq_count(), 3);
    std::unique_ptr<ByteBuffer> mixed_bytes = mixed.to_bytes();
    VisAttSelection mixed_back(*mixed_bytes);
    ASSERT_EQ(mixed_back.palette().inq_count(), 3);
    int found = 0;
    for (int d = 0; d < 3; ++d) {
        const QORString& name = mixed_back.own_template().inq_info(d).name();
        for (int s : {4, 5, 6})
            if (name == t.inq_info(s).name()) {
                EXPECT_TRUE(mixed_back.palette().inq_attribute(d).same_as(p.inq_attribute(s))) << s;
                EXPECT_TRUE(same_cell(mixed_back.own_map().inq_position(d), m.inq_position(s))) << s;
                ++found;
            }
    }
    // Without this count the loops would also pass when no name matched at all.
    EXPECT_EQ(found, 3);
    // A 257th entry finds no free slot and is refused instead of overwriting slot 255.
    std::string many = "0 257 ";
    for (int i = 0; i < 257; ++i) many += "0 0 1 x 3 1 0.5 ";
    ByteReader r(many.data(), static_cast<int>(many.size()));
    VisAttSelection full(r);
    // The text announces 257 entries and has them all, but only 256 slots exist.
    EXPECT_EQ(full.palette().inq_count(), 256);
    EXPECT_EQ(full.own_map().inq_position(255).x, 0);
}

TEST(DefaultPalette, InkTemplateAndBlack) {
    PalPalette* d = default_palette();
    EXPECT_EQ(d->inq_name(), "[Default Palette]");
    EXPECT_FALSE(d->is_editable());
    // The palette works on the ink template, whose slot 255 is the one that DefaultInk stands for.
    // The map shows that slot in its first cell.
    EXPECT_EQ(d->inq_template(), default_ink_template());
    EXPECT_TRUE(d->inq_attribute(255).same_as(black_attribute()));
    EXPECT_EQ(default_arrange_map()->inq_index_at(IntVector2(0, 0)), 255);
}

}  // namespace

namespace {
// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes the fuzz seeds from the writers.
TEST(FuzzSeeds, WrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    // Without the variable nothing is written and the test counts as skipped, so a normal run
    // leaves no files behind.
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string r(root);
    for (const char* d : {"palette", "template", "arrange_map", "vis_att_selection"})
        std::filesystem::create_directories(r + "/" + d);
    PalTemplate t;
    t.put_info(0, PalLColInfo("ink", VisAttAbility(false, true)));
    t.put_info(7, PalLColInfo("paint", VisAttAbility(true, true)));
    save_template(t, (r + "/template/ref_mod.nam").c_str());
    PalArrangeMap m(4);
    m.put_position(0, IntVector2(0, 0));
    m.put_position(7, IntVector2(1, 0));
    save_arrange_map(m, (r + "/arrange_map/palmap.arr").c_str());
    // Index 9 has neither a slot nor a cell; it is there so that the palette seed holds all three
    // kinds: colour, blend and thick.
    PalPalette p(&m, &t);
    p.add_attribute_raw(0, VisualAttribute(QORColour(1, 0, 0)));
    p.add_attribute_raw(7, VisualAttribute(0.5f));
    p.add_attribute_raw(9, VisualAttribute(QORColour(0, 0, 1), 2.0f, 0.5f));
    save_palette(p, (r + "/palette/three.pal").c_str());
    PalLColSet s;
    s.add(0);
    s.add(7);
    std::unique_ptr<ByteBuffer> bytes = VisAttSelection(p, s).to_bytes();
    // The size is passed along because the text is taken by its length, not up to a closing zero.
    write_text((r + "/vis_att_selection/two").c_str(), std::string(bytes->chars(), static_cast<size_t>(bytes->size())));
}
}  // namespace
