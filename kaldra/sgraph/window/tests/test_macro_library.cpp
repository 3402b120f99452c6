// The macro library on a data folder of the test's own: which folders of
// "Macros" it lists, how deep and through which links it searches, the
// repository's macro prototypes, and a drop of a macro that merges its
// scene or, unreadable, merges nothing and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CNodeChannel.h"
#include "Diagnostics.h"
#include "MacroLibrary.h"
#include "NodeDropPayload.h"
#include "NodeGraphCanvas.h"
#include "PasteNodes.h"
#include "QORScene.h"
#include "RepositoryWindow.h"
#include "SceneGraphHost.h"
#include "SceneGraphPasteboard.h"
#include "ShownWindow.h"
#include "StandInCNode.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_events;
void record_event(const char*, int, const char* text) { g_events.emplace_back(text); }

// A scene folder with a source feeding a filter, 80 units apart.
void store_scene(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    QORScene s;
    auto* a = new PasteSource;
    auto* b = new PasteFilter;
    a->create_channels();
    b->create_channels();
    a->set_position(Vector2(0, 0));
    b->set_position(Vector2(0, 80));
    s.graph()->add_node(a);
    s.graph()->add_node(b);
    s.graph()->connect(a->output_channel(0), b->input_channel(0), false);
    ASSERT_TRUE(s.store(QORString(path.c_str())));
}

std::vector<std::string> names_of(const QORStringList* list) {
    std::vector<std::string> v;
    for (ListIterator it = list->begin(); list->more(it);) v.push_back(fs::path(list->current(it).c_str()).filename());
    std::sort(v.begin(), v.end());
    return v;
}

struct Macros : ShownWindow {
    Macros() {
        fs::create_directories(macros);
        // Made once, the node classes are known to the reader by name.
        PasteSource a;
        PasteFilter b;
        SceneGraphPasteboard::instance().clear();
    }
    ~Macros() override {
        SceneGraphPasteboard::instance().clear();
        set_event_log_writer(nullptr);
    }
    MacroLibrary& library(RepositoryWindow* repository = nullptr) {
        MacroLibrary& l = MacroLibrary::build(nullptr, QORString(data.path.c_str()));
        l.scan(repository, QORString(data.path.c_str()));
        return l;
    }
    TempFolder data;
    TempFolder outside;
    fs::path macros = fs::path(data.path) / "Macros";
};

TEST_F(Macros, TheScanListsTheSceneFoldersOfMacrosAndNothingElse) {
    store_scene((macros / "B.scene").string());
    store_scene((macros / "A.scene").string());
    fs::create_directories(macros / "plain" / "Deep.scene");
    data.write("Macros/file.scene", "not a folder");
    store_scene(outside.file("Away.scene"));
    fs::create_directory_symlink(outside.file("Away.scene"), macros / "Link.scene");
    fs::create_directory_symlink(macros / "A.scene", macros / "Again.scene");

    MacroLibrary& l = library();
    ASSERT_EQ(l.folder_count(), 1);
    EXPECT_EQ(l.folder_name(0), QORString("Macros"));
    EXPECT_EQ(l.folder_name(1), QORString());
    EXPECT_EQ(l.macro_paths(1), nullptr);
    // A link that stays inside the folder counts; one that leads out does not.
    EXPECT_EQ(names_of(l.macro_paths(0)), (std::vector<std::string>{"A.scene", "Again.scene", "B.scene"}));
    // The drop target takes exactly these.
    EXPECT_TRUE(is_listed_macro_path(QORString((macros / "A.scene").c_str()), listed_macro_paths()));
    EXPECT_FALSE(is_listed_macro_path(QORString(outside.file("Away.scene").c_str()), listed_macro_paths()));
    EXPECT_EQ(listed_macro_paths().size(), 3u);
}

TEST_F(Macros, ASearchStopsAtDepthTwentyWithTheFolderOnlyAsAnArgument) {
    // A folder name that would be a format if it reached one.
    fs::path deep = macros / "%s%n%x";
    for (int i = 0; i < 21; ++i) deep /= "d";
    store_scene((deep / "Bottom.scene").string());
    store_scene((macros / "%s%n%x" / "Top.scene").string());
    fs::create_directory_symlink(outside.path, macros / "out");
    store_scene(outside.file("Away.scene"));
    g_events.clear();
    set_event_log_writer(&record_event);
    QORStringList found;
    MacroLibrary::find_macros(0, QORString(macros.c_str()), found);
    EXPECT_EQ(names_of(&found), (std::vector<std::string>{"Top.scene"}));
    ASSERT_EQ(g_events.size(), 1u);
    fs::path stop = macros / "%s%n%x";
    for (int i = 0; i < 19; ++i) stop /= "d";
    EXPECT_EQ(g_events[0], "Depth exceed searching for macros (" + stop.string() + ").\n");
}

TEST_F(Macros, TheRepositoryOffersTheMacrosByNameInTheirCategory) {
    store_scene((macros / "Walk.scene").string());
    store_scene((macros / "Blink.scene").string());
    fs::create_directories(data.file("Macros/other"));
    store_scene(data.file("Macros/other/Walk.scene"));
    RepositoryWindow repository;
    repository.set_up();
    library(&repository);
    const int c = repository.category_index(QORString("Macros"));
    ASSERT_GE(c, 0);
    std::vector<std::string> names;
    ListWalker w(repository.prototypes());
    while (w.next() != nullptr) {
        auto* n = static_cast<CNode*>(w.current());
        if (repository.category_of(*n) == c) names.push_back(RepositoryWindow::display_name(*n).c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Blink", "Walk"}));
    repository.select_category(QORString("Macros"), true);
    repository.refresh();
    EXPECT_EQ(repository.shown_count(), 2);
}

struct Dropped : Macros {
    void SetUp() override {
        out = node<PasteFilter>("out", {0, 0});
        graph.set_output_node(out);
        window->set_graph(&host, &graph);
    }
    // The repository's prototype of the macro at the path, dropped at the point.
    CNode* drop(const std::string& path, const Vector2& at) {
        std::unique_ptr<StandInCNode> p = StandInCNode::from_drag_text(QORString(("CNodeUniversalMacro " + path).c_str()));
        EXPECT_NE(p, nullptr);
        return p != nullptr ? window->drop_node(p.get(), at) : nullptr;
    }
    SceneGraphHost host{nullptr, nullptr};
    CNode* out = nullptr;
};

TEST_F(Dropped, AMacroMergesItsNodesAndWiresAroundTheDropPointAsOneStep) {
    const std::string path = (macros / "Pair.scene").string();
    store_scene(path);
    library();
    const int before = graph.nodes().count();
    ASSERT_NE(drop(path, Vector2(400, 400)), nullptr);
    EXPECT_TRUE(alerts.texts.empty());
    // The macro node and the scene's two nodes, centred on the point.
    ASSERT_EQ(graph.nodes().count(), before + 3);
    const QORLinkedList& pasted = SceneGraphPasteboard::instance().pasted_nodes();
    ASSERT_EQ(pasted.count(), 2);
    auto* a = static_cast<CNode*>(pasted.at(0));
    auto* b = static_cast<CNode*>(pasted.at(1));
    EXPECT_DOUBLE_EQ(a->position().y, 400 - 40);
    EXPECT_DOUBLE_EQ(b->position().y, 400 + 40);
    ASSERT_NE(b->input_channel(0), nullptr) << b->class_name() << " " << b->input_count() << " " << a->class_name();
    ASSERT_EQ(b->input_channel(0)->connection_count(), 1);
    EXPECT_EQ(b->input_channel(0)->connection(0)->source()->node(), a);
    EXPECT_NE(undo_text().find(text_of("xsheet/UndoAddMacro")), std::string::npos) << undo_text();
    history.undo();
    EXPECT_EQ(graph.nodes().count(), before);
}

// A listed macro that can no longer be read: the alert, nothing merged, and
// the macro node's own step still there to undo.
TEST_F(Dropped, AnUnreadableOrVanishedMacroAlertsAndMergesNothing) {
    struct Case {
        const char* name;
        void (*spoil)(const fs::path&);
        bool reader_says;
    };
    const Case cases[] = {
        {"Gone.scene", [](const fs::path& p) { fs::remove_all(p); }, false},
        {"Bad.scene",
         [](const fs::path& p) {
             for (const char* f : {"Graph", "XSheet"}) std::ofstream(p / f, std::ios::trunc) << "\x01\x02 garbage";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = macros / c.name;
        store_scene(path.string());
        library();
        c.spoil(path);
        alerts.texts.clear();
        const int before = graph.nodes().count();
        drop(path.string(), Vector2(100, 100));
        // The reader may say first what it could not read, as when a scene is opened.
        ASSERT_FALSE(alerts.texts.empty());
        EXPECT_EQ(alerts.texts.back(), QORMessage("kaldraapp/FailedToLoad", QORString(c.name)).text.c_str());
        EXPECT_EQ(alerts.texts.size(), c.reader_says ? 2u : 1u);
        EXPECT_EQ(graph.nodes().count(), before + 1);
        EXPECT_NE(undo_text().find(text_of("xsheet/UndoAddMacro")), std::string::npos) << undo_text();
        history.undo();
        EXPECT_EQ(graph.nodes().count(), before);
    }
}

}  // namespace
