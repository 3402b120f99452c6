// Vector files in the program: the EPS Import level asks for files with the
// "Open Vector Files" requester (ai, eps, ps), imports a chosen EPS into a
// level of the current scene through the PostScript interpreter, and shows a
// file the interpreter cannot run as "vector/PostscriptError" with its path
// and the error text. File > Import Vector File makes such a level in the
// scene's graph as one undo step.
#include <fstream>
#include <string>

#include "CNodeGraph.h"
#include "ChangeManager.h"
#include "CNodeVector.h"
#include "CurveSubColumn.h"
#include "FrameSet.h"
#include "PaintList.h"
#include "PaintSubColumn.h"
#include "ProgramSession.h"
#include "QORFileDialog.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "QtMenuModel.h"
#include "QORFrameWin.h"
#include "VectorImportService.h"
#include "VectorNodeTypes.h"

namespace {

// Records the requester's title and types, then answers with the path.
struct WatchedDialogs : FileDialogRunner {
    ChoosePath* answer;
    std::string title, filters;
    explicit WatchedDialogs(ChoosePath* a) : answer(a) {}
    int run(QORFileDialog& d) override {
        title = d.windowTitle().toStdString();
        filters = d.nameFilters().join(";").toStdString();
        return answer->run(d);
    }
};

std::string write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

class EpsImportProgram : public ProgramSession {
protected:
    // An EPS Import level made as the node menu makes it, added to the scene's graph.
    CNodeVector* import_level() {
        unsigned char result = 1;
        CNodeGraph* graph = app->current_scene()->graph();
        CNode* n = CNodeFileVector::node_descriptor()->make_node(graph, &result);
        if (n == nullptr) return nullptr;
        n->add_to_graph(graph);
        return dynamic_cast<CNodeVector*>(n);
    }
    int nodes() { return app->current_scene()->graph()->nodes().count(); }
    // The text of the Undo item as the menu shows it after an update.
    std::string undo_item() { return menu_text(kUndo); }
    void TearDown() override {
        ProgramSession::TearDown();
        SceneController::app_change_manager().clear();
    }
    static constexpr int kImport = 51055, kUndo = 57643, kRedo = 57644;
};

const char* const kShapes = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                            "1 0 0 setrgbcolor 10 10 moveto 90 10 lineto 50 90 lineto closepath fill\n"
                            "0 0 1 setrgbcolor 50 50 20 0 360 arc fill\n";

TEST_F(EpsImportProgram, FileImportMakesALevelAsOneUndoStep) {
    ASSERT_TRUE(open(sample_copy()));
    dialogs.path = QString::fromStdString(write(home.path + "/shapes.eps", kShapes));
    const int before = nodes();
    const QORLinkOb* last = app->current_scene()->graph()->nodes().tail();
    const std::string undo_before = undo_item();
    choose(kImport);
    ASSERT_EQ(nodes(), before + 1);
    EXPECT_TRUE(alerts.texts.empty());
    const QORLinkOb* added = app->current_scene()->graph()->nodes().tail();
    ASSERT_NE(added, last);
    auto* level = dynamic_cast<CNodeVector*>(added->object());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->paint_track()->paint_at(1)->count(), 2);
    const std::string step = QORMessage("base/NTMenuUndo", QORMessage("scenegraph/UndoAddNode").text).text.c_str();
    EXPECT_EQ(undo_item(), step);
    choose(kUndo);
    EXPECT_EQ(nodes(), before);
    EXPECT_EQ(undo_item(), undo_before);
    choose(kRedo);
    EXPECT_EQ(nodes(), before + 1);
    // Cancelling the requester adds nothing and files no step.
    struct Cancel : FileDialogRunner {
        int run(QORFileDialog&) override { return int(QDialog::Rejected); }
    } cancelled;
    set_file_dialog_runner(&cancelled);
    choose(kImport);
    set_file_dialog_runner(&dialogs);
    EXPECT_EQ(nodes(), before + 1);
    EXPECT_EQ(undo_item(), step);
}

TEST_F(EpsImportProgram, ChosenEpsBecomesALevelOfTheScene) {
    ASSERT_TRUE(open(sample_copy()));
    dialogs.path = QString::fromStdString(write(home.path + "/shapes.eps", kShapes));
    WatchedDialogs watched(&dialogs);
    set_file_dialog_runner(&watched);
    const size_t nodes = app->current_scene()->graph()->nodes().count();
    CNodeVector* level = import_level();
    set_file_dialog_runner(&dialogs);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(watched.title, "Open Vector Files");
    EXPECT_NE(watched.filters.find("*.ai"), std::string::npos) << watched.filters;
    EXPECT_NE(watched.filters.find("*.eps"), std::string::npos) << watched.filters;
    EXPECT_NE(watched.filters.find("*.ps"), std::string::npos) << watched.filters;
    EXPECT_EQ(app->current_scene()->graph()->nodes().count(), nodes + 1);
    // Two fills, each with its own curve.
    EXPECT_EQ(level->paint_track()->paint_at(1)->count(), 2);
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(EpsImportProgram, ErrorsAreShownWithTheFileAndTheErrorText) {
    ASSERT_TRUE(open(sample_copy()));
    const std::string bad = write(home.path + "/bad.eps", "%!PS\n0 0 moveto nosuchoperator\n");
    dialogs.path = QString::fromStdString(bad);
    CNodeVector* level = import_level();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(alerts.texts.size(), 1u);
    const std::string expected = QORMessage("vector/PostscriptError", bad.c_str(),
                                            "%%[ Error: undefined; OffendingCommand: nosuchoperator ]%%\n")
                                     .text.c_str();
    EXPECT_EQ(alerts.texts[0], expected);
}

TEST_F(EpsImportProgram, ImportsTouchNoFileOfTheUser) {
    ASSERT_TRUE(open(sample_copy()));
    const std::string victim = write(home.path + "/keep.txt", "mine");
    const std::string target = home.path + "/written.txt";
    dialogs.path = QString::fromStdString(write(
        home.path + "/hostile.eps", "%!PS\n(" + victim + ") deletefile\n"));
    ASSERT_NE(import_level(), nullptr);
    dialogs.path = QString::fromStdString(write(
        home.path + "/hostile2.eps", "%!PS\n(" + target + ") (w) file (x) writestring\n"));
    ASSERT_NE(import_level(), nullptr);
    std::ifstream kept(victim);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");
    EXPECT_FALSE(std::ifstream(target).good());
    ASSERT_EQ(alerts.texts.size(), 2u);
    EXPECT_NE(alerts.texts[0].find("invalidfileaccess"), std::string::npos) << alerts.texts[0];
    EXPECT_NE(alerts.texts[1].find("invalidfileaccess"), std::string::npos) << alerts.texts[1];
}

}  // namespace
