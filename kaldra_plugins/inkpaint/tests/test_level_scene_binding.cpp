// Level nodes of scenes that are saved and read again: a read node finds its
// level through the scene asset its drawing track names, copies bind their
// level again in the scene they join, the read keys' palettes are counted
// once, and saving makes the drawings that keys name but the level lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "BaseSceneAsset.h"
#include "DopingSubColumn.h"
#include "DrawingObjectProvider.h"
#include "FileLocator.h"
#include "KaldraPaletteRepo.h"
#include "LostFileCheck.h"
#include "ModelDrawingTable.h"
#include "ObjectProvider.h"
#include "PaletteRepoRegistry.h"
#include "ProcessEnv.h"
#include "QORAssetManager.h"
#include "Settings.h"
#include "level_scene_fixture.h"

namespace {

class LevelSceneBinding : public LevelSceneTest {
protected:
    static DopingSubColumn* drawing_track(CNodeInkPaint* level) {
        return dynamic_cast<DopingSubColumn*>(level->get_sub_column(1));
    }
    // The "Drawings" records a fresh reference reads from disk.
    static int stored_drawings(const QORString& level) {
        QORFileReference fresh(level);
        fresh.revert();
        std::unique_ptr<QORFileReferenceList> l(fresh.referrers("Drawings"));
        return l != nullptr ? l->count() : 0;
    }
};

// A locator whose user chooses to stop the load at the given ask (0: never).
class StoppingLocator : public FileLocator {
public:
    explicit StoppingLocator(int stop_at, int* asked = nullptr) : stop_at_(stop_at), asked_(asked) {}
    bool stop_requested() override {
        ++count_;
        if (asked_ != nullptr) *asked_ = count_;
        return count_ == stop_at_;
    }

private:
    int stop_at_;
    int* asked_;
    int count_ = 0;
};

TEST_F(LevelSceneBinding, ReferencedFilesAreCheckedUntilTheUserStops) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    CNodeInkPaint* level = level_in(*scene);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->drawing_list()->count(), 2);
    struct Case {
        const char* what;
        int stop_at;
        bool skip_checks;
        bool stops;
        int asked;
    } cases[] = {
        {"never stopped: asked after each drawing", 0, false, false, 2},
        {"stopped after the first drawing", 1, false, true, 1},
        {"stopped after the last drawing", 2, false, true, 2},
        {"checks skipped: nothing asked", 1, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDefault skip("*.SkipLoadChecks", c.skip_checks ? "1" : "0");
        int asked = 0;
        install_file_locator(new StoppingLocator(c.stop_at, &asked));
        EXPECT_EQ(level->check_referenced_files(), c.stops);
        EXPECT_EQ(asked, c.asked);
        remove_file_locator();
    }
}

TEST_F(LevelSceneBinding, ReadingStopsWhenTheLevelIsGivenUpOrRefused) {
    const QORString stale(folder.file("stale.crm").c_str());
    std::filesystem::create_directories(stale.c_str());  // no "kvd": it needs an update
    struct Case {
        const char* what;
        std::function<void(const QORString& level)> spoil;
        bool read;
        bool user_stops = false;  // at the first drawing's referenced files
    } cases[] = {
        {"level in place", [](const QORString&) {}, true},
        {"level folder gone", [](const QORString& level) { std::filesystem::remove_all(level.c_str()); }, false},
        {"colour model refused",
         [&](const QORString& level) {
             for (const char* leaf : {"/A_1.drw", "/A_2.drw"}) set_list(level + leaf, models_key(), {stale});
             alerts.answer = 1;  // the update cannot be made; then "No" to a replacement
         },
         false},
        {"user stops the load", [](const QORString&) {}, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level_leaf = "A" + std::to_string(n) + ".lvl";
        std::unique_ptr<QORScene> scene = scene_of_level();
        const QORString level = level_in(*scene)->source_description();
        const std::string stored = saved(*scene, "s" + std::to_string(n++) + ".scene");
        c.spoil(level);
        // The load installs the locator for its length and deletes it.
        std::unique_ptr<QORScene> back_scene(
            QORScene::load(false, stored.c_str(), c.user_stops ? new StoppingLocator(1) : nullptr, 1));
        ASSERT_EQ(back_scene != nullptr, c.read);
        if (!c.read) continue;
        CNodeInkPaint* back = level_in(*back_scene);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->source_description(), level);
        ASSERT_NE(back->drawing_list(), nullptr);
        EXPECT_EQ(back->drawing_list()->count(), 2);
        EXPECT_GE(back->drawing_at(1), 0);
    }
}

// The user of a load who locates a lost file at the one place given.
// The load deletes it: the questions are counted in the caller's int.
class LocatingCheck : public LostFileCheck {
public:
    LocatingCheck(QORString answer, int* asked) : answer_(std::move(answer)), asked_(asked) {}
    QORString ask_user(const QORString&, const QORString&) override {
        ++*asked_;
        return answer_;
    }

private:
    QORString answer_;
    int* asked_;
};

// The level folder's list still names its drawings under the old name: they
// are found in the renamed folder the user located, without more questions.
TEST_F(LevelSceneBinding, ARenamedLevelTheUserLocatesBringsItsDrawings) {
    const bool was_interactive = is_interactive();
    set_interactive(true);
    level_leaf = "R.lvl";
    std::unique_ptr<QORScene> scene = scene_of_level();
    const QORString level = level_in(*scene)->source_description();
    const std::string stored = saved(*scene, "renamed.scene");
    scene.reset();
    const QORString renamed(folder.file("R-renamed.lvl").c_str());
    std::filesystem::rename(level.c_str(), renamed.c_str());
    // What this process still holds of the old folder's list is dropped, as a
    // program started afresh would not have it.
    QORFileReference(level).revert();
    int asked = 0;
    std::unique_ptr<QORScene> back_scene(QORScene::load(false, stored.c_str(), new LocatingCheck(renamed, &asked), 1));
    set_interactive(was_interactive);
    EXPECT_EQ(asked, 1);
    ASSERT_NE(back_scene, nullptr);
    CNodeInkPaint* back = level_in(*back_scene);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->source_description(), renamed);
    ASSERT_NE(back->drawing_list(), nullptr);
    EXPECT_EQ(back->drawing_list()->count(), 2);
    EXPECT_GE(back->drawing_at(1), 0);
}

TEST_F(LevelSceneBinding, AReducedOpeningLeavesTheLevelUnbound) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    CNodeInkPaint* level = level_in(*scene);
    ASSERT_NE(level, nullptr);
    for (bool reduced : {true, false}) {
        SCOPED_TRACE(reduced);
        level->set_level(nullptr);
        scene->graph()->set_reduced_open(reduced);
        EXPECT_FALSE(level->bind_to_owner());
        EXPECT_EQ(level->drawing_list() != nullptr, !reduced);
    }
}

TEST_F(LevelSceneBinding, ACopyBindsItsLevelInItsSceneAndComesBackWithIt) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    CNodeInkPaint* original = level_in(*scene);
    ASSERT_NE(original, nullptr);
    const QORString level = original->source_description();
    // The level made through the code was entered in its scene's assets once.
    EXPECT_EQ(scene->assets()->assets(kLevelAssets).size(), 1u);

    // In the other scene the first level asset is another level's.
    QORScene other;
    other.xsheet()->adopt_frame_count(3);
    ASSERT_NE(other.assets()->add(QORString(folder.file("Other.lvl").c_str()), kLevelAssets), nullptr);
    auto* copy = static_cast<CNodeInkPaint*>(original->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->rebind_pending());
    copy->add_to_graph(other.graph());
    EXPECT_FALSE(copy->rebind_pending());
    DopingSubColumn* track = drawing_track(copy);
    ASSERT_NE(track, nullptr);
    EXPECT_FALSE(track->relink());
    const BaseSceneAsset* asset = other.assets()->asset_for(track->asset_index(), kLevelAssets);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->file().local_path(), level);
    EXPECT_EQ(other.assets()->assets(kLevelAssets).size(), 2u) << "the level is entered once";
    EXPECT_EQ(copy->source_description(), level);
    EXPECT_EQ(copy->drawing_at(1), original->drawing_at(1));

    std::unique_ptr<QORScene> read = saved_and_read(other, "other.scene");
    ASSERT_NE(read, nullptr);
    CNodeInkPaint* back = level_in(*read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->source_description(), level);
    EXPECT_EQ(back->drawing_at(1), original->drawing_at(1));
}

TEST_F(LevelSceneBinding, ACopyWhoseLevelIsRefusedShowsNoDrawing) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    CNodeInkPaint* original = level_in(*scene);
    ASSERT_NE(original, nullptr);
    ASSERT_GE(original->drawing_at(1), 0);
    const QORString stale(folder.file("stale.crm").c_str());
    std::filesystem::create_directories(stale.c_str());  // no "kvd": it needs an update
    for (const char* leaf : {"/A_1.drw", "/A_2.drw"})
        set_list(original->source_description() + leaf, models_key(), {stale});
    alerts.answer = 1;  // the update cannot be made; then "No" to a replacement
    QORScene other;
    other.xsheet()->adopt_frame_count(3);
    auto* copy = static_cast<CNodeInkPaint*>(original->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->drawing_at(1), original->drawing_at(1));
    copy->add_to_graph(other.graph());
    EXPECT_EQ(copy->drawing_list(), nullptr);
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(copy->drawing_at(f), -1) << f;
}

// A copy shares its original's drawings by colour model: the one table, with
// a use of each of its drawings for each holder, and the lookup its entries
// point at stays with the table when the original goes.
TEST_F(LevelSceneBinding, ACopySharesTheDrawingsByModelByUseCount) {
    auto original = std::make_unique<CNodeInkPaint>(new QORFileReference(level_folder()), nullptr, false);
    ModelDrawingTable* table = original->model_drawing_table();
    ASSERT_NE(table, nullptr);
    std::vector<const DrawingAndRenderer*> entries;
    for (int m = 0; m < table->count(); ++m)
        if (const ModelDrawingList* l = table->list_at(m))
            for (int i = 0; i < l->count(); ++i) entries.push_back(l->entry_at(i));
    ASSERT_FALSE(entries.empty()) << "the drawings of model M";
    auto uses = [](int id) {
        ProviderEntry* e = drawing_provider().entry_at(id);
        return e != nullptr ? e->refs() : 0;
    };
    std::vector<int> ids, alone;
    for (const DrawingAndRenderer* e : entries) ids.push_back(e->drawing_id());
    for (int id : ids) alone.push_back(uses(id));

    std::unique_ptr<CNodeInkPaint> copy(static_cast<CNodeInkPaint*>(original->copy()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->model_drawing_table(), table);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(uses(ids[i]), 2 * alone[i]) << i;
    original.reset();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(uses(ids[i]), alone[i]) << i;
        // The lookup is read: it must have outlived the original.
        ASSERT_NE(entries[i]->table(), nullptr);
        EXPECT_EQ(entries[i]->table()->models(), table->models()) << i;
    }
    copy.reset();  // the table and its entries go with the last holder
    for (int id : ids) EXPECT_EQ(uses(id), 0);
}

TEST_F(LevelSceneBinding, ReadKeysCountTheirPalettesOnce) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    std::unique_ptr<QORScene> read = saved_and_read(*scene, "s.scene");
    ASSERT_NE(read, nullptr);
    CNodeInkPaint* back = level_in(*read);
    ASSERT_NE(back, nullptr);
    auto* palettes = dynamic_cast<PaletteSubColumn*>(back->get_sub_column(2));
    ASSERT_NE(palettes, nullptr);
    ASSERT_EQ(palettes->model_count(), 1);
    KaldraPaletteRepo* repo = PaletteRepoRegistry::instance().find(read.get());
    ASSERT_NE(repo, nullptr);
    KaldraPaletteFolder* model = repo->folder(palettes->model_key(0));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->entry(0), nullptr);
    // One key chooses the palette, although the graph refreshes every node twice.
    EXPECT_EQ(model->entry(0)->use_count(), 1);
}

TEST_F(LevelSceneBinding, SavingMakesTheDrawingsKeysNameButTheLevelLacks) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    CNodeInkPaint* level = level_in(*scene);
    ASSERT_NE(level, nullptr);
    // A key at frame 2 between keys 1 and 3 names drawing 2, which the level lacks.
    ASSERT_NE(drawing_track(level)->make_key_at(2), nullptr);
    EXPECT_EQ(level->drawing_at(2), -1);
    std::unique_ptr<QORScene> read = saved_and_read(*scene, "s.scene");
    const int made = level->drawing_at(2);
    EXPECT_GE(made, 0);
    EXPECT_NE(made, level->drawing_at(1));
    EXPECT_NE(made, level->drawing_at(3));
    EXPECT_EQ(stored_drawings(level->source_description()), 3);
    ASSERT_NE(read, nullptr);
    CNodeInkPaint* back = level_in(*read);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->drawing_list(), nullptr);
    EXPECT_EQ(back->drawing_list()->count(), 3);
    EXPECT_EQ(back->drawing_at(2), made);
}

}  // namespace
