/*
 * Runs the program's start and end, its scripted screenshots, the rendering of the current scene
 * and the sample scene on disk. open_at_start queues a scene and commands on the UI loop and then
 * sets opened_; from there idle polls until the drawing windows have stopped rendering, saves the
 * main frame and the visible child windows, and quits. The steps object given to the base class
 * registers the linked interfaces that the destructor releases.
 */
#include "KaldraProgram.h"

#include "ParameterGraphPanel.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPixmap>
#include <QTimer>

#include "AlertHandler.h"
#include "FileRequester.h"
#include "FileUtils.h"
#include "FrameClient.h"
#include "InfoWindow.h"
#include "LinkedInterfaces.h"
#include "ProgressPanel.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QORFrameWin.h"
#include "RenderCommand.h"
#include "SampleScene.h"
#include "SceneFrameRender.h"
#include "GlyphRedrawQueue.h"
#include "SceneWindowSet.h"
#include "QORWindow.h"
#include "WindowPrimitives.h"
#include "ScreenInfo.h"

void KaldraProgramSteps::register_node_types(bool) { render_command_start_up(); }

void KaldraProgramSteps::construct_registrars() {
    if (auto* kaldra = dynamic_cast<KaldraApp*>(app)) register_linked_interfaces(*kaldra);
}

void KaldraProgramSteps::probe_display() {
    if (app) app->probe_display(qt_screen_info());
}

// The base class receives the address of steps_, and app is filled in only after its constructor
// has returned; the steps that use app do nothing while it is null.
KaldraProgram::KaldraProgram(PlatformApp* platform) : KaldraApp(platform, &steps_) { steps_.app = this; }

KaldraProgram::~KaldraProgram() {
    // The run's graph window goes while the main frame that holds it is still there.
    ParameterGraphPanel::discard_instance();
    release_linked_interfaces();
}

void KaldraProgram::show_about(const AboutInfo& about) {
    static InfoWindow* info = new InfoWindow;
    info->set_name_line(QString::fromUtf8(about.app_name.c_str()));
    info->set_version_line(QString::fromUtf8(about.product.c_str()));
    info->set_date_line(QString::fromUtf8(about.build.c_str()));
    info->run();
}

void KaldraProgram::open_at_start(const std::string& path, const std::string& screenshot,
                                  const std::vector<int>& commands) {
    screenshot_ = screenshot;
    // The arguments are captured by copy, since the posted function may run after this call has
    // returned. An empty path opens nothing, but the commands are still posted.
    post_to_ui([this, path, commands] {
        if (!path.empty()) {
            set_wait_cursor(true);
            open_path(QORString(path.c_str()));
            set_wait_cursor(false);
        }
        for (int id : commands) main_frame()->post_command(id);
        // Queued behind the commands on the frame (posted functions would run first).
        QMetaObject::invokeMethod(main_frame(), [this] { opened_ = true; }, Qt::QueuedConnection);
    });
}

namespace {
// How long a screenshot waits for the drawing windows' renders.
constexpr qint64 kRenderWaitMs = 10000;
// How long no render may be under way before the shot.
constexpr qint64 kQuietMs = 1000;

bool drawing_windows_rendering(const std::vector<SceneWindowSet*>& sets) {
    for (SceneWindowSet* set : sets)
        if (set->drawing_seam() && set->drawing_seam()->rendering()) return true;
    return false;
}

// "Drawing Window - sample" gives "drawing-window".
std::string window_slug(const QString& title) {
    std::string slug;
    // Only the part before the first dash separator is kept. Each run of other characters becomes
    // one dash, and none leads or trails, so Scene Graph gives scene-graph. A title with no
    // letters or digits gives window.
    for (QChar c : title.section(QStringLiteral(" - "), 0, 0).trimmed()) {
        if (c.isLetterOrNumber())
            slug += static_cast<char>(c.toLower().toLatin1());
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug.empty() ? std::string("window") : slug;
}
}  // namespace

std::vector<std::string> window_screenshot_paths(const std::string& main_shot, const std::vector<std::string>& titles) {
    const std::size_t dot = main_shot.rfind('.');
    const std::size_t slash = main_shot.rfind('/');
    // A dot counts only after the last slash: out.d/shot has no extension and gets .png, while
    // out/shot.png splits into out/shot and .png.
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_extension ? main_shot.substr(0, dot) : main_shot;
    const std::string extension = has_extension ? main_shot.substr(dot) : ".png";
    std::vector<std::string> paths;
    for (const std::string& t : titles) {
        // With shot.png and two windows titled XSheet the paths are shot-xsheet.png and
        // shot-xsheet-2.png.
        std::string path = stem + "-" + window_slug(QString::fromStdString(t)) + extension;
        // Two windows of one kind are told apart by their order.
        for (int n = 2; std::find(paths.begin(), paths.end(), path) != paths.end(); ++n)
            path = stem + "-" + window_slug(QString::fromStdString(t)) + "-" + std::to_string(n) + extension;
        paths.push_back(path);
    }
    return paths;
}

bool KaldraProgram::save_window_screenshots() {
    QMdiArea* area = main_frame() ? main_frame()->mdi_area() : nullptr;
    if (!area) return true;
    std::vector<QWidget*> shown;
    std::vector<std::string> names;
    // A scene's windows by their kind (their titles change as they work),
    // any other window by its title.
    for (SceneWindowSet* set : window_sets()) {
        const std::pair<const char*, SceneWindow*> kinds[] = {
            {"XSheet", &set->xsheet_window()}, {"Scene Graph", &set->graph_window()},
            {"Drawing Window", &set->drawing_window()}};
        for (const auto& [kind, w] : kinds) {
            WindowPrimitives* platform = w->window ? w->window->platform_window() : nullptr;
            QWidget* native = platform ? platform->native_window() : nullptr;
            // shown and names grow together, since the paths below are matched to the widgets by
            // index.
            if (native && native->isVisible()) shown.push_back(native), names.emplace_back(kind);
        }
    }
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->isVisible() && std::find(shown.begin(), shown.end(), w) == shown.end())
            shown.push_back(w), names.push_back(w->windowTitle().toStdString());
    const std::vector<std::string> paths = window_screenshot_paths(screenshot_, names);
    bool saved = true;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A failed file is reported and the rest are still written; the result is false if one
        // failed.
        if (shown[i]->grab().save(QString::fromStdString(paths[i]), "PNG")) continue;
        std::cerr << "kaldra: the screenshot could not be written to " << paths[i] << "\n";
        saved = false;
    }
    return saved;
}

void KaldraProgram::idle() {
    KaldraApp::idle();
    if (!opened_ || screenshot_.empty() || shot_taken_) return;
    // The drawing windows show their rendered frame first (or the wait runs
    // out): no render to come for a while, so that the last one is painted.
    if (!shot_clock_.isValid()) shot_clock_.start();
    // The quiet time starts again at each pass that finds a render under way. If the last one is
    // seen at 3000 ms the shot comes at about 4000; with renders that never stop it comes at about
    // 10000.
    if (!quiet_clock_.isValid() || drawing_windows_rendering(window_sets())) quiet_clock_.start();
    if (quiet_clock_.elapsed() < kQuietMs && shot_clock_.elapsed() < kRenderWaitMs) {
        // The windows act on what changed (a view moved by a resize renders again).
        update_all_windows();
        // Polls again after 50 ms; the main frame as context drops the timer if the frame goes
        // first.
        QTimer::singleShot(50, main_frame(), [this] { idle(); });
        return;
    }
    // Set before processEvents below, which can deliver another idle call that would otherwise
    // take the shot twice.
    shot_taken_ = true;
    // Canvases damaged by a late resize of the frame are drawn and shown.
    GlyphRedrawQueue::instance().flush();
    QCoreApplication::processEvents();
    const bool saved = main_frame() && main_frame()->grab().save(QString::fromStdString(screenshot_), "PNG") &&
                       save_window_screenshots();
    if (!saved) {
        std::cerr << "kaldra: the screenshot could not be written to " << screenshot_ << "\n";
        std::cerr.flush();
        process_exit()(1);
        return;
    }
    exit_app();
    post_quit();  // someone kept the program from quitting: end the loop anyway
}

// batch changes only the requester's title; both ways render frames 1 to the last within this
// call, with the progress panel running.
void KaldraProgram::render_current_scene(bool batch) {
    QORScene* scene = current_scene();
    if (!scene) return;
    const int frames = scene->frame_count();
    if (frames < 1) {
        alert(QORMessage("kaldraapp/NothingToRender"));
        return;
    }
    SaveFileRequester requester(batch ? "Render (Batch)" : "Render (Local)");
    static const char* const kTypes[] = {"tif", "tga", nullptr};
    requester.set_file_types(QORStringSet(kTypes));
    std::string leaf = scene->name().leaf_name().c_str();
    // my.scene suggests my_####.tif, and a scene with an empty leaf name Untitled_####.tif; a leaf
    // that is just .scene is left whole by the length test.
    if (leaf.size() > 6 && leaf.compare(leaf.size() - 6, 6, ".scene") == 0) leaf.resize(leaf.size() - 6);
    const std::string name = (leaf.empty() ? std::string("Untitled") : leaf) + "_####.tif";
    if (!requester.run_single(nullptr, name.c_str())) return;
    const std::string pattern = SceneFrameRender::pattern_for(requester.first_selected_path().c_str());
    ProgressPanel& progress = progress_panel();
    progress.start(0.0f);
    set_wait_cursor(true);
    const SceneFrameRender::Outcome done =
        SceneFrameRender::run(*scene, pattern, 1, frames, kRenderDefaultWidth, &progress);
    set_wait_cursor(false);
    progress.stop();
    const std::string frame = std::to_string(done.failed_frame);
    // A write failure is reported first, with its file; otherwise a failed frame of 0 means that
    // there is nothing to report.
    if (done.write_failed)
        alert(QORMessage("render/WriteFailed", MessageText(frame.c_str()), MessageText(done.file.c_str())));
    else if (done.failed_frame != 0)
        alert(QORMessage("render/RenderFailed", MessageText(frame.c_str())));
}

std::string kaldra_user_data_dir() {
    // Only an absolute path is taken from either variable; an empty result tells the caller that
    // there is no usable folder.
    const char* env = std::getenv("XDG_DATA_HOME");
    if (env && env[0] == '/') return std::string(env) + "/kaldra";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/kaldra";
    return "";
}

std::string kaldra_sample_scene_path() {
    const std::string dir = kaldra_user_data_dir();
    if (dir.empty()) {
        std::cerr << "kaldra: no home folder for the sample scene\n";
        return "";
    }
    const std::string scene = dir + "/sample.scene";
    // A scene is a directory; one that is already there is returned untouched, so changes saved in
    // it survive the next start.
    if (is_directory(QORString(scene.c_str()))) return scene;
    std::string error;
    // The folder comes first, as the scene is written inside it. If making it fails, error is
    // still empty and the message ends at the path.
    if (make_directory_path(QORString(dir.c_str()), 0755) != 0 || !write_sample_scene(scene, error)) {
        std::cerr << "kaldra: the sample scene could not be written to " << scene
                  << (error.empty() ? "" : ": ") << error << "\n";
        return "";
    }
    return scene;
}
