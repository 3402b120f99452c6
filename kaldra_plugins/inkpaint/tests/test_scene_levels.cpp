// Scenes holding ink-and-paint level nodes: saved and loaded again with the
// node in the graph, and the seeds of the scene-folder fuzz target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "CNodeLevelKinds.h"
#include "InkPaintPlugin.h"
#include "LostFileCheck.h"
#include "QORScene.h"
#include "TempFolder.h"

namespace {

// FuzzSeeds writes an index into this array as the first byte of each seed, so the order is part
// of the seed format: 0 stands for XSheet and 2 for Graph. Reordering the names would make
// existing seeds point at other files.
const char* const kSections[] = {"XSheet", "CoverSheet", "Graph", "kvd"};

// A scene whose graph holds one level node of the kind.
template <class Level = CNodeInkPaint>
std::unique_ptr<QORScene> scene_with_level() {
    // Every test that builds a scene through this helper may run alone or after others, so the
    // start-up call is repeated freely within one process.
    ink_paint_plugin_start_up();
    auto scene = std::make_unique<QORScene>();
    auto* node = new Level();
    node->create_channels();
    // The tests look for the y value of 50 after loading, which shows that the node's stored data
    // came back and not just a fresh node of the right class.
    node->set_position(Vector2(40, 50));
    node->add_to_graph(scene->graph());
    return scene;
}

// Gives null unless the graph holds exactly one node and that node is a CNodeInkPaint or derives
// from it. A caller's null check therefore also catches a node that was lost or loaded twice: with
// two nodes n ends at 2 and the last match is discarded.
CNodeInkPaint* only_level(const QORScene& scene) {
    ListWalker w(scene.graph()->nodes());
    CNodeInkPaint* found = nullptr;
    int n = 0;
    while (w.next() != nullptr) {
        ++n;
        found = dynamic_cast<CNodeInkPaint*>(w.current());
    }
    return n == 1 ? found : nullptr;
}

TEST(SceneLevels, LevelNodeComesBackWithTheScene) {
    TempFolder tmp;
    for (QORScene::Codec codec : {QORScene::kText, QORScene::kBinary}) {
        SCOPED_TRACE(codec);
        const std::string dir = tmp.file(codec == QORScene::kText ? "t.scene" : "b.scene");
        // The scene is a temporary that is destroyed at the end of this statement, before the load
        // below, so whatever comes back can only have come from the folder.
        ASSERT_TRUE(scene_with_level()->store(dir.c_str(), codec));
        std::unique_ptr<QORScene> back(QORScene::load(false, dir.c_str(), new LostFileCheck, 1));
        ASSERT_NE(back, nullptr);
        CNodeInkPaint* level = only_level(*back);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->position().y, 50);
        ASSERT_EQ(level->output_count(), 1);
    }
}

TEST(SceneLevels, EachLevelKindComesBackAsItsOwnClass) {
    TempFolder tmp;
    struct Kind {
        const char* name;
        // Each instantiation of the template is a plain function, so the table can pick the node
        // class at run time through a pointer.
        std::unique_ptr<QORScene> (*make)();
    } kinds[] = {{"CNodeNewLevel", &scene_with_level<CNodeNewLevel>},
                 {"CNodeUnDopedLevel", &scene_with_level<CNodeUnDopedLevel>}};
    for (const Kind& k : kinds) {
        for (QORScene::Codec codec : {QORScene::kText, QORScene::kBinary}) {
            SCOPED_TRACE(std::string(k.name) + (codec == QORScene::kText ? " text" : " binary"));
            const std::string dir = tmp.file(std::string(k.name) + (codec == QORScene::kText ? "t.scene" : "b.scene"));
            ASSERT_TRUE(k.make()->store(dir.c_str(), codec));
            std::unique_ptr<QORScene> back(QORScene::load(false, dir.c_str(), new LostFileCheck, 1));
            ASSERT_NE(back, nullptr);
            CNodeInkPaint* level = only_level(*back);
            ASSERT_NE(level, nullptr);
            // The cast in only_level accepts the base class as well as both derived kinds, so only
            // this name comparison shows that the node was not read back as a plain CNodeInkPaint.
            EXPECT_STREQ(level->class_name(), k.name);
            EXPECT_EQ(level->position().y, 50);
        }
    }
}

// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes seeds of the
// scene-folder fuzz target whose sections hold a level node: a selector byte
// naming the file, then its bytes.
TEST(SceneLevels, FuzzSeeds) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    // Ordinary runs leave the variable unset and must not write outside their temporary folder.
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string out = std::string(root) + "/scene_folder";
    std::filesystem::create_directories(out);
    TempFolder tmp;
    struct Kind {
        const char* prefix;
        std::unique_ptr<QORScene> (*make)();
    } kinds[] = {{"ink_paint_", &scene_with_level<CNodeInkPaint>},
                 {"unscanned_level_", &scene_with_level<CNodeNewLevel>},
                 {"undoped_level_", &scene_with_level<CNodeUnDopedLevel>}};
    for (const Kind& k : kinds) {
        for (QORScene::Codec codec : {QORScene::kText, QORScene::kBinary}) {
            const std::string dir = tmp.file(std::string(k.prefix) + (codec == QORScene::kText ? "t.scene" : "b.scene"));
            ASSERT_TRUE(k.make()->store(dir.c_str(), codec));
            // The sheet and graph sections hold what the level adds.
            for (char selector : {0, 2}) {
                // The selector stays a char so that the stream writes it as one raw byte; as an
                // int it would come out as a digit. For CNodeInkPaint in text form, selector 2
                // gives the file ink_paint_Graph_text, holding byte 2 followed by the bytes of the
                // scene's Graph file.
                const char* s = kSections[static_cast<int>(selector)];
                std::ofstream(out + "/" + k.prefix + s + (codec == QORScene::kText ? "_text" : "_binary"),
                              std::ios::binary)
                    << selector << TempFolder::contents(dir + "/" + s);
            }
        }
    }
}

}  // namespace
