// The application's preference files: colour and render preferences written
// and read back, unreadable files giving no object, and the lightened colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "KaldraColourPrefs.h"
#include "KaldraRenderPrefs.h"
#include "TempFolder.h"

TEST(AppPrefs, ColourPrefsRoundTripAndClearModified) {
    TempFolder dir;
    KaldraColourPrefs prefs;
    EXPECT_TRUE(prefs.modified());
    prefs.set_colour(5, QORColour(0.1, 0.2, 0.3));
    prefs.set_selected_frames_colour(QORColour(0.4, 0.5, 0.6));
    prefs.set_auto_column_order(false);
    const std::string path = dir.file(".ColorPrefs.nt");
    ASSERT_TRUE(prefs.write_file(path.c_str()));
    EXPECT_FALSE(prefs.modified());
    auto back = KaldraColourPrefs::read_file(path.c_str());
    ASSERT_TRUE(back);
    for (int n = 0; n < KaldraColourPrefs::kColours; ++n) EXPECT_EQ(back->colour_at(n, false), prefs.colour_at(n, false)) << n;
    EXPECT_FALSE(back->auto_column_order());
    EXPECT_FALSE(back->modified());
}

TEST(AppPrefs, UnreadableFilesGiveNoObject) {
    TempFolder dir;
    const std::string junk = dir.file("junk");
    std::FILE* f = std::fopen(junk.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("@QOR-BIN:not really", f);
    std::fclose(f);
    for (const std::string& path : {junk, dir.file("missing")}) {
        EXPECT_FALSE(KaldraColourPrefs::read_file(path.c_str())) << path;
        EXPECT_FALSE(KaldraRenderPrefs::read_file(path.c_str())) << path;
    }
    // A file of another class is no colour preferences.
    KaldraRenderPrefs render;
    render.set_setting(7);
    const std::string other = dir.file("RenderPrefs");
    ASSERT_TRUE(render.write_file(other.c_str()));
    EXPECT_FALSE(KaldraColourPrefs::read_file(other.c_str()));
    auto back = KaldraRenderPrefs::read_file(other.c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->setting(), 7);
}

TEST(AppPrefs, LightenedColoursMoveAFifthTowardsWhite) {
    KaldraColourPrefs prefs;
    prefs.set_colour(0, QORColour(1.0, 1.0, 1.0));
    prefs.set_colour(1, QORColour(0.0, 0.0, 0.0));
    EXPECT_EQ(prefs.colour_at(0, true), QORColour(1.0, 1.0, 1.0));
    EXPECT_EQ(prefs.colour_at(1, true), QORColour(0.2, 0.2, 0.2));
    EXPECT_EQ(prefs.colour_at(11, false), QORColour());
}
