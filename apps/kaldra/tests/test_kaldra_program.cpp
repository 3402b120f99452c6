// The program itself: started without a display, commands reach their codes
// and Exit quits with code 0 after flushing what was written; the scene of the
// command line (or the bundled sample) is opened, and a screenshot run saves
// the main window and quits.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "FifoWatchdog.h"
#include "HeaderOStream.h"
#include "QORWindowLayouts.h"
#include "TempFolder.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs in the home folder, which holds the preferences and the data folder.
ProgramRun run_program(const std::string& args, const TempFolder& home) {
    const std::string out = home.file("stdout.txt"), err = home.file("stderr.txt");
    const std::string cmd = "cd '" + home.path + "' && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + home.path +
                            "' XDG_DATA_HOME='" + home.file("data") + "' timeout 60 '" + KALDRA_PROGRAM + "' " +
                            args + " > '" + out + "' 2> '" + err + "'";
    ProgramRun r;
    r.status = std::system(cmd.c_str());
    r.out = file_text(out);
    r.err = file_text(err);
    return r;
}

int exit_code(const ProgramRun& r) { return WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1; }

// The width and height of a PNG file; 0 x 0 when it is not one.
std::pair<int, int> png_size(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b(24);
    if (!in.read(reinterpret_cast<char*>(b.data()), 24)) return {0, 0};
    if (b[0] != 0x89 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G' || std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
        return {0, 0};
    auto be32 = [&b](int at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
    return {be32(16), be32(20)};
}

long long modified_ns(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

const char kFailedToLoad[] = "could not be read.";

}  // namespace

// Each identifier reaches its command as the menu item or the key that sends
// it would: Replay shows its panel, New a second scene's window and Alt+3 the
// frame as the stored layout 3 has it in the screenshot, Save writes the scene
// again, identifiers without a code change nothing, and Exit quits with 0
// before the screenshot, writing the preference stream on its way out. A run
// with no screenshot ends with its Exit too.
TEST(KaldraProgram, MenuAndAcceleratorIdsReachCodesAndExitQuitsWithZero) {
    TempFolder home;
    {
        // Layout 3 holds the main frame in part of the screen; the others leave it maximised.
        std::filesystem::create_directories(home.file("kaldra/Kaldra"));
        QORWindowLayouts layouts;
        layouts.set_frame_rect(3, QORRectangle(0.1, 0.1, 0.6, 0.7));
        layouts.set_maximised(3, false);
        BinaryOStream out(home.file("kaldra/Kaldra/WindowLayouts.LINUX").c_str());
        out << static_cast<const QORObject*>(&layouts);
        out.close();
        ASSERT_EQ(out.error(), 0);
    }
    ProgramRun r = run_program("--screenshot plain.png", home);
    ASSERT_EQ(exit_code(r), 0) << r.err;
    const std::string plain = file_text(home.file("plain.png"));
    ASSERT_GT(png_size(home.file("plain.png")).first, 0);
    const std::string graph = home.file("data/kaldra/sample.scene/Graph");
    const struct {
        const char* ids;
        bool shot_changes, saves;
    } cases[] = {
        {"", false, false},             // the same picture every run
        {"51003,12345", false, false},  // Select All has no code, 12345 is no identifier
        {"51084", true, false},         // Tools > Replay...
        {"57600", true, false},         // Ctrl+N, File > New
        {"57603", false, true},         // Ctrl+S, File > Save
        {"51103", true, false},         // Alt+3, a key alone: layout 3
        {"51104", false, false},        // Alt+4: layout 4, maximised as before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids);
        const long long written = modified_ns(graph);
        ASSERT_GT(written, 0);
        std::filesystem::remove(home.file("shot.png"));
        r = run_program(std::string("--screenshot shot.png --run-ids=") + c.ids, home);
        EXPECT_EQ(exit_code(r), 0) << r.err;
        EXPECT_EQ(r.err.find("kaldra:"), std::string::npos) << r.err;
        ASSERT_GT(png_size(home.file("shot.png")).first, 0);
        EXPECT_EQ(file_text(home.file("shot.png")) != plain, c.shot_changes);
        EXPECT_EQ(modified_ns(graph) != written, c.saves);
    }

    // Exit, Ctrl+Q: the screenshot that would follow it is never taken.
    const std::string mapping = home.file("kaldra/Kaldra/Kaldra.exts_to_path_mapping");
    ASSERT_TRUE(std::filesystem::remove(mapping));
    r = run_program("--screenshot exit.png --run-ids=51001", home);
    EXPECT_EQ(exit_code(r), 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(home.file("exit.png")));
    EXPECT_TRUE(std::filesystem::exists(mapping)) << "the quit wrote the preference stream";

    // Shown with alerts as dialogs: nothing quits but the Exit at the end of
    // the list (replay, layout 3 and Undo, with nothing to undo, print nothing).
    r = run_program("--run-ids=51084,51103,57643,51001", home);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_EQ(r.out, "");
}

// The sample scene is written into the data folder when it is missing, opened,
// and left alone by the next run; a scene named on the command line is opened
// the same way; a scene that cannot be read alerts (unattended: on standard
// error) and the program stays up to take its screenshot. The screenshot's
// relative name is taken in the starting folder, though reading a scene moves
// the working folder.
TEST(KaldraProgram, ScreenshotRunOpensTheSampleOrTheNamedScene) {
    TempFolder home;
    const std::string sample = home.file("data/kaldra/sample.scene");

    ProgramRun r = run_program("--screenshot first.png", home);
    EXPECT_EQ(exit_code(r), 0) << r.err;
    EXPECT_EQ(r.err.find(kFailedToLoad), std::string::npos) << r.err;
    ASSERT_TRUE(std::filesystem::is_directory(sample));
    EXPECT_TRUE(std::filesystem::is_directory(sample + ".levels"));
    const auto [w, h] = png_size(home.file("first.png"));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    const long long written = modified_ns(sample + "/Graph");
    ASSERT_GT(written, 0);

    struct Case {
        std::string args, shot;
        bool alerts;
    } cases[] = {
        {"--screenshot again.png", "again.png", false},
        {"'" + sample + "' --screenshot named.png", "named.png", false},
        {"--screenshot missing.png '" + home.file("missing.scene") + "'", "missing.png", true},
        {"'" + home.path + "' --screenshot not-a-scene.png", "not-a-scene.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        r = run_program(c.args, home);
        EXPECT_EQ(exit_code(r), 0) << r.err;
        EXPECT_EQ(r.err.find(kFailedToLoad) != std::string::npos, c.alerts) << r.err;
        EXPECT_GT(png_size(home.file(c.shot)).first, 0);
    }
    EXPECT_NE(r.err.find("The scene " + std::filesystem::path(home.path).filename().string() + " could not be read."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(modified_ns(sample + "/Graph"), written);
}

// The commands act on the opened scene before the shot: Replay puts its panel
// with the scene's first frame into the main window.
TEST(KaldraProgram, CommandsOfAScreenshotRunActOnTheOpenedScene) {
    TempFolder home;
    ProgramRun r = run_program("--screenshot plain.png", home);
    ASSERT_EQ(exit_code(r), 0) << r.err;
    r = run_program("--screenshot replay.png --run-ids=51084", home);
    ASSERT_EQ(exit_code(r), 0) << r.err;
    EXPECT_EQ(png_size(home.file("replay.png")), png_size(home.file("plain.png")));
    EXPECT_TRUE(file_text(home.file("replay.png")) != file_text(home.file("plain.png"))) << "the replay panel is shown";
}

// FIFOs at every preference and layout path are passed by: the program
// starts and quits without waiting, saying that the mapping could not be
// written.
TEST(KaldraProgram, FifosAtThePreferencePathsHoldUpNeitherStartNorExit) {
    TempFolder home;
    const std::string folder = home.file("kaldra/Kaldra");
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (const char* leaf : {"Kaldra.pref", "Kaldra.exts_to_path_mapping", "WindowLayouts.LINUX", ".ColorPrefs.nt",
                             ".ColorPrefs", "RenderPrefs"})
        paths.push_back(folder + "/" + leaf);
    FifoWatchdog fifos(paths, std::chrono::seconds(20));
    ASSERT_TRUE(fifos.made());
    // A screenshot run, so that alerts go to standard error; it quits after the shot.
    const ProgramRun r = run_program("--screenshot fifo.png", home);
    EXPECT_FALSE(fifos.fired()) << "the program waited on a FIFO";
    EXPECT_EQ(exit_code(r), 0) << r.err;
    EXPECT_NE(r.err.find("An error occurred while writing the file " + folder + "/Kaldra.exts_to_path_mapping."),
              std::string::npos)
        << r.err;
}

TEST(KaldraProgram, BadCommandLinesAreRefusedWithTheUsage) {
    TempFolder home;
    for (const char* args : {"--nonsense", "--screenshot", "a.scene b.scene"}) {
        SCOPED_TRACE(args);
        const ProgramRun r = run_program(args, home);
        EXPECT_EQ(exit_code(r), 2);
        EXPECT_NE(r.err.find("usage: kaldra"), std::string::npos) << r.err;
    }
    // Nothing was started: no sample scene was written.
    EXPECT_FALSE(std::filesystem::exists(home.file("data")));
}
