// The interface libraries the program links, each reached as a user reaches
// it: Load Sound and Dope from Soundtrack from their menu items, the
// Properties window and the pages it shows for what is selected, the
// multiplane window from its camera's page, the layout editor when
// "LayoutEditting" is set, and the views and editors registered for the
// exposure-sheet and drawing windows.
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <string>

#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "Column.h"
#include "DWNodeEditor.h"
#include "InspectorManager.h"
#include "InspectorWindow.h"
#include "LayoutBuilder.h"
#include "LayoutEditorWindow.h"
#include "LayoutRegistry.h"
#include "LinkedInterfaces.h"
#include "MPCameraColumnUI.h"
#include "MPDrawingEditors.h"
#include "MultiplaneNodes.h"
#include "PanelCanvasWindow.h"
#include "PluginInfoController.h"
#include "ProgramSession.h"
#include "QORFileDialog.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "QuadEditor.h"
#include "RegColumn.h"
#include "CNodeReg.h"
#include "CNodeReg2.h"
#include "RegTrackViews.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "SoundSubColumn.h"
#include "SoundSubColumnView.h"
#include "SoundTrack.h"
#include "TiltNodes.h"
#include "XSheet.h"

namespace {

// A mono 16-bit 8000 Hz WAV of the length in samples.
std::string wav_bytes(int samples) {
    auto u32 = [](std::string& s, unsigned v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>((v >> 8) & 0xff);
    };
    const unsigned data = static_cast<unsigned>(samples) * 2;
    std::string s = "RIFF";
    u32(s, 36 + data);
    s += "WAVEfmt ";
    u32(s, 16);
    u16(s, 1);
    u16(s, 1);
    u32(s, 8000);
    u32(s, 16000);
    u16(s, 2);
    u16(s, 16);
    s += "data";
    u32(s, data);
    s += std::string(data, '\0');
    return s;
}

// Answers every file dialog by choosing the path, as a person typing it would.
struct ChoosePath : FileDialogRunner {
    QString path;
    int runs = 0;
    int run(QORFileDialog& d) override {
        ++runs;
        d.selectFile(path);
        d.accept();
        return d.result();
    }
};

template <class T>
T* add_node(CNodeGraph& graph) {
    unsigned char result = 1;
    auto* n = static_cast<T*>(T::node_descriptor()->make_node(&graph, &result));
    n->add_to_graph(&graph);
    return n;
}

InspectorWindow& properties() { return inspector_window(); }

// The tab titles the Properties window shows, in order.
std::string tabs() {
    auto* sheet = reinterpret_cast<QTabWidget*>(properties().sheet());
    std::string out;
    for (int i = 0; i < properties().page_count(); ++i)
        out += (out.empty() ? "" : ",") + sheet->tabText(sheet->indexOf(properties().page_at(i)->page_widget())).toStdString();
    return out;
}

int sound_columns(QORScene* scene) {
    return scene && scene->xsheet() ? static_cast<int>(scene->xsheet()->tracks_of_type(5).size()) : 0;
}

}  // namespace

class LinkedInterfaces : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        set_file_dialog_runner(&dialogs);
        ASSERT_TRUE(open(sample_copy()));
    }
    void TearDown() override {
        set_file_dialog_runner(nullptr);
        ProgramSession::TearDown();
    }
    // File > Load Sound... with the file chosen in the requester.
    void load_sound(const std::string& leaf) {
        const std::string path = home.write(leaf, wav_bytes(8000));
        dialogs.path = QString::fromStdString(path);
        choose(51051);
    }
    CNodeGraph& graph() { return *app->current_scene()->graph(); }
    InspectorManager& manager() { return *app->scene_window_set()->inspector_manager(); }
    bool properties_shown() {
        QMdiSubWindow* f = properties().frame();
        return f && f->isVisible() && f->mdiArea() == app->main_frame()->mdi_area();
    }

    ChoosePath dialogs;
};

TEST_F(LinkedInterfaces, LoadSoundMakesASelectedSoundColumnThatPropertiesShows) {
    const int before = sound_columns(app->current_scene());
    load_sound("voice.wav");
    EXPECT_EQ(dialogs.runs, 1);
    ASSERT_EQ(sound_columns(app->current_scene()), before + 1);
    auto* track = dynamic_cast<SoundSubColumn*>(app->current_scene()->xsheet()->tracks_of_type(5).back());
    ASSERT_NE(track, nullptr);
    EXPECT_NE(track->track(), nullptr) << "the column opens its sound in the sheet";
    ASSERT_EQ(manager().column_selection().size(), 1u);
    EXPECT_EQ(manager().column_selection().front(), track->parent());
    choose(51078);  // View > Properties
    EXPECT_TRUE(properties_shown());
    EXPECT_EQ(tabs(), "Sound Column Inspector");
    EXPECT_TRUE(alerts.texts.empty());
}

// Dope from Soundtrack refuses what the selection cannot dope, each time with its own alert.
TEST_F(LinkedInterfaces, DopeFromSoundtrackAsksForADrawingColumnWithAMapping) {
    struct Case {
        const char* what;
        bool load_first;
        const char* alert;
    } cases[] = {
        {"nothing selected", false, "Select one drawing column to take the lip sync into."},
        {"the new sound column selected", true,
         "The selected column is not a drawing column, so it has no phoneme mapping. Select a drawing column."},
    };
    for (const Case& c : cases) {
        alerts.texts.clear();
        if (c.load_first) load_sound("dope.wav");
        choose(51099);  // Timing > Dope from Soundtrack...
        ASSERT_EQ(alerts.texts.size(), 1u) << c.what;
        EXPECT_EQ(alerts.texts[0], c.alert) << c.what;
    }
}

TEST_F(LinkedInterfaces, LoadSoundOfAFileThatIsNoSoundAlertsAndAddsNothing) {
    const std::string path = home.write("noise.wav", "not a sound");
    dialogs.path = QString::fromStdString(path);
    const int before = sound_columns(app->current_scene());
    choose(51051);
    EXPECT_EQ(sound_columns(app->current_scene()), before);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], "The sound file could not be opened, so no sound column was made for it.");
}

// A node selected in the scene graph gets its column interface's page under
// Properties: the "Node" tab, unless the page names itself.
TEST_F(LinkedInterfaces, PropertiesShowsTheNodePageOfTheSelectedNode) {
    struct Case {
        const char* what;
        std::function<CNode*(CNodeGraph&)> make;
        const char* tabs;
    } cases[] = {
        {"multiplane camera", [](CNodeGraph& g) -> CNode* { return add_node<CNodeMPCamera>(g); }, "Property Page"},
        {"registration node", [](CNodeGraph& g) -> CNode* { return add_node<CNodeReg>(g); }, "Node"},
        {"second kind of registration node", [](CNodeGraph& g) -> CNode* { return add_node<CNodeReg2>(g); }, "Node"},
    };
    for (const Case& c : cases) {
        CNode* node = c.make(graph());
        ASSERT_NE(node, nullptr) << c.what;
        node->set_selected(true);
        choose(51078);
        EXPECT_TRUE(properties_shown()) << c.what;
        EXPECT_EQ(tabs(), c.tabs) << c.what;
        ASSERT_EQ(properties().page_count(), 1) << c.what;
        EXPECT_EQ(properties().page_at(0), make_node_column_ui(node->class_name())->inspector_page()) << c.what;
        node->set_selected(false);
        choose(51078);
        EXPECT_EQ(properties().page_count(), 0) << c.what << ": nothing selected, no pages";
    }
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(LinkedInterfaces, TheCameraPageOpensTheMultiplaneWindow) {
    CNodeMPCamera* camera = add_node<CNodeMPCamera>(graph());
    camera->set_selected(true);
    choose(51078);
    ASSERT_EQ(properties().page_count(), 1);
    QPushButton* button = nullptr;
    for (QPushButton* b : properties().page_at(0)->page_widget()->findChildren<QPushButton*>())
        if (b->text() == "Multiplane Window") button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    settle();
    MultiplaneWindow* window = MPCameraColumnUI::instance().window();
    ASSERT_EQ(window, program_multiplane_window());
    EXPECT_EQ(window->shown_serial(), camera->serial());
    bool shown = false;
    for (QMdiSubWindow* w : app->main_frame()->mdi_area()->subWindowList())
        if (w->isVisible() && w->windowTitle().startsWith("Multiplane Camera")) shown = true;
    EXPECT_TRUE(shown);
}

// Opening a scene takes the pages the Properties window showed away.
TEST_F(LinkedInterfaces, OpeningASceneClearsThePropertiesPages) {
    add_node<CNodeMPCamera>(graph())->set_selected(true);
    choose(51078);
    ASSERT_EQ(properties().page_count(), 1);
    ASSERT_TRUE(open(sample_copy("second.scene")));
    EXPECT_EQ(properties().page_count(), 0);
    EXPECT_FALSE(properties().empty_text()->isHidden());
}

TEST_F(LinkedInterfaces, TheLayoutEditorOpensWithTheFirstPanelWhenLayoutEdittingIsOn) {
    if (layout_registry().find(PluginInfoController::kLayoutName) && layout_editor() == nullptr)
        GTEST_SKIP() << "the plug-in window's layout was described before this test, so no panel is begun";
    ScopedDefault editing("*.LayoutEditting", "1");
    LayoutBuilder::reset_editor_opened();
    choose(51201);  // Tools > Plug-in Information...
    ASSERT_NE(layout_editor_window(), nullptr);
    ASSERT_NE(layout_editor_window()->frame(), nullptr);
    EXPECT_TRUE(layout_editor_window()->frame()->isVisible());
}

// What the exposure-sheet and drawing windows will make through the registries.
TEST_F(LinkedInterfaces, TheViewsAndEditorsOfTheLaterWindowsAreRegistered) {
    SoundSubColumn sound;
    RegSubColumn reg;
    std::unique_ptr<SubColumnView> sound_view(make_subcolumn_view(&sound));
    std::unique_ptr<SubColumnView> reg_view(make_subcolumn_view(&reg));
    EXPECT_NE(dynamic_cast<SoundSubColumnView*>(sound_view.get()), nullptr);
    EXPECT_NE(dynamic_cast<RegSubColumnView*>(reg_view.get()), nullptr);

    struct Host : DWEditorHost {
        int frame() const override { return 1; }
        void begin_drawing_update(int) override {}
        void end_drawing_update() override {}
        void commit(const char*) override {}
    } host;
    const QORRectangle reference(Vector2(0, 0), Vector2(100, 100));
    EXPECT_NE(dynamic_cast<PerspectiveEditor*>(
                  make_dw_node_editor(host, *add_node<CNodePerspective>(graph()), reference).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<MPCameraEditor*>(make_dw_node_editor(host, *add_node<CNodeMPCamera>(graph()), reference).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<MPDepthEditor*>(make_dw_node_editor(host, *add_node<CNodeDepth>(graph()), reference).get()),
              nullptr);
}
