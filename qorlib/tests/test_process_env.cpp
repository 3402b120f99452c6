/*
 * Checks what a process reports about itself and its surroundings: camera ratios, task name, user
 * and host names, the interactive flag and the preferences folder. Expected values come from fixed
 * tables, from system calls made beside the tested function, or from environment variables set
 * just before. The command line arguments and the interactive flag persist between calls, so the
 * tests that set them clear them again before ending. The folder tests share a fixture that saves
 * two environment variables and restores them afterwards.
 */
#include <gtest/gtest.h>

#include "FileUtils.h"
#include "ProcessEnv.h"
#include "support/TempFolder.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(ProcessEnv, CameraRatios) {
    struct Row {
        CameraType type;
        double ratio;
    } rows[] = {
        {0, 1.0},   {1, 48.0 / 35.0}, {2, 4.0 / 3.0}, {3, 16.0 / 9.0}, {4, 1.66},  {5, 1.85},  {6, 2.2},
        {7, 2.2},   {8, 2.2},         {9, 2.4},       {10, 2.55},      {11, 2.65}, {12, 2.76}, {13, 2.77},
    };
    // One capture spans the whole table, so a message for any valid type fails the check below.
    testing::internal::CaptureStderr();
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(inq_ratio_for_camera(r.type), r.ratio) << r.type;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(inq_ratio_for_camera(3), 16.0 / 9.0);
    EXPECT_EQ(inq_ratio_for_camera(1), 1.3714285714285714);

    // These are the values just past each end of the table, 0 to 13. Capture restarts for each, so
    // each must produce its own message as well as the fallback ratio 1.0.
    for (CameraType bad : {14, -1}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(inq_ratio_for_camera(bad), 1.0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "\\qorlib\\misc\\src\\production_standards(60): Unrecognised CameraType in inq_ratio_for_camera\n");
    }
}

TEST(ProcessEnv, TaskNameComesFromTheFirstArgument) {
    struct Row {
        const char* arg0;
        const char* task;
    } rows[] = {
        {"/x/y/kaldra", "kaldra"},
        {"C:\\apps\\kaldra.exe", "kaldra.exe"},
        {"kaldra", "kaldra"},
        {"/mixed\\sep/tool.bin", "tool.bin"},
        {"", ""},
    };
    // The name starts after the last separator of either kind, so "/mixed\\sep/tool.bin" gives
    // "tool.bin". An extension stays, and an empty first argument gives an empty name without the
    // warning.
    for (const auto& r : rows) {
        const char* argv[] = {r.arg0, "--flag"};
        set_cmdline_args(2, argv);
        testing::internal::CaptureStdout();
        EXPECT_EQ(cmdline_task_name(), r.task) << r.arg0;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }

    set_cmdline_args(0, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(cmdline_task_name(), "An unnamed task");
    EXPECT_EQ(cmdline_task_name(), "An unnamed task");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "You forgot to call set_cmdline_args(argc, argv)!\n"
              "You forgot to call set_cmdline_args(argc, argv)!\n")
        << "the warning comes on every call";

    // The arguments are copied: the caller's buffer may change afterwards.
    char changing[] = "/bin/first";
    char* argv[] = {changing};
    set_cmdline_args(1, argv);
    // Index 5 is the 'f' of "first"; had only the pointer been kept, the name would now read
    // "Xirst".
    changing[5] = 'X';
    EXPECT_EQ(cmdline_task_name(), "first");
    set_cmdline_args(0, nullptr);
}

TEST(ProcessEnv, UserAndComputerNames) {
    struct passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(user_name(), pw->pw_name);

    char host[256] = {};
    // Passing one byte less keeps the final zero in place, since gethostname need not terminate a
    // name it cuts short.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string lower(host);
    // Without the cast to unsigned char, a negative char would be undefined behaviour in tolower.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const QORString name = computer_name();
    EXPECT_EQ(name, lower.c_str());
    for (const char* p = name.c_str(); *p; ++p) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*p))) << name.c_str();
}

TEST(ProcessEnv, InteractiveFlag) {
    EXPECT_FALSE(is_interactive());
    set_interactive(true);
    EXPECT_TRUE(is_interactive());
    set_interactive(false);
    EXPECT_FALSE(is_interactive());
    EXPECT_EQ(temp_folder(), temp_directory());
}

// Sets environment variables for one test and puts the old values back.
class PrefsFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body but TearDown still runs; saved is then empty,
        // so it changes nothing.
        ASSERT_FALSE(root.empty());
        save("HOME");
        save("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        // A variable that was absent is removed rather than set to "", because the two states
        // differ for code that reads it.
        for (auto& [name, value] : saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    void save(const char* name) {
        const char* v = std::getenv(name);
        // The value is copied because a later setenv may invalidate the pointer from getenv.
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    // Must stay above root, which is initialised from folder.path; members are built in order of
    // declaration.
    TempFolder folder;
    const std::string root = folder.path;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(PrefsFolderTest, FolderIsPerUserUnderTheConfigHome) {
    ::setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
    EXPECT_EQ(user_prefs_dir(), (root + "/cfg/kaldra").c_str());

    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // not absolute: ignored
    EXPECT_EQ(user_prefs_dir(), (root + "/.config/kaldra").c_str());
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(user_prefs_dir(), (root + "/.config/kaldra").c_str());
    EXPECT_EQ(user_prefs_dir().text()[0], '/') << "never a shared temporary folder";
}

TEST_F(PrefsFolderTest, MakeCreatesTheFolderAndItsParentsOnce) {
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", root.c_str(), 1);
    const std::string prefs = root + "/.config/kaldra";
    ASSERT_TRUE(make_user_prefs_dir());
    struct stat st {};
    ASSERT_EQ(::stat(prefs.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0700, 0700u);
    // Mask 0022 covers the write bits of group and others; their read and search bits are left
    // open, so both 0700 and 0755 pass.
    EXPECT_EQ(st.st_mode & 0022, 0u) << "not writable by others";

    ::chmod(prefs.c_str(), 0700);
    // The mode was just set to exactly 0700, so a second call that changed permissions would show
    // in the next check.
    EXPECT_TRUE(make_user_prefs_dir()) << "an existing folder is fine";
    ASSERT_EQ(::stat(prefs.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "and is left as it is";

    // A file where the folder should be cannot hold preferences.
    ::setenv("XDG_CONFIG_HOME", (root + "/other").c_str(), 1);
    // Only the parent is made, leaving the name kaldra free for a plain file.
    fs::create_directory(root + "/other");
    { std::FILE* f = std::fopen((root + "/other/kaldra").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    EXPECT_FALSE(make_user_prefs_dir());
}

}  // namespace
