/*
 * Tests the controller against real folders and files in a temporary directory. A recording alert
 * handler takes the place of dialogs, so each test can count the alerts and compare their texts
 * with the message catalogue. The controller is a single object shared by all tests and changes
 * the process's working directory, so the fixture resets its flag and mode around each test and
 * returns to the saved directory.
 */
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "FileUtils.h"
#include "HeaderOStream.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "XSheetStoreController.h"

namespace {

std::string catalogue_text(const char* key) { return QORMessage(key).text.c_str(); }

class AlertRecorder : public AlertHandler {
public:
    int show(const QORMessage* message, const QORMessage* title, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        // A null message or title is recorded as an empty string, so the entry still counts as one
        // alert.
        shown.push_back({message ? message->text.c_str() : "", title ? title->text.c_str() : ""});
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> shown;
};

// A fresh temporary folder as the scene area; the controller's state and the
// process's current directory are put back afterwards.
class StoreControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd_ = cwd;
        std::string pattern = std::string(temp_directory()) + "/xsheetsc.XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the
        // real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        controller().clear_failed();
        controller().set_mode(XSheetStoreController::kTrackChanges);
    }
    void TearDown() override {
        controller().clear_failed();
        controller().set_mode(XSheetStoreController::kTrackChanges);
        // Leave the scene folder before it is removed, since entering it made it the working
        // directory.
        ASSERT_EQ(chdir(saved_cwd_.c_str()), 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static XSheetStoreController& controller() { return XSheetStoreController::instance(); }
    std::string path(const char* name) const { return dir_ + "/" + name; }

    AlertRecorder alerts_;
    // Must stay below alerts_: members are destroyed in reverse order, so the recorder outlives
    // the guard that holds its address.
    ScopedAlertHandler scoped_{&alerts_};
    std::string dir_;
    std::string saved_cwd_;
};

TEST_F(StoreControllerTest, OnlyTheFirstFailureOfARunIsShown) {
    const std::string missing = path("missing.scene");
    EXPECT_FALSE(controller().enter_folder(missing.c_str(), 0, 1));
    ASSERT_EQ(alerts_.shown.size(), 1u);
    const std::string expected = QORMessage("xsheetsc/FolderNotFound", MessageText(missing.c_str())).text.c_str();
    EXPECT_EQ(alerts_.shown[0].first, expected);
    EXPECT_EQ(alerts_.shown[0].second, catalogue_text("xsheetsc/FileOpFailed"));
    EXPECT_EQ(alerts_.shown[0].first.find("[Unknown:"), std::string::npos);
    EXPECT_TRUE(controller().is_failed());

    // Every operation now fails quietly, an existing folder included.
    EXPECT_FALSE(controller().enter_folder(dir_.c_str(), 0, 1));
    // The folder is there, but the failed flag makes the answer false without a look at the disk.
    EXPECT_FALSE(controller().folder_exists(dir_.c_str()));
    EXPECT_EQ(controller().open_section("nope"), nullptr);
    EXPECT_EQ(alerts_.shown.size(), 1u);

    EXPECT_TRUE(controller().clear_failed());
    // The second call finds the flag already clear, and the result tells only whether the state
    // changed.
    EXPECT_FALSE(controller().clear_failed());
    EXPECT_TRUE(controller().enter_folder(dir_.c_str(), 0, 1));
}

TEST_F(StoreControllerTest, EnteringMakesTheFolderCurrent) {
    const std::string scene = path("new.scene");
    // With a umask of 0 the system filters nothing, so the mode the controller asks for is what
    // the folder gets. Under a umask of 022 even a request for 0777 would pass the check below.
    // The old mask is put back before the first ASSERT, which could leave the test early.
    const mode_t old_mask = umask(0);
    const bool entered = controller().enter_folder(scene.c_str(), 1, 1);
    umask(old_mask);
    ASSERT_TRUE(entered);
    EXPECT_TRUE(is_directory(scene.c_str()));
    // Never group- or world-writable, whatever the umask allows.
    struct stat st {};
    ASSERT_EQ(stat(scene.c_str(), &st), 0);
    // 0755 has no bit in common with 0022, so the result is 0.
    EXPECT_EQ(st.st_mode & 0022, 0u);
    EXPECT_EQ(std::string(controller().root_path().c_str()), scene);
    EXPECT_EQ(std::string(controller().current_path().c_str()), scene);
    EXPECT_EQ(std::string(controller().relative_path().c_str()), ".");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // getcwd returns a path free of symbolic links, while the temporary directory may be reached
    // through one, so the expected path is resolved first.
    EXPECT_EQ(std::string(cwd), std::string(qor_replace_symlinks(scene.c_str()).c_str()));
    EXPECT_TRUE(alerts_.shown.empty());

    // Opening it again, existing, with mode 0.
    ASSERT_TRUE(controller().enter_folder(scene.c_str(), 0, 1));
    EXPECT_TRUE(alerts_.shown.empty());
}

TEST_F(StoreControllerTest, CreatingAFolderThatExistsFails) {
    EXPECT_FALSE(controller().create_folder(dir_.c_str()));
    ASSERT_EQ(alerts_.shown.size(), 1u);
    EXPECT_EQ(alerts_.shown[0].first,
              std::string(QORMessage("xsheetsc/FolderExists", MessageText(dir_.c_str())).text.c_str()));
}

TEST_F(StoreControllerTest, UndefinedFileModeIsAProgramErrorNotAFailure) {
    std::ostringstream captured;
    std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
    // The folder must be missing: for an existing one the mode is never looked at, and the value 2
    // would go unnoticed.
    const bool entered = controller().enter_folder(path("other.scene").c_str(), 2, 1);
    // Put back before the checks, so that cerr does not keep a pointer to the local buffer once
    // the test ends.
    std::cerr.rdbuf(saved);
    EXPECT_FALSE(entered);
    EXPECT_FALSE(controller().is_failed());
    EXPECT_TRUE(alerts_.shown.empty());
    EXPECT_EQ(captured.str(), "\\kaldra\\xsheet\\store_control\\src\\XSheetStoreController(241): Undefined filemode\n");
}

TEST_F(StoreControllerTest, SectionsOpenOnlyWhenReadable) {
    ASSERT_TRUE(controller().enter_folder(dir_.c_str(), 0, 1));
    // A bare name is looked up in the working directory, which enter_folder has just set.
    EXPECT_EQ(controller().open_section("nope"), nullptr);
    ASSERT_EQ(alerts_.shown.size(), 1u);
    EXPECT_EQ(alerts_.shown[0].first,
              std::string(QORMessage("xsheetsc/CantOpenFile", MessageText("nope")).text.c_str()));
    EXPECT_TRUE(controller().is_failed());
    // Without this the next open_section would return null at its first check, and the stream's
    // own alert would never be shown.
    controller().clear_failed();

    // A header from a newer program: the stream's own alert, and failed.
    std::ofstream("Newer") << "@QOR-ASCII:9999\n";
    EXPECT_EQ(controller().open_section("Newer"), nullptr);
    // One alert from the missing file and one from the stream; a third would mean the controller
    // had reported the same problem again.
    EXPECT_EQ(alerts_.shown.size(), 2u);
    EXPECT_TRUE(controller().is_failed());
    controller().clear_failed();

    { QOROFileStream out("Good"); out.close(); }
    QORIStream* in = controller().open_section("Good");
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(controller().close_section(in));
    // A null stream has nothing to delete but still counts as a failed close, which sets the flag
    // without an alert.
    EXPECT_FALSE(controller().close_section(nullptr));
    EXPECT_TRUE(controller().is_failed());
}

TEST_F(StoreControllerTest, ModificationPolicy) {
    struct Case {
        int mode;
        int flags;
        bool modified;
        int cleared;
        int marked;
    };
    // Each row gives mode, flags, then the expected modified, cleared and marked results. For {8,
    // 5} changes are tracked and bit 0 of 5 is set: modified is true, clearing gives 5 & ~1 = 4,
    // marking leaves 5. Mode 10 is 8 + 2, so flags 0 already read as modified, yet marking still
    // sets bit 0. Mode 2 alone does not track, so 3 stays 3 both ways. Mode 12 adds the loading
    // bit, which changes none of these results.
    const Case cases[] = {
        {8, 0, false, 0, 1},  {8, 1, true, 0, 1},  {8, 5, true, 4, 5},
        {0, 0, false, 0, 0},  {0, 1, true, 1, 1},  {12, 1, true, 0, 1},
        {10, 0, true, 0, 1},  {2, 0, true, 0, 0},  {2, 3, true, 3, 3},
    };
    for (const Case& c : cases) {
        controller().set_mode(c.mode);
        EXPECT_EQ(controller().is_tracking_changes(), (c.mode & 8) != 0) << c.mode;
        EXPECT_EQ(controller().is_modified(c.flags), c.modified) << c.mode << " " << c.flags;
        EXPECT_EQ(controller().cleared_modified(c.flags), c.cleared) << c.mode << " " << c.flags;
        EXPECT_EQ(controller().marked_modified(c.flags), c.marked) << c.mode << " " << c.flags;
    }
}

}  // namespace
