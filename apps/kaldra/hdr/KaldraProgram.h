// The application object as the kaldra program runs it: the shell with the
// node families of scenes, the about box, the scene opened at start-up and
// the screenshot switch. Tests make one in the test process.
#pragma once
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "KaldraApp.h"

// The node families scenes are made of, as the render command has them; the
// display probe needs the real screen.
class KaldraProgramSteps : public KaldraStartupSteps {
public:
    QORApp* app = nullptr;
    void register_node_types(bool) override;
    // The interface libraries the program links.
    void construct_registrars() override;
    void probe_display() override;
};

class KaldraProgram : public KaldraApp {
public:
    explicit KaldraProgram(PlatformApp* platform = current_platform_app());
    ~KaldraProgram() override;

    void show_about(const AboutInfo& about) override;
    // Opens the scene from the event loop, once the frame is up, then posts
    // the commands so that they act on it; the screenshot waits for the idle
    // update after them.
    void open_at_start(const std::string& path, const std::string& screenshot, const std::vector<int>& commands);
    // True once the scene and the commands posted with it were handled.
    bool opened() const { return opened_; }
    void idle() override;

    // Render (Batch) and Render (Local): the first frame's file chosen in a
    // requester, then every frame of the current scene written with the Stop
    // button of the progress panel; a failure is reported.
    bool renders_scenes() const override { return true; }
    void render_current_scene(bool batch) override;

private:
    // Each visible window of the main frame beside the main screenshot.
    bool save_window_screenshots();

    KaldraProgramSteps steps_;
    QElapsedTimer shot_clock_, quiet_clock_;
    std::string screenshot_;
    bool opened_ = false;
    bool shot_taken_ = false;
};

// The files of the windows' screenshots beside the main one: the window's
// kind (or its title up to " - ") after the main file's stem ("out/kaldra-sample.png"
// and "Drawing Window" give "out/kaldra-sample-drawing-window.png").
std::vector<std::string> window_screenshot_paths(const std::string& main_shot, const std::vector<std::string>& titles);

// $XDG_DATA_HOME/kaldra, or ~/.local/share/kaldra; "" without a home folder.
std::string kaldra_user_data_dir();
// The bundled sample scene in the user's data folder, written when missing;
// "" with the reason on standard error when it cannot be.
std::string kaldra_sample_scene_path();
