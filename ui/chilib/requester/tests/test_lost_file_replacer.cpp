#include <gtest/gtest.h>

#include "LostFileReplacer.h"
#include "ProcessEnv.h"
#include "QORMessage.h"
#include "RequesterFixture.h"

namespace {

struct LostFiles : RequesterFixture {
    bool was_interactive = is_interactive();
    LostFileReplacementResolver resolver;
    void SetUp() override {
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
    QORString missing(const char* leaf) const { return QORString(dir.file(std::string("old/") + leaf).c_str()); }
};

std::string text(const char* key) { return QORMessage(key).text.c_str(); }

}  // namespace

TEST_F(LostFiles, ReplacedFileCanFindTheOthers) {
    choose(in_dir("new/one.tif"));
    bool cancelled = true;
    const QORString one = resolver.replacement_for(missing("one.tif"), "Replace model", &cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(std::string(one.c_str()), dir.file("new/one.tif"));
    EXPECT_EQ(dialogs.title.toStdString(), "Replace lost file: " + dir.file("old/one.tif"));
    EXPECT_EQ(dialogs.started_in.toStdString(), dir.file("old"));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], text("filepanel/AskAutoFind"));
    EXPECT_EQ(alerts.titles[0], QORMessage("filepanel/Found", one).text.c_str());
    // The folder substitution answers the next one without a dialog.
    EXPECT_EQ(std::string(resolver.replacement_for(missing("two.tif"), "t", &cancelled).c_str()),
              dir.file("new/two.tif"));
    EXPECT_EQ(dialogs.runs, 1);
    ASSERT_EQ(resolver.replacer().substitutions().size(), 1u);
}

TEST_F(LostFiles, AnswersOfTheSecondButtonRecordNothing) {
    alerts.answer = 0;
    for (bool choose_one : {true, false}) {
        if (choose_one)
            choose(in_dir("new/one.tif"));
        else
            dialogs.script = [](QORFileDialog&) { return int(QDialog::Rejected); };
        bool cancelled = false;
        resolver.replacement_for(missing("one.tif"), "t", &cancelled);
        EXPECT_EQ(cancelled, !choose_one);
    }
    EXPECT_TRUE(resolver.replacer().substitutions().empty());
    EXPECT_TRUE(resolver.replacer().skipped_folders().empty());
    EXPECT_EQ(alerts.texts, (std::vector<std::string>{text("filepanel/AskAutoFind"), text("filepanel/AskGiveUp")}));
}

TEST_F(LostFiles, CancelledCanGiveUpTheFolder) {
    bool cancelled = false;
    EXPECT_TRUE(resolver.replacement_for(missing("one.tif"), "t", &cancelled).is_empty());
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], text("filepanel/AskGiveUp"));
    EXPECT_EQ(alerts.titles[0], QORMessage("filepanel/Cancelled", QORString("")).text.c_str());
    // Given up: the folder's other files are not asked for.
    EXPECT_TRUE(resolver.replacement_for(missing("two.tif"), "t", &cancelled).is_empty());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dialogs.runs, 1);
}

TEST(LostFileReplacer, InstalledAsTheResolver) {
    install_lost_file_replacer();
    EXPECT_NE(dynamic_cast<LostFileReplacementResolver*>(current_file_replacement_resolver()), nullptr);
    install_file_replacement_resolver(nullptr);
}
