#include "RenderCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>

#include "AlertHandler.h"
#include "ArithmeticLibrary.h"
#include "CNodeCategory.h"
#include "CNodeRasterImage.h"
#include "ColCorrectLibrary.h"
#include "ColourManagedBitmapProvider.h"
#include "ColourManager.h"
#include "FileLocator.h"
#include "FileUtils.h"
#include "FiltersLibrary.h"
#include "FrameStaging.h"
#include "FrameWorkers.h"
#include "GradientLibrary.h"
#include "ImageNodeLibrary.h"
#include "InkPaintPlugin.h"
#include "LibraryChatter.h"
#include "MultiplanePlugin.h"
#include "OrderPlugin.h"
#include "TiltPlugin.h"
#include "ProcessEnv.h"
#include "QORCamera.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderInterrupt.h"
#include "RegImageNames.h"
#include "RegPlugin.h"
#include "RenderScene.h"
#include "RippleLibrary.h"
#include "StructuralNodeLibrary.h"
#include "VectorLighting.h"
#include "VectorPluginLibrary.h"

#ifndef KALDRA_RENDER_VERSION
#define KALDRA_RENDER_VERSION "0"
#endif

namespace {

constexpr int kDefaultWidth = kRenderDefaultWidth;
constexpr int kMaxSide = 16384;
constexpr int kMaxFrame = 1000000;
constexpr int kMaxJobs = 256;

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

// Whether the pattern ends in the extension (given in lower case), in any case.
bool ends_in(const std::string& pattern, const char* ext) {
    const size_t n = std::char_traits<char>::length(ext);
    if (pattern.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = pattern[pattern.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

bool known_extension(const std::string& pattern) {
    return ends_in(pattern, ".tif") || ends_in(pattern, ".tiff") || ends_in(pattern, ".tga");
}

// The catalogue cannot say that its own files are missing, and ends the
// process at its first lookup when they are: so they are looked for first.
bool data_folder_complete(std::ostream& err) {
    const std::string folder = data_directory();
    for (const char* file : {"kuvra.msg", "render.msg"}) {
        const std::string path = folder + "/" + file;
        if (::access(path.c_str(), R_OK) != 0) {
            err << "kaldra-render: the data folder " << folder << " lacks " << file
                << "; it must lie beside the program, as the build leaves it.\n";
            return false;
        }
    }
    return true;
}

// Names each file the scene uses but that is not there; the load goes on
// without it, and fails if it cannot.
class ReportingLocator : public FileLocator {
public:
    explicit ReportingLocator(std::ostream& err) : err_(err) {}
    QORString locate(const QORString& path, const QORString&, bool* missing) override {
        err_ << text(QORMessage("render/MissingFile", MessageText(path))) << "\n";
        if (missing) *missing = true;
        return "";
    }
    QORString check(const QORString& path, const QORString& prompt, bool* missing) override {
        return file_exists(path) ? path : locate(path, prompt, missing);
    }

private:
    std::ostream& err_;
};

// The command line the libraries' messages name the program by.
void record_command_line(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"kaldra-render"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    set_cmdline_args(static_cast<int>(argv.size()), argv.data());
}

int render(const RenderCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace

bool parse_render_arguments(const std::vector<std::string>& args, RenderCommandOptions& options,
                            std::string& error) {
    options = RenderCommandOptions();
    // Asking for help is answered whatever else the line holds.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            options.help = true;
            return true;
        }
        if (a == "--version") {
            options.version = true;
            return true;
        }
    }
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--frames" || a == "--size" || a == "--jobs") {
            if (i + 1 >= args.size()) {
                error = text(QORMessage("render/MissingValue", MessageText(a.c_str())));
                return false;
            }
            const std::string& v = args[++i];
            bool two = false;
            if (a == "--jobs") {
                if (!parse_count(v, kMaxJobs, options.jobs)) {
                    error = text(QORMessage("render/BadJobs", MessageText(v.c_str())));
                    return false;
                }
            } else if (a == "--frames") {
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

int render_output_height(const QORScene& scene, int width) {
    const double a = scene.camera() != nullptr ? scene.camera()->aspect_ratio() : 1.0;
    const double ratio = std::isfinite(a) && a > 0 ? a : 1.0;
    return static_cast<int>(std::clamp(std::lround(width / ratio), 1L, static_cast<long>(kMaxSide)));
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
        colcorrect_plugin_start_up();
        arithmetic_plugin_start_up();
        filters_plugin_start_up();
        gradient_plugin_start_up();
        vector_plugin_start_up();
        register_vector_lighting_conversion();
        order_plugin_start_up();
        reg_plugin_start_up();
        set_reg_image_name_lookup([](CNode& n, int f) { auto* r = dynamic_cast<CNodeRasterImage*>(&n); return r ? r->image_name_at(f) : QORString(); });
        ripple_plugin_start_up();
        multiplane_plugin_start_up();
        perspective_plugin_start_up();
        if (ColourManager* manager = ColourManager::instance()) install_bitmap_providers(*manager);
        return true;
    }();
    (void)done;
}

int run_render_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Every message of the run goes through diag, on err's buffer: err may be
    // std::cerr, which the libraries' program errors are kept off.
    std::ostream diag(err.rdbuf());
    record_command_line(args);
    if (!data_folder_complete(diag)) return 1;
    // No one answers: a question read from standard input would wait for ever.
    UnattendedAlertHandler unattended(diag);
    ScopedAlertHandler installed(&unattended);

    RenderCommandOptions o;
    std::string error;
    if (!parse_render_arguments(args, o, error)) {
        diag << error << "\n" << text(QORMessage("render/Usage")) << "\n";
        return 2;
    }
    if (o.help) {
        out << text(QORMessage("render/Usage")) << std::endl;
        return 0;
    }
    if (o.version) {
        out << "kaldra-render " KALDRA_RENDER_VERSION << std::endl;
        return 0;
    }
    const int status = render(o, out, diag);
    diag.flush();
    return status;
}

namespace {

int render(const RenderCommandOptions& options, std::ostream& out, std::ostream& err) {
    RenderCommandOptions o = options;
    std::error_code ec;
    // Loading a scene makes its folder the working folder: a relative output
    // pattern must name the folder it named when the command started.
    if (const auto absolute = std::filesystem::absolute(o.output, ec); !ec) o.output = absolute.string();
    if (!std::filesystem::is_directory(o.scene, ec)) {
        const bool file = std::filesystem::exists(o.scene, ec);
        err << text(QORMessage(file ? "render/SceneNotAFolder" : "render/SceneNotFound",
                               MessageText(o.scene.c_str())))
            << "\n";
        return 1;
    }
    const std::string folder = folder_of(o.output);
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        err << text(QORMessage("render/OutputFolder", MessageText(folder.c_str()))) << "\n";
        return 1;
    }

    render_command_start_up();
    RenderInterrupt interrupt;
    std::unique_ptr<QORScene> scene;
    {
        LibraryChatter quiet;
        // Not read-only: image cells bind to their files only in a writable
        // sheet. The command never saves, and loading writes nothing.
        scene.reset(QORScene::load(false, o.scene.c_str(), new ReportingLocator(err), 1));
    }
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
    const int height = o.height != 0 ? o.height : render_output_height(*scene, width);
    RenderScene driver(scene.get(), width, height, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();

    const int count = last - first + 1;
    int jobs = o.jobs;
    if (jobs == 0) jobs = static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    jobs = std::min(jobs, count);

    // Each frame is written in a hidden folder of this run and then takes its
    // name, so that a stop leaves no partial frame; folders of runs that were
    // killed are swept first.
    FrameStaging::sweep(folder);
    FrameStaging staging;
    // Four slots a worker: a frame that takes longer than its neighbours
    // holds the others back only once they are four frames ahead.
    if (!staging.open(folder, ends_in(o.output, ".tga"), jobs > 1 ? 4 * jobs : 1)) {
        err << text(QORMessage("render/OutputFolder", MessageText(folder.c_str()))) << "\n";
        return 1;
    }

    int written = 0, worker_signal = 0;
    bool failed = false;
    auto stopped = [&] { return interrupt.signal_number() != 0 || worker_signal != 0; };
    // Gives a frame written into the slot its name and says so, frame by
    // frame in order; false when the run ends there.
    auto finish = [&](int frame, FrameOutcome outcome, int slot, double ms) {
        const std::string file = frame_file_name(o.output, frame);
        if (outcome == FrameOutcome::written && !staging.commit(file, slot)) outcome = FrameOutcome::write_failed;
        if (outcome == FrameOutcome::stopped) return false;
        if (outcome == FrameOutcome::render_failed || outcome == FrameOutcome::write_failed) {
            err << (outcome == FrameOutcome::render_failed
                        ? text(QORMessage("render/RenderFailed", MessageText(std::to_string(frame).c_str())))
                        : text(QORMessage("render/WriteFailed", MessageText(std::to_string(frame).c_str()),
                                          MessageText(file.c_str()))))
                << "\n";
            failed = true;
            return false;
        }
        ++written;
        out << text(QORMessage("render/FrameDone", MessageText(std::to_string(frame).c_str()),
                               MessageText(number(ms, 1).c_str()), MessageText(file.c_str())))
            << std::endl;
        return true;
    };
    // The one way a frame is made, here or in a worker.
    auto render_one = [&](int frame, const std::string& path) {
        std::unique_ptr<QORPixmap> image;
        bool stored = false;
        {
            LibraryChatter quiet;
            image.reset(driver.render_frame(frame, &interrupt, 1));
            // The staged frame replaces nothing, so it is written without
            // flushing to disk (a crash loses at most the new frame); one that
            // is to replace a frame already there is flushed before it does.
            UnflushedSaves staged;
            stored = image && interrupt.signal_number() == 0 && image->write_file(path.c_str(), 1, 0.0, 0);
            if (stored && file_exists(QORString(frame_file_name(o.output, frame).c_str())))
                stored = sync_file(QORString(path.c_str())) == 0;
        }
        if (interrupt.signal_number() != 0) return FrameOutcome::stopped;
        if (!image) return FrameOutcome::render_failed;
        return stored ? FrameOutcome::written : FrameOutcome::write_failed;
    };

    using clock = std::chrono::steady_clock;
    const clock::time_point all = clock::now();
    int next = first;
    // Frames up to end, here, one after another; false when the run ends.
    auto one_by_one = [&](int end) {
        for (; next <= end; ++next) {
            if (stopped()) return false;
            const clock::time_point start = clock::now();
            const FrameOutcome outcome = render_one(next, staging.frame_path());
            if (!finish(next, outcome, 0, std::chrono::duration<double, std::milli>(clock::now() - start).count()))
                return false;
        }
        return true;
    };
    // With workers, every frame is theirs: each reads and caches what its own
    // frames need, side by side, rather than all of them waiting on this
    // process's first frame.
    bool going = jobs > 1 || one_by_one(last);
    FrameWorkers workers;
    if (going && next <= last) {
        const int n = std::min(jobs, last - next + 1);
        if (n > 1 && workers.start(n, next, last, staging, err, render_one)) {
            // Reports come as the workers finish; frames take their names in order.
            std::map<int, FrameWorkers::Report> ready;
            while (next <= last && !stopped()) {
                const auto it = ready.find(next);
                if (it == ready.end()) {
                    FrameWorkers::Report report;
                    if (workers.next(report, 100)) ready[report.frame] = std::move(report);
                    continue;
                }
                const FrameWorkers::Report report = std::move(it->second);
                ready.erase(it);
                err << report.messages;
                // A worker stopped by a signal the run did not get (one sent to it alone) stops the run.
                if (report.outcome == FrameOutcome::stopped && interrupt.signal_number() == 0)
                    worker_signal = report.signal != 0 ? report.signal : SIGTERM;
                if (!finish(next, report.outcome, workers.slot_of(next), report.ms)) break;
                workers.release(next);
                ++next;
            }
            workers.stop();
        } else {
            one_by_one(last);
        }
    }
    if (failed) return 1;
    if (const int signal = interrupt.signal_number() != 0 ? interrupt.signal_number() : worker_signal; signal != 0) {
        err << text(QORMessage("render/Stopped", MessageText(std::to_string(written).c_str()),
                               MessageText(std::to_string(count).c_str())))
            << "\n";
        return 128 + signal;
    }
    const double secs = std::chrono::duration<double>(clock::now() - all).count();
    out << text(QORMessage("render/Summary", MessageText(std::to_string(count).c_str()),
                           MessageText(number(secs, 2).c_str()),
                           MessageText(number(secs > 0 ? count / secs : 0.0, 1).c_str())))
        << std::endl;
    return 0;
}

}  // namespace
