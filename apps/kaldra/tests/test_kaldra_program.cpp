// The program itself: started without a display, commands reach their codes
// and Exit quits with code 0 after flushing what was written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TempFolder.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
};

ProgramRun run_program(const std::string& args, const TempFolder& home) {
    const std::string out = home.file("stdout.txt");
    const std::string cmd = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + home.path + "' timeout 60 '" +
                            KALDRA_PROGRAM + "' " + args + " > '" + out + "' 2>/dev/null";
    ProgramRun r;
    r.status = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    r.out = s.str();
    return r;
}

}  // namespace

TEST(KaldraProgram, MenuAndAcceleratorIdsReachCodesAndExitQuitsWithZero) {
    TempFolder home;
    // Replay, the layout recall of Alt+3, Undo, then Exit.
    const ProgramRun r = run_program("--run-ids=51084,51103,57643,51001", home);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    // Every code has its handler now: replay and Undo have nothing to act on
    // and layout 3 is not stored, so nothing is printed.
    EXPECT_EQ(r.out, "");
    // Written by a preference stream and there after the exit: the quit flushed it.
    std::ifstream mapping(home.path + "/kaldra/Kaldra/Kaldra.exts_to_path_mapping");
    EXPECT_TRUE(mapping.good());
}
