/*
 * Tests the settings table: how a key is looked up for the current task, how its text becomes a
 * boolean, number, colour or string, and how the settings file is parsed and its bad lines
 * reported. The table, the task name and the configuration folder are state of the whole process,
 * so the fixture replaces them before each test and restores them afterwards. The file is read on
 * the first lookup after a reset, so a test must write it before it looks anything up. Other tests
 * skip the file and put entries straight into the table.
 */
#include "Settings.h"

#include <gtest/gtest.h>

#include "support/CommaLocale.h"
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TempFolder.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

std::string show(const QORString& s) { return s.c_str(); }

// Each test sees a fresh table, a preferences folder of its own and the task
// "Kaldra"; what was there before comes back afterwards.
class Settings : public testing::Test {
protected:
    // The reset comes last, so that the first lookup of the test builds the table from the new
    // folder and task. The folder is created without a Settings.cfg, so a test that writes none
    // starts with no entries.
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied at once, because the text getenv points to may be gone after setenv changes the
        // variable.
        if (old != nullptr) old_config_ = old;
        setenv("XDG_CONFIG_HOME", config_.path.c_str(), 1);
        std::filesystem::create_directories(config_.path + "/kaldra");
        old_task_ = task_name();
        set_task_name("Kaldra");
        defaults_reset();
    }
    // An unset variable and one set to an empty string are different, so the optional records
    // which it was. The reset drops the entries of this test, so the next lookup reads the
    // restored folder.
    void TearDown() override {
        if (old_config_) setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        set_task_name(old_task_);
        defaults_reset();
    }
    // Changes only the file. A table that is already built keeps its entries until defaults_reset.
    void write_settings(const std::string& text) { config_.write("kaldra/Settings.cfg", text); }
    std::string settings_path() const { return config_.file("kaldra/Settings.cfg"); }

    TempFolder config_;
    std::optional<std::string> old_config_;
    QORString old_task_;
};

TEST_F(Settings, EmptyTableGivesEveryCallersDefault) {
    const QORColour tint(0.25, 0.5, 0.75, 0.5, false);
    EXPECT_EQ(defaults_lookup("SystemCacheSize"), nullptr);
    EXPECT_EQ(defaults_int("SystemCacheSize", 32), 32);
    EXPECT_EQ(defaults_double("ChannelSelectTolerance", 10.0), 10.0);
    EXPECT_EQ(show(defaults_string("AVICodec", "MSVC")), "MSVC");
    EXPECT_TRUE(defaults_bool("RenderEnabled", true));
    EXPECT_FALSE(defaults_bool("DebugDLLLoad", false));
    EXPECT_EQ(defaults_colour("TVGamutColour", tint), tint);
}

TEST_F(Settings, LookupOrderTaskThenEveryTask) {
    // Lookup tries the entry of the current task first and "*" second; entries of other tasks
    // don't count. Without a task name the first try is ".Key", which still wins over "*.Key".
    // Rows with fewer than three entries leave the rest null, and the loop below skips those.
    struct Case {
        const char* task;  // null: no task name set
        const char* entries[3][2];
        const char* expect;  // null: no value
    } cases[] = {
        {"Kaldra", {{"Kaldra.Key", "own"}, {"*.Key", "all"}}, "own"},
        {"Kaldra", {{"*.Key", "all"}}, "all"},
        {"Kaldra", {{"Other.Key", "other"}}, nullptr},
        {"Kaldra", {{"Other.Key", "other"}, {"*.Key", "all"}}, "all"},
        {"Kaldra", {{"kaldra.Key", "case"}}, nullptr},  // task names are compared exactly
        {"Other", {{"Kaldra.Key", "own"}, {"Other.Key", "other"}}, "other"},
        {nullptr, {{".Key", "none"}, {"*.Key", "all"}}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries[0][0]);
        // Entries left from the row before would answer for this one, such as "*.Key" in the row
        // that expects no value.
        defaults_reset();
        set_task_name(c.task != nullptr ? QORString(c.task) : QORString());
        for (const auto& e : c.entries)
            if (e[0] != nullptr) defaults_set_entry(e[0], e[1]);
        const QORString* v = defaults_lookup("Key");
        EXPECT_EQ(v != nullptr ? show(*v) : "(none)", c.expect != nullptr ? c.expect : "(none)");
    }
}

TEST_F(Settings, BooleansByFirstCharacter) {
    // Only the first character counts: y, t and 1 mean true, n, f and 0 mean false, and both
    // letter cases are accepted. Anything else gives the caller's default, hence two expected
    // columns. "on" starts with an o and " yes" with a blank, so neither is recognised.
    struct Case {
        const char* value;
        bool when_default_false;
        bool when_default_true;
    } cases[] = {
        {"yes", true, true}, {"Yes", true, true}, {"true", true, true}, {"T", true, true},
        {"1", true, true},   {"no", false, false}, {"No", false, false}, {"false", false, false},
        {"F", false, false}, {"0", false, false},  {"", false, true},     {"2", false, true},
        {"on", false, true}, {" yes", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        defaults_set_entry("*.Flag", c.value);
        EXPECT_EQ(defaults_bool("Flag", false), c.when_default_false);
        EXPECT_EQ(defaults_bool("Flag", true), c.when_default_true);
    }
}

TEST_F(Settings, Colours) {
    const QORColour fallback(0.1, 0.2, 0.3, 0.4, false);
    // The count of numbers read decides the meaning: one is a grey, two a grey with alpha, three a
    // colour and four a colour with alpha. Parts are limited to 0 to 1, so 1.5 becomes 1 and -1
    // becomes 0, and "nan,2" gives grey 0 with alpha 1. Blank text is opaque black, while text
    // that doesn't start with a number gives the fallback.
    struct Case {
        const char* value;
        float r, g, b, a;
    } cases[] = {
        {"0.5", 0.5f, 0.5f, 0.5f, 1.0f},
        {"1.5,-1,0.25", 1.0f, 0.0f, 0.25f, 1.0f},
        {"0.2,0.6", 0.2f, 0.2f, 0.2f, 0.6f},
        {"0.1,0.2,0.3,0.4", 0.1f, 0.2f, 0.3f, 0.4f},
        {"0.5,x", 0.5f, 0.5f, 0.5f, 1.0f},  // stops at the first number it cannot read
        {"nan,2", 0.0f, 0.0f, 0.0f, 1.0f},
        {"", 0.0f, 0.0f, 0.0f, 1.0f},
        {"   ", 0.0f, 0.0f, 0.0f, 1.0f},
        {"abc", 0.1f, 0.2f, 0.3f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        defaults_set_entry("Kaldra.Tint", c.value);
        const QORColour got = defaults_colour("Tint", fallback);
        EXPECT_EQ(got, QORColour(c.r, c.g, c.b, c.a, false));
        EXPECT_FALSE(got.is_premultiplied());
    }
}

TEST_F(Settings, NumbersAsAtoiAndAtofReadThem) {
    struct Case {
        const char* value;
        int as_int;
        double as_double;
    } cases[] = {
        {"42", 42, 42.0},
        {"  -7 apples", -7, -7.0},
        {"+3.9", 3, 3.9},
        {"2.5e2", 2, 250.0},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {"99999999999", INT_MAX, 99999999999.0},  // clamped, not wrapped
        {"-99999999999", INT_MIN, -99999999999.0},
        {"-2147483648", INT_MIN, -2147483648.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        defaults_set_entry("*.N", c.value);
        // The default of 5 applies only when the key is absent. Text that is present but holds no
        // number gives 0.
        EXPECT_EQ(defaults_int("N", 5), c.as_int);
        EXPECT_DOUBLE_EQ(defaults_double("N", 5.0), c.as_double);
    }
    // Too large for a double, so the result is infinity and not the default.
    defaults_set_entry("*.N", "1e999");
    EXPECT_EQ(defaults_double("N", 5.0), HUGE_VAL);
}

TEST_F(Settings, NumbersIgnoreTheProcessLocale) {
    ScopedCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
    // With a decimal comma in effect atof stops at the point and returns 2. If it returned 2.5,
    // the checks below would prove nothing.
    ASSERT_EQ(std::atof("2.5"), 2.0);  // the locale really is in effect
    defaults_set_entry("*.Real", "2.5");
    // Here commas separate the numbers, so a reader that follows the locale would take "0.25,0.5"
    // apart in the wrong places.
    defaults_set_entry("*.Tint", "0.25,0.5,0.75");
    EXPECT_EQ(defaults_double("Real", 0.0), 2.5);
    EXPECT_EQ(defaults_colour("Tint", QORColour()), QORColour(0.25, 0.5, 0.75, 1.0, false));
}

TEST_F(Settings, StringsAreCopies) {
    defaults_set_entry("*.AVICodec", "cvid");
    QORString s = defaults_string("AVICodec", "MSVC");
    // Changing the returned string must not reach the table, which the second lookup confirms.
    s.append("!");
    EXPECT_EQ(show(defaults_string("AVICodec", "MSVC")), "cvid");
    defaults_set_entry("*.Empty", "");
    EXPECT_EQ(show(defaults_string("Empty", "x")), "");  // present but empty is not absent
}

TEST_F(Settings, FileIsReadOnTheFirstLookupOnly) {
    write_settings("Kaldra.SystemCacheSize = 64\n*.DebugDLLLoad = yes\n");
    EXPECT_EQ(defaults_int("SystemCacheSize", 32), 64);
    EXPECT_TRUE(defaults_bool("DebugDLLLoad", false));

    write_settings("Kaldra.SystemCacheSize = 128\n");
    EXPECT_EQ(defaults_int("SystemCacheSize", 32), 64);  // the table is built once
    defaults_reset();
    // After the reset the second file is the only source, so the number changes and DebugDLLLoad,
    // which it doesn't mention, falls back to the default.
    EXPECT_EQ(defaults_int("SystemCacheSize", 32), 128);
    EXPECT_FALSE(defaults_bool("DebugDLLLoad", false));
}

TEST_F(Settings, FileLinesAndTheirReports) {
    const std::string long_value(5000, 'v');
    // Reports count lines from 1 and include comments and blank lines, so the first bad line is
    // number 5. Blanks around key and value and the carriage return are dropped, and the first '='
    // splits the line, which lets the address keep its own. The long line has 14 + 5000 = 5014
    // characters, over the limit of 4096. The NUL is added as a separate string because a literal
    // would end at it.
    write_settings(
        "# settings for tests\n"
        "\n"
        "   Kaldra.AVICodec   =   cvid fast  \r\n"
        "*.KuvraCGIURL = http://host/cgi?a=b\n"
        "no equals sign here\n"
        "Kaldra.Long = " + long_value + "\n"
        "NoTask = 1\n"
        ".Key = 1\n"
        "Kaldra. = 1\n"
        "Kaldra.Two Words = 1\n"
        "Kaldra.Nul = a" + std::string(1, '\0') + "b\n"
        "Kaldra.Use2.1RenderingLayer = 1\n"
        "*.Empty =\n"
        "*.Twice = first\n"
        "*.Twice = second\n"
        "*.Last = no newline at the end");
    // The capture has to begin before the first lookup, since that is when the file is read and
    // the reports are printed.
    CaptureStderr();
    EXPECT_EQ(defaults_int("Anything", 3), 3);  // first lookup reads the file
    const std::string err = GetCapturedStderr();
    const std::string p = settings_path();
    EXPECT_EQ(err,
              p + ":5: no '=' after the key; line skipped\n" +
              p + ":6: the line is longer than 4096 characters; line skipped\n" +
              p + ":7: the key is not of the form Task.Key; line skipped\n" +
              p + ":8: the key is not of the form Task.Key; line skipped\n" +
              p + ":9: the key is not of the form Task.Key; line skipped\n" +
              p + ":10: the key holds white space; line skipped\n" +
              p + ":11: the line holds a NUL byte; line skipped\n");

    EXPECT_EQ(show(defaults_string("AVICodec", "")), "cvid fast");
    EXPECT_EQ(show(defaults_string("KuvraCGIURL", "")), "http://host/cgi?a=b");
    // Only the task has to be split off at a point; a further one inside the key is accepted.
    EXPECT_TRUE(defaults_bool("Use2.1RenderingLayer", false));
    EXPECT_EQ(defaults_lookup("Long"), nullptr);
    EXPECT_EQ(defaults_lookup("Nul"), nullptr);
    ASSERT_NE(defaults_lookup("Empty"), nullptr);
    EXPECT_EQ(show(*defaults_lookup("Empty")), "");
    // A later line with the same key replaces the earlier one.
    EXPECT_EQ(show(defaults_string("Twice", "")), "second");
    EXPECT_EQ(show(defaults_string("Last", "")), "no newline at the end");
}

TEST_F(Settings, ReadingFiles) {
    // No settings file is no error.
    CaptureStderr();
    EXPECT_EQ(defaults_lookup("Key"), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");

    // A further file adds to the table and reports its bad lines.
    const std::string extra = config_.write("extra.cfg", "*.Key = 1\nbad\n*.Other = 2\n");
    CaptureStderr();
    // Returns the number of bad lines, here 1, and keeps the good lines on both sides of it. An
    // absent file gives 0 and an unreadable one -1.
    EXPECT_EQ(defaults_read_file(extra.c_str()), 1);
    // Ends the capture; the text is dropped because the test above already checks its wording.
    GetCapturedStderr();
    EXPECT_EQ(defaults_int("Key", 0), 1);
    EXPECT_EQ(defaults_int("Other", 0), 2);

    EXPECT_EQ(defaults_read_file(config_.file("absent.cfg").c_str()), 0);
    CaptureStderr();
    EXPECT_EQ(defaults_read_file(config_.path.c_str()), -1);  // a folder
    EXPECT_EQ(GetCapturedStderr(), config_.path + ": cannot be read (not a regular file)\n");

    // A folder where the settings file should be is reported, and the table is still made.
    std::filesystem::create_directory(settings_path());
    defaults_reset();
    CaptureStderr();
    EXPECT_EQ(defaults_int("Key", 7), 7);
    EXPECT_EQ(GetCapturedStderr(), settings_path() + ": cannot be read (not a regular file)\n");
}

TEST_F(Settings, ScopedDefaultPutsBackWhatWasThere) {
    defaults_set_entry("*.MaxOpenTiffs", "4");
    {
        // One override replaces an entry and the other adds a new one. On leaving the block the
        // first must return to 4 and the second must vanish altogether, so that lookup gives null
        // and not an empty string.
        ScopedDefault a("*.MaxOpenTiffs", "9");
        ScopedDefault b("Kaldra.SystemCacheSize", "1");
        EXPECT_EQ(defaults_int("MaxOpenTiffs", 2), 9);
        EXPECT_EQ(defaults_int("SystemCacheSize", 32), 1);
    }
    EXPECT_EQ(defaults_int("MaxOpenTiffs", 2), 4);
    EXPECT_EQ(defaults_lookup("SystemCacheSize"), nullptr);
    EXPECT_TRUE(defaults_remove_entry("*.MaxOpenTiffs"));
    // The result tells whether there was an entry to remove, so the second call returns false.
    EXPECT_FALSE(defaults_remove_entry("*.MaxOpenTiffs"));
    EXPECT_EQ(defaults_int("MaxOpenTiffs", 2), 2);
}

}  // namespace
