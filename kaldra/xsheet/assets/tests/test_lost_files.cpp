/*
 * Checks how a lost asset file is found again: by a substitution learned from an earlier answer,
 * inside a folder already located, by asking the user, or by a plug-in's checker. ScriptedCheck
 * replaces the user by overriding ask_user and passing each scripted answer on to LostFileCheck.
 * Some tests call check directly; others install the checker as the file locator and reach it
 * through BaseSceneAsset::check. The interactive setting and the installed locator are shared
 * between tests, so the fixture resets both afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseSceneAsset.h"
#include "ClassManager.h"
#include "FileLocator.h"
#include "LostFileCheck.h"
#include "ProcessEnv.h"
#include "QORAssetManager.h"
#include "Settings.h"
#include "TempFolder.h"

namespace {

// The user of the tests: answers from a script, and records the questions.
class ScriptedCheck : public LostFileCheck {
public:
    // Answers are used from the front. An empty one gives up the folder of the path, "stop" ends
    // the search for the rest of the load, and other text is recorded as the file's new place.
    // Once the script runs out, the result is empty but nothing is given up, so a later lost file
    // leads to a new question.
    QORString ask_user(const QORString& path, const QORString& prompt) override {
        asked.emplace_back(path.c_str());
        prompts.emplace_back(prompt.c_str());
        if (answers.empty()) return QORString("");
        std::string answer = answers.front();
        answers.erase(answers.begin());
        if (answer.empty())
            add_skipped_folder(path);
        else if (answer == "stop")
            stop_load();
        else
            add_substitution(path, answer.c_str());
        return QORString(answer.c_str());
    }
    std::vector<std::string> answers;
    std::vector<std::string> asked;
    std::vector<std::string> prompts;
};

class LostFileTest : public ::testing::Test {
protected:
    // Questions are asked only in interactive mode; without this the scripted answers would stay
    // unused.
    void SetUp() override { set_interactive(true); }
    void TearDown() override {
        set_interactive(false);
        remove_file_locator();
    }
    // Creates the missing parent folders as well. The content is irrelevant, since these tests
    // depend on whether a file exists.
    std::string make_file(const std::string& relative) {
        const std::string p = tmp_.file(relative);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p) << "x";
        return p;
    }
    TempFolder tmp_;
};

TEST_F(LostFileTest, OneAnswerRepairsEveryFileOfAMovedFolder) {
    make_file("archive/ep1/levels/a.drw");
    make_file("archive/ep1/levels/b.drw");
    // The two old paths are never created, which is what makes them lost; only their counterparts
    // under archive exist.
    const std::string old_a = tmp_.file("shows/ep1/levels/a.drw");
    const std::string old_b = tmp_.file("shows/ep1/levels/b.drw");
    ScriptedCheck check;
    check.answers = {tmp_.file("archive/ep1/levels/a.drw")};

    // Starts as the opposite of the expected result, so the check below proves that the call
    // really wrote it.
    bool skipped = true;
    EXPECT_EQ(std::string(check.check(old_a.c_str(), "Replace lost level", &skipped).c_str()),
              tmp_.file("archive/ep1/levels/a.drw"));
    EXPECT_FALSE(skipped);
    ASSERT_EQ(check.substitutions().size(), 1u);
    // The old path and the answer share the tail ep1/levels/a.drw. What is left in front of it,
    // ending in shows and archive, becomes the recorded pair.
    EXPECT_EQ(std::string(check.substitutions()[0].old_prefix.c_str()), tmp_.file("shows"));
    EXPECT_EQ(std::string(check.substitutions()[0].new_prefix.c_str()), tmp_.file("archive"));

    // The second file of the folder needs no question.
    EXPECT_EQ(std::string(check.check(old_b.c_str(), "Replace lost level", &skipped).c_str()),
              tmp_.file("archive/ep1/levels/b.drw"));
    EXPECT_EQ(check.asked.size(), 1u);
    EXPECT_TRUE(check.replaced_any());
}

// A renamed level folder: its leaf differs, so no folder substitution, yet
// the folder and the files it holds are found again without a question.
TEST_F(LostFileTest, LocatedFilesAndWhatTheyHoldAreNotAskedForAgain) {
    make_file("levels/renamed.lvl/d1.drw");
    // This folder makes a careless prefix match visible: swapping the lost folder's name at the
    // start of a.lvl2/d1.drw would give renamed.lvl2/d1.drw, which exists, although a.lvl2 was
    // never located.
    make_file("levels/renamed.lvl2/d1.drw");
    const std::string renamed = tmp_.file("levels/renamed.lvl");
    const std::string lost = tmp_.file("levels/a.lvl");
    ScriptedCheck check;
    // With a single scripted answer, any further question gets an empty reply, so an empty result
    // goes together with having asked again.
    check.answers = {renamed};
    struct Case {
        std::string path;
        std::string found;  // "" when the user has to be asked
    } cases[] = {
        {lost, renamed},
        {lost, renamed},
        {lost + "/d1.drw", renamed + "/d1.drw"},
        // A name that only begins like the lost folder is another file.
        {lost + "2/d1.drw", ""},
        // Nothing there under the located folder: asked for.
        {lost + "/d2.drw", ""},
    };
    for (const Case& c : cases) {
        // Taken before each lookup, so that a question can be assigned to the case that caused it.
        const std::size_t asked = check.asked.size();
        bool skipped = true;
        const QORString result = check.check(c.path.c_str(), "Replace lost level", &skipped);
        EXPECT_FALSE(skipped) << c.path;
        EXPECT_EQ(std::string(result.c_str()), c.found) << c.path;
        // The first lookup asks; the others ask exactly when nothing was found.
        EXPECT_EQ(check.asked.size() - asked, &c == &cases[0] || c.found.empty() ? 1u : 0u) << c.path;
    }
    EXPECT_TRUE(check.substitutions().empty());
}

TEST_F(LostFileTest, StoppingGivesUpThisAndEveryLaterLostFile) {
    const std::string here = make_file("here.tif");
    auto* check = new ScriptedCheck;
    // The second answer is there to stay unused: if the later asset asked a question, it would be
    // taken and the count of questions would rise to 2.
    check->answers = {"stop", tmp_.file("never.tif")};
    // No test deletes the checker it installs. The raw pointer is kept for inspection and used
    // only while the checker remains installed.
    install_file_locator(check);
    EXPECT_FALSE(check->stop_requested());
    std::unique_ptr<BaseSceneAsset> first(QORAssetManager::make_asset_for_path(tmp_.file("a/x.tif").c_str(), kImageAssets));
    std::unique_ptr<BaseSceneAsset> later(QORAssetManager::make_asset_for_path(tmp_.file("b/y.drw").c_str(), kLevelAssets));
    // A true result means the asset's file was given up, not that it is in order.
    EXPECT_TRUE(first->check());
    EXPECT_TRUE(check->stop_requested());
    // This asset lies in another folder and belongs to another category, so its silence comes from
    // the stop and not from a folder given up earlier.
    EXPECT_TRUE(later->check());
    EXPECT_EQ(check->asked.size(), 1u);
    // A file that is there is still taken.
    bool skipped = true;
    EXPECT_STREQ(check->check(here.c_str(), "", &skipped).c_str(), here.c_str());
    EXPECT_FALSE(skipped);
    EXPECT_FALSE(check->replaced_any());
}

TEST_F(LostFileTest, SubstitutionsRecordTheLeadingPartsThatDiffer) {
    struct Case {
        const char* old_path;
        const char* new_path;
        bool recorded;
        const char* old_prefix;
        const char* new_prefix;
    } cases[] = {
        {"C:\\shows\\ep1\\levels\\a.drw", "D:\\archive\\ep1\\levels\\a.drw", true, "C:\\shows", "D:\\archive"},
        {"/shows/ep1/levels/a.drw", "/archive/ep1/levels/a.drw", true, "/shows", "/archive"},
        {"/a/one/x.tif", "/b/two/x.tif", true, "/a/one", "/b/two"},
        // Another file is no evidence that the folder moved.
        {"/shows/a.drw", "/archive/b.drw", false, "", ""},
    };
    for (const Case& c : cases) {
        // A new checker for each case keeps the number of substitutions at 0 or 1.
        LostFileCheck check;
        // The common tail is removed in whole path parts, with either kind of slash. For
        // /a/one/x.tif and /b/two/x.tif just the file name is shared, so the full folders /a/one
        // and /b/two remain.
        check.add_substitution(c.old_path, c.new_path);
        ASSERT_EQ(check.substitutions().size(), c.recorded ? 1u : 0u) << c.old_path;
        if (!c.recorded) continue;
        EXPECT_STREQ(check.substitutions()[0].old_prefix.c_str(), c.old_prefix);
        EXPECT_STREQ(check.substitutions()[0].new_prefix.c_str(), c.new_prefix);
    }
}

TEST_F(LostFileTest, GivenUpFoldersAndSkipSettingAskNothing) {
    const std::string lost = tmp_.file("gone/a.tif");
    const std::string lost_too = tmp_.file("gone/b.tif");
    {
        ScriptedCheck check;
        check.answers = {""};  // the user gives the folder up
        bool skipped = true;
        EXPECT_TRUE(check.check(lost.c_str(), "Replace lost image", &skipped).is_empty());
        // Both files lie in the folder gone, which the empty answer gave up, so the second one is
        // dropped without a question.
        EXPECT_TRUE(check.check(lost_too.c_str(), "Replace lost image", &skipped).is_empty());
        EXPECT_EQ(check.asked.size(), 1u);
        EXPECT_FALSE(check.replaced_any());
    }
    {
        ScopedDefault skip("*.SkipLoadChecks", "1");
        ScriptedCheck check;
        bool skipped = false;
        // With the setting on, the path comes back unchanged even though no file exists there.
        EXPECT_STREQ(check.check(lost.c_str(), "Replace lost image", &skipped).c_str(), lost.c_str());
        EXPECT_TRUE(check.asked.empty());
    }
}

TEST_F(LostFileTest, WithoutTheApplicationALostFileIsOnlyReported) {
    set_interactive(false);
    ScriptedCheck check;
    const std::string lost = tmp_.file("gone/a.tif");
    testing::internal::CaptureStderr();
    bool skipped = true;
    const QORString result = check.check(lost.c_str(), "Replace lost image", &skipped);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result.is_empty());
    // A file that is merely missing is not reported as skipped; the empty result alone tells the
    // caller.
    EXPECT_FALSE(skipped);
    EXPECT_TRUE(check.asked.empty());
    EXPECT_EQ(err, "\nLost File - " + lost + "\n");
}

TEST_F(LostFileTest, AssetsAskTheirOwnQuestionAndTakeTheAnswer) {
    // One sound file answers for every category, so these cases also show that the answer's
    // extension isn't matched against the asset's category.
    const std::string found = make_file("new/song.wav");
    struct Case {
        int category;
        const char* leaf;
        // The two sound rows differ in the extension alone, .wav against .snd, yet expect
        // different questions, so the category doesn't decide the wording by itself.
        const char* prompt;
    } cases[] = {
        {kImageAssets, "a.tif", "Replace lost image"},
        {kLevelAssets, "a.drw", "Replace lost level"},
        {kSoundAssets, "song.wav", "SoundTrack file to be replaced:"},
        {kSoundAssets, "song.snd", "Sound file to be replaced:"},
        {kModelAssets, "a.cmd", "Replace lost color model"},
        {kWorldAssets, "a.wld", "Replace world file"},
    };
    for (const Case& c : cases) {
        // A new checker has learned nothing from earlier answers, so each case has to ask its own
        // question.
        auto* check = new ScriptedCheck;
        check->answers = {found};
        install_file_locator(check);
        std::unique_ptr<BaseSceneAsset> asset(
            QORAssetManager::make_asset_for_path(tmp_.file(std::string("old/") + c.leaf).c_str(), c.category));
        EXPECT_FALSE(asset->check()) << c.leaf;
        ASSERT_EQ(check->prompts.size(), 1u);
        EXPECT_EQ(check->prompts[0], c.prompt);
        EXPECT_STREQ(asset->file().local_path().c_str(), found.c_str());
        EXPECT_TRUE(asset->replaced());
        remove_file_locator();
    }
}

TEST_F(LostFileTest, AGivenUpAssetReportsItAndKeepsItsPath) {
    const std::string lost = tmp_.file("old/a.drw");
    install_file_locator(new ScriptedCheck);  // no answers: the user gives up
    std::unique_ptr<BaseSceneAsset> asset(QORAssetManager::make_asset_for_path(lost.c_str(), kLevelAssets));
    // An empty answer is no replacement; the default checker gives nothing up.
    EXPECT_FALSE(asset->check());
    EXPECT_STREQ(asset->file().local_path().c_str(), lost.c_str());
    EXPECT_FALSE(asset->replaced());

    // The default locator of a process without a load reports the file missing.
    remove_file_locator();
    testing::internal::CaptureStdout();
    // The same asset with the same path now gives true: the default locator treats a missing file
    // as given up, where the scripted one returned an empty answer.
    EXPECT_TRUE(asset->check());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "*** MISSING FILE : " + lost + "\n");
}

// A plug-in's checker: refuses ".bad" files and finds lost ".alias" files
// beside themselves under ".real", while the tests turn it on.
bool plugin_checker_on = false;
class PluginChecker : public FileChecker {
public:
    bool resolve(QORString& path) override {
        if (!plugin_checker_on) {
            // While the flag is off, an empty path together with true means that nothing was found
            // but nothing was refused either, so other tests aren't affected by this checker.
            path = "";
            return true;
        }
        // Returning false refuses the file outright, and the caller then reports it as skipped.
        if (path.extension() == ".gone") return false;
        QORString p(path);
        p.replace_extension(".real");
        path = p;
        return true;
    }
    bool accept(const QORString& path) override { return !plugin_checker_on || path.extension() != ".bad"; }
};
FileChecker* make_plugin_checker() { return new PluginChecker; }

TEST_F(LostFileTest, TheLastRegisteredPluginCheckerFindsAndRefusesFiles) {
    // The descriptor is static and never deleted, so the checker stays registered after this test;
    // the flag is what keeps it inactive.
    static auto* descriptor = new FileCheckerDescriptor("TestFileChecker", "QORObject", nullptr, 1,
                                                        ClassManager::instance(), &make_plugin_checker);
    plugin_checker_on = true;
    make_file("a.real");
    const std::string bad = make_file("b.bad");
    // Created after the registration, so that the plug-in's checker is the one it picks up.
    LostFileCheck check;
    ASSERT_NE(dynamic_cast<PluginChecker*>(check.checker()), nullptr);
    bool skipped = false;
    // a.alias doesn't exist; resolve turns it into a.real, which does, and that path is returned.
    EXPECT_STREQ(check.check(tmp_.file("a.alias").c_str(), "", &skipped).c_str(), tmp_.file("a.real").c_str());
    EXPECT_FALSE(skipped);
    // This file exists, so it is accept that turns it down. The result is null with skipped set,
    // the same as for the .gone file that resolve refuses.
    EXPECT_TRUE(check.check(bad.c_str(), "", &skipped).is_null());
    EXPECT_TRUE(skipped);
    EXPECT_TRUE(check.check(tmp_.file("c.gone").c_str(), "", &skipped).is_null());
    EXPECT_TRUE(skipped);
    plugin_checker_on = false;
    // A descriptor read from a document has no factory and loads nothing.
    FileCheckerDescriptor stray("Stray", "QORObject", nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(stray.make_checker(), nullptr);
    (void)descriptor;
}

}  // namespace
