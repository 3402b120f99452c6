// The render program run as a process, the way a script or a terminal runs
// it: with a standard input that stays open and is never written, stopped by
// signals, and without its data folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CNodeInkPaint.h"
#include "ColourCodes.h"
#include "FileUtils.h"
#include "PaintedLevel.h"
#include "QORScene.h"
#include "RenderCommand.h"
#include "SampleScene.h"
#include "SceneBuilder.h"
#include "TempFolder.h"
#include "XSheet.h"

extern char** environ;

namespace {

using Args = std::vector<std::string>;
using namespace std::chrono_literals;

// The program, started with a pipe as its standard input that this side holds
// open and never writes, its output and error output kept in files.
class Program {
public:
    Program(const std::string& program, const Args& args, const TempFolder& dir)
        : out_file_(dir.file("stdout.txt")), err_file_(dir.file("stderr.txt")) {
        int in[2];
        if (::pipe(in) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addopen(&actions, 1, out_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        input_ = in[1];
    }
    ~Program() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) ::close(input_);
    }
    bool started() const { return pid_ > 0; }
    void signal(int number) const { ::kill(pid_, number); }
    // Waits for the end; false when it has not come within the time given (the
    // program is then killed).
    bool wait(std::chrono::seconds limit = 120s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    int exit_status() const { return exit_status_; }
    std::string out() const { return TempFolder::contents(out_file_); }
    std::string err() const { return TempFolder::contents(err_file_); }

private:
    std::string out_file_, err_file_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool ended_ = false;
    int exit_status_ = -1;
};

std::string render_program() { return std::string(program_folder_text()) + "/kaldra-render"; }

// Entries of a folder, names only, hidden ones included.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The sample writer takes no option for its folder: help is answered, other
// options are refused, and neither leaves a folder named after the option.
TEST(SampleProgram, OptionsAreNeverTakenForTheFolder) {
    struct Case {
        Args args;
        int status;
        bool usage_on_output;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, true}, {{"-h"}, 0, true}, {{"--frames"}, 2, false}, {{}, 2, false}, {{"a", "b"}, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        TempFolder dir;
        const std::string program = std::string(program_folder_text()) + "/kaldra-make-sample";
        // The program starts in the test's folder (the working folder may be
        // one an earlier case has removed: then the programs' folder is ours).
        std::error_code ec;
        std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (ec) cwd = program_folder_text();
        std::filesystem::current_path(dir.path);
        Program p(program, c.args, dir);
        const bool started = p.started(), ended = started && p.wait();
        std::filesystem::current_path(cwd);
        ASSERT_TRUE(started);
        ASSERT_TRUE(ended);
        EXPECT_EQ(p.exit_status(), c.status);
        EXPECT_EQ(p.out().find("usage: kaldra-make-sample") == 0, c.usage_on_output) << p.out();
        if (!c.usage_on_output) {
            EXPECT_EQ(p.err().find("usage: kaldra-make-sample"), 0u) << p.err();
        }
        EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
    }
}

class RenderProgram : public testing::Test {
protected:
    void SetUp() override {
        render_command_start_up();
        std::filesystem::create_directory(dir.file("out"));
    }
    // The sample scene, of nodes the program knows, saved.
    std::string sample_scene() {
        const std::string folder = dir.file("sample.scene");
        std::string error;
        EXPECT_TRUE(write_sample_scene(folder, error)) << error;
        return folder;
    }
    TempFolder dir;
};

// A colour model without its side data must be updated before use: the
// question is answered Cancel at once, and shown with its answer.
TEST_F(RenderProgram, AQuestionIsAnsweredWithoutWaitingForInput) {
    std::string error;
    const std::string model = dir.file("m.crm"), level = dir.file("L.lvl");
    auto picture = [](int) {
        PaintedPicture p;
        p.width = 8, p.height = 6;
        p.line.assign(48, 255);
        p.region.assign(48, 1);
        p.region_codes = {SysTransparent, painted_code(1)};
        p.ink_code = painted_code(1);
        return p;
    };
    ASSERT_TRUE(write_colour_model(model, "M", {QORColour(1, 0, 0)}, error)) << error;
    ASSERT_TRUE(write_painted_level(level, "L", model, {1}, picture, 60, -4, -3, error)) << error;
    QORScene scene;
    scene.xsheet()->adopt_frame_count(1);
    SceneBuilder build(scene);
    CNodeInkPaint* node = build.painted_level(level);
    ASSERT_NE(node, nullptr);
    scene.graph()->set_output_node(node);
    const std::string scene_dir = dir.file("painted");
    ASSERT_TRUE(scene.store(scene_dir.c_str(), QORScene::kText));
    ASSERT_TRUE(std::filesystem::remove(model + "/kvd"));

    Program run(render_program(), {scene_dir, dir.file("out/p.#.tif")}, dir);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait(60s)) << "the command waits for an answer on its open standard input";
    EXPECT_EQ(run.exit_status(), 1);
    const std::string err = run.err();
    EXPECT_NE(err.find("Update Required: The colour model was made by an earlier version"), std::string::npos) << err;
    EXPECT_NE(err.find("  --> Update [1], Cancel [2] > 2 (unattended)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("The scene folder " + scene_dir + " cannot be read as a scene."), std::string::npos);
    EXPECT_EQ(err.find('\a'), std::string::npos);
    EXPECT_EQ(run.out(), "");
    EXPECT_TRUE(entries(dir.file("out")).empty());
}

// A process's command line, empty once it has gone: a process ending while
// it is read fails the read (ESRCH), which a file stream throws from.
std::string command_line(const std::string& proc_dir) {
    std::string out;
    const int fd = ::open((proc_dir + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(got));
    ::close(fd);
    return got < 0 ? std::string() : out;
}

// The processes whose command line holds the text, other than this one.
int processes_naming(const std::string& text) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || name == std::to_string(::getpid())) continue;
        std::string cmdline = command_line(e.path().string());
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos) ++n;
    }
    return n;
}

// Either signal stops the run between frames, one process or several: the
// frames written stay, under their names, nothing of the frames in progress
// is left, and no worker goes on.
TEST_F(RenderProgram, ASignalStopsTheRunAndSaysHowManyFramesWereWritten) {
    const std::string scene_dir = sample_scene();
    struct Case {
        int number;
        Args jobs;
    } cases[] = {{SIGINT, {}}, {SIGTERM, {}}, {SIGTERM, {"--jobs", "1"}}, {SIGINT, {"--jobs", "3"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << testing::PrintToString(c.jobs));
        const std::string out = dir.file("out");
        for (const std::string& name : entries(out)) std::filesystem::remove(out + "/" + name);
        // Large frames, so that the signal comes while there are frames to go.
        Args args{scene_dir, out + "/s.####.tif", "--size", "2400"};
        args.insert(args.end(), c.jobs.begin(), c.jobs.end());
        Program run(render_program(), args, dir);
        ASSERT_TRUE(run.started());
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!std::filesystem::exists(out + "/s.0001.tif") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        run.signal(c.number);
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(run.exit_status(), 128 + c.number);
        const std::vector<std::string> left = entries(out);
        ASSERT_FALSE(left.empty());
        ASSERT_LT(left.size(), size_t{kSampleFrames});
        for (size_t i = 0; i < left.size(); ++i)
            EXPECT_EQ(left[i], frame_file_name("s.####.tif", static_cast<int>(i) + 1));
        const std::string said = "Stopped by a signal: " + std::to_string(left.size()) + " of " + std::to_string(kSampleFrames) + " frames written";
        EXPECT_NE(run.err().find(said), std::string::npos) << run.err();
        EXPECT_EQ(run.out().find("frames rendered"), std::string::npos);
        EXPECT_EQ(processes_naming(out + "/s.####.tif"), 0);
    }
}

// The catalogue of texts lives in the data folder beside the program; without
// it the command says where it looked and renders nothing.
TEST_F(RenderProgram, WithoutItsDataFolderNothingIsRendered) {
    const std::string scene_dir = sample_scene();
    std::filesystem::create_directory(dir.file("bin"));
    const std::string program = dir.file("bin/kaldra-render");
    std::error_code ec;
    std::filesystem::create_hard_link(render_program(), program, ec);
    if (ec) std::filesystem::copy_file(render_program(), program, ec);
    ASSERT_FALSE(ec) << ec.message();
    for (const Args& args : {Args{scene_dir, dir.file("out/f.#.tif")}, Args{"--help"}}) {
        Program run(program, args, dir);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(run.exit_status(), 1);
        EXPECT_NE(run.err().find("the data folder " + dir.file("bin/data") + " lacks kuvra.msg"), std::string::npos)
            << run.err();
        EXPECT_EQ(run.err().find("demo CD"), std::string::npos);
        EXPECT_EQ(run.out(), "");
        EXPECT_TRUE(entries(dir.file("out")).empty());
    }
}

}  // namespace
