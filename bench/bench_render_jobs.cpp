// The render command, run as a program, over the ten-level 1920x1080 scene
// at 1, 2, 4 and 8 jobs: frames per second in wall time of the whole run
// (loading and writing the frames included), each count's speed-up over one
// job and the processor time a frame took, and the peak resident memory of
// the command's largest process over the first 24 and over all 240 frames of
// a longer scene, which should not grow with the run.
// The machine may be shared: its load average is printed beside the figures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileUtils.h"
#include "TempFolder.h"
#include "bench_ten_level_scene.h"

extern char** environ;

namespace {

// The process's peak resident size, 0 when it is gone.
long high_water_kb(pid_t pid) {
    const std::string status = TempFolder::contents("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

// One run of kaldra-render over the scene with the given jobs, its output
// thrown away; false unless it ended well with every frame written. peak_kb: the largest resident
// size of the command or any of its workers; cpu: the seconds of processor
// time they took together.
bool render(const std::string& scene, const std::string& out, int jobs, int frames, long& peak_kb, double& cpu) {
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    std::filesystem::create_directory(out, ec);
    const std::string program = std::string(program_folder_text()) + "/kaldra-render";
    std::vector<std::string> args{program, scene, out + "/f.####.tif", "--jobs", std::to_string(jobs),
                                  "--frames", "1-" + std::to_string(frames), "--size",
                                  std::to_string(kTenLevelWidth) + "x" + std::to_string(kTenLevelHeight)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    // The usage wait4 gives has the processor time of the command and of the
    // workers it waited for; but its peak size starts from this process's own,
    // which a spawned program inherits across exec. So each process's own
    // high-water mark is read while it runs.
    int status = 0;
    rusage usage{};
    peak_kb = 0;
    pid_t ended = 0;
    while ((ended = ::wait4(pid, &status, WNOHANG, &usage)) == 0) {
        peak_kb = std::max(peak_kb, high_water_kb(pid));
        std::istringstream children(TempFolder::contents("/proc/" + std::to_string(pid) + "/task/" +
                                                         std::to_string(pid) + "/children"));
        for (long child = 0; children >> child;) peak_kb = std::max(peak_kb, high_water_kb(static_cast<pid_t>(child)));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended != pid) return false;
    int written = 0;
    for (const auto& e : std::filesystem::directory_iterator(out, ec)) written += e.path().filename().string()[0] == 'f';
    if (written != frames) return false;
    cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string load_average() {
    std::string text = TempFolder::contents("/proc/loadavg");
    const size_t third = text.find(' ', text.find(' ', text.find(' ') + 1) + 1);
    return third == std::string::npos ? "unknown" : text.substr(0, third);
}

struct Figures {
    std::map<int, double> fps;            // by jobs
    std::map<int, double> cpu_ms;         // processor time a frame, by jobs
    std::map<std::pair<int, int>, long> peak_kb;  // by jobs and frames
    std::map<std::pair<int, int>, double> long_fps;
    std::string load_before, load_after;  // 1, 5 and 15 minute load averages
    ~Figures() {
        if (fps.empty() && peak_kb.empty()) return;
        std::printf("\nThe render command over the ten-level scene at %dx%d (wall time; load average %s before, %s "
                    "after, on %ld cores)\n",
                    kTenLevelWidth, kTenLevelHeight, load_before.c_str(), load_average().c_str(),
                    ::sysconf(_SC_NPROCESSORS_ONLN));
        const double one = fps.count(1) ? fps[1] : 0;
        for (const auto& [jobs, value] : fps) {
            std::printf("  %d job%s %6.1f frames/s", jobs, jobs == 1 ? " " : "s", value);
            if (one > 0) std::printf(", %.2f x one job (%.2f x %d)", value / one, value / one / jobs, jobs);
            std::printf("; processor time %.1f ms a frame", cpu_ms[jobs]);
            std::printf("\n");
        }
        for (const auto& [run, kb] : peak_kb)
            std::printf("  peak resident memory over %3d frames of 240 at %d job%s: %.1f MB (%.1f frames/s)\n",
                        run.second, run.first, run.first == 1 ? "" : "s", kb / 1024.0, long_fps[run]);
        std::fflush(stdout);
    }
};
Figures figures;

// The scenes live to the end of the process, as the libraries they use; only
// their folders are removed.
struct Scenes {
    std::map<int, TenLevelScene*> made;
    ~Scenes() {
        std::error_code ec;
        for (const auto& [frames, s] : made) std::filesystem::remove_all(s->dir.file(""), ec);
    }
};

TenLevelScene& scene(int frames) {
    static Scenes scenes;
    TenLevelScene*& s = scenes.made[frames];
    if (s == nullptr) s = new TenLevelScene(false, frames);
    return *s;
}

void BM_RenderCommandJobs(benchmark::State& state) {
    const int jobs = static_cast<int>(state.range(0));
    TenLevelScene& s = scene(24);
    if (!s.ok) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    if (figures.load_before.empty()) figures.load_before = load_average();
    const std::string out = s.dir.file("out");
    double seconds = 0, cpu = 0, all_cpu = 0;
    long peak = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!render(s.folder, out, jobs, 24, peak, cpu)) {
            state.SkipWithError("the render command failed");
            return;
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        all_cpu += cpu;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 24);
    if (seconds > 0) figures.fps[jobs] = double(state.iterations()) * 24 / seconds;
    figures.cpu_ms[jobs] = all_cpu * 1000 / (double(state.iterations()) * 24);
}
BENCHMARK(BM_RenderCommandJobs)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arguments: the frames rendered of the 240-frame scene, from the first, and the jobs.
void BM_RenderCommandMemory(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0)), jobs = static_cast<int>(state.range(1));
    TenLevelScene& s = scene(240);
    if (!s.ok) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    if (figures.load_before.empty()) figures.load_before = load_average();
    const std::string out = s.dir.file("out");
    long peak = 0;
    double cpu = 0, seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!render(s.folder, out, jobs, frames, peak, cpu)) {
            state.SkipWithError("the render command failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (seconds > 0) figures.long_fps[{jobs, frames}] = frames / seconds;
    state.counters["peak_MB"] = peak / 1024.0;
    figures.peak_kb[{jobs, frames}] = peak;
}
BENCHMARK(BM_RenderCommandMemory)
    ->Args({24, 1})
    ->Args({240, 1})
    ->Args({24, 4})
    ->Args({240, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
