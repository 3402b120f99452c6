/*
 * Checks how a QORPrefs object survives streaming, what the application keeps when its file is
 * missing or damaged, and what a save leaves behind when it fails. PrefsHome points
 * XDG_CONFIG_HOME at a temporary folder, where the tests place files for the application and the
 * layout manager to find. The units converter, the environment and the layouts' folder source are
 * shared by the whole process, so the tests restore or clear what they change.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FifoWatchdog.h"
#include "FileSizeLimit.h"
#include "FileUtils.h"
#include "HeaderOStream.h"
#include "MeasureUnits.h"
#include "QORApp_PBC.h"
#include "QORMessage.h"
#include "QORPrefs.h"
#include "QORStringSet.h"
#include "RecordingAlerts.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "WindowLayoutManager.h"

namespace {

// A private preferences home for the application "Kaldra".
struct PrefsHome {
    // The member home is built before this body runs, so the temporary folder has its path by the
    // time the variable is set.
    PrefsHome() {
        ::setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
        QORApp_PBC::set_app_name("Kaldra");
        folder = home.path + "/kaldra/Kaldra";
    }
    ~PrefsHome() { ::unsetenv("XDG_CONFIG_HOME"); }
    // The folder is made first, because the application has not necessarily saved anything there
    // yet. The version goes straight to the stream writer; the cases below expect units in a
    // stream written with -1.
    void write_prefs(const QORObject& prefs, int version = -1) const {
        std::filesystem::create_directories(folder);
        const std::string bytes = roundtrip::write_object(true, &prefs, version);
        home.write("kaldra/Kaldra/Kaldra.pref", bytes);
    }
    TempFolder home;
    std::string folder;
};

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Uses lstat so that a symbolic link to a FIFO does not count as one; a path that is missing gives
// false.
bool is_fifo(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Puts the converter's type back on leaving the scope, also when an ASSERT returns early, so that
// one test's units do not reach the next.
struct UnitsGuard {
    int saved = MeasureUnits::instance().type();
    ~UnitsGuard() { MeasureUnits::instance().set_type(saved); }
};

}  // namespace

TEST(PrefsObject, StreamsItsValueAndAppliesUnitsWhenRead) {
    UnitsGuard guard;
    struct Case {
        int version, units_written, units_read;
    };
    // Before version 60 a stream has no units type and means fields; a type
    // the converter does not know reads as fields too.
    const Case cases[] = {{-1, 4, 4}, {60, 7, 7}, {59, 0, 1}, {-1, 99, 1}, {-1, -3, 1}};
    for (const Case& c : cases) {
        // Clears away the type applied by the previous case, so that a reader which applied
        // nothing could not pass on a leftover.
        MeasureUnits::instance().set_type(MeasureUnits::kPixels);
        // Writes the fields by hand in the order the reading constructor takes them. For version
        // 59 only the 42 goes out, so that case's 0 is never written and the reader itself
        // supplies 1.
        roundtrip::Record r(QORPrefs::descriptor(), [&](QOROStream& o) {
            o << 42;
            if (c.version < 0 || c.version >= 60) o << c.units_written;
        });
        roundtrip::Reading in(roundtrip::write_object(true, &r, c.version));
        std::unique_ptr<QORObject> ob(in.in.read_object(QORPrefs::descriptor()));
        auto* p = dynamic_cast<QORPrefs*>(ob.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->stored_value(), 42);
        EXPECT_EQ(p->units(), c.units_read) << c.version << " " << c.units_written;
        EXPECT_EQ(MeasureUnits::instance().type(), c.units_read);
    }
    // The writer's own form reads back.
    QORPrefs written(5);
    written.set_units(MeasureUnits::kCentimetres);
    roundtrip::Reading in(roundtrip::write_object(true, &written));
    std::unique_ptr<QORObject> ob(in.in.read_object(QORPrefs::descriptor()));
    ASSERT_NE(dynamic_cast<QORPrefs*>(ob.get()), nullptr);
    EXPECT_EQ(static_cast<QORPrefs*>(ob.get())->stored_value(), 5);
    EXPECT_EQ(static_cast<QORPrefs*>(ob.get())->units(), MeasureUnits::kCentimetres);
}

TEST(PrefsLoading, MissingKeepsReadableReplacesDamagedKeeps) {
    UnitsGuard guard;
    PrefsHome home;
    QORApp_PBC app;
    MeasureUnits::instance().set_type(MeasureUnits::kInches);
    // With no file there is no object and the converter keeps its inches: loading applies units
    // only from a file it has read.
    app.load_prefs();
    EXPECT_EQ(app.prefs(), nullptr);
    EXPECT_EQ(MeasureUnits::instance().type(), MeasureUnits::kInches);

    QORPrefs first(1);
    first.set_units(MeasureUnits::kMillimetres);
    home.write_prefs(first);
    // Calling set_units on first also switched the converter to millimetres. Going back to inches
    // means that the millimetres expected below must come from the load.
    MeasureUnits::instance().set_type(MeasureUnits::kInches);
    app.after_init();
    ASSERT_NE(app.prefs(), nullptr);
    EXPECT_EQ(app.prefs()->stored_value(), 1);
    EXPECT_EQ(MeasureUnits::instance().type(), MeasureUnits::kMillimetres);

    QORPrefs second(2);
    home.write_prefs(second);
    app.load_prefs();  // the first object is deleted (the leak checker watches)
    EXPECT_EQ(app.prefs()->stored_value(), 2);

    // Starts like a binary stream but holds no object. The load must fail without dropping the
    // object already held, so the value stays 2.
    home.home.write("kaldra/Kaldra/Kaldra.pref", "@QOR-BIN:161 not an object");
    app.load_prefs();
    ASSERT_NE(app.prefs(), nullptr);
    EXPECT_EQ(app.prefs()->stored_value(), 2);
}

// A FIFO at a preference or layout path is no file to read: each load passes
// it by at once, as a missing file, without waiting for a writer.
TEST(PrefsLoading, AFifoAtAPathIsPassedByWithoutWaiting) {
    UnitsGuard guard;
    PrefsHome home;
    std::filesystem::create_directories(home.folder);
    FifoWatchdog fifos({home.folder + "/Kaldra.pref", home.folder + "/Kaldra.exts_to_path_mapping",
                        home.folder + "/WindowLayouts.LINUX"});
    ASSERT_TRUE(fifos.made());
    QORApp_PBC app;
    app.initialise();  // reads the mapping and names the layouts' folder
    app.load_prefs();
    const std::unique_ptr<QORWindowLayouts> layouts = WindowLayoutManager::load();
    EXPECT_FALSE(fifos.fired()) << "a load waited on a FIFO";
    EXPECT_EQ(app.prefs(), nullptr);
    ASSERT_NE(app.exts_mapping(), nullptr);
    EXPECT_EQ(app.exts_mapping()->count(), 0);
    EXPECT_NE(layouts, nullptr);
    // The folder source is static and outlives this test's application, so it is cleared here.
    WindowLayoutManager::set_folder_source(nullptr, "UnnamedNTApp");
}

TEST(PrefsFolder, LayoutsSaveInTheAppFolderOrReportTheFailure) {
    PrefsHome home;
    QORApp_PBC app;
    app.initialise();
    WindowLayoutManager m(std::make_unique<QORWindowLayouts>());
    EXPECT_TRUE(m.save());
    const std::string file = home.folder + "/WindowLayouts.LINUX";
    EXPECT_TRUE(file_exists(file.c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(home.folder.c_str(), &st), 0);
    // The mask can only be read by setting another, so it is put back at once. With a mask of 022
    // the folder should have mode 0755, with 077 it should have 0700.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~mask) << std::oct << st.st_mode;
    // The save replaced the file by renaming: no stray file is left beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(home.folder)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);

    // A file where the preferences folder should be: the folder cannot be made.
    const std::string blocked = home.home.write("blocked", "x");
    ::setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    // The alert must name the folder under the changed variable, which shows that the path is
    // worked out when saving, not kept from initialise.
    EXPECT_FALSE(m.save());
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("base/CantMakePrefsDir", MessageText(QORString((blocked + "/kaldra/Kaldra").c_str()))).text.c_str());
    WindowLayoutManager::set_folder_source(nullptr, "UnnamedNTApp");
}

// A layout or mapping save that cannot be written whole (the disk full, or a
// FIFO that nobody reads where the file should be) alerts with the stream's
// report naming the file and leaves what was there as it was; the program
// still quits.
TEST(PrefsSaving, FailedLayoutAndMappingSavesAlertAndKeepWhatWasThere) {
    PrefsHome home;
    QORApp_PBC app;
    app.initialise();
    WindowLayoutManager m(std::make_unique<QORWindowLayouts>());
    const std::string layouts = home.folder + "/WindowLayouts.LINUX";
    const std::string mapping = home.folder + "/Kaldra.exts_to_path_mapping";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "full disk");
        std::filesystem::remove(layouts);
        std::filesystem::remove(mapping);
        // Each round first saves normally, so that there are whole files to compare with after the
        // failure; may_quit is what writes the mapping.
        ASSERT_TRUE(m.save());
        ASSERT_TRUE(app.may_quit());
        const std::string old_layouts = file_text(layouts), old_mapping = file_text(mapping);
        ASSERT_FALSE(old_layouts.empty());
        ASSERT_FALSE(old_mapping.empty());
        RecordingAlerts alerts;
        ScopedAlertHandler scoped(&alerts);
        std::unique_ptr<FifoWatchdog> fifos;
        std::unique_ptr<FileSizeLimit> full;
        if (fifo) {
            std::filesystem::remove(layouts);
            std::filesystem::remove(mapping);
            fifos = std::make_unique<FifoWatchdog>(std::vector<std::string>{layouts, mapping});
            ASSERT_TRUE(fifos->made());
        } else {
            // Stands in for the full disk: while this object lives, the writes below are expected
            // to fail.
            full = std::make_unique<FileSizeLimit>();
        }
        EXPECT_FALSE(m.save());
        EXPECT_TRUE(app.may_quit());
        // The limit ends before the checks. In the FIFO round the pointer is null and reset does
        // nothing.
        full.reset();
        if (fifos) {
            EXPECT_FALSE(fifos->fired()) << "a save waited on a FIFO";
        }
        // One alert for each failed save, in the order of the calls: the layouts first, then the
        // mapping.
        ASSERT_EQ(alerts.texts.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const std::string& file = i == 0 ? layouts : mapping;
            const std::string report = QORMessage("stream/WritingError", MessageText(file.c_str())).text.c_str();
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the alert begins with the report.
            EXPECT_EQ(alerts.texts[i].rfind(report, 0), 0u) << alerts.texts[i];
            EXPECT_GT(alerts.texts[i].size(), report.size()) << "the reason follows";
        }
        if (fifo) {
            // Both paths must still be FIFOs: a save that renamed a new file over them would have
            // left regular files.
            EXPECT_TRUE(is_fifo(layouts));
            EXPECT_TRUE(is_fifo(mapping));
            fifos.reset();
        } else {
            EXPECT_EQ(file_text(layouts), old_layouts);
            EXPECT_EQ(file_text(mapping), old_mapping);
        }
        // No new file is left beside them.
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(home.folder)) entries += e.is_regular_file();
        // Only regular files are counted, so the two FIFOs add nothing, while the full disk round
        // still has its two old files.
        EXPECT_EQ(entries, fifo ? 0 : 2);
    }
    WindowLayoutManager::set_folder_source(nullptr, "UnnamedNTApp");
}
