/*
 * Checks the process-wide switch that hands out the current file locator, and the yes-or-no
 * questions asked while loading. Both locator tests reach it through current_file_locator, and
 * because its state outlives a test, one starts and the other ends by removing whatever is
 * installed. The last test puts a recording alert handler in place for a scope, then checks which
 * texts reach it and how its number becomes an answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertHandler.h"
#include "FileLocator.h"
#include "QORMessage.h"
#include "support/TempFolder.h"

namespace {

// Counts the locators alive, to show which ones the switch deletes.
class CountedLocator : public FileLocator {
public:
    // The counter belongs to the test and must outlive the locator, which still writes to it when
    // deleted.
    explicit CountedLocator(int* alive) : alive_(alive) { ++*alive_; }
    ~CountedLocator() override { --*alive_; }
    QORString locate(const QORString&, const QORString&, bool*) override { return "/replacement"; }
    bool replaced_any() override { return true; }

private:
    int* alive_;
};

TEST(MissingFiles, DefaultLocator) {
    remove_file_locator();
    TempFolder dir;
    const std::string present = dir.write("present.tif", "x");
    const std::string absent = dir.file("absent.tif");
    FileLocator* locator = current_file_locator();

    bool missing = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(std::string(locator->check(present.c_str(), "Replace lost level", &missing).c_str()), present);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(missing);

    testing::internal::CaptureStdout();
    EXPECT_STREQ(locator->check(absent.c_str(), "Replace lost level", &missing).c_str(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "*** MISSING FILE : " + absent + "\n");
    EXPECT_TRUE(missing);

    // The default locate reports even a file that exists and answers an empty string; only check
    // looks for the file first. Both accept a null flag.
    testing::internal::CaptureStdout();
    EXPECT_STREQ(locator->locate(present.c_str(), "", nullptr).c_str(), "");
    EXPECT_STREQ(locator->check(absent.c_str(), "", nullptr).c_str(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "*** MISSING FILE : " + present + "\n*** MISSING FILE : " + absent + "\n");
    EXPECT_FALSE(locator->replaced_any());
}

TEST(MissingFiles, InstallAndRemove) {
    int alive = 0;
    FileLocator* fallback = current_file_locator();
    // The switch takes ownership, so the test never deletes this pointer.
    install_file_locator(new CountedLocator(&alive));
    EXPECT_NE(current_file_locator(), fallback);
    EXPECT_STREQ(current_file_locator()->locate("/x", "", nullptr).c_str(), "/replacement");
    EXPECT_TRUE(current_file_locator()->replaced_any());

    // A locator replaced by another belonged to the switch.
    install_file_locator(new CountedLocator(&alive));
    // Two were built and one is left: installing the second deleted the first.
    EXPECT_EQ(alive, 1);
    remove_file_locator();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(current_file_locator(), fallback);
    // Removing with nothing installed must leave the fallback in place, not delete it.
    remove_file_locator();
    EXPECT_EQ(current_file_locator(), fallback);

    install_file_locator(nullptr);
    EXPECT_EQ(current_file_locator(), fallback);
    remove_file_locator();
    EXPECT_EQ(current_file_locator(), fallback);
}

class Answer : public AlertHandler {
public:
    explicit Answer(int choice) : choice_(choice) {}
    // Records "-" for a null message, which keeps a button that was not given apart from one with
    // empty text.
    int show(const QORMessage* message, const QORMessage* title, const QORMessage* first, const QORMessage* second,
             const QORMessage*) override {
        seen = {message ? message->text.c_str() : "-", title ? title->text.c_str() : "-",
                first ? first->text.c_str() : "-", second ? second->text.c_str() : "-"};
        return choice_;
    }
    std::vector<std::string> seen;

private:
    int choice_;
};

TEST(MissingFiles, LoaderQuestions) {
    LoaderQuestions questions;
    // Only 1 means no; 0 and the negative result both count as yes.
    const struct {
        int alert_result;
        bool answer;
    } cases[] = {{1, false}, {0, true}, {-1, true}};
    for (const auto& c : cases) {
        Answer handler(c.alert_result);
        // Declared after the handler, so it is destroyed before the handler it points to.
        ScopedAlertHandler scoped(&handler);
        EXPECT_EQ(questions.ask("Use the copy?", "Lost level", "Keep", "Replace"), c.answer) << c.alert_result;
        EXPECT_EQ(handler.seen, (std::vector<std::string>{"Use the copy?", "Lost level", "Keep", "Replace"}));
    }
    Answer handler(1);
    ScopedAlertHandler scoped(&handler);
    // A notice has one button, so the second one arrives as null and is recorded as "-".
    questions.tell("Level replaced", "Lost level", "OK");
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"Level replaced", "Lost level", "OK", "-"}));
}

}  // namespace
