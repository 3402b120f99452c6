// The ink-and-paint level node: its registration, its stored layouts old and
// new, damaged records, copies, the extent of a drawing and the menu's factory.
#include <gtest/gtest.h>

#include <utility>

#include "BaseSceneAsset.h"
#include "BitmapAlignment.h"
#include "Drawing.h"
#include "DrawingKind.h"
#include "GrayscaleLayer.h"
#include "QORPixmap.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "ClassManager.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "ImageLibTestSupport.h"
#include "InkPaintPlugin.h"
#include "LevelDialogHooks.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORScene.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "fake_drawing.h"

namespace {

TEST(LevelNode, RegistersAsAnInkAndPaintSourceOfDrawingData) {
    ink_paint_plugin_start_up();
    CNodeDescriptor* d = CNodeInkPaint::node_descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ClassManager::instance()->inq_descriptor("CNodeInkPaint"), d);
    EXPECT_EQ(d->name(), QORString("CNodeInkPaint"));
    EXPECT_EQ(d->base_name(), QORString("DWNode"));
    // Raised to the base class's version when that is higher.
    EXPECT_GE(d->version(), CNodeInkPaint::kVersion);
    EXPECT_EQ(d->menu_name(), QORString("Ink&Paint"));
    EXPECT_EQ(d->category(), 40);
    EXPECT_FALSE(d->hidden());
    EXPECT_EQ(d->input_count(), 0);
    EXPECT_EQ(d->output_count(), 1);
    EXPECT_EQ(d->output_type(0), kDataDrawing);

    CNodeInkPaint node;
    node.create_channels();
    EXPECT_EQ(node.input_count(), 0);
    ASSERT_EQ(node.output_count(), 1);
    EXPECT_EQ(node.output_channel(0)->data_type(), kDataDrawing);
    EXPECT_TRUE(node.is_a("DWNode"));
    EXPECT_TRUE(node.is_level());
}

TEST(LevelNode, ReadsEachStoredLayout) {
    ink_paint_plugin_start_up();
    struct Case {
        int version;
        bool dropped_int;  // before 95; every case is older than 135 and has the dropped text
    } cases[] = {{94, true}, {92, true}, {95, false}, {101, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string bytes = old_record("CNodeInkPaint", c.version, 0, [&](QOROStream& s) {
            store_string(s, "old level");
            if (c.dropped_int) s << 7;
        });
        // The sentinel stands right behind the record, so it is read correctly only if the node
        // took exactly its own fields. At version 94 a reader that forgot the dropped integer
        // would find the 7 instead; at 95 one that still expected it would swallow the start of
        // the sentinel.
        auto [node, next] = read_then_sentinel(bytes, "CNodeInkPaint");
        ASSERT_NE(dynamic_cast<CNodeInkPaint*>(node.get()), nullptr);
        EXPECT_EQ(next, kSentinel);
    }
}

TEST(LevelNode, CurrentRecordRoundTripsAndTruncationGivesNoNode) {
    ink_paint_plugin_start_up();
    CNodeInkPaint node;
    node.set_position(Vector2(30, 40));
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string bytes = roundtrip::write_object(binary, &node);
        roundtrip::ReadBack<CNodeInkPaint> back = roundtrip::read_object<CNodeInkPaint>(bytes);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->position().x, 30);
        // Writing the object again and comparing the bytes covers every stored field at once, also
        // those without a check of their own such as the one on the position above.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);
        // The reader ends with the stream's error and deletes what it began.
        for (size_t cut = bytes.size() / 2; cut < bytes.size() - 1; ++cut) {
            // The cuts run from half the record to two bytes short of its end; a record of 100
            // bytes is cut at 50 to 98. A cut may end the stream inside any field there, and a
            // stream error must never come with a half-read node.
            roundtrip::ReadBack<CNodeInkPaint> part = roundtrip::read_object<CNodeInkPaint>(bytes.substr(0, cut));
            if (part.error == 0) continue;  // a cut inside trailing padding
            EXPECT_EQ(part.object, nullptr) << cut;
        }
    }
}

TEST(LevelNode, CopyKeepsTheLevelButNotKeyNaming) {
    TempFolder tmp;
    const QORString path((tmp.path + "/A.lvl").c_str());
    CNodeInkPaint node(new QORFileReference(path), nullptr, true);
    EXPECT_TRUE(node.key_naming_pending());
    node.mark_drawings_changed();
    std::unique_ptr<QORObject> ob(node.copy());
    auto* copy = dynamic_cast<CNodeInkPaint*>(ob.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->level_folder(), nullptr);
    // The copy has a reference object of its own to the same path, so either node can go without
    // taking the other's folder along.
    EXPECT_NE(copy->level_folder(), node.level_folder());
    EXPECT_EQ(copy->source_description(), path);
    // The changed mark is copied, since the copy stands for the same unsaved drawings. Pending key
    // naming is not, so a copy joining a graph does not ask for a set-up again.
    EXPECT_TRUE(copy->drawings_changed());
    EXPECT_FALSE(copy->key_naming_pending());
    copy->invalidate();
    EXPECT_FALSE(copy->drawings_changed());
}

TEST(LevelNode, GoingPurgesRenderingsInsideItsOwnLockSection) {
    // A provider access outside a lock section reports on the error stream, so silence while the
    // inner block destroys the node shows that the purge took the lock. The check after it shows
    // that the lock was given back as well.
    testing::internal::CaptureStderr();
    { CNodeInkPaint node; }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(drawing_provider_locked());
}

TEST(LevelNode, LevelNameAndSourceComeFromTheFolder) {
    TempFolder tmp;
    const QORString path((tmp.path + "/B.lvl").c_str());
    CNodeInkPaint bare;
    EXPECT_EQ(bare.level_name(), QORString(""));
    EXPECT_EQ(bare.source_description(), QORString(""));
    auto* folder = new QORFileReference(path);
    // The name is set before the node gets the folder. It differs from the leaf B.lvl on purpose:
    // level_name() must give the "Name" attribute, while source_description() gives the path.
    folder->set_attribute("Name", "Hero");
    CNodeInkPaint node(folder, nullptr, false);
    EXPECT_EQ(node.level_name(), QORString("Hero"));
    EXPECT_EQ(node.source_description(), path);
}

TEST(LevelNode, DrawingExtentIsItsSizeOrEmpty) {
    set_drawing_maker(&fake_drawing::make);
    TempFolder tmp;
    const QORString there((tmp.path + "/L/12").c_str());
    const QORString missing((tmp.path + "/missing/3").c_str());
    const int id = drawing_id_for_path(there, 0);
    // Looking up a path with nothing behind it may print complaints. They are captured to keep the
    // test output readable and dropped once the cases are through.
    testing::internal::CaptureStderr();
    const int lost = drawing_id_for_path(missing, 0);
    struct Case {
        int id;
        bool empty;
    } cases[] = {{id, false}, {-1, true}, {lost, true}};
    for (const Case& c : cases) {
        // An id of -1 and the id got for the missing path must both give an empty rectangle, not
        // an error. The drawing that is there starts at 0, 0 and ends at its size, 40 by 20.
        const BoundRect b = CNodeInkPaint::drawing_bounds(c.id);
        EXPECT_EQ(b.is_empty(), c.empty) << c.id;
        if (!c.empty) {
            EXPECT_EQ(b.rect().min_x(), 0);
            EXPECT_EQ(b.rect().min_y(), 0);
            EXPECT_EQ(b.rect().max_x(), 40);
            EXPECT_EQ(b.rect().max_y(), 20);
        }
    }
    testing::internal::GetCapturedStderr();
    // A frame without a drawing is empty.
    EXPECT_TRUE(CNodeInkPaint().bounds_at(1).is_empty());
    // Each path looked up is released once, the missing one too, so that no entry stays behind for
    // later tests.
    release_drawing_path(there);
    release_drawing_path(missing);
}

// The provider's maker hands out one drawing made in memory.
Drawing*& handed_out() {
    // The pointer is returned by reference, so the test can put a drawing in and the maker can
    // take it out through the same function.
    static Drawing* d = nullptr;
    return d;
}
// The exchange leaves null behind, so the drawing is handed over once and cannot get two owners; a
// second request gets null.
ProvidedDrawing* hand_out(const QORFileReference&, ChangeManager*) { return std::exchange(handed_out(), nullptr); }

TEST(LevelNode, PlacementIsTheDrawingsAlignmentOrIdentity) {
    TempFolder tmp;
    const BitmapAlignment alignment(120, Vector2(5, 6), "seven", 0, 0, 0);
    QORPixmap grey_pixels(4, 2, QORPixmap::GREY8);
    std::fill(grey_pixels.data(), grey_pixels.data() + grey_pixels.data_size(), 200);
    const QORString path((tmp.path + "/L/7").c_str());
    handed_out() = create_drawing(new QORFileReference(path), alignment, GrayscaleLayer(grey_pixels, 0), {});
    ASSERT_NE(handed_out(), nullptr);
    // The maker is swapped just for the one lookup, so the drawing has to be made during that
    // call. The saved maker goes back before the ASSERT, which could otherwise leave the test with
    // hand_out still installed for the tests that follow.
    const DrawingMaker saved = drawing_maker();
    set_drawing_maker(&hand_out);
    const int id = drawing_id_for_path(path, 0);
    set_drawing_maker(saved);
    ASSERT_GE(id, 0);
    const Matrix44 expected(alignment.matrix(false));
    const Matrix44 placed = CNodeInkPaint::drawing_matrix(id);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(placed.at(r, c), expected.at(r, c)) << r << c;
    EXPECT_DOUBLE_EQ(placed.at(0, 0), 0.5);  // 60 units an inch at 120 dots
    // Column 3 holds the shift, and its x is the first part of the alignment's offset (5, 6), not
    // scaled by the 0.5.
    EXPECT_DOUBLE_EQ(placed.at(0, 3), 5);
    // A frame without a drawing, or no drawing, is placed as it stands.
    for (const Matrix44& m : {CNodeInkPaint::drawing_matrix(-1), CNodeInkPaint().transform_at(1)})
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(m.at(r, c), r == c ? 1.0 : 0.0);
    release_drawing_path(path);
}

// Hooks that hand out the levels of a list, one per call.
class ListedLevels : public LevelDialogHooks {
public:
    explicit ListedLevels(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    void begin() override { ++begins; }
    void end() override { ++ends; }
    bool choose_level(QORFileReference*& folder, QORString& path, bool& more, int mode) override {
        modes.push_back(mode);
        // With the paths A and B the first call gives A and sets more, the second gives B and
        // clears it, and the third returns false without touching folder, path or more. The mode
        // is noted before this return, so refused calls count in modes too.
        if (next_ >= paths_.size()) return false;
        path = paths_[next_++].c_str();
        folder = new QORFileReference(path);
        more = next_ < paths_.size();
        return true;
    }
    int begins = 0, ends = 0;
    std::vector<int> modes;

private:
    std::vector<std::string> paths_;
    size_t next_ = 0;
};

TEST(LevelNode, FactoryMakesANodePerChosenLevelAndKeepsTheHandlerBetween) {
    ink_paint_plugin_start_up();
    QORScene scene;
    LevelDialogHooks::install(nullptr);
    // Starting from 1 shows that the factory clears the flag itself when no hooks are there to set
    // it.
    unsigned char more = 1;
    EXPECT_EQ(CNodeInkPaint::make_from_dialog(scene.graph(), &more), nullptr);
    EXPECT_EQ(more, 0);

    TempFolder tmp;
    ListedLevels hooks({tmp.path + "/A", tmp.path + "/B"});
    LevelDialogHooks::install(&hooks);
    struct Step {
        const char* leaf;
        unsigned char more;
        // Calls of end() so far, added up over the steps. After A more levels wait and the handler
        // stays, after B the list is used up, and the refused third call begins and ends once
        // more.
        int ends;
    } steps[] = {{"A", 1, 0}, {"B", 0, 1}, {nullptr, 0, 2}};
    for (const Step& s : steps) {
        // The test owns the returned node and destroys it at the end of each step; the factory
        // does not add it to the graph for good.
        std::unique_ptr<CNode> node(CNodeInkPaint::make_from_dialog(scene.graph(), &more));
        EXPECT_EQ(more, s.more);
        EXPECT_EQ(hooks.ends, s.ends);
        if (s.leaf == nullptr) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        auto* level = dynamic_cast<CNodeInkPaint*>(node.get());
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->level_folder()->base_name(), QORString(s.leaf));
    }
    EXPECT_EQ(hooks.begins, 3);
    EXPECT_EQ(hooks.modes, std::vector<int>({0, 0, 0}));
    // The chosen levels are listed among the scene's assets in the order of choice and stay there
    // after their nodes are gone. The refused call adds none, hence two.
    const std::vector<BaseSceneAsset*> levels = scene.assets()->assets(kLevelAssets);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1]->file().base_name(), QORString("B"));

    // Without a continue flag to report, the handler is restored at once.
    ListedLevels one({tmp.path + "/C", tmp.path + "/D"});
    LevelDialogHooks::install(&one);
    std::unique_ptr<CNode> node(CNodeInkPaint::make_from_dialog(scene.graph(), nullptr));
    EXPECT_NE(node, nullptr);
    // The list still holds D, so more would have been set. With no flag to pass that on, no
    // further call can be expected and end() must come now.
    EXPECT_EQ(one.ends, 1);
    // The hooks are locals of this test, so they are taken out before they are destroyed.
    LevelDialogHooks::install(nullptr);
}

}  // namespace
