#include "RenderCommand.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>

#include "CNodeCategory.h"
#include "ColourManagedBitmapProvider.h"
#include "ColourManager.h"
#include "ImageNodeLibrary.h"
#include "InkPaintPlugin.h"
#include "QORCamera.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderScene.h"
#include "StructuralNodeLibrary.h"

namespace {

constexpr int kDefaultWidth = 720;
constexpr int kMaxSide = 16384;
constexpr int kMaxFrame = 1000000;

std::string text(const QORMessage& m) { return m.text.c_str(); }
std::string number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A whole number from 1 to max, digits only.
bool parse_count(const std::string& s, int max, int& value) {
    if (s.empty() || s.size() > 9) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > max) return false;
    value = static_cast<int>(v);
    return true;
}

bool parse_pair(const std::string& s, char separator, int max, int& a, int& b, bool& has_second) {
    const size_t at = s.find(separator);
    has_second = at != std::string::npos;
    if (!has_second) return parse_count(s, max, a);
    return parse_count(s.substr(0, at), max, a) && parse_count(s.substr(at + 1), max, b);
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Where the pattern's '#' run lies in its file name: false unless there is exactly one.
bool hash_run(const std::string& pattern, size_t& start, size_t& length) {
    const size_t slash = pattern.rfind('/');
    const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    if (pattern.find('#') < leaf) return false;
    start = pattern.find('#', leaf);
    if (start == std::string::npos) return false;
    size_t end = pattern.find_first_not_of('#', start);
    if (end == std::string::npos) end = pattern.size();
    if (pattern.find('#', end) != std::string::npos) return false;
    length = end - start;
    return true;
}

bool known_extension(const std::string& pattern) {
    for (const char* ext : {".tif", ".TIF", ".tiff", ".TIFF", ".tga", ".TGA"}) {
        const std::string e(ext);
        if (pattern.size() > e.size() && pattern.compare(pattern.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

}  // namespace

bool parse_render_arguments(const std::vector<std::string>& args, RenderCommandOptions& options,
                            std::string& error) {
    options = RenderCommandOptions();
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--frames" || a == "--size") {
            if (i + 1 >= args.size()) {
                error = text(QORMessage("render/MissingValue", MessageText(a.c_str())));
                return false;
            }
            const std::string& v = args[++i];
            bool two = false;
            if (a == "--frames") {
                if (!parse_pair(v, '-', kMaxFrame, options.first_frame, options.last_frame, two) ||
                    (two && options.last_frame < options.first_frame)) {
                    error = text(QORMessage("render/BadFrames", MessageText(v.c_str())));
                    return false;
                }
                if (!two) options.last_frame = options.first_frame;
            } else {
                if (!parse_pair(v, 'x', kMaxSide, options.width, options.height, two)) {
                    error = text(QORMessage("render/BadSize", MessageText(v.c_str())));
                    return false;
                }
                if (!two) options.height = 0;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            error = text(QORMessage("render/UnknownOption", MessageText(a.c_str())));
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        error = text(QORMessage("render/MissingArguments"));
        return false;
    }
    options.scene = positional[0];
    options.output = positional[1];
    size_t start = 0, length = 0;
    if (!hash_run(options.output, start, length)) {
        error = text(QORMessage("render/BadPattern", MessageText(options.output.c_str())));
        return false;
    }
    if (!known_extension(options.output)) {
        error = text(QORMessage("render/BadExtension", MessageText(options.output.c_str())));
        return false;
    }
    return true;
}

std::string frame_file_name(const std::string& pattern, int frame) {
    size_t start = 0, length = 0;
    if (!hash_run(pattern, start, length)) return pattern;
    std::string digits = std::to_string(frame);
    if (digits.size() < length) digits.insert(0, length - digits.size(), '0');
    return pattern.substr(0, start) + digits + pattern.substr(start + length);
}

void render_command_start_up() {
    static const bool done = [] {
        register_categories(true);
        image_nodes_start_up();
        structural_nodes_start_up();
        ink_paint_plugin_start_up();
        if (ColourManager* manager = ColourManager::instance()) install_bitmap_providers(*manager);
        return true;
    }();
    (void)done;
}

int run_render_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RenderCommandOptions o;
    std::string error;
    if (!parse_render_arguments(args, o, error)) {
        err << error << "\n" << text(QORMessage("render/Usage")) << "\n";
        return 2;
    }
    std::error_code ec;
    // Loading a scene makes its folder the working folder: a relative output
    // pattern must name the folder it named when the command started.
    if (const auto absolute = std::filesystem::absolute(o.output, ec); !ec) o.output = absolute.string();
    if (!std::filesystem::is_directory(o.scene, ec)) {
        err << text(QORMessage("render/SceneNotFound", MessageText(o.scene.c_str()))) << "\n";
        return 1;
    }
    const std::string folder = folder_of(o.output);
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        err << text(QORMessage("render/OutputFolder", MessageText(folder.c_str()))) << "\n";
        return 1;
    }

    render_command_start_up();
    // Not read-only: image cells bind to their files only in a writable sheet.
    // The command never saves, and loading writes nothing.
    std::unique_ptr<QORScene> scene(QORScene::load(false, o.scene.c_str(), nullptr, 1));
    if (!scene) {
        err << text(QORMessage("render/SceneUnreadable", MessageText(o.scene.c_str()))) << "\n";
        return 1;
    }
    const int frames = scene->frame_count();
    int first = o.first_frame, last = o.last_frame;
    if (first == 0) {
        first = 1;
        last = frames;
    }
    if (frames < 1 || last > frames) {
        err << text(QORMessage("render/RangeOutside", MessageText(std::to_string(first).c_str()),
                               MessageText(std::to_string(last).c_str()),
                               MessageText(std::to_string(frames).c_str())))
            << "\n";
        return 1;
    }

    const int width = o.width > 0 ? o.width : kDefaultWidth;
    int height = o.height;
    if (height == 0) {
        const double a = scene->camera() != nullptr ? scene->camera()->aspect_ratio() : 1.0;
        const double ratio = std::isfinite(a) && a > 0 ? a : 1.0;
        height = static_cast<int>(std::lround(width / ratio));
        if (height < 1) height = 1;
        if (height > kMaxSide) height = kMaxSide;
    }
    RenderScene driver(scene.get(), width, height, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();

    using clock = std::chrono::steady_clock;
    const clock::time_point all = clock::now();
    for (int frame = first; frame <= last; ++frame) {
        const clock::time_point start = clock::now();
        std::unique_ptr<QORPixmap> image(driver.render_frame(frame, nullptr, 1));
        if (!image) {
            err << text(QORMessage("render/RenderFailed", MessageText(std::to_string(frame).c_str()))) << "\n";
            return 1;
        }
        const std::string file = frame_file_name(o.output, frame);
        if (!image->write_file(file.c_str(), 1, 0.0, 0)) {
            err << text(QORMessage("render/WriteFailed", MessageText(std::to_string(frame).c_str()),
                                   MessageText(file.c_str())))
                << "\n";
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        out << text(QORMessage("render/FrameDone", MessageText(std::to_string(frame).c_str()),
                               MessageText(number(ms, 1).c_str()), MessageText(file.c_str())))
            << std::endl;
    }
    const double secs = std::chrono::duration<double>(clock::now() - all).count();
    const int count = last - first + 1;
    out << text(QORMessage("render/Summary", MessageText(std::to_string(count).c_str()),
                           MessageText(number(secs, 2).c_str()),
                           MessageText(number(secs > 0 ? count / secs : 0.0, 1).c_str())))
        << std::endl;
    return 0;
}
