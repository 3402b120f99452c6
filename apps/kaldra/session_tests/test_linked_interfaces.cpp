// The interface libraries the program links, each reached as a user reaches
// it: Load Sound and Dope from Soundtrack from their menu items, the
// Properties window and the pages it shows for what is selected, the
// multiplane window from its camera's page, the layout editor when
// "LayoutEditting" is set (and its preview of a canvas ticked for OpenGL), and
// the views and editors registered for the exposure-sheet and drawing windows.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <string>

#include "CanvasFillGraphic.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CNodeReg.h"
#include "CNodeReg2.h"
#include "Column.h"
#include "DWEditor.h"
#include "DWEditorHost.h"
#include "DWNodeEditorRegistry.h"
#include "GLCanvasSurface.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GraphicCanvasOpenGLDelegate_WIN32.h"
#include "InspectorManager.h"
#include "InspectorWindow.h"
#include "LayoutBuilder.h"
#include "LayoutEditor.h"
#include "LayoutEditorIds.h"
#include "LayoutEditorWindow.h"
#include "LayoutRegistry.h"
#include "LayoutWorkAreaController.h"
#include "LayoutWorkAreaRules.h"
#include "LinkedInterfaces.h"
#include "MPCameraColumnUI.h"
#include "MPDrawingEditors.h"
#include "MultiplaneNodes.h"
#include "NullAudioSink.h"
#include "PanelCanvasWindow.h"
#include "PanelFormWindow.h"
#include "PluginInfoController.h"
#include "ProgramSession.h"
#include "PropertySheetWidget.h"
#include "QtPanelPeer.h"
#include "QORFileDialog.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "QuadEditor.h"
#include "RegColumn.h"
#include "RegTrackViews.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "SoundPlayer.h"
#include "SoundSubColumn.h"
#include "SoundSubColumnView.h"
#include "SoundTrack.h"
#include "TiltNodes.h"
#include "WindowGraphicCanvas.h"
#include "XSheet.h"

namespace {

// A mono 16-bit 8000 Hz WAV of the length in samples.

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
    auto* sheet = static_cast<QTabWidget*>(properties().sheet());
    std::string out;
    for (int i = 0; i < properties().page_count(); ++i)
        out += (out.empty() ? "" : ",") + sheet->tabText(sheet->indexOf(properties().page_at(i)->page_widget())).toStdString();
    return out;
}


}  // namespace

class LinkedInterfaces : public ProgramSession {
public:
    // The cases of the table below drive the session through these.
    using ProgramSession::alerts;
    using ProgramSession::app;
    using ProgramSession::choose;
    using ProgramSession::home;
    using ProgramSession::dialogs;
    using ProgramSession::settle;

protected:
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_TRUE(open(sample_copy()));
    }

public:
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

    // The node made in the current scene's graph, selected there as a click selects it.
    template <class T>
    T* select_new() {
        T* node = add_node<T>(graph());
        click_select(node, true);
        return node;
    }
    void deselect(CNode* node) { click_select(node, false); }
    // The glyph's selection, told to the graph, then the mouse event that made it.
    void click_select(CNode* node, bool on) {
        node->set_selected(on);
        graph().selection_changed();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(app->main_frame(), &release);
        settle();
    }
    // The last alert's text, "" for none.
    std::string last_alert() const { return alerts.texts.empty() ? "" : alerts.texts.back(); }

};

namespace {

QPushButton* button_named(QWidget* page, const char* text) {
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

bool frame_shows(QMdiArea* area, const char* title_start) {
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->isVisible() && w->windowTitle().startsWith(title_start)) return true;
    return false;
}

// Qt's own messages meanwhile, kept apart from what the program writes on
// standard error.
struct QtMessages {
    static inline std::vector<std::string> seen;
    QtMessageHandler kept;
    QtMessages() {
        seen.clear();
        kept = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { seen.push_back(m.toStdString()); });
    }
    ~QtMessages() { qInstallMessageHandler(kept); }
};

struct Host : DWEditorHost {
    int frame() const override { return 1; }
    void begin_drawing_update(int) override {}
    void end_drawing_update() override {}
    void commit(const char*) override {}
    QORRectangle camera_rect() const override { return QORRectangle(Vector2(0, 0), Vector2(100, 100)); }
};

}  // namespace

// Each linked interface, reached as a user reaches it, and what the user sees.
struct Reach {
    const char* name;
    std::function<void(LinkedInterfaces&)> check;
};

void PrintTo(const Reach& r, std::ostream* os) { *os << r.name; }

std::vector<Reach> reach_cases() {
    return {
        {"LoadSoundAddsASelectedSoundColumn",
         [](LinkedInterfaces& s) {
             const int before = sound_columns(s.app->current_scene());
             s.load_sound("voice.wav");
             EXPECT_EQ(s.dialogs.runs, 1);
             ASSERT_EQ(sound_columns(s.app->current_scene()), before + 1);
             auto* track = dynamic_cast<SoundSubColumn*>(s.app->current_scene()->xsheet()->tracks_of_type(5).back());
             ASSERT_NE(track, nullptr);
             EXPECT_NE(track->track(), nullptr) << "the column opens its sound in the sheet";
             EXPECT_EQ(track->label(), QORString("voice"));
             ASSERT_EQ(s.manager().column_selection().size(), 1u);
             EXPECT_EQ(s.manager().column_selection().front(), track->parent());
             EXPECT_TRUE(s.alerts.texts.empty());
         }},
        {"LoadSoundOfAFileThatIsNoSoundAlerts",
         [](LinkedInterfaces& s) {
             s.dialogs.path = QString::fromStdString(s.home.write("noise.wav", "not a sound"));
             const int before = sound_columns(s.app->current_scene());
             s.choose(51051);
             EXPECT_EQ(sound_columns(s.app->current_scene()), before);
             EXPECT_EQ(s.last_alert(), "The sound file could not be opened, so no sound column was made for it.");
         }},
        {"DopeFromSoundtrackWithNothingSelected",
         [](LinkedInterfaces& s) {
             s.choose(51099);
             EXPECT_EQ(s.last_alert(), "Select one drawing column to take the lip sync into.");
         }},
        {"DopeFromSoundtrackWithTheSoundColumnSelected",
         [](LinkedInterfaces& s) {
             s.load_sound("dope.wav");
             s.choose(51099);
             EXPECT_EQ(s.last_alert(),
                       "The selected column is not a drawing column, so it has no phoneme mapping. Select a drawing column.");
         }},
        {"PropertiesShowsTheSoundColumnPage",
         [](LinkedInterfaces& s) {
             s.load_sound("voice.wav");
             s.choose(51078);
             EXPECT_TRUE(s.properties_shown());
             EXPECT_EQ(tabs(), "Sound Column Inspector");
         }},
        {"PlayOnTheSoundPagePlaysTheColumn",
         [](LinkedInterfaces& s) {
             struct Sinks {
                 AudioSinkFactory saved = audio_sink_factory();
                 Sinks() {
                     audio_sink_factory() = [] { return std::unique_ptr<AudioSink>(new NullAudioSink(false)); };
                 }
                 ~Sinks() { audio_sink_factory() = saved; }
             } sinks;
             s.load_sound("voice.wav");
             s.choose(51078);
             ASSERT_EQ(properties().page_count(), 1);
             QWidget* page = properties().page_at(0)->page_widget();
             QPushButton* play = button_named(page, "Play");
             QPushButton* stop = button_named(page, "Stop");
             ASSERT_TRUE(play && stop);
             const int before = playing_count();
             play->click();
             EXPECT_EQ(playing_count(), before + 1);
             EXPECT_TRUE(stop->isEnabled());
             stop->click();
             EXPECT_EQ(playing_count(), before);
             EXPECT_TRUE(play->isEnabled());
         }},
        {"PropertiesShowsTheMultiplaneCameraPage",
         [](LinkedInterfaces& s) {
             s.select_new<CNodeMPCamera>();
             s.choose(51078);
             EXPECT_TRUE(s.properties_shown());
             EXPECT_EQ(tabs(), "Property Page");  // the page names its own tab
             ASSERT_EQ(properties().page_count(), 1);
             EXPECT_EQ(properties().page_at(0), make_node_column_ui("CNodeMPCamera")->inspector_page());
         }},
        {"PropertiesShowsTheRegistrationNodePage",
         [](LinkedInterfaces& s) {
             CNode* previous = nullptr;
             for (CNode* node : {static_cast<CNode*>(add_node<CNodeReg>(s.graph())),
                                 static_cast<CNode*>(add_node<CNodeReg2>(s.graph()))}) {
                 if (previous != nullptr) s.deselect(previous);
                 node->set_selected(true);
                 previous = node;
                 s.choose(51078);
                 EXPECT_TRUE(s.properties_shown()) << node->class_name();
                 EXPECT_EQ(tabs(), "Node") << node->class_name();
                 ASSERT_EQ(properties().page_count(), 1) << node->class_name();
                 EXPECT_EQ(properties().page_at(0), make_node_column_ui(node->class_name())->inspector_page());
             }
         }},
        {"TheCameraPageButtonOpensTheMultiplaneWindow",
         [](LinkedInterfaces& s) {
             CNodeMPCamera* camera = s.select_new<CNodeMPCamera>();
             s.choose(51078);
             ASSERT_EQ(properties().page_count(), 1);
             QPushButton* button = button_named(properties().page_at(0)->page_widget(), "Multiplane Window");
             ASSERT_NE(button, nullptr);
             button->click();
             s.settle();
             MultiplaneWindow* window = MPCameraColumnUI::instance().window();
             ASSERT_EQ(window, program_multiplane_window());
             EXPECT_EQ(window->shown_serial(), camera->serial());
             EXPECT_TRUE(frame_shows(s.app->main_frame()->mdi_area(), "Multiplane Camera"));
             s.alerts.script = {1};  // discard the added camera
             s.choose(57602);        // File > Close: the camera goes with its scene
             EXPECT_EQ(window->shown_serial(), -1);
             EXPECT_FALSE(frame_shows(s.app->main_frame()->mdi_area(), "Multiplane Camera"));
         }},
        {"TheLayoutEditorOpensWithTheFirstPanelBegun",
         [](LinkedInterfaces& s) {
             if (layout_registry().find(PluginInfoController::kLayoutName) && layout_editor() == nullptr)
                 GTEST_SKIP() << "the plug-in window's layout was described earlier in this process";
             ScopedDefault editing("*.LayoutEditting", "1");
             LayoutBuilder::reset_editor_opened();
             s.choose(51201);  // Tools > Plug-in Information...
             ASSERT_NE(layout_editor_window(), nullptr);
             ASSERT_NE(layout_editor_window()->frame(), nullptr);
             EXPECT_TRUE(layout_editor_window()->frame()->isVisible());
         }},
        // The exposure-sheet window (a later issue) makes its views through the registry.
        {"TheExposureSheetViewsAreRegistered",
         [](LinkedInterfaces&) {
             SoundSubColumn sound;
             RegSubColumn reg;
             std::unique_ptr<SubColumnView> sound_view(make_subcolumn_view(&sound));
             std::unique_ptr<SubColumnView> reg_view(make_subcolumn_view(&reg));
             EXPECT_NE(dynamic_cast<SoundSubColumnView*>(sound_view.get()), nullptr);
             EXPECT_NE(dynamic_cast<RegSubColumnView*>(reg_view.get()), nullptr);
         }},
        // So does the drawing window (a later issue) with its node editors.
        {"TheDrawingWindowEditorsAreRegistered",
         [](LinkedInterfaces& s) {
             Host host;
             auto editor = [&](CNode* node) { return create_dw_node_editor(node->class_name(), &host, node); };
             EXPECT_NE(dynamic_cast<PerspectiveEditor*>(editor(add_node<CNodePerspective>(s.graph())).get()), nullptr);
             EXPECT_NE(dynamic_cast<MPCameraEditor*>(editor(add_node<CNodeMPCamera>(s.graph())).get()), nullptr);
             EXPECT_NE(dynamic_cast<MPDepthEditor*>(editor(add_node<CNodeDepth>(s.graph())).get()), nullptr);
         }},
    };
}

class LinkedInterfaceTable : public LinkedInterfaces, public ::testing::WithParamInterface<Reach> {};

TEST_P(LinkedInterfaceTable, ReachedAsTheUserReachesIt) { GetParam().check(*this); }

INSTANTIATE_TEST_SUITE_P(Program, LinkedInterfaceTable, ::testing::ValuesIn(reach_cases()),
                         [](const ::testing::TestParamInfo<Reach>& info) { return std::string(info.param.name); });

// A developer's panel, built while "LayoutEditting" is on, opens the layout
// editor; a canvas drawn on its work area and ticked "Is GL Canvas" asks for
// OpenGL in the "View layout" preview: on a display it draws through OpenGL,
// offscreen it falls back to the raster painter and says so once.
TEST_F(LinkedInterfaces, TheLayoutPreviewOfACanvasTickedForOpenGLAsksForOpenGL) {
    using namespace layout_window_ids;
    const char* const name = "OpenGL Canvas Trial";
    ScopedDefault editing("*.LayoutEditting", "1");
    LayoutBuilder::reset_editor_opened();
    {
        LayoutBuilder b(name);
        b.add_button(1001, "OK_BUTTON", "OK");
        b.add_resizing(1001, 10, 10, 60, 22, -1, HCT_LEFT, VCT_TOP);
        b.define_initial_size(240, 150);
        b.release_layout();
    }
    LayoutEditor* editor = layout_editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(layout_editor_window(), nullptr);
    ASSERT_NE(layout_editor_window()->frame(), nullptr);
    EXPECT_TRUE(layout_editor_window()->frame()->isVisible());
    settle();
    auto* own = static_cast<QtPanelPeer*>(editor->peer());
    auto click = [&](int id) {
        auto* b = qobject_cast<QAbstractButton*>(own->control(id));
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isVisible()) << id;
        b->click();
        settle();
    };
    click(kRefreshButton);  // lists the panel built after the editor opened
    auto* layouts = qobject_cast<QListWidget*>(own->control(kLayoutList));
    ASSERT_NE(layouts, nullptr);
    layouts->setCurrentRow(layout_registry().index_of(name));
    ASSERT_EQ(editor->current_layout(), layout_registry().find(name));
    click(kModeLabel);  // the create tools draw in the label and id modes
    ASSERT_TRUE(editor->controller()->handle_command(40005));  // the toolbar's canvas tool

    // A band dragged across the work area, clear of the button.
    auto* area = dynamic_cast<CanvasHostWidget*>(layout_editor_window()->canvas_view());
    ASSERT_NE(area, nullptr);
    const double inset = kLayoutWorkAreaRules.view_inset_pixels, scale = editor->work_area()->inq_scale();
    auto at = [&](double x, double y) { return QPointF(inset + x * scale, inset + y * scale); };
    auto mouse = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, p, area->mapToGlobal(p), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &e);
    };
    const int items = editor->current_layout()->item_count();
    mouse(QEvent::MouseButtonPress, at(20, 50), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, at(120, 90), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, at(200, 130), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(200, 130), Qt::LeftButton, Qt::NoButton);
    settle();
    ASSERT_EQ(editor->current_layout()->item_count(), items + 1);
    const LayoutItem* item = editor->current_layout()->item_at(items);
    ASSERT_EQ(item->kind(), kCanvasKind);
    ASSERT_EQ(editor->selected_items(), std::vector<LayoutItem*>{const_cast<LayoutItem*>(item)});
    click(kCanvasIsGl);
    ASSERT_TRUE(static_cast<const CanvasItem*>(item)->opengl);

    // From the press until the preview has drawn, what the program and Qt say.
    std::string err;
    PanelPeer* preview = nullptr;
    WindowGraphicCanvas* canvas = nullptr;
    QWidget* frame = nullptr;
    {
        QtMessages qt;
        testing::internal::CaptureStderr();
        click(kViewLayout);
        for (PanelPeer* peer : layout_registry().find(name)->users())
            if (peer->client() != editor) preview = peer;
        canvas = preview ? dynamic_cast<WindowGraphicCanvas*>(preview->graphic_canvas(item->id())) : nullptr;
        auto* preview_window = preview ? dynamic_cast<PanelFormWindow*>(preview->host()) : nullptr;
        frame = preview_window ? preview_window->frame() : nullptr;
        if (canvas) {
            // The preview's client paints the canvas blue, as a panel's code would.
            canvas->set_background(new CanvasColourStyle(QORColour(0.0, 0.0, 1.0)));
            canvas->damage();
            for (int i = 0; i < 3; ++i) {
                CanvasRedrawQueue::instance().flush();
                settle();
            }
        }
        err = testing::internal::GetCapturedStderr();
        // Nothing from Qt about OpenGL: only the offscreen platform's note on showing a window.
        for (const std::string& m : qt.seen) EXPECT_EQ(m, "This plugin does not support propagateSizeHints()");
    }
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(canvas->inq_flags(), 34);
    const QString platform = QGuiApplication::platformName();
    const QImage shot = frame->grab().toImage();
    QDir().mkpath(KALDRA_TEST_OUTPUT);
    EXPECT_TRUE(shot.save(QStringLiteral(KALDRA_TEST_OUTPUT "/layout_preview_gl_canvas_") + platform + ".png"));
    // The canvas as the screen composes it in the preview, whichever painter drew it.
    const QPoint centre = canvas->inq_cwnd()->mapTo(frame, canvas->inq_cwnd()->rect().center());
    EXPECT_EQ(shot.pixelColor(centre), QColor(Qt::blue));
    if (platform == QLatin1String("offscreen")) {
        EXPECT_NE(dynamic_cast<GraphicCanvasGDIDelegate_WIN32*>(canvas->inq_delegate()), nullptr);
        EXPECT_EQ(err, "OpenGL context could not be made: canvas \"GraphicCanvas\" draws with the raster painter.\n");
    } else {
        auto* gl = dynamic_cast<GraphicCanvasOpenGLDelegate_WIN32*>(canvas->inq_delegate());
        ASSERT_NE(gl, nullptr) << err;
        EXPECT_EQ(err, "");
        EXPECT_NE(gl->surface()->renderer(), "");
        int w = 0, h = 0;
        const std::vector<unsigned char> px = gl->surface()->shown(w, h);
        ASSERT_EQ(w, canvas->inq_cwnd()->width());
        ASSERT_EQ(h, canvas->inq_cwnd()->height());
        const unsigned char* middle = px.data() + (std::size_t(h / 2) * w + w / 2) * 4;
        EXPECT_EQ(int(middle[0]) + middle[1], 0);
        EXPECT_EQ(middle[2], 255);
    }
    // Undone, the canvas goes from the layout and from the preview rebuilt from it.
    const int id = item->id();
    click(kUndoButton);
    EXPECT_EQ(editor->current_layout()->item_count(), items);
    for (PanelPeer* peer : layout_registry().find(name)->users()) {
        if (peer->client() != editor) {
            EXPECT_EQ(peer->graphic_canvas(id), nullptr);
        }
    }
}

// With Properties open, the pages follow the scene graph's selection.
TEST_F(LinkedInterfaces, PropertiesFollowTheSceneGraphSelection) {
    choose(51078);
    ASSERT_TRUE(properties_shown());
    EXPECT_FALSE(properties().empty_text()->isHidden()) << "\"Nothing Selected\" before any selection";
    CNodeMPCamera* camera = select_new<CNodeMPCamera>();
    EXPECT_EQ(properties().page_count(), 1);
    EXPECT_EQ(properties().page_at(0), make_node_column_ui("CNodeMPCamera")->inspector_page());
    CNodeReg* reg = select_new<CNodeReg>();
    EXPECT_EQ(tabs(), "Multiple Node types selected");  // a text page names its own tab
    ASSERT_EQ(properties().page_count(), 1);
    EXPECT_EQ(static_cast<MessagePage*>(properties().page_at(0))->text(), QORString("Multiple Node types selected"));
    deselect(camera);
    deselect(reg);
    EXPECT_EQ(properties().page_count(), 0);
    EXPECT_FALSE(properties().empty_text()->isHidden());
    EXPECT_FALSE(manager().dirty());
}

// Opening a scene takes the pages away; a read-only scene leaves them as they
// were and keeps the manager waiting.
TEST_F(LinkedInterfaces, OpeningAScenePutsThePropertiesBackToNothingSelected) {
    select_new<CNodeMPCamera>();
    choose(51078);
    ASSERT_EQ(properties().page_count(), 1);
    ASSERT_TRUE(open(sample_copy("second.scene")));
    EXPECT_EQ(properties().page_count(), 0);
    EXPECT_FALSE(properties().empty_text()->isHidden());

    ASSERT_TRUE(app->open_scene(true, QORString(sample_copy("third.scene").c_str()), false));
    settle();
    select_new<CNodeMPCamera>();
    EXPECT_EQ(properties().page_count(), 0) << "a read-only scene's selection shows no pages";
    EXPECT_TRUE(manager().dirty());
}
