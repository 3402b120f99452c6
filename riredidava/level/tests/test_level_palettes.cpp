/*
 * Builds a small level on disk and checks what open_level_palettes makes of it: the drawing list,
 * the palette lists by model, the lookup table and the index of drawings by model. The fixture
 * saves the model, its palettes and the attribute lists first, because opening reads them back
 * from those files. Results put into the members are released in TearDown; tests that open the
 * level several times keep local results and release them in the same order. The last test needs
 * no level and drives the palette callbacks directly, with a model and a palette made in memory.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ColourCodes.h"
#include "DrawingList.h"
#include "LevelAttributes.h"
#include "LevelPalettePolicy.h"
#include "LevelPalettes.h"
#include "ModelDrawingTable.h"
#include "PalArrangeMap.h"
#include "VisAttSelection.h"
#include "level_fixture.h"

namespace {
using level_test::LevelTest;

// A level of two drawings using one model of two palettes, the model with one
// reference drawing of its own.
class LevelPalettes : public LevelTest {
protected:
    // The inherited SetUp runs first, since the folder used for the paths below belongs to the
    // base fixture. The files are saved before the attribute lists that name them.
    void SetUp() override {
        LevelTest::SetUp();
        std::filesystem::create_directories(folder.file("m.crm"));
        std::filesystem::create_directories(folder.file("L"));
        PalTemplate t;
        for (int i = 0; i < 10; ++i) t.put_info(i, PalLColInfo(QORString(i, 0), VisAttAbility(true, true)));
        ASSERT_EQ(save_template(t, path("m.crm/ref_mod.nam")), 0);
        PalArrangeMap m(4);
        ASSERT_EQ(save_arrange_map(m, path("m.crm/palmap.arr")), 0);
        for (const char* leaf : {"p1.pal", "p2.pal"}) {
            PalPalette p(nullptr, nullptr);
            // The digit in the file name picks the red component: p1.pal gets 1.0 and p2.pal gets
            // 0.0 in slot 3, so a colour looked up later tells which palette was chosen.
            p.add_attribute_raw(3, VisualAttribute(QORColour(leaf[1] == '1' ? 1.0 : 0.0, 0, 0)));
            ASSERT_EQ(save_palette(p, path(std::string("m.crm/") + leaf)), 0);
        }
        model = path("m.crm");
        QORFileReference m_ref(model, 0, false);
        ASSERT_EQ(store_text_attribute(m_ref, name_key(), "Model M"), 0);
        // The order counts: with no palettes named by the level, the first one listed, p1.pal,
        // becomes the model's primary palette.
        set_list(model, palettes_key(), {path("m.crm/p1.pal"), path("m.crm/p2.pal")});
        reference = drawing("m.crm/ref");
        set_list(model, drawings_key(), {reference});
        for (const char* d : {"L/a", "L/b"}) {
            paths.add(drawing(d));
            // Both drawings name the same model, so the level is expected to give it a single
            // number, 1.
            set_list(path(std::string(d) + ".drw"), models_key(), {model});
        }
        QORFileReference level_ref(path("L"), 0, false);
        ASSERT_EQ(store_text_attribute(level_ref, name_key(), "Level L"), 0);
    }
    // The palette lists are released before the dictionary that leads to them is deleted, and the
    // drawings before their list. The pointers start out null, so a test that stops before opening
    // the level, or never does, passes through here as well.
    void TearDown() override {
        if (set) {
            release_palette_lists(set);
            delete_palette_list_dict(set);
        }
        delete index;
        delete lookup;
        if (list) list->release_all();
        delete list;
        LevelTest::TearDown();
    }
    // The results land in the members, for TearDown to release. Null palettes mean that the level
    // names none, so that the model's own list is used.
    void open(const QORFileReferenceList* palettes, const LevelPaletteOptions& options = {}) {
        QORFileReference level_ref(path("L"), 0, false);
        open_level_palettes(level_ref, paths, palettes, nullptr, list, set, lookup, &index, true, {}, options, false);
    }
    // Call this after the level is opened: the use acquired here is given back at once, so the
    // pointer rests on the uses that others hold.
    PalTemplate* model_template() {
        PalTemplate* t = acquire_template(QORFileReference(model, 0, false));
        release_template(QORFileReference(model, 0, false));
        return t;
    }

    QORString model, reference;
    QORStringList paths;
    DrawingList* list = nullptr;
    PalTemplatePtrPaletteListPtrDict* set = nullptr;
    PaletteLookupTable* lookup = nullptr;
    ModelDrawingTable* index = nullptr;
};

TEST_F(LevelPalettes, ModelsGetNumbersAndFirstPalettes) {
    open(nullptr);
    ASSERT_TRUE(list && set && lookup && index);
    EXPECT_EQ(list->count(), 2);
    PalTemplate* m = model_template();
    ASSERT_TRUE(m);
    // Numbers in this table are the model part of a colour code: 0 is the system model and 1 the
    // model of this level.
    const PalTemplateTable& table = *lookup->models();
    EXPECT_EQ(table.at(0), system_pal_template());
    EXPECT_EQ(table.at(1), m);
    EXPECT_EQ(table.index_of(default_ink_template()), -1) << "no drawing of the level uses the default model";
    EXPECT_EQ(lookup->primary_palette(0), level_system_palette());
    ASSERT_TRUE(lookup->primary_palette(1));
    EXPECT_EQ(lookup->primary_palette(1)->file()->local_path().leaf_name(), "p1.pal");
    // 0x103 is 1 x 256 + 3, slot 3 of model 1. Its primary palette is p1.pal, where that slot has
    // red 1.0, hence pure red.
    EXPECT_EQ(lookup->colour_of(0x103), QORColour(1, 0, 0));

    TemplatePaletteList* palettes = set->find(m);
    ASSERT_TRUE(palettes);
    EXPECT_EQ(palettes->name(), "Model M");
    EXPECT_EQ(palettes->count(), 2);
    EXPECT_TRUE(set->find(default_ink_template())) << "the default model is always offered";
    EXPECT_EQ(set->find(default_ink_template())->name(), "[Default Model]");
    EXPECT_EQ(set->find(system_pal_template())->name(), "[System]");

    ASSERT_EQ(index->count(), 2);
    // The one entry is the model's own reference drawing, not a or b, which merely use the model.
    // It carries the lookup table made by the same opening.
    const ModelDrawingList* drawings = index->list_for(m);
    ASSERT_TRUE(drawings);
    ASSERT_EQ(drawings->count(), 1);
    EXPECT_EQ(drawings->current_drawing_id(), drawing_id_if_registered(reference));
    EXPECT_EQ(drawings->entry_at(0)->table(), lookup);
}

// The attribute file of the level, or of the colour model its drawings use,
// that is there but damaged is reported once, naming it: the model's would
// otherwise leave its palettes out and its colours black without a word.
TEST_F(LevelPalettes, ADamagedAttributeFileOfTheLevelOrItsModelIsReported) {
    for (const char* owner : {"L", "m.crm"}) {
        SCOPED_TRACE(owner);
        const std::string kvd = path((std::string(owner) + "/kvd").c_str()).c_str();
        // The sound bytes are kept in memory because each case overwrites the file; they are
        // written back after every one.
        const std::string whole = [&] {
            std::ifstream in(kvd, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        ASSERT_FALSE(whole.empty());
        const std::string report =
            QORMessage("stream/ReadingError", MessageText(QORString(kvd.c_str()))).text.c_str();
        // The reports of opening the level with these bytes in the file.
        auto reports_of_open = [&](const std::string& bytes) {
            // The temporary stream closes at the end of this statement, so the bytes are in the
            // file before the revert below reads it.
            std::ofstream(kvd, std::ios::binary | std::ios::trunc) << bytes;
            QORFileReference(path(owner), 0, false).revert();  // what is on disk now
            QORFileReference level_ref(path("L"), 0, false);
            // Cleared after the revert, so that the count covers the opening and nothing before
            // it.
            alerts.texts.clear();
            // Local results, because the level is opened two or three times for each case and the
            // members hold one set.
            PalTemplatePtrPaletteListPtrDict* own_set = nullptr;
            PaletteLookupTable* own_lookup = nullptr;
            DrawingList* own_list = nullptr;
            open_level_palettes(level_ref, paths, nullptr, nullptr, own_list, own_set, own_lookup, nullptr, true, {},
                                {}, false);
            int reports = 0;
            // A match at position 0 is a prefix test: an alert counts when it begins with the
            // expected report, whatever detail follows.
            for (const std::string& t : alerts.texts) reports += t.rfind(report, 0) == 0 ? 1 : 0;
            release_palette_lists(own_set);
            delete_palette_list_dict(own_set);
            delete own_lookup;
            own_list->release_all();
            delete own_list;
            return reports;
        };
        const struct {
            const char* name;
            std::string bytes;
            bool reported;
        } cases[] = {
            {"sound", whole, false},
            {"empty", "", true},
            {"one byte", whole.substr(0, 1), true},
            {"cut in half", whole.substr(0, whole.size() / 2), true},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(reports_of_open(c.bytes), c.reported ? 1 : 0) << c.name;
            // A model that many levels use is reported once until it reads well again.
            if (c.reported && std::string(owner) == "m.crm") {
                // The same damaged bytes are opened a second time. The first opening has already
                // reported the model, so this one must stay silent; the level's own file has no
                // such exception here.
                EXPECT_EQ(reports_of_open(c.bytes), 0) << c.name;
            }
            // Besides restoring the file, this good reading ends the silence about the model.
            // Without it the next damaged case would count 0 reports instead of 1.
            EXPECT_EQ(reports_of_open(whole), 0) << c.name;
        }
    }
}

TEST_F(LevelPalettes, TheLevelsOwnPalettesComeFirst) {
    QORFileReference level_ref(path("L"), 0, false);
    QORFileReferenceList own;
    // The record ties p2.pal to the level under the palettes key. The model's own list begins with
    // p1.pal, so finding p2.pal first shows that the level's choice won.
    own.add(FileReferenceRecord(level_ref, QORFileReference(path("m.crm/p2.pal"), 0, false), palettes_key()));
    LevelPaletteOptions options;
    // Three different bits, so that each option can be told apart on the reference it marks: 2 on
    // the palette, 4 on the model, 8 on the arrangement map. The checks mask with the bit and
    // ignore other flags.
    options.edit_mark = 2;
    options.model_flags = 4;
    options.map_flags = 8;
    open(&own, options);
    PalTemplate* m = model_template();
    ASSERT_TRUE(lookup && m);
    ASSERT_TRUE(lookup->primary_palette(1));
    EXPECT_EQ(lookup->primary_palette(1)->file()->local_path().leaf_name(), "p2.pal");
    TemplatePaletteList* palettes = set->find(m);
    ASSERT_TRUE(palettes);
    EXPECT_EQ(palettes->name(), "Level L");
    EXPECT_EQ(palettes->count(), 1) << "the model's own list is not added for a model the level names";
    EXPECT_EQ(m->file()->kind() & 4, 4);
    EXPECT_EQ(palettes->palette_at(0)->inq_arrange_map()->file()->kind() & 8, 8);
    EXPECT_EQ(palettes->palette_at(0)->file()->kind() & 2, 2);
}

TEST_F(LevelPalettes, SecondaryPalettesOnlyWhenAsked) {
    {
        PalPalette p(nullptr, nullptr);
        ASSERT_EQ(save_palette(p, path("m.crm/p3.pal")), 0);
    }
    // The palette p3.pal is listed under the secondary key alone, so the model yields 2 palettes
    // by default and 3 when secondary ones are asked for.
    set_list(model, secondary_palettes_key(), {path("m.crm/p3.pal")});
    for (bool secondary : {false, true}) {
        QORFileReference level_ref(path("L"), 0, false);
        PalTemplatePtrPaletteListPtrDict* own_set = nullptr;
        PaletteLookupTable* own_lookup = nullptr;
        DrawingList* own_list = nullptr;
        open_level_palettes(level_ref, paths, nullptr, nullptr, own_list, own_set, own_lookup, nullptr, true, {}, {},
                            secondary);
        TemplatePaletteList* l = own_set->find(model_template());
        ASSERT_TRUE(l);
        ASSERT_EQ(l->count(), secondary ? 3 : 2) << secondary;
        if (secondary) {
            // Secondary palettes follow the two primary ones, which puts p3.pal at index 2.
            EXPECT_EQ(l->palette_at(2)->kind(), PalPalette::kSecondary);
        }
        EXPECT_EQ(l->palette_at(0)->kind(), PalPalette::kPrimary);
        EXPECT_EQ(own_lookup->primary_palette(1), l->palette_at(0)) << "the lookup takes a primary palette";
        release_palette_lists(own_set);
        delete_palette_list_dict(own_set);
        delete own_lookup;
        own_list->release_all();
        delete own_list;
    }
}

TEST(LevelPaletteCallbacks, EditFlagsAndAbilities) {
    LevelPaletteCallbacks& c = *level_palette_callbacks();
    level_test::RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    PalTemplate t;
    t.put_info(3, PalLColInfo("ink", VisAttAbility(true, true)));
    EXPECT_FALSE(c.may_edit(&t)) << "no reference, no flags";
    t.set_file(QORFileReference("/nowhere/cb.crm", 0, false));
    EXPECT_FALSE(c.may_rename(&t, 3));
    // Bit 1 in the kind of the model's reference turns editing on. Slot 255 still cannot be
    // deleted.
    t.file()->set_kind(1);
    EXPECT_TRUE(c.may_edit(&t));
    EXPECT_TRUE(c.may_delete(&t, 3));
    EXPECT_FALSE(c.may_delete(&t, 255));
    EXPECT_FALSE(c.reserved_query(&t, 3, 1));

    // A loaded palette of the model that draws slot 3 as a blend: lines only.
    auto* blend = new PalPalette(nullptr, &t);
    blend->add_attribute_raw(3, VisualAttribute(0.5f));
    blend->set_file(QORFileReference("/nowhere/cb.crm/blend.pal", 0, false));
    // Registering makes the palette count among the loaded ones of its model, which is where
    // combined_abilities finds the blend.
    register_palette(blend);
    // The model grants slot 3 both abilities and the blend takes away the first, leaving (false,
    // true). Slot 4 is not in the blend and keeps both.
    EXPECT_EQ(combined_abilities(&t, 3), VisAttAbility(false, true));
    EXPECT_EQ(combined_abilities(&t, 4), VisAttAbility(true, true));

    struct Case {
        VisAttAbility wanted;
        bool accepted;
        const char* alert;
    };
    // Asking for both abilities fails because the blend cannot give the first; asking for none
    // fails on its own account; lines alone match what is left and pass without an alert.
    for (const Case& k : {Case{{true, true}, false, "dplist/CantRender"}, Case{{false, false}, false, "dplist/NoAbilities"},
                          Case{{false, true}, true, nullptr}}) {
        alerts.texts.clear();
        EXPECT_EQ(c.confirm_set_ability(&t, 3, k.wanted), k.accepted) << k.wanted.code();
        if (k.alert) {
            ASSERT_EQ(alerts.texts.size(), 1u);
            EXPECT_EQ(alerts.texts[0], QORMessage(k.alert, MessageText(QORString("ink"))).text.c_str());
            EXPECT_EQ(alerts.titles[0], level_test::text_of("base/Alert"));
        } else {
            EXPECT_TRUE(alerts.texts.empty());
        }
    }

    // Narrowing to nothing the model can give keeps what it can give.
    VisAttAbility none_left(true, false);
    // The last argument is read and written: (true, false) shares nothing with the possible
    // (false, true), so the callback accepts and stores the latter in it.
    EXPECT_TRUE(c.confirm_set_ability_erase(&t, 3, none_left));
    EXPECT_EQ(none_left, VisAttAbility(false, true));

    // A copy, because releasing may destroy the palette that holds the original reference.
    const QORFileReference ref(*blend->file());
    release_palette(ref);
}

}  // namespace
