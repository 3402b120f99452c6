// The interpreter's start-up as a process sees it: the banner byte for byte,
// the prologue taken from the preferences folder before the data folder, the
// alert when neither has one, and files whose paths hold the characters a
// string literal escapes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "TempFolder.h"

namespace startup_cases {

const std::string kBanner = "Starting QORScript server v4.40 " + std::string(22, '.') + " ok.\n\n";

// What psrun (at `program`) prints, with its preferences under `config`.
std::string run(const std::string& program, const std::string& config, const std::string& args) {
    const std::string command = "XDG_CONFIG_HOME='" + config + "' '" + program + "' " + args + " 2>&1 < /dev/null";
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PSStartUp, PrologueFromPreferencesBeforeData) {
    TempFolder dir;
    const std::string prefs = dir.path + "/config/kaldra/PSInit";
    write(prefs, "/fromprefs 1 def\n");
    EXPECT_EQ(run(PSRUN, dir.path + "/config", "-e '/fromprefs where {pop (prefs)} {(data)} ifelse ='"),
              kBanner + "Taking QPS prologue from " + prefs + "\nprefs");
    // Without one in the preferences, the data folder's.
    const std::string data = std::filesystem::path(PSRUN).parent_path().string() + "/data/PSInit";
    EXPECT_EQ(run(PSRUN, dir.path + "/none", "-e 'languagelevel ='"),
              kBanner + "Taking QPS prologue from " + data + "\n2");
}

TEST(PSStartUp, MissingPrologueAlertsOnceAndRunsGoOn) {
    TempFolder dir;
    // A copy of the driver beside a data folder without the prologue.
    const std::string lonely = dir.path + "/bin/psrun";
    std::filesystem::create_directories(dir.path + "/bin/data");
    std::filesystem::copy_file(PSRUN, lonely);
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(PSRUN).parent_path() / "data"))
        if (e.path().filename() != "PSInit")
            std::filesystem::create_symlink(std::filesystem::absolute(e.path()), dir.path + "/bin/data/" + e.path().filename().string());
    const std::string out = run(lonely, dir.path + "/config", "-e '1 2 add ='");
    ASSERT_EQ(out.compare(0, kBanner.size(), kBanner), 0) << out;
    const std::string rest = out.substr(kBanner.size());
    EXPECT_NE(rest.find(dir.path + "/config/kaldra"), std::string::npos) << rest;
    EXPECT_NE(rest.find(dir.path + "/bin/data"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("Taking QPS prologue"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("unknown message"), std::string::npos) << rest;
    EXPECT_EQ(rest.substr(rest.size() - 1), "3");
}

TEST(PSStartUp, FilePathsWithParenthesesAndBackslashes) {
    TempFolder dir;
    const std::string path = dir.path + "/a(b)c\\d.ps";
    write(path, "(ran) =\n");
    const std::string out = run(PSRUN, dir.path, "'" + path + "'");
    EXPECT_EQ(out.substr(out.size() - 3), "ran") << out;
}

}  // namespace startup_cases
