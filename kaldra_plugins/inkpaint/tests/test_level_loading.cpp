// A level node's level: loaded from its folder's "Drawings" list, shared by
// copies, and its "Drawings" list written back when its drawings changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "CNodeInkPaint.h"
#include "CNodeLevelKinds.h"
#include "Column.h"
#include "DopingSubColumn.h"
#include "DrawingList.h"
#include "PaletteSubColumn.h"
#include "DrawingObjectProvider.h"
#include "InkPaintPlugin.h"
#include "LevelAttributes.h"
#include "LevelDialogHooks.h"
#include "QORFileReference.h"
#include "QORScene.h"
#include "XSheet.h"
#include "level_fixture.h"

namespace {

// A test opens a node on the folder that level_with_two() makes and, where the disk matters, drops
// listing_ and asks stored_drawings() what was really written.
class LevelLoading : public level_test::LevelTest {
protected:
    // A level folder listing drawings 1 and 2 of level A.
    QORString level_with_two() {
        const QORString level(folder.file("A.lvl").c_str());
        std::filesystem::create_directories(level.c_str());
        // The records added here stay in memory: a read from disk still counts 0 of them, yet a
        // node opened through another reference to the same path lists both. So listing_ has to
        // live until a node holds its own reference, and only then may a test reset it.
        listing_ = std::make_unique<QORFileReference>(level);
        for (const char* leaf : {"A.lvl/A_1", "A.lvl/A_2"})
            listing_->add_referrer("Drawings", QORFileReference(drawing(leaf)));
        return level;
    }
    // Counts the "Drawings" records a fresh reference reads from disk.
    static int stored_drawings(const QORString& level) {
        QORFileReference fresh(level);
        // Without the revert the reference could answer with records that another reference to the
        // same path has added but not written, and the write-back tests could pass with nothing on
        // disk.
        fresh.revert();
        std::unique_ptr<QORFileReferenceList> l(fresh.referrers("Drawings"));
        return l != nullptr ? l->count() : 0;
    }
    std::unique_ptr<QORFileReference> listing_;
};

TEST_F(LevelLoading, NodeOpensItsDrawingsAndPalettesAndCopiesShareThem) {
    const QORString level = level_with_two();
    auto node = std::make_unique<CNodeInkPaint>(new QORFileReference(level), nullptr, false);
    ASSERT_NE(node->drawing_list(), nullptr);
    ASSERT_EQ(node->drawing_list()->count(), 2);
    EXPECT_NE(node->palette_lists(), nullptr);
    EXPECT_NE(node->level_lookup(), nullptr);
    const int first = node->drawing_list()->id_at(0);
    std::unique_ptr<CNodeInkPaint> copy(static_cast<CNodeInkPaint*>(node->copy()));
    ASSERT_NE(copy->drawing_list(), nullptr);
    EXPECT_EQ(copy->drawing_list()->id_at(0), first);
    // The drawing ids are shared, but each node has a lookup of its own, so the copy does not
    // depend on the first node's.
    EXPECT_NE(copy->level_lookup(), node->level_lookup());
    // The copy's uses keep the drawings when the first node goes.
    node.reset();
    // The id was noted earlier because the node that listed it is gone by now. The lock is paired
    // with an unlock, so this check does not keep the drawing in use itself.
    EXPECT_NE(lock_drawing(first), nullptr);
    unlock_drawing(first);
    copy.reset();

    // A node without a folder has no level.
    CNodeInkPaint bare;
    EXPECT_FALSE(bare.load_level());
    EXPECT_EQ(bare.drawing_list(), nullptr);
    // With no level there is nothing to write, which counts as success; false is kept for a list
    // that could not be written.
    EXPECT_TRUE(bare.flush_drawings(false));
}

TEST_F(LevelLoading, RefusedColourModelsLeaveNoLevelOnReloading) {
    const QORString level = level_with_two();
    const QORString stale(folder.file("stale.crm").c_str());
    std::filesystem::create_directories(stale.c_str());  // no "kvd": it needs an update
    QORFileReferenceList models;
    models.add(FileReferenceRecord(QORFileReference(drawing("A.lvl/A_1")), QORFileReference(stale), "Models"));
    QORFileReference first(drawing("A.lvl/A_1"));
    ASSERT_EQ(store_list_attribute(first, models_key(), &models), 0);
    alerts.answer = 1;  // the update cannot be made; then "No" to a replacement
    CNodeInkPaint node(new QORFileReference(level), nullptr, false);
    // Made from the menu, the node opens its level whatever the answer.
    ASSERT_NE(node.drawing_list(), nullptr);
    // Opening the node may have raised questions already. Clearing them leaves only the texts of
    // load_level() to be looked at below.
    alerts.texts.clear();
    // The answer is true even though the level is dropped, so true does not tell a caller that a
    // level is loaded; drawing_list() has to be looked at. After the refusal the drawing list and
    // the palette lists are both null, never one without the other here.
    EXPECT_TRUE(node.load_level());
    EXPECT_FALSE(alerts.texts.empty());
    EXPECT_EQ(node.drawing_list(), nullptr);
    EXPECT_EQ(node.palette_lists(), nullptr);
}

TEST_F(LevelLoading, LevelsSwapInAndOutWhole) {
    const QORString level = level_with_two();
    CNodeInkPaint a(new QORFileReference(level), nullptr, false);
    CNodeInkPaint b;
    b.mark_drawings_changed();
    // The state of a is taken first, because the next line overwrites it. Only b was marked
    // changed, so finding the mark on a afterwards and not on b shows that it travels with the
    // level, as the list and the folder do.
    const CNodeInkPaint::LevelState held = a.level_state();
    a.set_level_state(b.level_state());
    b.set_level_state(held);
    EXPECT_EQ(a.drawing_list(), nullptr);
    EXPECT_TRUE(a.drawings_changed());
    EXPECT_EQ(a.source_description(), QORString(""));
    ASSERT_NE(b.drawing_list(), nullptr);
    EXPECT_EQ(b.drawing_list()->count(), 2);
    EXPECT_EQ(b.source_description(), level);
    EXPECT_FALSE(b.drawings_changed());
}

TEST_F(LevelLoading, ChangedDrawingsWriteTheListBackOrStayChanged) {
    const QORString level = level_with_two();
    CNodeInkPaint node(new QORFileReference(level), nullptr, false);
    ASSERT_EQ(node.drawing_list()->count(), 2);
    listing_.reset();  // the node's own reference carries the level from here

    // Unchanged: nothing is written.
    EXPECT_TRUE(node.flush_drawings(false));
    EXPECT_EQ(stored_drawings(level), 0);

    const int third = drawing_id_for_path(drawing("A.lvl/A_3"), 1);
    ASSERT_GE(third, 0);
    // Index 2 is the end of a list of two, so the level now has three drawings. The mark must
    // follow: the flush above wrote nothing although disk and list differed, 0 records against 2,
    // so flushing goes by the mark and does not compare.
    node.drawing_list()->insert(2, third);
    node.mark_drawings_changed();
    EXPECT_TRUE(node.flush_drawings(false));
    EXPECT_FALSE(node.drawings_changed());
    EXPECT_EQ(stored_drawings(level), 3);

    // A folder that went cannot take the list: the drawings stay changed.
    node.mark_drawings_changed();
    std::filesystem::remove_all(level.c_str());
    // The failed flush leaves the mark set, so the change is not forgotten and a later flush can
    // try again.
    EXPECT_FALSE(node.flush_drawings(false));
    EXPECT_TRUE(node.drawings_changed());
}

TEST_F(LevelLoading, SavingTheSceneWritesTheLevelBack) {
    ink_paint_plugin_start_up();
    const QORString level = level_with_two();
    QORScene scene;
    auto* node = new CNodeInkPaint(new QORFileReference(level), nullptr, false);
    node->create_channels();
    node->add_to_graph(scene.graph());
    listing_.reset();
    // The list itself is as it was loaded. The mark alone makes storing the scene write it, which
    // takes the records on disk from 0 to 2.
    node->mark_drawings_changed();
    ASSERT_TRUE(scene.store(QORString(folder.file("s.scene").c_str())));
    EXPECT_FALSE(node->drawings_changed());
    EXPECT_EQ(stored_drawings(level), 2);
}

}  // namespace

TEST_F(LevelLoading, DrawingColumnImportsTheLevelAndGivesEachFramesDrawing) {
    const QORString level = level_with_two();
    listing_->set_attribute("Name", "A");
    CNodeInkPaint node(new QORFileReference(level), nullptr, false);
    ASSERT_NE(node.drawing_list(), nullptr);
    // The names are given before the column joins the sheet, because joining is what imports them.
    // With the prefix A, "A 1" puts the first drawing at frame 1 and "A 3" puts the second at
    // frame 3; frame 2 has no name of its own and goes on showing the first.
    ASSERT_EQ(node.drawing_list()->set_name_at(0, QORString("A 1")), 0);
    ASSERT_EQ(node.drawing_list()->set_name_at(1, QORString("A 3")), 0);
    // The level's column holds its drawing and palette tracks.
    auto* track = dynamic_cast<DopingSubColumn*>(node.get_sub_column(1));
    ASSERT_NE(track, nullptr);
    ASSERT_NE(dynamic_cast<PaletteSubColumn*>(node.get_sub_column(2)), nullptr);
    EXPECT_EQ(*track->name(), "Drawing");
    EXPECT_EQ(*node.get_sub_column(2)->name(), "Palette");
    EXPECT_EQ(node.drawing_at(1), -1);
    // Joining a sheet binds the drawing track and imports the level.
    XSheet sheet;
    Column* column = node.column();
    ASSERT_TRUE(sheet.add_column(column, nullptr));
    EXPECT_EQ(track->prefix(), "A");
    ASSERT_NE(column->name(), nullptr);
    EXPECT_EQ(*column->name(), "A");
    const int first = node.drawing_list()->id_at(0);
    const int second = node.drawing_list()->id_at(1);
    EXPECT_EQ(node.drawing_at(1), first);
    EXPECT_EQ(node.drawing_at(2), first);
    EXPECT_EQ(node.drawing_at(3), second);
    EXPECT_EQ(node.drawing_at(200), -1);
    // The column belongs to the node, and the sheet, declared later, is destroyed first. Taking
    // the column out before that keeps the sheet from going with a column it does not own.
    sheet.remove_column(column);
}

TEST_F(LevelLoading, OnlyADopedLevelsTrackImportsItsDrawings) {
    const QORString level = level_with_two();
    listing_->set_attribute("Name", "A");
    struct Case {
        const char* what;
        std::function<CNodeInkPaint*(QORFileReference*)> make;
        bool doped;
    } cases[] = {
        {"ink and paint", [](QORFileReference* f) { return new CNodeInkPaint(f, nullptr, false); }, true},
        {"undoped", [](QORFileReference* f) -> CNodeInkPaint* { return new CNodeUnDopedLevel(f, nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CNodeInkPaint> node(c.make(new QORFileReference(level)));
        ASSERT_NE(node->drawing_list(), nullptr);
        ASSERT_EQ(node->drawing_list()->set_name_at(0, QORString("A 1")), 0);
        XSheet sheet;
        Column* column = node->column();
        ASSERT_TRUE(sheet.add_column(column, nullptr));
        auto* track = dynamic_cast<DopingSubColumn*>(node->get_sub_column(1));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->doped(), c.doped);
        // The track is bound to the level either way; only a doped one has keys.
        EXPECT_EQ(track->prefix(), "A");
        // Only the first drawing is named, "A 1", so an importing track has a key at frame 1 and
        // gives an id of 0 or more. Without the import the frame has no drawing and the answer is
        // negative.
        EXPECT_EQ(node->drawing_at(1) >= 0, c.doped);
        sheet.remove_column(column);
    }
}

namespace {
// Hooks that record the key naming set-ups asked of them.
struct KeyNamingHooks : LevelDialogHooks {
    void begin() override {}
    void end() override {}
    bool choose_level(QORFileReference*&, QORString&, bool&, int) override { return false; }
    bool set_up_key_naming(DopingSubColumn&, DrawingList&, bool ask) override {
        // Keeping the value of each call tells both how often a set-up was asked for and with
        // which flag.
        asks.push_back(ask);
        return true;
    }
    std::vector<bool> asks;
};
}  // namespace

TEST_F(LevelLoading, KeyNamingIsSetUpOnceWhenTheLevelFirstJoinsAGraph) {
    ink_paint_plugin_start_up();
    const QORString level = level_with_two();
    KeyNamingHooks hooks;
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        // The second pass runs without hooks. The pending mark must be cleared there too, although
        // nobody was there to do the set-up.
        LevelDialogHooks::install(installed ? &hooks : nullptr);
        QORScene scene;
        auto* node = new CNodeInkPaint(new QORFileReference(level), nullptr, true);
        node->create_channels();
        node->add_to_graph(scene.graph());
        EXPECT_FALSE(node->key_naming_pending());
        // Joining again asks nothing more.
        node->remove_from_graph();
        node->add_to_graph(scene.graph());
    }
    LevelDialogHooks::install(nullptr);
    // Four joins give one entry: the first pass asks at its first join, and neither its second
    // join nor the two joins without hooks add another.
    EXPECT_EQ(hooks.asks, std::vector<bool>{true});
}
