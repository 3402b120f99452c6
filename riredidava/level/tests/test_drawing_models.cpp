/*
 * Checks how drawings get, keep and lose their colour models, using painted drawings and model
 * templates saved in the fixture's folder. A test paints a drawing, lists models for it on disk,
 * then resolves or adds them and looks at the model table inside the locked drawing. Further tests
 * follow the same drawings through flushing a level, adding new or scanned drawings, and opening a
 * level with an index from models to drawings. The fixture shares one change manager with the
 * drawings and keeps the ids it registered, so that teardown can release them. Alerts are
 * collected and answered by the base fixture.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../tpdrawpal/layers/tests/region_writers.h"
#include "ChangeManager.h"
#include "ColModMap.h"
#include "ColourCodes.h"
#include "DrawFillRLERunArray.h"
#include "Drawing.h"
#include "DrawingList.h"
#include "DrawingModels.h"
#include "LevelAttributes.h"
#include "LevelPalettePolicy.h"
#include "LevelPalettes.h"
#include "ModelDrawingTable.h"
#include "PalArrangeMap.h"
#include "VisAttSelection.h"
#include "level_fixture.h"

namespace {
using level_test::LevelTest;
using level_test::text_of;

// Painted drawings on disk: a 4 x 2 primary layer of two regions coloured
// left and right, and one line-colour layer coloured line.
class DrawingModels : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // Without a maker the provider hands out real Drawing objects, which the dynamic_cast in
        // locked() depends on.
        set_drawing_maker(nullptr);
        set_drawing_change_manager(&history);
        for (const char* m : {"m1.crm", "m2.crm"}) {
            std::filesystem::create_directories(folder.file(m));
            PalTemplate t;
            // Each entry is named after its index and may be used for both paint and lines. The
            // alert about an attribute in use later shows that name, "3" for index 3.
            for (int i = 0; i < 8; ++i) t.put_info(i, PalLColInfo(QORString(i, 0), VisAttAbility(true, true)));
            ASSERT_EQ(save_template(t, path(std::string(m) + "/ref_mod.nam")), 0);
        }
    }
    void TearDown() override {
        // The drawings go first, while the change manager is still set and the folder still
        // exists. The manager is a member of the fixture, so the global pointer to it must be
        // cleared before the fixture is destroyed.
        for (int id : ids) unlock_and_release(id);
        set_drawing_change_manager(nullptr);
        LevelTest::TearDown();
    }
    static void unlock_and_release(int id) {
        ProvidedDrawing* d = lock_drawing(id);
        // The path has to be read while the drawing is locked, and the release comes after the
        // unlock. If the id no longer yields a drawing, the path stays empty and nothing is
        // released.
        const QORString p = d ? d->drawing_path() : QORString();
        unlock_drawing(id);
        if (!p.is_empty()) release_drawing_path(p);
    }
    // A saved drawing, registered; its id.
    int painted(const std::string& leaf, int left, int right, int line, std::unique_ptr<ColModMap> map = nullptr) {
        using region_writers::region_layer;
        const QORString p = drawing(leaf);
        {
            // The inner block ends this Drawing before the path is registered, so what the tests
            // lock later comes from the saved files and not from this object.
            Drawing d(new QORFileReference(p, 0, false), &history);
            // Each row is a set of runs of length and region: {2, 0}, {2, 1} is two pixels of
            // region 0, then two of region 1, which fills the width of 4. The last argument gives
            // each region its colour. In a colour the low byte is the index and the bits above it
            // the model slot, so 0x305 is index 5 of slot 3, and 0x002 is index 2 of slot 0.
            auto primary = region_layer(4, {{{2, 0}, {2, 1}}, {{2, 0}, {2, 1}}}, {{0, left}, {1, right}});
            auto extra = region_layer(4, {{{4, 0}}, {{4, 0}}}, {{0, line}});
            d.set_fill_layers(std::make_unique<RegionLyrContainer>(std::vector<RegionLayer*>{primary.get(), extra.get()}));
            d.fill_layers()->set_dirty(true);
            if (map) d.set_colour_model_map(std::move(map));
            d.set_dirty(true);
            EXPECT_TRUE(d.save());
        }
        // This takes one reference, and each entry in ids stands for one that TearDown gives back.
        // A test that releases a drawing itself must drop its id from ids.
        const int id = drawing_id_for_path(p, 0);
        EXPECT_GE(id, 0) << leaf;
        ids.push_back(id);
        return id;
    }
    // Gives null if there is no drawing or it is of another type. The caller owes an
    // unlock_drawing for each call.
    Drawing* locked(int id) { return dynamic_cast<Drawing*>(lock_drawing(id)); }
    PalTemplate* model(const char* leaf) {
        const QORFileReference ref(path(leaf), 0, false);
        // The use is given back at once, so the pointer is only good while a drawing or a level
        // still uses the template. The tests mainly compare it with table entries.
        PalTemplate* t = acquire_template(ref);
        release_template(ref);
        return t;
    }

    ChangeManager history{8};
    std::vector<int> ids;
};

TEST_F(DrawingModels, ResolvingTheModelSlots) {
    struct Case {
        const char* name;
        int left, right;
        std::vector<const char*> models;
        bool with_map;        // a map naming model number 9, which no drawing lists
        int slot;             // where the (last) model goes; 0 for none
        const char* alert;    // raised once, or none
        bool default_model;   // the default model takes slot 1
    };
    // A single model goes to the slot the drawing already paints, 3 for 0x305, or to slot 1 when
    // only slot 0 is painted. With two models only the last one, m2.crm, is looked up, in slot 1.
    const std::vector<Case> cases = {
        {"one model, slot 3 painted", 0x305, 0x002, {"m1.crm"}, false, 3, "dplist/LostCMMOK", false},
        {"one model, no slot painted", 0x002, 0x001, {"m1.crm"}, false, 1, "dplist/LostCMMOK", false},
        {"two models", 0x305, 0x002, {"m1.crm", "m2.crm"}, false, 1, "dplist/LostCMMBad", false},
        {"no models", 0x305, 0x002, {}, false, 0, nullptr, true},
        {"a slot of a model not listed", 0x305, 0x002, {"m1.crm"}, true, 0, "dplist/LostModelRef", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        alerts.texts.clear();
        std::unique_ptr<ColModMap> map;
        if (c.with_map) {
            map = std::make_unique<ColModMap>();
            // Slot 3 is tied to model number 9 while the drawing lists a single model, so the map
            // leads nowhere.
            map->set_slot(3, 9, 1);
        }
        // Each case needs a drawing of its own, because a table that is already in place would be
        // kept and the case would test nothing.
        const std::string leaf = "d" + std::to_string(n++);
        const int id = painted(leaf, c.left, c.right, 3, std::move(map));
        std::vector<QORString> models;
        for (const char* m : c.models) models.push_back(path(m));
        set_list(path(leaf + ".drw"), models_key(), models);
        resolve_drawing_models(id, {}, false);

        Drawing* d = locked(id);
        ASSERT_TRUE(d && d->inq_models()) << c.name;
        const PalTemplateTable& t = *d->inq_models();
        // Slot 0 holds the system template in every case, whatever the drawing lists.
        EXPECT_EQ(t.at(0), system_pal_template()) << c.name;
        if (c.slot) {
            EXPECT_EQ(t.at(c.slot), model(c.models.back())) << c.name;
        }
        EXPECT_EQ(t.at(1) == default_ink_template(), c.default_model) << c.name;
        if (c.alert) {
            ASSERT_EQ(alerts.texts.size(), 1u) << c.name;
            // Searching back from position 0 makes this a test of how the text starts. Only the
            // first 12 characters count, so the rest may differ from the stored message.
            EXPECT_EQ(alerts.texts[0].rfind(text_of(c.alert).substr(0, 12), 0), 0u) << c.name << ": " << alerts.texts[0];
        } else {
            EXPECT_TRUE(alerts.texts.empty()) << c.name;
        }
        // These drawings list models but came without a map, so resolving had to build one.
        if (!c.with_map && !c.models.empty()) {
            ASSERT_TRUE(d->load_colour_model_map()) << c.name;
            EXPECT_TRUE(d->load_colour_model_map()->is_dirty()) << c.name << ": the rebuilt map is to be saved";
        }
        unlock_drawing(id);
    }

    // A table in place is kept unless forced.
    const int id = painted("kept", 0x305, 0x002, 3);
    set_list(path("kept.drw"), models_key(), {path("m1.crm")});
    resolve_drawing_models(id, {}, false);
    // The pointer is kept past the unlock only to be compared: the same address after a second
    // call means the table was not replaced.
    const PalTemplateTable* first = locked(id)->inq_models();
    unlock_drawing(id);
    resolve_drawing_models(id, {}, false);
    EXPECT_EQ(locked(id)->inq_models(), first);
    unlock_drawing(id);
    // A new table may land at the address of the old one, so comparing pointers would prove
    // nothing here; the check is only that a table exists.
    resolve_drawing_models(id, {}, true);
    EXPECT_NE(locked(id)->inq_models(), nullptr);
    unlock_drawing(id);
}

TEST_F(DrawingModels, ResolvedModelsStayLoadedWhileTheDrawingIsRegistered) {
    const int id = painted("held", 0x002, 0x001, 3);
    const QORString p = path("held.drw");
    ASSERT_EQ(drawing_id_for_path(p, 0), id);  // a second holder, from before the models were known
    set_list(p, models_key(), {path("m1.crm")});
    resolve_drawing_models(id, {}, false);
    const QORFileReference m1(path("m1.crm"), 0, false);
    // Two references were held when the models were resolved, one from painted() and one from the
    // line above. This gives back one, and TearDown the other, so the model must outlast the first
    // release.
    release_drawing_path(p);
    EXPECT_GE(template_use_count(m1), 1) << "one holder left: its model must stay";
    Drawing* d = locked(id);
    ASSERT_TRUE(d && d->inq_models());
    EXPECT_EQ(d->inq_models()->at(1)->file()->local_path(), path("m1.crm"));
    unlock_drawing(id);
}

TEST_F(DrawingModels, AddingAndCopyingModels) {
    const int a = painted("a", 0x002, 0x001, 3), b = painted("b", 0x002, 0x001, 3);
    const QORFileReference m1(path("m1.crm"), 0, false), m2(path("m2.crm"), 0, false);
    // The result is the slot the model took, counted from 1 as slot 0 is the system's. 255 means
    // the model was refused.
    EXPECT_EQ(add_model_to_drawing(a, m1, {}), 1);
    EXPECT_EQ(add_model_to_drawing(a, m2, {}), 2);
    EXPECT_EQ(add_model_to_drawing(a, m1, {}), 255) << "listed already";
    EXPECT_EQ(list_paths(path("a.drw"), models_key()).size(), 2u) << "the list is on disk, unchanged by the refusal";
    Drawing* d = locked(a);
    ASSERT_TRUE(d && d->inq_models());
    EXPECT_EQ(d->inq_models()->at(1), model("m1.crm"));
    EXPECT_EQ(d->inq_models()->at(2), model("m2.crm"));
    unlock_drawing(a);

    // A list that cannot be saved is not taken.
    const int blocked = painted("blocked", 0x002, 0x001, 3);
    // A folder with content now stands at kvd inside the drawing, which makes storing the list
    // fail. It has to come after painted(), which saves the drawing there.
    std::filesystem::create_directories(folder.file("blocked.drw/kvd/keep"));
    EXPECT_EQ(add_model_to_drawing(blocked, m1, {}), 255);
    Drawing* refused = locked(blocked);
    ASSERT_TRUE(refused);
    // The caller owns the returned list. No list and an empty list both mean that no model was
    // taken.
    std::unique_ptr<QORFileReferenceList> left(refused->file_reference().referrers(models_key()));
    EXPECT_TRUE(!left || left->count() == 0);
    unlock_drawing(blocked);

    copy_drawing_models(a, b, {});
    Drawing* copy = locked(b);
    ASSERT_TRUE(copy && copy->inq_models());
    // The copy keeps the slots as well as the models, so colours that name slot 1 or 2 mean the
    // same in both drawings.
    EXPECT_EQ(copy->inq_models()->at(1), model("m1.crm"));
    EXPECT_EQ(copy->inq_models()->at(2), model("m2.crm"));
    unlock_drawing(b);
    EXPECT_EQ(list_paths(path("b.drw"), models_key()).size(), 2u);
}

TEST_F(DrawingModels, AttributeUsesAreClearedAfterAsking) {
    // Slot 1 of the drawing is m1: its index 3 paints the left region and
    // colours the lines.
    const int id = painted("u", 0x103, 0x002, 0x103);
    ASSERT_EQ(add_model_to_drawing(id, QORFileReference(path("m1.crm"), 0, false), {}), 1);
    PalTemplate* m1 = model("m1.crm");
    ASSERT_TRUE(m1);
    // The first flag is use as paint, the second use as line colour. Index 4 appears in no region,
    // so both are false.
    EXPECT_EQ(attribute_usage(m1, 3), VisAttAbility(true, true));
    EXPECT_EQ(attribute_usage(m1, 4), VisAttAbility(false, false));

    LevelPaletteCallbacks& c = *level_palette_callbacks();
    m1->file()->set_kind(1);
    // The scripted answer stays in force until it is changed: 0 here, then 1 for the remaining
    // calls of this test.
    alerts.answer = 0;  // cancel
    EXPECT_FALSE(c.confirm_delete(m1, 3));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("dplist/AttributeInUse", MessageText(QORString("3"))).text.c_str());
    EXPECT_EQ(attribute_usage(m1, 3), VisAttAbility(true, true)) << "cancelled: nothing changes";

    // Keeping only the paint ability clears the lines' uses to Original Trace.
    alerts.answer = 1;
    EXPECT_TRUE(c.confirm_set_ability(m1, 3, VisAttAbility(true, false)));
    EXPECT_EQ(attribute_usage(m1, 3), VisAttAbility(true, false));
    // Layer 1 is the line layer, where 0x103 gives way to the system colour. Layer 0 keeps 0x103,
    // which is why the paint use above is still true.
    Drawing* d = locked(id);
    EXPECT_EQ(d->fill_layer(1)->colour_of(0), SysOriginalTrace);
    unlock_drawing(id);
    // The clearing went to the change manager set for the drawings in SetUp. It is recorded as a
    // step first, then undone, which brings back 0x103 in the line layer.
    history.record(QORMessage("base/OK"));
    history.undo();
    EXPECT_EQ(attribute_usage(m1, 3), VisAttAbility(true, true)) << "the clearing is undone";

    // With neither use kept, each layer falls back to its own system colour: unpainted for
    // regions, original trace for lines.
    EXPECT_TRUE(c.confirm_delete(m1, 3));
    EXPECT_EQ(attribute_usage(m1, 3), VisAttAbility(false, false));
    d = locked(id);
    EXPECT_EQ(d->fill_layer(0)->colour_of(0), SysUnpainted);
    EXPECT_EQ(d->fill_layer(1)->colour_of(0), SysOriginalTrace);
    unlock_drawing(id);
}

}  // namespace

namespace {

TEST_F(DrawingModels, FlushSavesAndDeletesWhatWasTakenOut) {
    painted("a", 0x002, 0x001, 3);
    painted("b", 0x002, 0x001, 3);
    QORStringList paths;
    paths.add(path("a.drw"));
    paths.add(path("b.drw"));
    std::unique_ptr<DrawingList> l(DrawingList::from_paths(paths, 0));
    ASSERT_EQ(l->count(), 2);
    Drawing* a = locked(l->id_at(0));
    ASSERT_TRUE(a && a->load_fill_layers());
    // Colour 0x002 is that of the left region, region 0, so this is the colour read back from disk
    // after the flush.
    a->replace_colour(0x002, 0x005, 0x005, true, false);
    EXPECT_TRUE(l->is_dirty()) << "a changed drawing makes its level dirty";
    unlock_drawing(l->id_at(0));

    EXPECT_TRUE(l->flush()) << "nothing taken out: only saves";
    {
        // A separate Drawing on the same path reads the saved files, whereas locking the id would
        // show the copy in memory.
        Drawing back(new QORFileReference(path("a.drw"), 0, false), nullptr);
        ASSERT_TRUE(back.load_fill_layers());
        EXPECT_EQ(back.fill_layer(0)->colour_of(0), 0x005);
    }
    const std::string b_fill = folder.file("b.drw/draw.fil");
    ASSERT_TRUE(std::filesystem::exists(b_fill));
    // Taking a drawing out only notes it in the list. The flush then deletes its files and empties
    // the note, so removed_count is 0 again.
    l->take_out(1);
    EXPECT_TRUE(std::filesystem::exists(b_fill)) << "files go at the flush, not before";
    EXPECT_TRUE(l->flush());
    EXPECT_FALSE(std::filesystem::exists(b_fill));
    EXPECT_EQ(l->removed_count(), 0);
    EXPECT_EQ(l->count(), 1);

    // A list gone leaves no pointer behind in its drawings.
    const int kept = l->id_at(0);
    // The reference from painted() keeps the drawing registered after the list is gone. Marking it
    // dirty would reach into the deleted list if the drawing still pointed there.
    l.reset();
    Drawing* still = locked(kept);
    ASSERT_TRUE(still);
    still->set_dirty(true);
    unlock_drawing(kept);
}

TEST_F(DrawingModels, ANewDrawingIsSavedWhereTheLevelPutsIt) {
    using region_writers::region_layer;
    DrawingList l(nullptr);
    // The drawing starts with a path under scratch, but adding it moves it to the level's folder
    // under its name, with the space turned into an underscore: L_3.drw.
    auto* fresh = new Drawing(new QORFileReference(path("scratch/new.drw"), 0, false), &history);
    auto primary = region_layer(4, {{{4, 0}}}, {{0, 0x002}});
    fresh->set_fill_layers(std::make_unique<RegionLyrContainer>(std::vector<RegionLayer*>{primary.get()}));
    fresh->fill_layers()->set_dirty(true);
    ASSERT_TRUE(l.add_new_drawing(0, "L 3", QORString(folder.path.c_str()), fresh));
    // Until the release at the end, this lets TearDown clean up if an assertion stops the test
    // early.
    ids.push_back(l.id_at(0));
    EXPECT_TRUE(std::filesystem::exists(folder.file("L_3.drw/draw.fil")));
    QORFileReference saved(path("L_3.drw"), 0, false);
    saved.revert();
    EXPECT_EQ(saved.lookup_attribute(name_key()), "L 3");
    EXPECT_EQ(l.name_at(0), "L 3");
    Drawing* d = locked(l.id_at(0));
    EXPECT_EQ(d, fresh) << "the provider holds the drawing given";
    unlock_drawing(l.id_at(0));

    // A name that cannot name a drawing leaves nothing behind.
    auto* refused = new Drawing(new QORFileReference(path("scratch/x.drw"), 0, false), &history);
    EXPECT_FALSE(l.add_new_drawing(1, "..", QORString(folder.path.c_str()), refused));
    EXPECT_EQ(l.count(), 1);
    l.release_all();
    // release_all has already given back the reference, so a leftover id would make TearDown
    // release the same drawing twice.
    ids.clear();
}

}  // namespace

namespace {

TEST_F(DrawingModels, ScannedDrawingsJoinTheLevelWithItsModels) {
    using region_writers::region_layer;
    // Every call makes a new drawing, since each one is handed over when it joins a list.
    auto scanned = [&] {
        auto* d = new Drawing(new QORFileReference(path("scan/new.drw"), 0, false), &history);
        auto primary = region_layer(4, {{{4, 0}}}, {{0, 0x002}});
        d->set_fill_layers(std::make_unique<RegionLyrContainer>(std::vector<RegionLayer*>{primary.get()}));
        d->fill_layers()->set_dirty(true);
        return d;
    };
    std::filesystem::create_directories(folder.file("L"));
    QORFileReference level(path("L"), 0, false);
    // The stored name differs from the folder's leaf, L, so the new names "Lev 0" and "Lev 2" show
    // that the name is what counts.
    ASSERT_EQ(store_text_attribute(level, name_key(), "Lev"), 0);
    painted("L/Lev 1", 0x002, 0x001, 3);
    set_list(path("L/Lev 1.drw"), models_key(), {path("m1.crm")});
    QORStringList paths;
    paths.add(path("L/Lev 1.drw"));
    std::unique_ptr<DrawingList> l(DrawingList::from_paths(paths, 0));

    // Index 0 puts the drawing in front and 5 lies past the end, so it is appended. In the first
    // round the models come from Lev 1, now at index 1; in the second they come from Lev 0, which
    // got m1 a round earlier.
    for (int index : {0, 5}) {
        const std::string suffix = index == 0 ? "0" : "2";
        ASSERT_TRUE(add_scanned_drawing(level, *l, index, scanned(), suffix.c_str(), {})) << index;
        const int at = index == 0 ? 0 : l->count() - 1;
        EXPECT_EQ(l->name_at(at), ("Lev " + suffix).c_str());
        const std::string dir = folder.file("L/Lev_" + suffix + ".drw");
        EXPECT_TRUE(std::filesystem::exists(dir + "/draw.fil")) << "saved where the level keeps it";
        EXPECT_EQ(list_paths(dir.c_str(), models_key()), (std::vector<std::string>{path("m1.crm").c_str()}))
            << "the models of the level's first drawing (the second when it goes first)";
        Drawing* d = locked(l->id_at(at));
        ASSERT_TRUE(d && d->inq_models());
        EXPECT_EQ(d->inq_models()->at(1), model("m1.crm"));
        unlock_drawing(l->id_at(at));
    }

    // A reference drawing scanned into a model's folder uses that model.
    QORFileReference m2(path("m2.crm"), 0, false);
    ASSERT_EQ(store_text_attribute(m2, name_key(), "M2"), 0);
    // This list is empty, so there is no drawing to take models from; the model whose folder
    // receives the drawing is listed instead.
    DrawingList refs(nullptr);
    ASSERT_TRUE(add_scanned_drawing(m2, refs, 0, scanned(), "ref", {}));
    EXPECT_EQ(list_paths(path("m2.crm/M2_ref.drw"), models_key()), (std::vector<std::string>{path("m2.crm").c_str()}));
    EXPECT_FALSE(add_scanned_drawing(m2, refs, 0, nullptr, "x", {}));
    // The ids of the scanned drawings were never put into ids, so TearDown would not release them.
    // The lists have to do it here.
    refs.release_all();
    l->release_all();
}

}  // namespace

namespace {

TEST_F(DrawingModels, OpeningALevelIndexesTheDrawingsOfEachModel) {
    std::filesystem::create_directories(folder.file("L"));
    QORFileReference level(path("L"), 0, false);
    // A model takes part through its palettes.
    ASSERT_EQ(save_arrange_map(PalArrangeMap(4), path("m1.crm/palmap.arr")), 0);
    ASSERT_EQ(save_palette(PalPalette(nullptr, nullptr), path("m1.crm/p.pal")), 0);
    set_list(path("m1.crm"), palettes_key(), {path("m1.crm/p.pal")});
    // a uses m1 through its map; b lists m1 but its map's flag is clear.
    struct Made {
        const char* leaf;
        int flag;
    };
    QORStringList paths;
    for (const Made& m : {Made{"L/a", 1}, Made{"L/b", 0}}) {
        auto map = std::make_unique<ColModMap>();
        map->set_slot(1, 1, m.flag);
        painted(m.leaf, 0x103, 0x002, 3, std::move(map));
        QORFileReference ref(path(std::string(m.leaf) + ".drw"), 0, false);
        QORFileReferenceList models;
        // The model is listed under number 1, the same number that set_slot gave to slot 1 of the
        // map, so slot 1 leads to m1.
        models.add(FileReferenceRecord(ref, QORFileReference(path("m1.crm"), 0, false), models_key()), 1);
        ASSERT_EQ(store_list_attribute(ref, models_key(), &models), 0);
        paths.add(path(std::string(m.leaf) + ".drw"));
    }
    DrawingList* list = nullptr;
    PalTemplatePtrPaletteListPtrDict* set = nullptr;
    PaletteLookupTable* lookup = nullptr;
    ModelDrawingTable* index = nullptr;
    // The list, the palette dictionary and the lookup come back through references and belong to
    // the caller, who deletes them below. The index is optional: the second call passes null for
    // it.
    open_level_palettes(level, paths, nullptr, nullptr, list, set, lookup, &index, true, {}, {}, false);
    ASSERT_TRUE(list && lookup && index);
    PalTemplate* m1 = model("m1.crm");
    EXPECT_EQ(lookup->models()->at(1), m1);
    const ModelDrawingList* drawings = index->list_for(m1);
    ASSERT_TRUE(drawings);
    // Only L/a is indexed, although both drawings list m1, because the flag in the map decides.
    ASSERT_EQ(drawings->count(), 1);
    EXPECT_EQ(drawings->current_drawing_id(), drawing_id_if_registered(path("L/a.drw")));
    const int a = drawings->current_drawing_id();
    // The index holds one reference to the drawing: releasing takes the count to refs - 1, and
    // registering again brings it back to refs.
    const int refs = drawing_provider().entry_at(a)->refs();
    release_index_drawings(*index);
    EXPECT_EQ(drawing_provider().entry_at(a)->refs(), refs - 1);
    reregister_index_drawings(*index, 0);
    EXPECT_EQ(drawing_provider().entry_at(a)->refs(), refs);
    // This gives back what the registering took, before the index is deleted.
    release_index_drawings(*index);

    // A level whose first drawing names no model counts the default model.
    painted("N/n", 0x002, 0x001, 3);
    QORStringList plain;
    plain.add(path("N/n.drw"));
    DrawingList* plain_list = nullptr;
    PaletteLookupTable* plain_lookup = nullptr;
    PalTemplatePtrPaletteListPtrDict* plain_set = nullptr;
    QORFileReference n(path("N"), 0, false);
    open_level_palettes(n, plain, nullptr, nullptr, plain_list, plain_set, plain_lookup, nullptr, true, {}, {}, false);
    ASSERT_TRUE(plain_lookup);
    EXPECT_EQ(plain_lookup->models()->at(1), default_ink_template());
    EXPECT_EQ(plain_lookup->primary_palette(1), default_palette());

    for (PalTemplatePtrPaletteListPtrDict* s : {set, plain_set}) {
        // The lists are released through the dictionary, so this has to come before the dictionary
        // is deleted.
        release_palette_lists(s);
        delete_palette_list_dict(s);
    }
    delete index;
    delete lookup;
    delete plain_lookup;
    for (DrawingList* l : {list, plain_list}) {
        // The references to the drawings are given back first, while the list still knows their
        // ids.
        l->release_all();
        delete l;
    }
}

}  // namespace
