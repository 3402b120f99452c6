// The command-line render: reads its arguments, loads a scene folder and
// writes a frame range through the scene render driver to TIFF or Targa files,
// several frames at once by worker processes, each frame named in order.
// It runs unattended: questions get their declining answer, and every message
// for the user goes to the error stream.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

struct RenderCommandOptions {
    std::string scene;
    // The frame file name with one run of '#' standing for the frame number,
    // padded with zeros to the run's length.
    std::string output;
    int first_frame = 0;  // 0: the whole sheet
    int last_frame = 0;
    int width = 0;   // 0: 720
    int height = 0;  // 0: from the camera's shape
    int jobs = 0;    // frames rendered side by side, each by its own process; 0: one a core
    bool help = false;     // --help or -h: print the usage, render nothing
    bool version = false;  // --version
};

// Fills options from the arguments (those after the program name); false with
// a message in error when they are wrong. --help, -h and --version, wherever they
// stand, set their flag and nothing else.
bool parse_render_arguments(const std::vector<std::string>& args, RenderCommandOptions& options, std::string& error);

// The file name of the frame: the pattern's '#' run replaced by the number.
std::string frame_file_name(const std::string& pattern, int frame);

class QORScene;
// The output width when none is given, and the height that goes with a width:
// the scene camera's shape (square without a usable camera), 1 to 16384.
constexpr int kRenderDefaultWidth = 720;
int render_output_height(const QORScene& scene, int width);

// The node libraries and bitmap providers a render needs; once per process.
void render_command_start_up();

// The whole program: usage, version, progress and summary on out, every other
// message on err. 0 on success, 2 for bad arguments, 1 when the data folder,
// the scene, the range or the output fails, and 128 + the signal's number when
// SIGINT or SIGTERM stops it (the frames written so far are kept).
int run_render_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
