// Level model lists: building from a level's palette lists, the stored forms
// by class version, hostile counts, palette-name upgrades and carrying a
// palette choice from one model list to the next.
#include <gtest/gtest.h>

#include <memory>

#include "BaseSceneAsset.h"
#include "ColourCodes.h"
#include "LevelModelList.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "TemplatePaletteList.h"

namespace {

using Dict = std::unique_ptr<PalTemplatePtrPaletteListPtrDict, void (*)(PalTemplatePtrPaletteListPtrDict*)>;

// Two colour models with named palettes, and the two built-in models.
struct Level {
    Level() {
        day.set_file(QORFileReference(QORString("/levels/Day.crm")));
        night.set_file(QORFileReference(QORString("/levels/Night.crm")));
        // Names are kept in the side data of a palette's file: one file each.
        d1.set_file(QORFileReference(QORString("/levels/Day.crm/a.pal")));
        d2.set_file(QORFileReference(QORString("/levels/Day.crm/b.pal")));
        n1.set_file(QORFileReference(QORString("/levels/Night.crm/c.pal")));
        // Files come before names because a name is kept with the palette's file. The template
        // names Day and Night come from the keys used in dict(), not from here.
        d1.set_name("Noon");
        d2.set_name("Dusk");
        n1.set_name("Moon");
        sys.set_name("Sys");
        ink.set_name("Ink");
    }
    // Builds a fresh dictionary that the caller owns. The two built-in models go in whatever the
    // flag says, the ink one between Day and Night, so a list that failed to skip them would show
    // a wrong count or shifted model indexes.
    Dict dict(bool with_models) {
        Dict d(make_palette_list_dict(), delete_palette_list_dict);
        const QORString s("[System]"), i("Default Ink"), a("Day"), b("Night");
        add_palette(*d, &sys, &s);
        if (with_models) {
            // The order of adding decides the palette index inside a model: Noon becomes 0 and
            // Dusk becomes 1 under Day, and the tests below rely on those numbers.
            add_palette(*d, &d1, &a);
            add_palette(*d, &d2, &a);
        }
        add_palette(*d, &ink, &i);
        if (with_models) add_palette(*d, &n1, &b);
        return d;
    }
    // The templates are declared ahead of the palettes because the palettes take their addresses
    // on construction. Members are built in this order and destroyed in reverse, so no palette
    // outlives its template.
    PalTemplate day, night;
    PalPalette d1{nullptr, &day}, d2{nullptr, &day}, n1{nullptr, &night};
    PalPalette sys{nullptr, system_pal_template()}, ink{nullptr, default_ink_template()};
};

TEST(LevelModelLists, BuiltFromTheLevelsOwnModelsOnly) {
    Level level;
    QORAssetManager assets;
    // The temporary dictionary is freed at the end of this statement, here and in the other tests,
    // so whatever a list answers afterwards must not depend on the dictionary still existing.
    LevelModelList none(level.dict(false).get(), &assets, nullptr);
    EXPECT_EQ(none.count(), 0);

    LevelModelList models(level.dict(true).get(), &assets, nullptr);
    ASSERT_EQ(models.count(), 2);
    EXPECT_EQ(models.model_name_of(0), QORString("Day"));
    EXPECT_EQ(models.palette_name_of(0, 1), QORString("Dusk"));
    EXPECT_EQ(models.model_name_of(1), QORString("Night"));
    EXPECT_EQ(models.model_path_of(0), QORString("/levels/Day.crm"));
    EXPECT_EQ(models.stream_version(), 135);
    // Building the list registers one asset for each of its two models.
    EXPECT_EQ(assets.assets(kModelAssets).size(), 2u);

    // A rebuilt list keeps the assets of the models it had.
    LevelModelList again(level.dict(true).get(), &assets, &models);
    // Passing the earlier list as the third argument makes model 1 reuse the same asset object, so
    // the manager still holds two assets and not four.
    EXPECT_EQ(again.model(1)->asset(), models.model(1)->asset());
    EXPECT_EQ(assets.assets(kModelAssets).size(), 2u);

    // Lookups outside the list answer the text ERROR and do not fail. Day has palettes 0 and 1, so
    // -1 and 2 both miss, and 5 misses among the two models; the last row shows a valid lookup
    // beside them.
    struct Query {
        int i, j;
        const char* name;
    } queries[] = {{0, -1, "ERROR"}, {0, 2, "ERROR"}, {5, 0, "ERROR"}, {1, 0, "Moon"}};
    for (const Query& q : queries) EXPECT_EQ(models.palette_name_of(q.i, q.j), QORString(q.name)) << q.i << q.j;
    // Writing a name past the end must neither grow the list nor touch memory beyond it, so the
    // count stays 2.
    models.model(0)->set_palette_name(7, "ignored");
    EXPECT_EQ(models.palette_count_of(0), 2);
    EXPECT_EQ(models.find_palette(0, "Dusk"), 1);
    // The search stays inside one model: Moon exists, but under Night, so asking Day for it gives
    // -1.
    EXPECT_EQ(models.find_palette(0, "Moon"), -1);
}

TEST(LevelModelLists, StoredFormsByVersionBindTheirAssets) {
    TempFolder tmp;
    QORAssetManager assets;
    // This asset is registered before any list is read, so that the number stored by the version
    // 150 case has something to resolve to.
    BaseSceneAsset* known = assets.add((tmp.path + "/Known.crm").c_str(), kModelAssets);
    ASSERT_NE(known, nullptr);
    // Each row is one stored form of a model's link to its asset: a number at 150, a path at 130,
    // and neither at 120, where only the model name and palette names are written. The last field
    // tells whether resolving has to add an asset to the manager.
    struct Case {
        int version;
        bool asset_number;  // else the path, from 129
        const char* path;    // what the model is bound to
        bool by_path;
    } cases[] = {{150, true, "Known.crm", false}, {130, false, "Old.crm", true}, {120, false, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string stored_path = tmp.path + "/Old.crm";
        const std::string bytes = roundtrip::write(
            false,
            [&](QOROStream& o) {
                // The bodies are written by hand under the real class descriptors, because the
                // field layout has to follow the version in the row.
                roundtrip::Record model(ModelPaletteList::descriptor(), [&](QOROStream& s) {
                    store_string(s, "M");
                    if (c.asset_number) s << known->id();
                    else if (c.version >= 129) store_string(s, stored_path.c_str());
                    s << 1;
                    store_string(s, "P");
                });
                roundtrip::Record list(LevelModelList::descriptor(), [&](QOROStream& s) {
                    s << 1 << static_cast<const QORObject*>(&model);
                });
                // The number after the list is a marker. If the reader took one field too many or
                // too few for this version, the value read back below would not be 4242.
                o << &list << 4242;
            },
            c.version);
        roundtrip::Reading r(bytes);
        std::unique_ptr<QORObject> ob(r.in.read_object(LevelModelList::descriptor()));
        int next = 0;
        r.in >> next;
        EXPECT_EQ(next, 4242);
        auto* list = dynamic_cast<LevelModelList*>(ob.get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->stream_version(), c.version);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->palette_name_of(0, 0), QORString("P"));
        // The manager is shared by the three cases, so the count is taken afresh each time. It
        // stays at 1 for version 150, goes from 1 to 2 for 130 and from 2 to 3 for 120.
        const size_t before = assets.assets(kModelAssets).size();
        // Keeps anything printed while resolving out of the test log. Googletest allows one stderr
        // capture at a time, so it must be ended before the loop comes round again.
        testing::internal::CaptureStderr();
        list->resolve_assets(&assets);
        testing::internal::GetCapturedStderr();
        ASSERT_NE(list->model(0)->asset(), nullptr);
        EXPECT_EQ(assets.assets(kModelAssets).size(), before + (c.by_path ? 1 : 0));
        // Only leaf names are compared, since the folder in front of them is temporary and differs
        // from run to run.
        EXPECT_EQ(list->model_path_of(0).leaf_name(), QORString(c.path).leaf_name());
    }
}

TEST(LevelModelLists, CurrentFormsRoundTrip) {
    Level level;
    QORAssetManager assets;
    LevelModelList models(level.dict(true).get(), &assets, nullptr);
    PaletteSelectionList choice(2);
    // Only slot 0 is chosen, so the round trip covers both a set and an untouched slot.
    choice.set_selection(0, 1);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &models);
        roundtrip::ReadBack<LevelModelList> back = roundtrip::read_object<LevelModelList>(bytes);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->model(1)->asset_number(), models.model(1)->asset_number());
        EXPECT_EQ(back.object->palette_name_of(0, 1), QORString("Dusk"));
        // Writing the object just read must give the same bytes, which also catches a lost or
        // altered field that the single checks above do not look at.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);

        roundtrip::ReadBack<PaletteSelectionList> sel =
            roundtrip::read_object<PaletteSelectionList>(roundtrip::write_object(binary, &choice));
        ASSERT_NE(sel.object, nullptr);
        EXPECT_TRUE(sel.object->is_equal(&choice));
    }
}

TEST(LevelModelLists, HostileCountsEndInTheStreamsErrorWithNoList) {
    // Static, so that the lambda in the table can use it without capturing it, and so that it
    // exists for as long as the stream writes its address.
    static const PaletteSelectionList stranger(1);
    // Each body stops right after a bad count or holds an object of the wrong class. The reader
    // has to notice a negative count, or the end of the data, and not believe the number:
    // 2000000000 names are announced and none follow.
    struct Case {
        const char* what;
        ClassDescriptor* d;
        std::function<void(QOROStream&)> body;
    } cases[] = {
        {"negative model count", LevelModelList::descriptor(), [](QOROStream& s) { s << -1; }},
        {"models past the end", LevelModelList::descriptor(), [](QOROStream& s) { s << 1000000; }},
        {"model of another class", LevelModelList::descriptor(),
         [](QOROStream& s) { s << 1 << static_cast<const QORObject*>(&stranger); }},
        {"negative palette count", ModelPaletteList::descriptor(),
         [](QOROStream& s) { store_string(s, "M"), s << 0 << -5; }},
        {"names past the end", ModelPaletteList::descriptor(),
         [](QOROStream& s) { store_string(s, "M"), s << 0 << 2000000000; }},
        {"selections past the end", PaletteSelectionList::descriptor(), [](QOROStream& s) { s << 300000000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = roundtrip::write(false, [&](QOROStream& o) {
            roundtrip::Record rec(c.d, c.body);
            o << &rec;
        });
        roundtrip::Reading r(bytes);
        std::unique_ptr<QORObject> ob(r.in.read_object(c.d));
        EXPECT_NE(r.in.error(), 0);
        // A failed read hands back nothing at all, so callers never meet a half-filled list.
        EXPECT_EQ(ob, nullptr);
    }
}

TEST(LevelModelLists, OldListsTakeThePaletteFilesNames) {
    TempFolder tmp;
    const QORString model_path((tmp.path + "/Day.crm").c_str());
    QORFileReference model(model_path);
    QORFileReference renamed(QORString((tmp.path + "/Day.crm/a.pal").c_str()));
    // Name is the text shown after the upgrade and IntName is the one an old list stored. The list
    // reaches both only through the model path in its stream, so attributes and referrers must be
    // in place before the upgrade runs.
    renamed.set_attribute("Name", "Sunrise");
    renamed.set_attribute("IntName", "pal_a");
    QORFileReference second(QORString((tmp.path + "/Day.crm/b.pal").c_str()));
    second.set_attribute("Name", "Evening");
    second.set_attribute("IntName", "pal_b");
    // The two palettes hang under different referrer kinds, so the upgrade has to search both.
    model.add_referrer("Palettes", renamed);
    model.add_referrer("SecondaryPalettes", second);

    // Version 134 is the last whose names are swapped: pal_a matches an IntName and becomes
    // Sunrise. From 135 the stored names are left as they are.
    struct Case {
        int version;
        const char* first;
        const char* second;
    } cases[] = {{134, "Sunrise", "Evening"}, {135, "pal_a", "pal_b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string bytes = roundtrip::write(
            false,
            [&](QOROStream& o) {
                roundtrip::Record m(ModelPaletteList::descriptor(), [&](QOROStream& s) {
                    store_string(s, "Day");
                    store_string(s, model_path);
                    s << 3;
                    for (const char* n : {"pal_a", "pal_b", "Other"}) store_string(s, n);
                });
                roundtrip::Record list(LevelModelList::descriptor(),
                                       [&](QOROStream& s) { s << 1 << static_cast<const QORObject*>(&m); });
                o << &list;
            },
            c.version);
        roundtrip::ReadBack<LevelModelList> back = roundtrip::read_object<LevelModelList>(bytes);
        ASSERT_NE(back.object, nullptr);
        back.object->upgrade_palette_names();
        EXPECT_EQ(back.object->palette_name_of(0, 0), QORString(c.first));
        EXPECT_EQ(back.object->palette_name_of(0, 1), QORString(c.second));
        // A name that matches no palette file is kept in either version.
        EXPECT_EQ(back.object->palette_name_of(0, 2), QORString("Other"));
    }
}

TEST(LevelModelLists, SelectionsFollowModelAndPaletteNames) {
    Level level;
    QORAssetManager assets;
    LevelModelList old_models(level.dict(true).get(), &assets, nullptr);
    PaletteSelectionList choice(2);
    choice.set_selection(0, 1);  // Day: Dusk
    choice.set_selection(1, 0);  // Night: Moon

    // Day's palettes swapped places; Night renamed its palette.
    Dict changed(make_palette_list_dict(), delete_palette_list_dict);
    const QORString a("Day"), b("Night");
    add_palette(*changed, &level.d2, &a);
    add_palette(*changed, &level.d1, &a);
    // The old list was built before this rename and must still say Moon, since the choice is
    // carried over by comparing its names with the new ones.
    level.n1.set_name("Stars");
    add_palette(*changed, &level.n1, &b);
    LevelModelList new_models(changed.get(), &assets, &old_models);
    std::unique_ptr<PaletteSelectionList> moved(choice.remap(&old_models, new_models));
    ASSERT_EQ(moved->count(), 2);
    // Dusk was index 1 in the old list and is index 0 in the new one, so the choice follows the
    // name and the number changes.
    EXPECT_EQ(moved->selection(0), 0);
    // Moon no longer exists under Night, so the choice is dropped to -1 and does not fall on
    // whatever palette now holds index 0.
    EXPECT_EQ(moved->selection(1), -1);

    // A model renamed in the level is still found by its folder's name.
    Dict renamed(make_palette_list_dict(), delete_palette_list_dict);
    const QORString n("Nuit");
    // Only the key changes to Nuit; the palettes still belong to the template stored as Day.crm,
    // which is what lets the old model Day be matched. Dusk keeps index 1 there.
    add_palette(*renamed, &level.d1, &n);
    add_palette(*renamed, &level.d2, &n);
    LevelModelList by_folder(renamed.get(), &assets, nullptr);
    std::unique_ptr<PaletteSelectionList> kept(choice.remap(&old_models, by_folder));
    EXPECT_EQ(kept->selection(0), 1);

    // No old list: nothing chosen.
    std::unique_ptr<PaletteSelectionList> fresh(choice.remap(nullptr, new_models));
    // Without old names the number 1 has no meaning: copied as it is, it would pick Noon in the
    // new list, where Dusk had been meant.
    EXPECT_EQ(fresh->selection(0), -1);
}

TEST(LevelModelLists, SelectionOwnsOnlyWhatItIsGiven) {
    PalTemplate t;
    PalPalette shared(nullptr, &t);
    PaletteSelectionList s(2);
    // The last argument hands the palette over to the list, which then has to free it. The shared
    // one lives on the stack and is passed with false, so setting it twice must not delete it.
    s.set_palette(0, new PalPalette(nullptr, &t), true);
    s.set_palette(1, &shared, false);
    s.set_palette(1, &shared, false);
    EXPECT_TRUE(s.owns_palette(0));
    EXPECT_FALSE(s.owns_palette(1));
    PaletteSelectionList copy(s);
    EXPECT_TRUE(copy.is_equal(&s));
    // A copy compares equal but does not own the palette, so the same object is never freed by
    // both lists.
    EXPECT_FALSE(copy.owns_palette(0));
    // Choosing again drops (and frees) the cached palette.
    s.set_selection(0, 3);
    EXPECT_EQ(s.palette(0), nullptr);
    EXPECT_FALSE(copy.is_equal(&s));
    s.set_palette(5, new PalPalette(nullptr, &t), true);  // out of range: freed, not kept
    // Reading a slot outside the list gives -1, the same answer as a slot with nothing chosen.
    EXPECT_EQ(s.selection(5), -1);
}

}  // namespace
