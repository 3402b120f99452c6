// The application shell offscreen: the command table and read-only filter,
// scenes opened, saved and closed with the discard question, window-set
// titles and frame listeners, exit, and the tracker without a client.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "FakeMenuModel.h"
#include "CNodeCamera.h"
#include "CNodeGraph.h"
#include "CNodeRostrum.h"
#include "FileUtils.h"
#include "FrameClient.h"
#include "KaldraApp.h"
#include "KaldraColourPrefs.h"
#include "KaldraCommands.h"
#include "ProductionTracker.h"
#include "QORFileDialog.h"
#include "QORMessage.h"
#include "QORFileReference.h"
#include "QORScene.h"
#include "QtTestEnv.h"
#include "RecordingAlerts.h"
#include "ReplayWindowSeam.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "TempFolder.h"
#include "WindowRegistry.h"

namespace {

// The application with its requesters answered from lists.
class TestApp : public KaldraApp {
public:
    using KaldraApp::KaldraApp;
    // Handed back whole each time the application asks for paths, so a test fills it before the
    // command that opens scenes. Several entries stand for a multiple selection in one requester.
    std::vector<QORString> open_answer;
    QORString save_answer;
    int open_asked = 0;
    std::vector<int> base_codes;

protected:
    std::vector<QORString> choose_open_paths(const QORString& title) override {
        ++open_asked;
        last_title = title.c_str();
        return open_answer;
    }
    // With through_requester set, the base class runs the real requester code, and a
    // FileDialogRunner has to be installed to act for the person. Otherwise save_answer comes
    // straight back and no dialog code runs.
    QORString choose_save_path(const QORString& current) override {
        return through_requester ? KaldraApp::choose_save_path(current) : save_answer;
    }

public:
    bool through_requester = false;

public:
    // Kept as a std::string, so a test can still compare the title after the command has returned.
    std::string last_title;
};

// Member order matters. The alerts object exists before scoped takes its address, and since
// members are destroyed in reverse, scoped goes before the object it points to. The application is
// built first and destroyed last.
struct ShellTest : ::testing::Test {
    TestApp app;
    RecordingAlerts alerts;
    ScopedAlertHandler scoped{&alerts};
    TempFolder dir;

    // A stored scene folder from the template.
    std::string stored_scene(const std::string& name) {
        // The scene is made directly, not by a command of the application, so no window set is
        // opened for it. This helper owns the scene and deletes it once it is on disk. The store
        // is checked with EXPECT_TRUE because the ASSERT macros return void and cannot be used in
        // a function that returns a string.
        QORScene* s = SceneController::new_scene_document();
        const std::string path = dir.file(name);
        EXPECT_TRUE(s->store(path.c_str()));
        delete s;
        return path;
    }
};

TEST(KaldraCommands, IdentifiersGiveTheirCodes) {
    CommandIdTable table;
    table.merge(kaldra_command_pairs());
    // Identifiers and codes are paired by table and need not resemble each other: 57600 gives 106
    // while 57601 gives 101. The layout identifiers at both ends of their run are checked, 51100
    // for code 520 and 51109 for 529. An identifier without a command gives -1.
    const std::pair<int, int> cases[] = {
        {57600, 106}, {57601, 101}, {51111, 108}, {57607, -1},   {51001, 107}, {57643, 301}, {51100, 520},
        {51109, 529}, {4040, 760},  {4057, 616},  {57666, 51077}, {56123, 2123}, {12345, -1}, {51084, 207},
    };
    for (const auto& [id, code] : cases) EXPECT_EQ(table.code_for(id), code) << id;
    // The array carries no length. A pair whose first number is -1 ends it, and the walk below
    // relies on that entry to stop, so new pairs have to go in front of it. The end pair holds -1
    // in both halves.
    const CommandIdTable::Pair* p = kaldra_command_pairs();
    while (p->first != -1) ++p;
    EXPECT_EQ(p->second, -1);
}

// The first list holds codes the filter refuses, among them 102 and 103, which save. The second
// holds codes it lets through, including 105 to close, 107 to quit, and 301 and 302 for undo and
// redo. A code added to the command table needs a decision here as well.
TEST(KaldraCommands, ReadOnlyFilter) {
    for (int code : {102, 103, 114, 117, 119, 201, 202, 204, 350, 701, 761})
        EXPECT_FALSE(read_only_allows(code)) << code;
    // Preferences change the program, not the scene.
    for (int code : {101, 105, 106, 107, 108, 112, 120, 203, 205, 206, 301, 302, 320, 324, 520, 529, 717, 724, 728,
                     731, 739, 760, 51073, 51075, 51078})
        EXPECT_TRUE(read_only_allows(code)) << code;
}

TEST_F(ShellTest, NewSceneIsTheUnmodifiedTemplate) {
    app.do_command(106);
    QORScene* s = app.current_scene();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->is_modified());
    // The cast gives null for an output node of another type, so the assertion below checks the
    // kind of node as well as its presence.
    auto* rostrum = dynamic_cast<CNodeRostrum*>(s->graph()->output_node());
    ASSERT_NE(rostrum, nullptr);
    SceneWindowSet* ws = app.scene_window_set();
    EXPECT_STREQ(ws->xsheet_window().title.c_str(), "XSheet - Untitled");
    EXPECT_STREQ(ws->graph_window().title.c_str(), "Scene Graph - Untitled");
    EXPECT_EQ(ws->current_frame(), 0);
}

TEST_F(ShellTest, OpenSeveralWithABadOneAlertsAndOpensTheOthers) {
    const std::string a = stored_scene("a.scene");
    // Three paths are answered and the middle one does not exist. A failure must not end the loop
    // over the answers, so the third path still has to open.
    app.open_answer = {a.c_str(), dir.file("missing.scene").c_str(), a.c_str()};
    app.do_command(101);
    EXPECT_EQ(app.last_title, "Open Scene");
    // The reader reports the missing folder too.
    EXPECT_EQ(alerts.count(QORMessage("kaldraapp/FailedToLoad", "missing.scene").text.c_str()), 1);
    // The same path twice: two window sets, two scenes.
    ASSERT_EQ(app.window_sets().size(), 2u);
    // Opening a path that is already open loads it again rather than sharing the scene, so the two
    // sets can change independently.
    EXPECT_NE(app.window_sets()[0]->scene(), app.window_sets()[1]->scene());
    // Titles use the leaf of the path without its suffix: a.scene in the temporary folder shows as
    // "a".
    EXPECT_STREQ(app.scene_window_set()->xsheet_window().title.c_str(), "XSheet - a");
    // Closing the current one makes the first opened current.
    SceneWindowSet* first = app.window_sets()[0];
    app.do_command(105);
    EXPECT_EQ(app.scene_window_set(), first);
}

TEST_F(ShellTest, ReadOnlySceneFiltersCommandsAndClosesWithoutAsking) {
    const std::string a = stored_scene("r.scene");
    app.open_answer = {a.c_str()};
    // Code 108 goes through the same requester as 101 but opens the chosen scene read-only, which
    // the requester's title and the window title both show.
    app.do_command(108);
    EXPECT_EQ(app.last_title, "Open Scene READ ONLY");
    ASSERT_NE(app.current_scene(), nullptr);
    EXPECT_TRUE(app.current_scene()->read_only());
    EXPECT_STREQ(app.scene_window_set()->xsheet_window().title.c_str(), "(READ ONLY) XSheet - r");
    // A usable answer is prepared so that the filter is the only thing that can keep the copy from
    // being written. A stored scene is a folder, hence the check with is_directory.
    app.save_answer = dir.file("copy.scene").c_str();
    app.do_command(103);  // filtered: nothing stored
    EXPECT_FALSE(is_directory(dir.file("copy.scene").c_str()));
    // The count is taken after opening, so raises that came with the opening do not matter, only
    // the one made by command 205.
    const int raised = app.scene_window_set()->xsheet_window().raised;
    app.do_command(205);
    EXPECT_EQ(app.scene_window_set()->xsheet_window().raised, raised + 1);
    // On a writable scene this mark would bring up the discard question. Here the scene closes
    // with the alert list still empty, which shows that read-only takes precedence over the
    // modified flag.
    app.current_scene()->mark_modified();
    app.do_command(105);
    EXPECT_EQ(app.current_scene(), nullptr);
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(ShellTest, CloseAsksAboutChangesAndOnlyTheFirstChoiceDiscards) {
    app.do_command(106);
    app.current_scene()->mark_modified();
    for (int answer : {0, -1}) {  // Cancel, and Escape or closing the box
        // The recorded answer stands for the button pressed. Anything but 1 has to leave the scene
        // open, and the assertion ends the test if it closed, since the next pass needs an open
        // scene to close.
        alerts.answer = answer;
        app.do_command(105);
        ASSERT_NE(app.current_scene(), nullptr) << answer;
    }
    EXPECT_EQ(alerts.texts.back(), QORMessage("kaldraapp/DiscardChangesTo", "Untitled").text.c_str());
    EXPECT_EQ(alerts.titles.back(), QORMessage("kaldraapp/ClosingScene").text.c_str());
    alerts.answer = 1;
    app.do_command(105);
    EXPECT_EQ(app.current_scene(), nullptr);
    // With no window set left, closing reports false instead of failing.
    EXPECT_FALSE(app.close_current_scene());  // none left
}

TEST_F(ShellTest, SaveAsStoresAndAFailedSaveKeepsPathAndModifiedFlag) {
    app.do_command(106);
    QORScene* s = app.current_scene();
    // Marked first so that the cleared flag after the save proves something, as a new scene starts
    // unmodified.
    s->mark_modified();
    app.save_answer = dir.file("saved").c_str();  // the suffix is added
    app.do_command(102);                          // no path yet: saved as
    EXPECT_TRUE(is_directory(dir.file("saved.scene").c_str()));
    EXPECT_FALSE(s->is_modified());
    EXPECT_STREQ(app.scene_window_set()->xsheet_window().title.c_str(), "XSheet - saved");
    // A parent that is a regular file: no user, root included, can store there.
    const std::string blocked = dir.file("plain-file");
    { std::FILE* f = std::fopen(blocked.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    s->mark_modified();
    // The path runs through a regular file, so the folder x.scene cannot be created beneath it.
    // The alert names only the leaf, x.scene.
    app.save_answer = (blocked + "/x.scene").c_str();
    app.do_command(103);
    // The store says why; the controller says the scene stays open unsaved.
    ASSERT_EQ(alerts.texts.size(), 2u);
    EXPECT_EQ(alerts.texts.back(), QORMessage("kaldraapp/FailedToSave", QORString("x.scene")).text.c_str());
    EXPECT_TRUE(s->is_modified());
    // The new path is adopted only once the store has succeeded. After the failure the scene still
    // carries saved.scene, so a later plain save goes there and not to the blocked path.
    EXPECT_STREQ(s->name().c_str(), dir.file("saved.scene").c_str());
}

// Save As through the requester, the existing scene folder double-clicked:
// the scene is replaced only after the replace question is answered yes.
TEST_F(ShellTest, SaveAsOverAnExistingSceneReplacesItOnlyAfterYes) {
    const std::string old = stored_scene("old.scene");
    const std::string graph = old + "/Graph";
    struct stat before {};
    // The inode number serves as the identity of the stored Graph section. A scene left alone
    // keeps it, while a replaced one gets a newly made entry with another number.
    ASSERT_EQ(::stat(graph.c_str(), &before), 0);
    // The person goes to the folder that holds the scene and double-clicks it.
    struct DoubleClick : FileDialogRunner {
        QString folder;
        // Stands in for the person at the dialog: entering the parent folder first, then the scene
        // folder itself, is what the double-click amounts to. The dialog's own result is returned,
        // so whatever entering a scene folder decided is what the application sees.
        int run(QORFileDialog& d) override {
            d.folder_entered(QFileInfo(folder).absolutePath());
            d.folder_entered(folder);
            return d.result();
        }
        // The runner is installed globally but lives on the test's stack, so it is removed here,
        // even when an assertion leaves the test early.
        ~DoubleClick() override { set_file_dialog_runner(nullptr); }
    } click;
    click.folder = QString::fromStdString(old);
    set_file_dialog_runner(&click);
    app.through_requester = true;
    app.do_command(106);
    // No comes before yes because yes replaces the stored scene. After that the saved inode could
    // no longer show that a refusal keeps the old one.
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        // Assigning a fresh object empties the record in place. The address stays the same, so the
        // installed handler still points to it, but the answer is reset too and has to be set
        // afterwards.
        alerts = RecordingAlerts();
        alerts.answer = answer;
        app.do_command(103);
        EXPECT_EQ(alerts.count(old + " already exists.\nDo you want to replace it?"), 1);
        struct stat now {};
        ASSERT_EQ(::stat(graph.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino == before.st_ino, answer == 0) << "the old Graph section is kept only after no";
        // The scene takes the new path together with the replacement: after no it is still
        // unnamed, after yes its name is the old scene's path.
        EXPECT_EQ(std::string(app.current_scene()->name().c_str()) == old, answer == 1);
    }
}

TEST_F(ShellTest, QuitAsksListenersThenEveryOpenScene) {
    std::vector<std::string> asked;
    bool listener_agrees = false;
    // The lambda holds references to asked and listener_agrees, so the test can change the answer
    // between two calls of may_quit without adding another listener.
    app.add_quit_listener([&](const char* key) {
        asked.push_back(key);
        return listener_agrees;
    });
    app.do_command(106);
    app.current_scene()->mark_modified();
    EXPECT_FALSE(app.may_quit());
    EXPECT_TRUE(alerts.texts.empty());  // the listener refused first
    listener_agrees = true;
    alerts.answer = 0;
    // Now the listener agrees and the question about the modified scene is reached. Answer 0 is
    // Cancel, which refuses the quit as a whole.
    EXPECT_FALSE(app.may_quit());
    EXPECT_EQ(alerts.titles.back(), QORMessage("kaldraapp/Quitting").text.c_str());
    // One entry for each call of may_quit: the listener is asked again on the second try, and its
    // earlier refusal is not remembered.
    EXPECT_EQ(asked, (std::vector<std::string>{"kaldraapp/Quitting", "kaldraapp/Quitting"}));
}

TEST_F(ShellTest, OpenDocumentWantsAnExistingSceneFolder) {
    const std::string a = stored_scene("d.scene");
    EXPECT_FALSE(app.open_document(dir.file("d.scn").c_str(), SceneController::kSceneType));
    EXPECT_FALSE(app.open_document(dir.file("none.scene").c_str(), SceneController::kSceneType));
    // The folder exists and is a scene, so the type string alone causes this refusal.
    EXPECT_FALSE(app.open_document(a.c_str(), "other/type"));
    EXPECT_TRUE(app.open_document(a.c_str(), SceneController::kSceneType));
    // A path that is not open matches no window set, and the open scene must survive the call.
    app.close_document("elsewhere.scene", SceneController::kSceneType);
    EXPECT_EQ(app.window_sets().size(), 1u);
    app.close_document(a.c_str(), SceneController::kSceneType);
    EXPECT_TRUE(app.window_sets().empty());
}

// A typed new document: a reference with a path names the new scene (which
// then has changes to save) and comes back with the scene's path.
TEST_F(ShellTest, NewDocumentTakesTheReferencesPath) {
    EXPECT_FALSE(app.new_document(nullptr, "other/type"));
    EXPECT_TRUE(app.window_sets().empty());
    EXPECT_TRUE(app.new_document(nullptr, SceneController::kSceneType));
    EXPECT_FALSE(app.current_scene()->is_modified());
    // A reference without a path behaves like no reference at all: the scene stays unnamed and
    // unmodified.
    QORFileReference none;
    EXPECT_TRUE(app.new_document(&none, SceneController::kSceneType));
    EXPECT_TRUE(app.current_scene()->name().is_empty());
    EXPECT_FALSE(app.current_scene()->is_modified());
    // Nothing is stored under this path. The scene takes it as a name only, and is marked modified
    // because the disk does not hold it yet.
    const std::string path = dir.file("shot.scene");
    QORFileReference named(QORString(path.c_str()), 0, false);
    EXPECT_TRUE(app.new_document(&named, SceneController::kSceneType));
    EXPECT_EQ(std::string(app.current_scene()->name().c_str()), path);
    EXPECT_TRUE(app.current_scene()->is_modified());
    EXPECT_EQ(std::string(named.local_path().c_str()), path);
    // The three accepted calls each added a set, while the refused type at the start added none.
    EXPECT_EQ(app.window_sets().size(), 3u);
}

namespace {
// A change that is already applied when it is recorded: construction sets the value to 1, revert
// sets 0 and apply sets 1 again. It keeps a reference, so the integer has to outlive the history
// that holds the change.
struct Flip : Change {
    int& value;
    explicit Flip(int& v) : value(v) { value = 1; }
    void apply() override { value = 1; }
    void revert() override { value = 0; }
};
}  // namespace

// The Edit menu's items follow the shared history: disabled with an empty
// group name, then naming the group that undo or redo would act on.
TEST_F(ShellTest, UndoRedoItemsFollowTheHistory) {
    FakeMenuModel menu;
    menu.menus.push_back({"Edit", {}});
    menu.insert_item(0, 0, 57643, "Undo", false);
    menu.insert_item(0, 1, 57644, "Redo", false);
    // Both items as the update handlers leave them: "+" enabled, "-" disabled.
    auto items = [&] {
        app.on_update_undo(menu);
        app.on_update_redo(menu);
        std::vector<std::string> shown;
        for (const auto& i : menu.menus[0].items) shown.push_back((i.enabled ? "+" : "-") + i.text);
        return shown;
    };
    using Shown = std::vector<std::string>;

    ASSERT_TRUE(app.new_scene());
    // Cleared so that the undo below has something visible to do: with an empty history the marker
    // is the one effect that can be checked.
    app.scene_window_set()->xsheet_window().edited = false;
    app.do_command(301);  // nothing to undo: only the edited marker
    EXPECT_TRUE(app.scene_window_set()->xsheet_window().edited);
    EXPECT_EQ(items(), (Shown{"-&Undo \tCtrl+Z", "-&Redo \tCtrl+Y"}));

    // Declared outside the block because the recorded changes refer to them until the history is
    // cleared at the end of the test.
    int first = 0, second = 0;
    {
        ChangeRecorder recorder(SceneController::app_change_manager());
        // Each pass commits one change as a group of its own, so one undo reverts one integer. The
        // group name is set as plain text on a message made without a key, and it is the text that
        // shows in the menu.
        for (auto [value, group] : {std::pair{&first, "Add Column"}, std::pair{&second, "Delete Cells"}}) {
            recorder.add_change(new Flip(*value));
            QORMessage name(nullptr);
            name.text = group;
            ASSERT_TRUE(recorder.commit(name));
        }
        EXPECT_EQ(items(), (Shown{"+&Undo Delete Cells\tCtrl+Z", "-&Redo \tCtrl+Y"}));
        // Both integers start at 1. The first undo reverts the second group, giving 1 and 0, and
        // the next gives 0 and 0. The third finds nothing to undo and changes neither the values
        // nor the menu. Redo then walks back in the order of recording, and its third call is
        // likewise without effect.
        const struct {
            int code;
            int first, second;
            Shown shown;
        } steps[] = {
            {301, 1, 0, {"+&Undo Add Column\tCtrl+Z", "+&Redo Delete Cells\tCtrl+Y"}},
            {301, 0, 0, {"-&Undo \tCtrl+Z", "+&Redo Add Column\tCtrl+Y"}},
            {301, 0, 0, {"-&Undo \tCtrl+Z", "+&Redo Add Column\tCtrl+Y"}},
            {302, 1, 0, {"+&Undo Add Column\tCtrl+Z", "+&Redo Delete Cells\tCtrl+Y"}},
            {302, 1, 1, {"+&Undo Delete Cells\tCtrl+Z", "-&Redo \tCtrl+Y"}},
            {302, 1, 1, {"+&Undo Delete Cells\tCtrl+Z", "-&Redo \tCtrl+Y"}},
        };
        int n = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE("step " + std::to_string(++n) + (step.code == 301 ? " undo" : " redo"));
            app.do_command(step.code);
            EXPECT_EQ(first, step.first);
            EXPECT_EQ(second, step.second);
            EXPECT_EQ(items(), step.shown);
        }
    }
    // The history is shared by the whole process and would otherwise keep changes that refer to
    // this test's two integers after they are gone.
    SceneController::app_change_manager().clear();
}

// Alt+0 to Alt+9 restore layouts 0 to 9; a layout the manager lacks gives the
// default arrangement of the current window set, and nothing without a scene.
TEST_F(ShellTest, LayoutCodesRestoreOrArrangeTheCurrentSet) {
    WindowLayoutShotbox& box = KaldraColourPrefs::instance().layout_shotbox();
    EXPECT_FALSE(box.restore(7)) << "no scene, no stored layout";
    ASSERT_TRUE(app.new_scene());
    SceneWindowSet& set = *app.scene_window_set();
    // The layout number is the code less 520, so these ask for layouts 0 and 7. Neither is stored,
    // and both fall back to the default arrangement.
    for (int code : {520, 527}) {
        // Reset on each pass, so that one raise is counted for each code and not the sum.
        set.xsheet_window().raised = 0;
        app.do_command(code);
        EXPECT_EQ(set.xsheet_window().raised, 1) << code;
    }
    struct Case {
        SceneWindow* w;
        double x, y, width, height;
    };
    const double W = 1000, H = 800;
    SceneController::apply_default_arrangement(set, W, H);
    // Worked out for an area of 1000 by 800. The cross-sheet takes the right half, 500 wide from x
    // 500, at four fifths of the height, 640. The left half is split in two: the drawing window
    // above, and the graph below it from y 400.
    const Case cases[] = {{&set.xsheet_window(), 500, 0, 500, 640},
                          {&set.graph_window(), 0, 400, 500, 400},
                          {&set.drawing_window(), 0, 0, 500, 400}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.w->x, c.x) << c.w->title.c_str();
        EXPECT_EQ(c.w->y, c.y) << c.w->title.c_str();
        EXPECT_EQ(c.w->width, c.width) << c.w->title.c_str();
        EXPECT_EQ(c.w->height, c.height) << c.w->title.c_str();
        EXPECT_TRUE(c.w->visible);
    }
}

struct RecordingListener : SceneFrameListener {
    using SceneFrameListener::SceneFrameListener;
    std::vector<int> frames;
    void frame_changed(int f) override { frames.push_back(f); }
};

TEST(SceneWindowSet, FrameListenersAndTitles) {
    QORScene scene;
    SceneWindowSet set(&scene, nullptr);
    // Constructing a listener with the set is enough to register it; there is no separate call.
    // Both are declared after the set, so they are destroyed before it.
    RecordingListener a(&set), b(&set);
    set.set_current_frame(0, true, true);  // the present frame: nobody told
    set.set_current_frame(4, true, true);
    EXPECT_EQ(a.frames, std::vector<int>{4});
    EXPECT_EQ(b.frames, std::vector<int>{4});
    // The link is cut on both sides: the set's count drops to 0 and each listener's pointer back
    // to the set becomes null, so neither side is left holding the other.
    set.release_listeners();
    EXPECT_EQ(a.window_set(), nullptr);
    EXPECT_EQ(set.listener_count(), 0);

    scene.set_name("/x/shot.scene");
    set.cover_sheet_window();
    set.update_titles();
    EXPECT_STREQ(set.xsheet_window().title.c_str(), "XSheet - shot");
    EXPECT_STREQ(set.cover_sheet_window().title.c_str(), "Cover Sheet - shot");
    EXPECT_STREQ(set.drawing_window().title.c_str(), "Drawing Window - shot");
    // Minimising passes over windows that are not visible, so the hidden one keeps its state.
    // Showing hidden windows later makes it visible again but does not restore those that were
    // minimised.
    set.xsheet_window().visible = false;
    set.minimise_windows();
    EXPECT_FALSE(set.xsheet_window().minimised);
    EXPECT_TRUE(set.graph_window().minimised);
    set.show_hidden_windows();
    EXPECT_TRUE(set.xsheet_window().visible);
    EXPECT_TRUE(set.graph_window().minimised);  // visible though minimised
}

TEST(ProductionTracker, WithoutAClient) {
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    ProductionTracker& t = ProductionTracker::instance();
    // The tracker is one instance for the whole process, so this message depends on its not being
    // initialised yet. After init without a client the reason changes to the one checked next.
    t.show_status();
    EXPECT_EQ(alerts.texts.back(), QORMessage("tracker/NotAvail", QORMessage("tracker/NoInit")).text.c_str());
    t.init();
    t.show_status();
    EXPECT_EQ(alerts.texts.back(), QORMessage("tracker/NotAvail", QORMessage("tracker/NotIncluded")).text.c_str());
    EXPECT_EQ(alerts.titles.back(), QORMessage("tracker/StatusTitle").text.c_str());
    // Without a client there is nobody to refuse, so a check-out succeeds and scenes can be opened
    // as usual.
    EXPECT_TRUE(t.check_out("/a.scene", SceneController::kSceneType));

    {
        ScopedDefault unset("*.PMfoo", "xyz_17263_ekd");
        EXPECT_EQ(t.setting("foo"), nullptr);
    }
    {
        // The key is built by putting "*.PM" in front of the name, so "foo" is looked up as
        // "*.PMfoo". The scoped default applies only inside this block.
        ScopedDefault set("*.PMfoo", "bar");
        EXPECT_STREQ(t.setting("foo"), "bar");
    }

    struct Case {
        int flags, answer, result;
        const char* title;
    };
    // The two lowest bits choose the title: 0 Error, 1 Warning, 2 Information, 3 Question. The
    // higher bits choose how the answer is translated. So 8 | 3 is titled Question and answer 0
    // gives 2, while 12 has 0 in its low bits, is titled Error, and tells answer 0 (result 2) from
    // the box being closed with -1 (result 3).
    const Case cases[] = {{4, 1, 1, "Error"},    {4 | 1, 0, 3, "Warning"}, {8 | 2, 1, 0, "Information"},
                          {8 | 3, 0, 2, "Question"}, {12, 1, 0, "Error"},   {12, 0, 2, "Error"},
                          {12, -1, 3, "Error"},   {0, 1, 1, "Error"}};
    for (const Case& c : cases) {
        alerts.answer = c.answer;
        EXPECT_EQ(t.message_box("m", c.flags), c.result) << c.flags;
        EXPECT_EQ(alerts.titles.back(), c.title);
    }
}

namespace {
// A client answering check-outs from a table of identifiers by path leaf.
struct FakeClient : TrackerClient {
    // Keyed by leaf because the temporary folder in front of it is not known when the table is
    // written.
    std::map<std::string, int> ids;
    std::vector<std::string> log;
    // Points to a flag owned by the test, which can still be read after the tracker has let go of
    // the client.
    bool* shut = nullptr;
    void shutdown() override {
        if (shut) *shut = true;
    }
    const char* status_text() override { return "3 scenes checked out"; }
    int check_out(const char* path, const char* type, int flag) override {
        // For a path without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path
        // is taken as the leaf.
        const std::string p = path;
        log.push_back("out " + p.substr(p.rfind('/') + 1) + " " + type + " " + std::to_string(flag));
        auto it = ids.find(p.substr(p.rfind('/') + 1));
        // A path not in the table gets 0, which lets the scene open but leaves no identifier to
        // release. A listed -1 refuses it.
        return it == ids.end() ? 0 : it->second;
    }
    void release(int id) override { log.push_back("release " + std::to_string(id)); }
};
}  // namespace

// With a client: its identifiers are kept by path, a refusal stops the scene
// from opening, and closing releases the identifier.
TEST_F(ShellTest, TrackerClientChecksOutAndReleases) {
    ProductionTracker& t = ProductionTracker::instance();
    t.init(&app);
    bool shut = false;
    auto owned = std::make_unique<FakeClient>();
    // The plain pointer is taken before ownership moves to the tracker. It is good for reading the
    // log until reset, which is why the log is compared before that call.
    FakeClient* client = owned.get();
    client->shut = &shut;
    client->ids = {{"kept.scene", 7}, {"refused.scene", -1}};
    t.attach_client(std::move(owned));

    const std::string kept = stored_scene("kept.scene");
    const std::string refused = stored_scene("refused.scene");
    const std::string plain = stored_scene("plain.scene");
    EXPECT_TRUE(app.open_scene(false, kept.c_str(), true));
    EXPECT_FALSE(app.open_scene(false, refused.c_str(), true));
    EXPECT_TRUE(app.open_scene(false, plain.c_str(), true));
    // The refused scene left no window set behind, so only kept and plain are open, in that order.
    // That is why front() below picks the kept scene.
    EXPECT_EQ(app.window_sets().size(), 2u);
    EXPECT_EQ(t.document_id(kept.c_str()), 7);
    EXPECT_EQ(t.document_id(plain.c_str()), 0) << "identifier 0 is not recorded";

    t.show_status();
    EXPECT_EQ(alerts.texts.back(), QORMessage("tracker/Working", "3 scenes checked out").text.c_str());

    // Closing the kept scene releases 7; the plain one has nothing to release.
    app.set_current_window_set(app.window_sets().front());
    EXPECT_TRUE(app.close_current_scene());
    EXPECT_TRUE(app.close_current_scene());
    // Three check-outs but a single release: the refused scene was never opened and the plain one
    // has no recorded identifier.
    EXPECT_EQ(client->log, (std::vector<std::string>{"out kept.scene kuvra/scene 1", "out refused.scene kuvra/scene 1",
                                                      "out plain.scene kuvra/scene 1", "release 7"}));
    EXPECT_EQ(t.document_id(kept.c_str()), 0);

    // Shuts the client down, which sets the flag, and leaves the shared tracker without this
    // test's client and application.
    t.reset();
    EXPECT_TRUE(shut);
}

// A file the platform hands over opens for writing, through the tracker's
// check; the answer is true even when the file did not open.
TEST_F(ShellTest, OpenPathOpensWritableThroughTheTracker) {
    ProductionTracker& t = ProductionTracker::instance();
    t.init(&app);
    auto owned = std::make_unique<FakeClient>();
    FakeClient* client = owned.get();
    client->ids = {{"refused.scene", -1}};
    t.attach_client(std::move(owned));
    const std::string plain = stored_scene("plain.scene");
    const std::string refused = stored_scene("refused.scene");

    EXPECT_TRUE(app.open_path(plain.c_str()));
    ASSERT_NE(app.current_scene(), nullptr);
    EXPECT_FALSE(app.current_scene()->read_only());
    EXPECT_EQ(app.current_scene()->name(), QORString(plain.c_str()));
    EXPECT_TRUE(app.open_path(refused.c_str()));
    EXPECT_TRUE(app.open_path(dir.file("missing.scene").c_str()));
    // All three calls answered true, yet one set is open. A caller has to look at the window sets,
    // not at the answer, to learn whether the file opened.
    EXPECT_EQ(app.window_sets().size(), 1u);
    // The missing scene is in the log too: the client is asked before the folder is loaded, and
    // its answer 0 lets the attempt go on to fail with the alert below.
    EXPECT_EQ(client->log, (std::vector<std::string>{"out plain.scene kuvra/scene 1", "out refused.scene kuvra/scene 1",
                                                      "out missing.scene kuvra/scene 1"}));
    EXPECT_EQ(alerts.texts.back(), QORMessage("kaldraapp/FailedToLoad", "missing.scene").text.c_str());
    t.reset();
}

// The host table as a client calls it: documents opened by absolute path or
// made new, closed by identifier, and the message texts.
TEST_F(ShellTest, TrackerHostOperations) {
    ProductionTracker& t = ProductionTracker::instance();
    t.init(&app);
    const TrackerHostTable* host = t.host_table();
    const std::string scene = stored_scene("shot.scene");
    const std::string other = dir.write("notes.txt", "text");

    // The paths are plain pointers into scene and other, which stay alive to the end of the test.
    // The set counts are running totals across the rows, so the order of the rows matters.
    struct Case {
        const char* path;
        bool result;
        size_t sets;  // window sets open afterwards
        int recorded;
    };
    const Case cases[] = {
        {scene.c_str(), true, 1, 4},       // an existing scene opens
        {"shot.scene", true, 2, 0},        // relative: a new scene, never the file
        {other.c_str(), false, 2, 0},      // exists but is no scene: refused, not recorded
        {"/no/such/x.scene", true, 3, 0},  // missing: a new scene
    };
    for (const Case& c : cases) {
        // Identifier 4 is passed for each row but recorded only for the scene that was opened from
        // disk.
        EXPECT_EQ(host->open_document(4, c.path, SceneController::kSceneType), c.result) << c.path;
        EXPECT_EQ(app.window_sets().size(), c.sets) << c.path;
        EXPECT_EQ(t.document_id(c.path), c.recorded) << c.path;
    }
    EXPECT_FALSE(host->open_document(4, scene.c_str(), "other/type"));

    // Of the three open sets the one for this path closes, leaving two, and its identifier is
    // forgotten with it.
    host->close_document(4, scene.c_str(), SceneController::kSceneType);
    EXPECT_EQ(app.window_sets().size(), 2u);
    EXPECT_EQ(t.document_id(scene.c_str()), 0);

    EXPECT_STREQ(host->message("Hello"), QORMessage("prodman/Hello").text.c_str());
    EXPECT_STREQ(host->message2("Hello", "a", "b"), QORMessage("prodman/Hello", "a", "b").text.c_str());
    // A null argument counts as empty text and keeps its place, so "c" remains the third argument
    // and does not move up to second.
    EXPECT_STREQ(host->message3("Hello", "a", nullptr, "c"), QORMessage("prodman/Hello", "a", "", "c").text.c_str());
    alerts.answer = 1;
    // The same translation as the tracker's own message box: with 8 in the flags, answer 1 gives
    // 0.
    EXPECT_EQ(host->message_box("m", 8 | 3), 0);
    EXPECT_EQ(alerts.titles.back(), "Question");
    host->busy(true);
    EXPECT_TRUE(app.wait_cursor_on());
    host->busy(false);
    ScopedDefault set("*.PMserver", "prod-1");
    EXPECT_STREQ(host->setting("server"), "prod-1");
    t.reset();
}

// Start-up runs the other subsystems' steps in order and alerts a colour
// management failure without stopping.
struct RecordingSteps : KaldraStartupSteps {
    std::vector<std::string> log;
    // The text that the colour step hands back as its error, which ends up as the argument of the
    // alert.
    QORString cms_error;
    void create_plugin_list() override { log.push_back("plugins"); }
    void register_node_types(bool f) override { log.push_back(f ? "types true" : "types false"); }
    void construct_registrars() override { log.push_back("registrars"); }
    void load_accelerators(const char* n) override { log.push_back(n); }
    QORString start_colour_management(bool) override {
        log.push_back("cms");
        return cms_error;
    }
    void finish_colour_management() override { log.push_back("cms done"); }
    void probe_display() override { log.push_back("probe"); }
};

TEST(KaldraAppStartup, StepsInOrderAndColourFailureAlerts) {
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    TempFolder home;
    RecordingSteps steps;
    steps.cms_error = "no profile";
    // The application gets a plain pointer to steps, which is declared earlier and so outlives it.
    KaldraApp app(current_platform_app(), &steps);
    EXPECT_TRUE(app.init_instance());
    EXPECT_STREQ(QORApp_PBC::app_name().c_str(), "Kaldra");
    // The entries after "cms" show that the colour failure does not cut the start-up short: colour
    // management is still finished and the display still probed.
    EXPECT_EQ(steps.log, (std::vector<std::string>{"plugins", "types true", "registrars", "IDR_KALDRA_ACCELERATOR",
                                                    "cms", "cms done", "probe"}));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("kaldraapp/CMSFailed", "no profile").text.c_str());
    // Start-up has initialised the tracker, so the reason is now the absent client and no longer
    // the missing initialisation.
    EXPECT_STREQ(ProductionTracker::instance().status_key(), "tracker/NotIncluded");
    EXPECT_EQ(app.command_code_for_id(51084), 207);
    EXPECT_TRUE(WindowRegistry::instance().count(WindowRegistry::kModel) >= 1);
}

TEST(KaldraAppExit, RefusedQuitKeepsRunningAndAgreedQuitExitsZero) {
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    KaldraApp app;
    // The lambda put in place of the exit captures nothing, so the list it fills has to be static.
    // A static list keeps its content between runs of the test, hence the clear.
    static std::vector<int> exits;
    exits.clear();
    // Kept to be put back at the end. The replacement returns instead of ending the process, so
    // the test goes on after the agreed quit and can check the code.
    ProcessExit saved = process_exit();
    process_exit() = [](int code) { exits.push_back(code); };
    bool agree = false;
    app.add_quit_listener([&](const char*) { return agree; });
    app.do_command(107);
    EXPECT_TRUE(exits.empty());
    agree = true;
    app.do_command(107);
    EXPECT_EQ(exits, std::vector<int>{0});
    process_exit() = saved;
}

// The Replay command makes one window, shown for the current set; every change
// of the current set reaches it, null once no scene is left.
struct RecordingReplay : ReplayWindowSeam {
    // Log and count are static because the windows are created through the maker and the test
    // holds no pointer to them. They are cleared at the start of the test for the same reason.
    static inline std::vector<std::string> log;
    static inline int made = 0;
    // Tells two cases apart in the log: "none" for no set or a set without a scene, and an empty
    // name for a scene that has not been named yet.
    static std::string name(SceneWindowSet* set) {
        return set != nullptr && set->scene() != nullptr ? set->scene()->name().c_str() : "none";
    }
    void show(SceneWindowSet& set) override { log.push_back("show " + name(&set)); }
    void scene_changed(SceneWindowSet* set) override { log.push_back("changed " + name(set)); }
};

TEST_F(ShellTest, ReplayCommandOpensOneWindowThatFollowsTheCurrentSet) {
    RecordingReplay::log.clear();
    RecordingReplay::made = 0;
    set_replay_window_maker([](SceneController&) -> ReplayWindowSeam* {
        ++RecordingReplay::made;
        return new RecordingReplay;
    });
    app.do_command(207);
    EXPECT_EQ(RecordingReplay::made, 0) << "no scene: nothing to replay";
    ASSERT_TRUE(app.new_scene());
    app.current_scene()->set_name("a.scene");
    app.do_command(207);
    // The repeated command shows the existing window again: two "show" entries, but one window
    // made.
    app.do_command(207);
    EXPECT_EQ(RecordingReplay::made, 1);
    ASSERT_TRUE(app.new_scene());
    app.current_scene()->set_name("b.scene");
    // Closing the second scene makes the first current again, logged as "changed a.scene". Closing
    // that one passes null, logged as "changed none".
    ASSERT_TRUE(app.close_current_scene());
    ASSERT_TRUE(app.close_current_scene());
    EXPECT_EQ(RecordingReplay::log,
              (std::vector<std::string>{"show a.scene", "show a.scene", "changed ", "changed a.scene", "changed none"}))
        << "the second scene is current before it is named";
    // The maker is global, so it is taken out again to keep later tests from creating recording
    // windows.
    set_replay_window_maker(nullptr);
}

}  // namespace
