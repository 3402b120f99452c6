/*
 * Connects separate parts of the program to the running application: sound commands and players,
 * column pages, the multiplane window, node editors, the phoneme form and the node panel.
 * register_linked_interfaces stores the application in one shared pointer, then installs adapters
 * and callbacks that find the current scene or window set when they run. Windows made here last
 * for the process and not for one application, so release_linked_interfaces takes them out of the
 * main frame before it clears the pointer.
 */
#include "LinkedInterfaces.h"
#include "SceneGraphToolkit.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <memory>

#include "CCorrectorKeyCellInspector.h"
#include "CCorrectorViews.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "Column.h"
#include "CoverSheet.h"
#include "DirectSoundPlayer.h"
#include "FilterColumnUIs.h"
#include "FileRequester.h"
#include "GraphicCanvasOpenGLDelegate_WIN32.h"
#include "GlyphGraphicCanvas.h"
#include "InkPaintPaletteInterface.h"
#include "InkPaintUIPlugin.h"
#include "InspectorManager.h"
#include "KaldraApp.h"
#include "LevelsUI.h"
#include "MPCameraColumnUI.h"
#include "DWTransformEditorRegistrar.h"
#include "MPDrawingEditors.h"
#include "MPGlyphCanvas.h"
#include "MultiplaneNodes.h"
#include "MultiplaneWindow.h"
#include "PanelFormWindow.h"
#include "PhonemeConfig.h"
#include "PhonemeConfigWindow.h"
#include "QORAppCommand.h"
#include "QORFrameWin.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QuadEditor.h"
#include "RippleEditor.h"
#include "VectorImportCommand.h"
#include "VectorUiServices.h"
#include "RegTrackViews.h"
#include "SceneWindowSet.h"
#include "SelectSoundtrackDialog.h"
#include "SoundColumnInspector.h"
#include "SoundCommandWindow.h"
#include "SoundCommands.h"
#include "SoundPlayer.h"
#include "SoundSubColumn.h"
#include "RasterImageRegistrar.h"
#include "RepositoryPanel.h"
#include "SoundSubColumnView.h"
#include "SubColumnLipSync.h"
#include "TrimmedXSheetConverter.h"
#include "UniversalModuleRegistrar.h"
#include "WindowRegistry.h"
#include "XSheet.h"

namespace {

// Null before registration and after release, so its users test it. Handing out a reference lets
// those two functions set the one shared pointer.
KaldraApp*& program_app() {
    static KaldraApp* app = nullptr;
    return app;
}

QMdiArea* program_area() {
    KaldraApp* app = program_app();
    return app != nullptr && app->main_frame() != nullptr ? app->main_frame()->mdi_area() : nullptr;
}

// Windows kept for the process join the frame of the application running now.
void keep_in_program_area(QMdiSubWindow* frame) {
    QMdiArea* area = program_area();
    if (frame != nullptr && area != nullptr && frame->mdiArea() != area) area->addSubWindow(frame);
}

// A Qt parent deletes its children, so a frame left in the area would be destroyed with the main
// frame while the static pointers to its window live on. Hidden and without a parent, it waits to
// be added to the next application's area.
void leave_program_area(QMdiSubWindow* frame) {
    if (frame == nullptr || frame->mdiArea() == nullptr) return;
    frame->hide();
    frame->mdiArea()->removeSubWindow(frame);
    frame->setParent(nullptr);
}

// The head and tail trims of a scene's exposure sheet; null without a cover sheet.
TrimmedXSheetConverter* trims_of(QORScene* scene) {
    CoverSheet* cover = scene != nullptr ? scene->cover_sheet() : nullptr;
    return cover != nullptr ? cover->trimmed_sheet() : nullptr;
}

// ---- Sound commands on the current scene ----------------------------------

// The exposure-sheet window's part the sound commands need, over the current
// scene while that window is a stand-in: its selection is the inspector
// manager's column selection.
class SceneSoundWindow : public SoundCommandWindow {
public:
    explicit SceneSoundWindow(SceneWindowSet& set) : set_(set) {}

    XSheet* sheet() override { return set_.scene() != nullptr ? set_.scene()->xsheet() : nullptr; }
    // The rate falls back to 24 without a scene or a cover sheet.
    double frames_per_second() override {
        CoverSheet* cover = set_.scene() != nullptr ? set_.scene()->cover_sheet() : nullptr;
        return cover != nullptr ? cover->frame_rate() : 24.0;
    }
    int trim_start() override { return trims() != nullptr ? trims()->trim_start() : 0; }
    int trim_end() override { return trims() != nullptr ? trims()->trim_end() : 0; }
    // Uses the first selected entry. A Column is replaced by its first sub-column, or kept itself
    // when it has none. The returned object belongs to lip_sync_ and is destroyed by the next call
    // that finds a selection, so callers must not hold on to it.
    LipSyncColumn* selected_column() override {
        InspectorManager* m = set_.inspector_manager();
        if (m == nullptr || m->column_selection().empty()) return nullptr;
        SubColumn* entry = m->column_selection().front();
        auto* column = dynamic_cast<Column*>(entry);
        SubColumn* track = column != nullptr && column->track_count() > 0
                               ? static_cast<SubColumn*>(column->tracks().head()->object())
                               : entry;
        lip_sync_ = std::make_unique<SubColumnLipSync>(track);
        return lip_sync_.get();
    }
    std::vector<QORString> choose_sound_files() override {
        std::vector<QORString> paths;
        FileRequester requester(QORString("Open Sound"));
        requester.set_multiple(true);
        static const char* const kTypes[] = {"wav", "sndtrk", "snd", nullptr};
        if (!requester.choose_type_list(kTypes)) return paths;
        while (requester.next_path()) paths.push_back(requester.current_path());
        return paths;
    }
    // The program keeps no search folders yet.
    QORString find_in_search_path(const QORString&) override { return QORString(""); }
    void add_column(Column* column) override {
        XSheet* s = sheet();
        if (s == nullptr) return;
        s->add_column(column, last_column(*s));
        if (set_.scene() != nullptr) set_.scene()->mark_modified();
    }
    void add_sub_column(Column* column, SubColumn* track) override { column->add_sub_column(track, nullptr); }
    // Empties only the list kept here; the inspector manager sees the change at the next
    // select_column.
    void clear_selection() override { selected_.clear(); }
    void select_column(Column* column) override {
        // Selections add up: after a clear, choosing A and then B hands the manager A first and
        // then both.
        selected_.push_back(column);
        if (InspectorManager* m = set_.inspector_manager()) m->set_column_selection(selected_);
    }
    bool choose_soundtrack(SoundtrackChoice& choice) override { return SelectSoundtrackDialog::run(choice); }
    bool commit_changes(const QORMessage& name) override {
        XSheet* s = sheet();
        return s != nullptr && s->commit_changes(name);
    }

private:
    TrimmedXSheetConverter* trims() { return trims_of(set_.scene()); }
    static Column* last_column(XSheet& sheet) {
        const QORLinkOb* tail = sheet.tracks().tail();
        return tail != nullptr ? dynamic_cast<Column*>(tail->object()) : nullptr;
    }

    SceneWindowSet& set_;
    std::vector<SubColumn*> selected_;
    std::unique_ptr<SubColumnLipSync> lip_sync_;
};

// Null unless the application is a KaldraApp with a current window set that has a scene. The
// result stays valid until the next successful call.
SoundCommandWindow* current_sound_window(QORApp_PBC& app) {
    auto* kaldra = dynamic_cast<KaldraApp*>(&app);
    SceneWindowSet* set = kaldra != nullptr ? kaldra->scene_window_set() : nullptr;
    if (set == nullptr || set->scene() == nullptr) return nullptr;
    // One for the command running now, on the set current now; the next command replaces it.
    static std::unique_ptr<SceneSoundWindow> window;
    window = std::make_unique<SceneSoundWindow>(*set);
    return window.get();
}

// ---- Sound players and the sound column's page ------------------------------

class ColumnPlayer : public SoundColumnPlayer {
public:
    explicit ColumnPlayer(SoundTrack& track) : player_(&track) {}
    void play() override { player_.play(); }
    void stop() override { player_.stop(); }

private:
    DirectSoundPlayer player_;
};

class PlaybackEnd : public PlaybackListener {
public:
    void all_stopped() override {
        if (listener_ != nullptr) listener_();
    }
    void (*listener_)() = nullptr;
};

PlaybackEnd& playback_end() {
    static PlaybackEnd end;
    return end;
}

void install_players() {
    SoundPlayerServices services;
    services.make = [](SoundTrack& track) -> std::unique_ptr<SoundColumnPlayer> {
        return std::make_unique<ColumnPlayer>(track);
    };
    services.stop_all = &stop_all_sounds;
    services.playing_count = &playing_count;
    services.set_end_listener = [](void (*listener)()) {
        // The function is stored before the listener is installed, so an end reported at once
        // finds it. Passing null also removes the listener from the playback side.
        playback_end().listener_ = listener;
        set_playback_listener(listener != nullptr ? &playback_end() : nullptr);
    };
    install_sound_player_services(services);
}

// The column types' pages: the sound column's, with a view of each inspected
// sound track (the exposure-sheet window's views are not there yet).
class ProgramColumnPages : public ColumnTypePages {
public:
    InspectorPage* page_of(SubColumn* track) override {
        return dynamic_cast<SoundSubColumn*>(track) != nullptr ? &inspector() : nullptr;
    }
    void inspect(const std::vector<SubColumn*>& tracks) override {
        std::vector<std::unique_ptr<SoundSubColumnView>> views;
        for (SubColumn* entry : tracks) {
            auto* column = dynamic_cast<Column*>(entry);
            // A whole column stands for all of its sub-columns; another entry stands for itself.
            // Tracks that are not sound add no view.
            for (SubColumn* t : column != nullptr ? column->all_sub_columns() : std::vector<SubColumn*>{entry})
                if (auto* sound = dynamic_cast<SoundSubColumn*>(t))
                    views.push_back(std::make_unique<SoundSubColumnView>(sound));
        }
        // With no sound tracks before or now there is nothing to change, and the inspector need
        // not be made. When the old list is not empty the update still runs, so that the page is
        // told to show none.
        if (views.empty() && views_.empty()) return;
        std::vector<SoundSubColumnView*> shown;
        for (const auto& v : views) shown.push_back(v.get());
        // The inspector is moved to the new views while the old ones still exist; the assignment
        // below then destroys those. Moving the vector does not move the views, so the raw
        // pointers in shown stay valid.
        inspector().update(shown);
        views_ = std::move(views);
    }

private:
    SoundColumnInspector& inspector() {
        // Kept for the process, as the pages the inspector window holds are.
        static SoundColumnInspector* one = new SoundColumnInspector;
        return *one;
    }
    std::vector<std::unique_ptr<SoundSubColumnView>> views_;
};

// ---- The multiplane window ---------------------------------------------------

// The multiplane window's frame in the program: an MDI child titled by the
// window, with the frame field of its dialog bar over the glyph window that
// shows the diagram.
class MultiplaneMdiFrame : public QORObject, public MultiplaneFrameSeam {
public:
    MultiplaneMdiFrame() : frame_(new QMdiSubWindow), field_(new QLineEdit), view_(new CanvasHostWidget) {
        WindowRegistry::instance().insert(WindowRegistry::kWindows, this);
        // Closing only hides the frame. Deleting it would leave frame_, field_ and view_ dangling,
        // and this object is kept for the process.
        frame_->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* client = new QWidget;
        auto* column = new QVBoxLayout(client);
        field_->setObjectName("Frame");
        column->addWidget(field_);
        view_->setObjectName("Diagram");
        column->addWidget(view_, 1);
        view_->set_graphic_canvas(&diagram_.canvas());
        diagram_.canvas().attach(nullptr);
        frame_->setWidget(client);
        frame_->resize(420, 260);
        frame_->hide();
        window_ = std::make_unique<MultiplaneWindow>(*this, diagram_, 4.0 / 3.0);
        diagram_.set_window(window_.get());
        // toInt gives 0 for text that is not a number, so the window receives 0 in that case.
        QObject::connect(field_, &QLineEdit::editingFinished, field_,
                         [this] { window_->frame_field_edited(field_->text().toInt()); });
    }

    void set_title(const QORString& title) override { frame_->setWindowTitle(QString::fromUtf8(title.c_str())); }
    void set_frame_field(int shown) override { field_->setText(QString::number(shown)); }
    void show_window() override {
        // The frame may have been taken out of an earlier application's area, so it joins the
        // present one before it is shown.
        keep_in_program_area(frame_);
        window_->refresh_frame_field();
        frame_->show();
        frame_->raise();
    }
    void hide_window() override { frame_->hide(); }
    // With the windows: the camera's scene may have closed; the view follows
    // the current frame and rebuilds what changed.
    void update() override {
        const int serial = window_->shown_serial();
        if (serial < 0) return;
        // The camera is looked for by serial number and not through a pointer, which could belong
        // to a scene already deleted. When it is in no open scene the column interface is told to
        // drop it.
        if (!camera_open(serial)) {
            MPCameraColumnUI::instance().set_camera(nullptr);
            return;
        }
        // Rebuilt once shown, so that the diagram is fitted to the size it
        // shows, which the canvas may not have been told yet.
        if (!frame_->isVisible()) return;
        GlyphGraphicCanvas& canvas = diagram_.canvas();
        if (canvas.inq_device_width() != view_->width() || canvas.inq_device_height() != view_->height())
            canvas.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(view_->width(), view_->height())));
        SceneWindowSet* set = program_app() != nullptr ? program_app()->scene_window_set() : nullptr;
        // frame_changed is called only for a real change: with the scene and the view both at 12
        // nothing happens, and with the scene at 13 the view is moved. A current frame of 0 or
        // less is ignored.
        if (set != nullptr && window_->view() != nullptr && set->current_frame() > 0 &&
            set->current_frame() != window_->view()->frame())
            window_->view()->frame_changed(set->current_frame());
        window_->update(false);
    }
    int frame_count() const override {
        QORScene* scene = program_app() != nullptr ? program_app()->current_scene() : nullptr;
        return scene != nullptr && scene->xsheet() != nullptr ? scene->xsheet()->frame_count() : 0;
    }
    void set_current_frame(int frame) override {
        if (SceneWindowSet* set = program_app() != nullptr ? program_app()->scene_window_set() : nullptr)
            set->set_current_frame(frame, true, true);
    }

    // Without a cover sheet there are no trims and the number passes through unchanged, here and
    // in to_full.
    int to_trimmed(int frame) const override { return trims() != nullptr ? trims()->to_trimmed(frame) : frame; }
    int to_full(int shown) const override { return trims() != nullptr ? trims()->to_full(shown) : shown; }

    MultiplaneWindow* window() const { return window_.get(); }
    QMdiSubWindow* frame() const { return frame_; }
    MPGlyphCanvas& diagram() { return diagram_; }

private:
    static TrimmedXSheetConverter* trims() {
        return trims_of(program_app() != nullptr ? program_app()->current_scene() : nullptr);
    }
    static bool camera_open(int serial) {
        if (program_app() == nullptr) return false;
        // Every window set is searched and not just the current one, so the window keeps its
        // camera while another scene is in front.
        for (SceneWindowSet* set : program_app()->window_sets()) {
            CNodeGraph* graph = set->scene() != nullptr ? set->scene()->graph() : nullptr;
            if (graph == nullptr) continue;
            ListWalker w(graph->nodes());
            while (w.next() != nullptr)
                if (auto* camera = dynamic_cast<CNodeMPCamera*>(static_cast<CNode*>(w.current())))
                    if (camera->serial() == serial) return true;
        }
        return false;
    }

    QMdiSubWindow* frame_;
    QLineEdit* field_;
    CanvasHostWidget* view_;
    MPGlyphCanvas diagram_;
    std::unique_ptr<MultiplaneWindow> window_;
};

MultiplaneMdiFrame* multiplane_frame(bool create) {
    // Kept for the process, as the camera's column interface that points at it is.
    static MultiplaneMdiFrame* one = nullptr;
    // With create false the caller learns whether a frame exists without making one, which release
    // and the diagram lookup rely on.
    if (one == nullptr && create) one = new MultiplaneMdiFrame;
    return one;
}

// Tools > Phoneme Configuration: the one form, kept for the process, shown in
// the running program's frame with the program's configuration.
class PhonemeConfigCommand : public QORAppCommand {
public:
    static constexpr int kCode = 740;
    // A reference to the static pointer, so that execute can fill it and release_linked_interfaces
    // can test it without making the form.
    static PhonemeConfigWindow*& window() {
        static PhonemeConfigWindow* one = nullptr;
        return one;
    }
    void execute(QORApp_PBC&) override {
        // The first run makes the form in the current area; later runs may find it outside any
        // area, hence the join below.
        if (window() == nullptr) window() = new PhonemeConfigWindow(program_area());
        PhonemeConfigWindow& w = *window();
        QMdiSubWindow* frame = w.window() ? w.window()->frame() : nullptr;
        keep_in_program_area(frame);
        // The program's configuration is copied into the form on each run, so values left from an
        // earlier showing are overwritten; refresh comes after it so that the new values are
        // shown.
        w.config() = *phoneme_config();
        w.refresh();
        w.show();
        if (frame != nullptr) frame->raise();
    }
};

}  // namespace

MultiplaneWindow* program_multiplane_window() { return multiplane_frame(true)->window(); }

MPGlyphCanvas* program_multiplane_diagram() {
    MultiplaneMdiFrame* f = multiplane_frame(false);
    return f != nullptr ? &f->diagram() : nullptr;
}

namespace {
// The node panel: kept for the process, it joins each application's frame.
RepositoryPanel& repository_panel() {
    // Receives the function and not its result, so the panel can ask for the area of whichever
    // application is running.
    static auto* panel = new RepositoryPanel(&program_area);
    return *panel;
}
}  // namespace

void register_linked_interfaces(KaldraApp& app) {
    // Set first, because things installed below find the application through it.
    program_app() = &app;
    // Canvases whose flags ask for OpenGL get it where a context can be made.
    register_opengl_canvas_delegate();
    register_glyph_canvas_control();
    install_vector_ui_services();
    register_vector_import_command(app);
    register_sound_commands(app, &current_sound_window);
    SoundSubColumnView::register_view();
    install_players();
    static ProgramColumnPages column_pages;
    InspectorManager::install_column_pages(&column_pages);
    reg_register_ui();
    multiplane_register_ui();
    // Only the maker function is handed over; the multiplane window itself is made when that is
    // first called.
    MPCameraColumnUI::install_window_maker(&program_multiplane_window);
    static DWTransformEditorRegistrar transform_editors;
    multiplane_register_editors();
    perspective_register_ui();
    ripple_register_node_editors();
    static ColCorrectInterfaceRegistrar colcorrect_interface;
    // A colour-correction edit redraws the corrected node interactively.
    install_ccorrector_drawing_update({[](CNode* node) {
                                           // The application is looked up when the edit happens
                                           // and not captured, so a callback left installed after
                                           // release does nothing.
                                           if (KaldraApp* a = program_app()) a->begin_drawing_update(node);
                                       },
                                       [] {
                                           if (KaldraApp* a = program_app()) {
                                               a->redraw_drawing_window();
                                               a->end_drawing_update();
                                           }
                                       }});
    filters_register_ui();
    // The ink-and-paint interface half, after the core half the node types started.
    InkPaintUIPlugin inkpaint_interface(app);
    // Static, since the application is given its address as the handler for code 740.
    static PhonemeConfigCommand phoneme_config_command;
    app.register_command(&phoneme_config_command, PhonemeConfigCommand::kCode);
    SceneGraphToolkit::install_toolbar();
    install_node_panel(&repository_panel());
    // The node-type interface modules, in this order: raster image, then universal.
    RasterImageRegistrar raster_image_module;
    // The module objects live only to the end of this function: nothing but their construction is
    // used, in the order of declaration, and they are destroyed in reverse.
    UniversalModuleRegistrar universal_module;
}

void release_linked_interfaces() {
    release_levels_ui();
    inkpaint_palette_release_ui();
    // The panel and the two frames are taken out without being deleted; the next registration
    // finds the same objects.
    repository_panel().leave_frame();
    if (MultiplaneMdiFrame* f = multiplane_frame(false)) leave_program_area(f->frame());
    if (PhonemeConfigWindow* w = PhonemeConfigCommand::window(); w && w->window()) leave_program_area(w->window()->frame());
    // Cleared last; from here program_area gives null and the colour-correction callbacks do
    // nothing.
    program_app() = nullptr;
}
