#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "FileUtils.h"
#include "HeaderOStream.h"
#include "MeasureUnits.h"
#include "QORApp_PBC.h"
#include "QORMessage.h"
#include "QORPrefs.h"
#include "RecordingAlerts.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "WindowLayoutManager.h"

namespace {

// A private preferences home for the application "Kaldra".
struct PrefsHome {
    PrefsHome() {
        ::setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
        QORApp_PBC::set_app_name("Kaldra");
        folder = home.path + "/kaldra/Kaldra";
    }
    ~PrefsHome() { ::unsetenv("XDG_CONFIG_HOME"); }
    void write_prefs(const QORObject& prefs, int version = -1) const {
        std::filesystem::create_directories(folder);
        const std::string bytes = roundtrip::write_object(true, &prefs, version);
        home.write("kaldra/Kaldra/Kaldra.pref", bytes);
    }
    TempFolder home;
    std::string folder;
};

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
        MeasureUnits::instance().set_type(MeasureUnits::kPixels);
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
    app.load_prefs();
    EXPECT_EQ(app.prefs(), nullptr);
    EXPECT_EQ(MeasureUnits::instance().type(), MeasureUnits::kInches);

    QORPrefs first(1);
    first.set_units(MeasureUnits::kMillimetres);
    home.write_prefs(first);
    MeasureUnits::instance().set_type(MeasureUnits::kInches);
    app.after_init();
    ASSERT_NE(app.prefs(), nullptr);
    EXPECT_EQ(app.prefs()->stored_value(), 1);
    EXPECT_EQ(MeasureUnits::instance().type(), MeasureUnits::kMillimetres);

    QORPrefs second(2);
    home.write_prefs(second);
    app.load_prefs();  // the first object is deleted (the leak checker watches)
    EXPECT_EQ(app.prefs()->stored_value(), 2);

    home.home.write("kaldra/Kaldra/Kaldra.pref", "@QOR-BIN:161 not an object");
    app.load_prefs();
    ASSERT_NE(app.prefs(), nullptr);
    EXPECT_EQ(app.prefs()->stored_value(), 2);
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
    EXPECT_FALSE(m.save());
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("base/CantMakePrefsDir", MessageText(QORString((blocked + "/kaldra/Kaldra").c_str()))).text.c_str());
    WindowLayoutManager::set_folder_source(nullptr, "UnnamedNTApp");
}
