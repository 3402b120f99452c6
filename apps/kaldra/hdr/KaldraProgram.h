// The application object as the kaldra program runs it: the shell with the
// node families of scenes, the about box, the scene opened at start-up and
// the screenshot switch. Tests make one in the test process.
#pragma once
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
    KaldraProgramSteps steps_;
    std::string screenshot_;
    bool opened_ = false;
    bool shot_taken_ = false;
};

// $XDG_DATA_HOME/kaldra, or ~/.local/share/kaldra; "" without a home folder.
std::string kaldra_user_data_dir();
// The bundled sample scene in the user's data folder, written when missing;
// "" with the reason on standard error when it cannot be.
std::string kaldra_sample_scene_path();
