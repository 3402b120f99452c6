/*
 * Follows lost files from the resolver or a load's check, through the user's answers, to what is
 * remembered for later files. The first tests run the real requester with a scripted dialog; the
 * later ones replace the chooser, so that no dialog is needed. Files are asked for in "old", which
 * stays empty, while "new" holds one.tif and two.tif. How often the user was asked shows whether
 * an earlier answer was put to use again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileLocator.h"
#include "LostFileReplacer.h"
#include "ProcessEnv.h"
#include "QORMessage.h"
#include "QORStringSet.h"
#include "RequesterFixture.h"

namespace {

struct LostFiles : RequesterFixture {
    // Read while the fixture is constructed, before SetUp changes the setting, so that TearDown
    // can put it back for later tests.
    bool was_interactive = is_interactive();
    LostFileReplacementResolver resolver;
    void SetUp() override {
        // Comes first, because the folders and files below are added to what the base sets up.
        RequesterFixture::SetUp();
        set_interactive(true);
        std::filesystem::create_directory(dir.file("old"));
        std::filesystem::create_directory(dir.file("new"));
        dir.write("new/one.tif", "1");
        dir.write("new/two.tif", "2");
    }
    void TearDown() override {
        set_interactive(was_interactive);
        RequesterFixture::TearDown();
    }
    // Names a file in "old", where nothing is ever written, so the file is lost whatever the leaf.
    QORString missing(const char* leaf) const { return QORString(dir.file(std::string("old/") + leaf).c_str()); }
};

std::string text(const char* key) { return QORMessage(key).text.c_str(); }

}  // namespace

// Relies on the recorder's default answer being the first button, Yes. Choosing new/one.tif for
// old/one.tif then records that "new" stands for "old", which finds two.tif.
TEST_F(LostFiles, ReplacedFileCanFindTheOthers) {
    choose(in_dir("new/one.tif"));
    // Starts as the opposite of what is expected, so the check below proves that the resolver
    // wrote it.
    bool cancelled = true;
    const QORString one = resolver.replacement_for(missing("one.tif"), "Replace model", &cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(std::string(one.c_str()), dir.file("new/one.tif"));
    EXPECT_EQ(dialogs.title.toStdString(), "Replace lost file: " + dir.file("old/one.tif"));
    // The requester opens in the lost file's folder, not in the fixture's fallback "sub".
    EXPECT_EQ(dialogs.started_in.toStdString(), dir.file("old"));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], text("filepanel/AskAutoFind"));
    EXPECT_EQ(alerts.titles[0], QORMessage("filepanel/Found", one).text.c_str());
    // The folder substitution answers the next one without a dialog.
    EXPECT_EQ(std::string(resolver.replacement_for(missing("two.tif"), "t", &cancelled).c_str()),
              dir.file("new/two.tif"));
    // Two files were asked for with a single dialog.
    EXPECT_EQ(dialogs.runs, 1);
    ASSERT_EQ(resolver.replacer().substitutions().size(), 1u);
}

TEST_F(LostFiles, AnswersOfTheSecondButtonRecordNothing) {
    // Zero is the second button: No to looking for the others, and No to giving the folder up.
    alerts.answer = 0;
    for (bool choose_one : {true, false}) {
        if (choose_one)
            choose(in_dir("new/one.tif"));
        else
            dialogs.script = [](QORFileDialog&) { return int(QDialog::Rejected); };
        bool cancelled = false;
        // Another file: a located one is not asked for again.
        resolver.replacement_for(missing(choose_one ? "one.tif" : "two.tif"), "t", &cancelled);
        // The chosen file is still used although the offer was declined; only the round with the
        // cancelled dialog counts as cancelled.
        EXPECT_EQ(cancelled, !choose_one);
    }
    EXPECT_TRUE(resolver.replacer().substitutions().empty());
    EXPECT_TRUE(resolver.replacer().skipped_folders().empty());
    // The order shows which question belongs to which round: finding the others after a choice,
    // giving up after a cancel.
    EXPECT_EQ(alerts.texts, (std::vector<std::string>{text("filepanel/AskAutoFind"), text("filepanel/AskGiveUp")}));
}

// The fixture's default script cancels the dialog, and the recorder's default answer, Yes, gives
// up the whole folder "old".
TEST_F(LostFiles, CancelledCanGiveUpTheFolder) {
    bool cancelled = false;
    EXPECT_TRUE(resolver.replacement_for(missing("one.tif"), "t", &cancelled).is_empty());
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], text("filepanel/AskGiveUp"));
    // The title is built with an empty path, as nothing was chosen.
    EXPECT_EQ(alerts.titles[0], QORMessage("filepanel/Cancelled", QORString("")).text.c_str());
    // Given up: the folder's other files are not asked for.
    EXPECT_TRUE(resolver.replacement_for(missing("two.tif"), "t", &cancelled).is_empty());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dialogs.runs, 1);
}

TEST(LostFileReplacer, InstalledAsTheResolver) {
    install_lost_file_replacer();
    EXPECT_NE(dynamic_cast<LostFileReplacementResolver*>(current_file_replacement_resolver()), nullptr);
    // The resolver is shared by the whole program, so it is taken out again; a later test may need
    // to start without one.
    install_file_replacement_resolver(nullptr);
}

namespace {

// The user at the requester, through the chooser seam: answers from a script
// ("" cancels) and records what was asked.
struct ScriptedChooser : LostFileChooser {
    std::vector<std::string> answers;
    std::vector<std::string> titles, folders, leaves;
    std::vector<int> type_counts;
    QORString choose(const QORString& title, const QORString& folder, const QORString& leaf,
                     const QORStringSet& types) override {
        titles.emplace_back(title.c_str());
        folders.emplace_back(folder.c_str());
        leaves.emplace_back(leaf.c_str());
        type_counts.push_back(types.count());
        // Running out of answers counts as a cancel, so an unexpected extra request does not crash
        // but shows in the number of titles.
        if (answers.empty()) return QORString("");
        const std::string next = answers.front();
        answers.erase(answers.begin());
        return QORString(next.c_str());
    }
};

// Also records each question's third choice.
struct ThirdChoices : RecordingAlerts {
    std::vector<std::string> thirds;
    int show(const QORMessage* m, const QORMessage* t, const QORMessage* a, const QORMessage* b,
             const QORMessage* c) override {
        // Questions with two choices pass null here and are noted as "".
        thirds.push_back(c ? c->text.c_str() : "");
        // The base still records the texts and gives the answer set by the test.
        return RecordingAlerts::show(m, t, a, b, c);
    }
};

// Replaces the dialog by the scripted chooser. The questions go to this fixture's own recorder,
// which is installed after the base's and therefore receives them.
struct ReplacerAnswers : LostFiles {
    ScriptedChooser chooser;
    ThirdChoices questions;
    ScopedAlertHandler scoped_questions{&questions};
    void SetUp() override {
        LostFiles::SetUp();
        set_lost_file_chooser(&chooser);
    }
    void TearDown() override {
        set_lost_file_chooser(nullptr);
        // Takes out a load's check that a test installed, so that later tests do not find it as
        // the current locator.
        remove_file_locator();
        LostFiles::TearDown();
    }
};

}  // namespace

// A cancelled requester asks what to do: give the folder up, skip the file
// alone, or stop the load.
TEST_F(ReplacerAnswers, CancelledRequesterGivesUpSkipsOrStops) {
    struct Case {
        const char* name;
        int answer;
        std::size_t asked;   // requesters for the two lost files of one folder
        bool stopped;
        std::size_t skipped_folders;
    } cases[] = {
        {"give up the folder", 1, 1, false, 1},
        {"skip the file", 0, 2, false, 0},
        {"stop", -1, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooser.titles.clear();
        questions.texts.clear();
        questions.thirds.clear();
        questions.answer = c.answer;
        LostFileReplacer replacer;
        // Set to the opposite of the expected value, so that check has to write it.
        bool skipped = !c.stopped;
        EXPECT_TRUE(replacer.check(missing("one.tif"), "Replace lost image", &skipped).is_empty());
        EXPECT_EQ(skipped, c.stopped);
        // The second file of the folder shows what was remembered: after giving up or stopping it
        // is not asked for, after skipping it is, which makes 1, 2 and 1 requests.
        EXPECT_TRUE(replacer.check(missing("two.tif"), "Replace lost image", &skipped).is_empty());
        EXPECT_EQ(skipped, c.stopped);
        EXPECT_EQ(chooser.titles.size(), c.asked);
        EXPECT_EQ(replacer.stop_requested(), c.stopped);
        // Only Yes records a folder; a stop is kept separately and leaves the list empty.
        EXPECT_EQ(replacer.skipped_folders().size(), c.skipped_folders);
        ASSERT_FALSE(questions.texts.empty());
        EXPECT_EQ(questions.texts[0], text("filepanel/AskGiveUp"));
        EXPECT_EQ(questions.thirds[0], text("filepanel/StopLoading"));
    }
    // The requester opens on the lost file, offering its type.
    EXPECT_EQ(chooser.titles[0], "Replace lost file: " + dir.file("old/one.tif"));
    EXPECT_EQ(chooser.folders[0], dir.file("old"));
    EXPECT_EQ(chooser.leaves[0], "one.tif");
    EXPECT_EQ(chooser.type_counts[0], 1);
}

// The levels' questions during a scene load go to the load's own check, so an
// answer given for a scene file also serves a level's files, and a stop holds.
TEST_F(ReplacerAnswers, DuringALoadTheLevelsAskTheLoadsCheck) {
    // Installed as the current locator below, which is where the resolver looks for a running
    // load's check.
    auto* load = new LostFileReplacer;
    install_file_locator(load);
    // A single answer is enough: the second file must be found through the substitution. Another
    // request would get "" and fail the test.
    chooser.answers = {dir.file("new/one.tif")};
    questions.answer = 1;  // look for the others where it was found
    bool skipped = true;
    EXPECT_EQ(std::string(load->check(missing("one.tif"), "Replace lost image", &skipped).c_str()),
              dir.file("new/one.tif"));
    bool cancelled = true;
    // The resolver is asked, but the substitution "old" to "new" is in the load's check, so
    // finding two.tif proves that the request was passed on.
    EXPECT_EQ(std::string(resolver.replacement_for(missing("two.tif"), "Replace model", &cancelled).c_str()),
              dir.file("new/two.tif"));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(chooser.titles.size(), 1u);
    EXPECT_TRUE(resolver.replacer().substitutions().empty()) << "the resolver's own memory is left alone";

    load->stop_load();
    // The stop was set on the load's check, yet it also ends the resolver's requests: three.tif
    // comes back cancelled, and the number of titles stays at one.
    EXPECT_TRUE(resolver.replacement_for(missing("three.tif"), "Replace model", &cancelled).is_empty());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(chooser.titles.size(), 1u);
}

TEST(LostFileReplacer, ScenesAskTheUserOnceTheReplacerIsInstalled) {
    // Needs a program without an installed replacer, which is why the tests that install one
    // remove it at their end. The caller owns the check, hence the unique_ptr.
    std::unique_ptr<LostFileCheck> plain(make_interactive_file_checker());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<LostFileReplacer*>(plain.get()), nullptr);
    install_lost_file_replacer();
    // The kind of check is chosen when it is made, so the one made earlier stays a plain check.
    std::unique_ptr<LostFileCheck> asking(make_interactive_file_checker());
    EXPECT_NE(dynamic_cast<LostFileReplacer*>(asking.get()), nullptr);
    install_file_replacement_resolver(nullptr);
}
