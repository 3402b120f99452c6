// The program opens a copy of the sample whose background was moved and whose
// painted level was renamed: it asks for each lost file, takes the files the
// user locates (and what lies inside a located folder), leaves skipped ones
// missing, and stops the open when the user says so.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "CNodeRasterImage.h"
#include "DrawingList.h"
#include "LostFileReplacer.h"
#include "QORFileReference.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "ProgramSession.h"
#include "RenderCommand.h"
#include "RenderScene.h"

namespace {

// The user at the lost-file requester: each answer a path to choose, "" to cancel.
struct ScriptedChooser : LostFileChooser {
    std::vector<std::string> answers;
    std::vector<std::string> titles;
    QORString choose(const QORString& title, const QORString&, const QORString&, const QORStringSet&) override {
        titles.emplace_back(title.c_str());
        if (answers.empty()) return QORString("");
        const std::string next = answers.front();
        answers.erase(answers.begin());
        return QORString(next.c_str());
    }
};

template <class T>
T* first_node(QORScene& scene) {
    ListWalker w(scene.graph()->nodes());
    while (w.next() != nullptr)
        if (auto* n = dynamic_cast<T*>(w.current())) return n;
    return nullptr;
}

// Frame 1 of the scene as the render command renders it, 240 pixels wide.
std::vector<unsigned char> frame_one(QORScene& scene) {
    RenderScene driver(&scene, 240, 180, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    std::unique_ptr<QORPixmap> p(driver.render_frame(1, nullptr, 1));
    if (!p) return {};
    std::vector<unsigned char> bytes;
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x) {
            const unsigned char* q = p->pixel_address(x, y);
            bytes.insert(bytes.end(), q, q + 3);
        }
    return bytes;
}

std::string text(const char* key) { return QORMessage(key).text.c_str(); }

class LostFiles : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        install_lost_file_replacer();
        set_lost_file_chooser(&chooser);
        scene = sample_copy();
        levels = scene + ".levels";
        std::filesystem::create_directory(home.file("moved"));
        std::filesystem::rename(levels + "/bg.tif", moved_bg());
        std::filesystem::rename(levels + "/ball.lvl", renamed_ball());
        // Writing the sample left the level's listing in memory; a program
        // started afresh knows only the files.
        QORFileReference(QORString((levels + "/ball.lvl").c_str()), 0, false).revert();
    }
    void TearDown() override {
        set_lost_file_chooser(nullptr);
        install_file_replacement_resolver(nullptr);
        ProgramSession::TearDown();
    }
    std::string moved_bg() const { return home.file("moved/bg.tif"); }
    std::string renamed_ball() const { return levels + "/ball-renamed.lvl"; }
    std::vector<std::string> asked_for(std::initializer_list<const char*> leaves) const {
        std::vector<std::string> titles;
        for (const char* leaf : leaves) titles.push_back("Replace lost file: " + levels + "/" + leaf);
        return titles;
    }

    ScriptedChooser chooser;
    std::string scene, levels;
};

}  // namespace

TEST_F(LostFiles, LocatedFilesAndWhatALocatedFolderHoldsAreUsed) {
    chooser.answers = {moved_bg(), renamed_ball()};
    alerts.script = {0, 0};  // no search for the others where each was found
    ASSERT_TRUE(open(scene));
    EXPECT_EQ(chooser.titles, asked_for({"bg.tif", "ball.lvl"}));
    EXPECT_EQ(alerts.texts, (std::vector<std::string>{text("filepanel/AskAutoFind"), text("filepanel/AskAutoFind")}));
    QORScene* opened = app->current_scene();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->is_modified()) << "replaced files are a change to save";

    auto* bg = first_node<CNodeRasterImage>(*opened);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(std::string(bg->source_description().c_str()), moved_bg());
    auto* ball = first_node<CNodeInkPaint>(*opened);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->level_folder(), nullptr);
    EXPECT_EQ(std::string(ball->level_folder()->local_path().c_str()), renamed_ball());
    // The drawings the renamed folder lists under its old name come with it.
    ASSERT_NE(ball->drawing_list(), nullptr);
    EXPECT_EQ(ball->drawing_list()->count(), 6);

    // The frame is the sample's own.
    std::unique_ptr<QORScene> original(QORScene::load(false, sample_copy("original.scene").c_str(), nullptr, 1));
    ASSERT_NE(original, nullptr);
    const std::vector<unsigned char> want = frame_one(*original);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(frame_one(*opened) == want);
}

TEST_F(LostFiles, SkippedFilesStayMissingAndTheSceneStillOpens) {
    struct Case {
        const char* name;
        int answer;  // to "give up the folder?": 0 skips the file alone, 1 gives the folder up
        std::vector<std::string> asked;
    } cases[] = {
        {"skip each", 0, asked_for({"bg.tif", "ball.lvl"})},
        // Both files were in one folder: the level is not asked for.
        {"give up the folder", 1, asked_for({"bg.tif"})},
    };
    std::unique_ptr<QORScene> original(QORScene::load(false, sample_copy("original.scene").c_str(), nullptr, 1));
    ASSERT_NE(original, nullptr);
    const std::vector<unsigned char> full = frame_one(*original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooser.titles.clear();
        alerts.texts.clear();
        alerts.script = {c.answer, c.answer};
        ASSERT_TRUE(open(scene));
        EXPECT_EQ(chooser.titles, c.asked);
        // The questions, then the level's own word that it is missing.
        ASSERT_EQ(alerts.texts.size(), c.asked.size() + 1);
        for (std::size_t i = 0; i < c.asked.size(); ++i) EXPECT_EQ(alerts.texts[i], text("filepanel/AskGiveUp"));
        EXPECT_NE(alerts.texts.back().find(levels + "/ball.lvl cannot be found"), std::string::npos);
        QORScene* opened = app->current_scene();
        ASSERT_NE(opened, nullptr);
        // Missing: the level keeps its lost file and has no drawings.
        auto* bg = first_node<CNodeRasterImage>(*opened);
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(std::string(bg->source_description().c_str()), levels + "/bg.tif");
        auto* ball = first_node<CNodeInkPaint>(*opened);
        ASSERT_NE(ball, nullptr);
        EXPECT_TRUE(ball->drawing_list() == nullptr || ball->drawing_list()->count() == 0);
        // The frame renders without the background and the ball.
        const std::vector<unsigned char> frame = frame_one(*opened);
        ASSERT_EQ(frame.size(), full.size());
        EXPECT_FALSE(frame == full);
        ASSERT_TRUE(app->close_current_scene() || app->current_scene() == nullptr);
    }
}

TEST_F(LostFiles, StopAbortsTheOpen) {
    alerts.script = {-1};
    EXPECT_FALSE(open(scene));
    EXPECT_EQ(chooser.titles, asked_for({"bg.tif"})) << "nothing is asked after the stop";
    EXPECT_EQ(alerts.texts, (std::vector<std::string>{text("filepanel/AskGiveUp"),
                                                      QORMessage("kaldraapp/FailedToLoad", QORString("sample.scene"))
                                                          .text.c_str()}));
    EXPECT_EQ(app->current_scene(), nullptr);
    EXPECT_TRUE(app->window_sets().empty());
}

// The render command has nobody to ask: in the same process, with the
// program's replacer installed, it still declines the scene and asks nothing.
TEST_F(LostFiles, TheRenderCommandDeclinesWithoutAsking) {
    std::filesystem::create_directory(home.file("frames"));
    for (bool level_only : {false, true}) {
        SCOPED_TRACE(level_only ? "only the level lost" : "both lost");
        if (level_only) std::filesystem::rename(moved_bg(), levels + "/bg.tif");
        const std::string lost = levels + (level_only ? "/ball.lvl" : "/bg.tif");
        std::ostringstream out, err;
        EXPECT_EQ(run_render_command({scene, home.file("frames/f.#.tif"), "--frames", "1"}, out, err), 1);
        EXPECT_NE(err.str().find(QORMessage("render/MissingFile", QORString(lost.c_str())).text.c_str()),
                  std::string::npos)
            << err.str();
        EXPECT_TRUE(chooser.titles.empty());
    }
}
