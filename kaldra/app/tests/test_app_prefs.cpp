// The application's preference files: colour and render preferences written
// and read back, unreadable files giving no object, and the lightened colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "AlertHandler.h"
#include "FifoWatchdog.h"
#include "FileSizeLimit.h"
#include "KaldraColourPrefs.h"
#include "KaldraRenderPrefs.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"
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

// A FIFO where a preference file should be gives no object, at once.
TEST(AppPrefs, AFifoIsNoPreferenceFileAndIsNotWaitedOn) {
    TempFolder dir;
    const std::string colours = dir.file(".ColorPrefs.nt"), render = dir.file("RenderPrefs");
    FifoWatchdog fifos({colours, render});
    ASSERT_TRUE(fifos.made());
    EXPECT_FALSE(KaldraColourPrefs::read_file(colours.c_str()));
    EXPECT_FALSE(KaldraRenderPrefs::read_file(render.c_str()));
    EXPECT_FALSE(fifos.fired()) << "a read waited on a FIFO";
}

// A preference file that cannot be written whole alerts with the stream's
// report naming it, and the file written before stays as it was.
TEST(AppPrefs, AFailedSaveAlertsAndKeepsTheOldFile) {
    TempFolder dir;
    const std::string colours = dir.file(".ColorPrefs.nt"), render = dir.file("RenderPrefs");
    KaldraColourPrefs colour_prefs;
    KaldraRenderPrefs render_prefs;
    ASSERT_TRUE(colour_prefs.write_file(colours.c_str()));
    ASSERT_TRUE(render_prefs.write_file(render.c_str()));
    auto text = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string old_colours = text(colours), old_render = text(render);
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    colour_prefs.set_colour(3, QORColour(1, 0, 0));
    render_prefs.set_setting(9);
    {
        FileSizeLimit full;
        EXPECT_FALSE(colour_prefs.write_file(colours.c_str()));
        EXPECT_FALSE(render_prefs.write_file(render.c_str()));
    }
    ASSERT_EQ(alerts.texts.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const std::string& file = i == 0 ? colours : render;
        const std::string report = QORMessage("stream/WritingError", MessageText(file.c_str())).text.c_str();
        EXPECT_EQ(alerts.texts[i].rfind(report, 0), 0u) << alerts.texts[i];
    }
    EXPECT_EQ(text(colours), old_colours);
    EXPECT_EQ(text(render), old_render);
}

TEST(AppPrefs, LightenedColoursMoveAFifthTowardsWhite) {
    KaldraColourPrefs prefs;
    prefs.set_colour(0, QORColour(1.0, 1.0, 1.0));
    prefs.set_colour(1, QORColour(0.0, 0.0, 0.0));
    EXPECT_EQ(prefs.colour_at(0, true), QORColour(1.0, 1.0, 1.0));
    EXPECT_EQ(prefs.colour_at(1, true), QORColour(0.2, 0.2, 0.2));
    EXPECT_EQ(prefs.colour_at(11, false), QORColour());
}

namespace {
// Colour n of the fixtures: red n/20, then 0.5, 0.25, opaque.
QORColour fixture_colour(int n) { return QORColour(n / 20.0, 0.5, 0.25); }

std::string fixture_colours(int families) {
    std::string text;
    char buf[64];
    auto add = [&](int n) {
        std::snprintf(buf, sizeof buf, "%f 0.500000 0.250000 1.000000 ", n / 20.0);
        text += buf;
    };
    for (int n = 0; n < families; ++n) add(n);
    add(KaldraColourPrefs::kSelectedColumns);
    add(KaldraColourPrefs::kSelectedFrames);
    return text;
}
}  // namespace

// Older colour files as their versions wrote them: eight family colours from
// 92 on, the layout shotbox after 101, auto column order after 102, option 2
// from 112 and option 3 only after 113. What a version lacks takes its
// default, and colour 8 of an eight-colour file stays transparent black.
TEST(AppPrefs, OlderColourFileVersions) {
    const std::string shotbox = "#WindowLayoutShotbox{\n0 \n}\n";
    struct Case {
        int version;
        std::string tail;  // after the colours
        bool auto_order, option2, option3;
    };
    const Case cases[] = {
        {92, "\n", true, false, false},
        {101, "\n", true, false, false},
        {112, shotbox + "0 1 \n", false, true, false},
        {113, shotbox + "1 1 \n", true, true, false},
        {142, shotbox + "0 0 1 \n", false, false, true},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const int families = c.version >= 142 ? 9 : 8;
        const std::string bytes = "@QOR-ASCII:" + std::to_string(c.version) + "\n0 #KaldraColourPrefs{\n" +
                                  fixture_colours(families) + c.tail + "}\n";
        const std::string path = dir.write("v" + std::to_string(c.version), bytes);
        auto prefs = KaldraColourPrefs::read_file(path.c_str());
        ASSERT_TRUE(prefs) << c.version;
        for (int n = 0; n < families; ++n) EXPECT_EQ(prefs->colour_at(n, false), fixture_colour(n)) << c.version << " " << n;
        if (families == 8) {
            EXPECT_EQ(prefs->colour_at(8, false), QORColour()) << c.version;
        }
        EXPECT_EQ(prefs->selected_columns_colour(), fixture_colour(9)) << c.version;
        EXPECT_EQ(prefs->selected_frames_colour(), fixture_colour(10)) << c.version;
        EXPECT_EQ(prefs->auto_column_order(), c.auto_order) << c.version;
        EXPECT_EQ(prefs->option2(), c.option2) << c.version;
        EXPECT_EQ(prefs->option3(), c.option3) << c.version;
        EXPECT_FALSE(prefs->modified()) << c.version;
        EXPECT_EQ(prefs->layout_shotbox().list().count(), 0) << c.version;
    }
}

// A layout shotbox read with entries owns them: the colour preferences delete
// them with it. An entry that the stream reached before (the preferences
// themselves, or the same entry filed twice) has another holder: such a file
// is refused and nothing is freed twice. Streams before 108 hold the entries
// as a whole list, numbered by place.
TEST(AppPrefs, ShotboxEntriesReadFromAFileBelongToTheShotbox) {
    const std::string entry = "#QORLinkedList{\n1 0 \n}\n";
    struct Case {
        const char* name;
        int version;
        std::string entries;
        int count;  // -1: the file is refused
        int first;  // the number of the first entry
    };
    const Case cases[] = {
        {"one entry", 142, "1 3 " + entry, 1, 3},
        {"two entries", 142, "2 5 " + entry + "3 " + entry, 2, 3},
        // Objects 1 to 11 are the colours; 12 the shotbox, 13 its list, 14 its first entry.
        {"the preferences themselves", 142, "1 3 @0\n", -1, 0},
        {"the shotbox itself", 142, "1 3 @12\n", -1, 0},
        {"one entry filed twice", 142, "2 3 " + entry + "4 @14\n", -1, 0},
        {"one entry of an older list", 105, "#QORLinkedList{\n0 1 " + entry + "\n}\n", 1, 0},
        {"the preferences in an older list", 105, "#QORLinkedList{\n0 1 @0\n\n}\n", -1, 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const int families = c.version >= 142 ? 9 : 8;
        const std::string bytes = "@QOR-ASCII:" + std::to_string(c.version) + "\n0 #KaldraColourPrefs{\n" +
                                  fixture_colours(families) + "#WindowLayoutShotbox{\n" + c.entries +
                                  "\n}\n0 1 1 \n}\n";
        const std::string path = dir.write("shotbox", bytes);
        auto prefs = KaldraColourPrefs::read_file(path.c_str());
        if (c.count < 0) {
            EXPECT_FALSE(prefs) << c.name;
            continue;
        }
        ASSERT_TRUE(prefs) << c.name;
        const NumberedList& list = prefs->layout_shotbox().list();
        EXPECT_EQ(list.count(), c.count) << c.name;
        EXPECT_NE(dynamic_cast<QORLinkedList*>(list.find(c.first)), nullptr) << c.name;
    }
}
