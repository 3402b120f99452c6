/*
 * Checks how alerts are shown and answered: on the console streams, by an installed handler, or by
 * the handler that answers without a user. The console tests replace the process-wide handler and
 * console before they run and put the handler back afterwards, so they do not affect other tests.
 * Answers share one numbering: 1 for the first choice, 0 for the second and -1 for the third.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "QORMessage.h"

namespace {

// Sets the text directly instead of naming a message by a key such as base/Cancel.
QORMessage text(const char* t) {
    QORMessage m(nullptr);
    m.text = t;
    return m;
}

// Runs each test on string streams in place of the console, with no handler.
class ConsoleAlerts : public testing::Test {
protected:
    void SetUp() override {
        // The handler is held by reference, so it must be saved before the assignment below clears
        // it.
        saved_ = current_alert_handler();
        current_alert_handler() = nullptr;
        set_alert_console(&out, &in);
    }
    void TearDown() override {
        // Runs before out and in are destroyed, so the console keeps no pointers to dead streams.
        set_alert_console(nullptr, nullptr);
        current_alert_handler() = saved_;
    }
    std::ostringstream out;
    std::istringstream in;

private:
    AlertHandler* saved_ = nullptr;
};

// Flattens the five arguments into one string, with - for a null one and | after each, so an alert
// with just the message one is recorded as one|-|-|-|-|.
class Recorder : public AlertHandler {
public:
    explicit Recorder(int answer) : answer_(answer) {}
    int show(const QORMessage* message, const QORMessage* title, const QORMessage* first,
             const QORMessage* second, const QORMessage* third) override {
        std::string call;
        for (const QORMessage* m : {message, title, first, second, third}) {
            call += m ? m->text.c_str() : "-";
            call += "|";
        }
        calls.push_back(call);
        return answer_;
    }
    std::vector<std::string> calls;

private:
    int answer_;
};

}  // namespace

TEST_F(ConsoleAlerts, MessagesWithoutTwoChoicesPrintAndReadNothing) {
    in.str("3\n");
    alert(text("just a message"));
    alert2(text("msg"), text("title"));
    alert3(text("msg"), text("title"), text("Quit"));
    EXPECT_EQ(out.str(), "Alert: just a message\ntitle: msg\ntitle: msg\n");
    // The read position is still 0, so the waiting 3 was not consumed.
    EXPECT_EQ(in.tellg(), std::streampos(0));
}

TEST_F(ConsoleAlerts, ChoicesAreAnsweredByTheFirstCharacterTyped) {
    // 32 gives -1 because just the 3 counts; empty input, a bare newline and an unknown letter
    // fall back to the first choice.
    struct Case {
        const char* input;
        int choice;
    } cases[] = {{"3\n", -1}, {"", 1}, {"\n", 1}, {"1\n", 1}, {"2\n", 0}, {"2", 0}, {"x\n", 1}, {"32\n", -1}};
    for (const Case& c : cases) {
        out.str("");
        // Reading to the end sets state flags that str() does not reset, so they are cleared
        // before each new input.
        in.clear();
        in.str(c.input);
        EXPECT_EQ(alert5(text("M"), text("T"), text("A"), text("B"), text("C")), c.choice) << c.input;
        EXPECT_EQ(out.str(), "T: M\n\a\a  --> A [1], B [2], C [3] >") << c.input;
    }
    out.str("");
    in.clear();
    in.str("2\n");
    EXPECT_EQ(alert_choice3(text("M"), text("T"), text("A"), text("B")), 0);
    EXPECT_EQ(out.str(), "T: M\n\a\a  --> A [1], B [2] >");
}

TEST_F(ConsoleAlerts, EachPromptTakesItsOwnLine) {
    // If the first prompt left its newline behind, the second would see an empty line and answer 1
    // instead of 0.
    in.str("3\n2\n");
    EXPECT_EQ(alert5(text("M"), text("T"), text("A"), text("B"), text("C")), -1);
    EXPECT_EQ(alert5(text("M"), text("T"), text("A"), text("B"), text("C")), 0);
}

TEST_F(ConsoleAlerts, InstalledHandlersTakeAlertsUntilRestored) {
    Recorder outer(0);
    Recorder inner(1);
    current_alert_handler() = &outer;
    EXPECT_EQ(alert5(text("m"), text("t"), text("a"), text("b"), text("c")), 0);
    {
        // Leaving this block must bring back outer, not the null handler the fixture set.
        ScopedAlertHandler quiet(&inner);
        EXPECT_EQ(current_alert_handler(), &inner);
        alert(text("one"));
        alert2(text("two"), text("t"));
        alert3(text("three"), text("t"), text("a"));
        EXPECT_EQ(alert_choice3(text("four"), text("t"), text("a"), text("b")), 1);
    }
    EXPECT_EQ(current_alert_handler(), &outer);
    alert(text("after"));
    current_alert_handler() = nullptr;
    alert(text("console"));

    EXPECT_EQ(inner.calls, (std::vector<std::string>{"one|-|-|-|-|", "two|t|-|-|-|", "three|t|a|-|-|",
                                                     "four|t|a|b|-|"}));
    EXPECT_EQ(outer.calls, (std::vector<std::string>{"m|t|a|b|c|", "after|-|-|-|-|"}));
    EXPECT_EQ(out.str(), "Alert: console\n");
}

// A command with no one to answer: every question gets its declining choice at
// once, and question and answer are written out; standard input is never read.
TEST(UnattendedAlerts, QuestionsGetTheirDecliningChoiceWithoutReading) {
    std::ostringstream err;
    UnattendedAlertHandler unattended(err);
    ScopedAlertHandler installed(&unattended);
    const QORMessage cancel("base/Cancel"), no("base/No"), yes("base/Yes"), ok("base/OK"), update("base/Update");
    const QORMessage ignore("base/Ignore");
    // The choice depends on the message, not its position: No in first place gives 1, Cancel gives
    // 0 in second place and -1 in third, even after Yes.
    struct Case {
        const QORMessage* first;
        const QORMessage* second;
        const QORMessage* third;
        int choice;
        const char* shown;
    } cases[] = {
        {&update, &cancel, nullptr, 0, "T: M\n  --> Update [1], Cancel [2] > 2 (unattended)\n"},
        {&no, &yes, nullptr, 1, "T: M\n  --> No [1], Yes [2] > 1 (unattended)\n"},
        {&update, &ignore, nullptr, 0, "T: M\n  --> Update [1], Ignore [2] > 2 (unattended)\n"},
        {&update, &yes, &cancel, -1, "T: M\n  --> Update [1], Yes [2], Cancel [3] > 3 (unattended)\n"},
        // Nothing to decline: the console's own answer when input ends.
        {&ok, &yes, nullptr, 1, "T: M\n  --> OK [1], Yes [2] > 1 (unattended)\n"},
    };
    for (const Case& c : cases) {
        err.str("");
        const int got = c.third ? alert5(text("M"), text("T"), *c.first, *c.second, *c.third)
                                : alert_choice3(text("M"), text("T"), *c.first, *c.second);
        EXPECT_EQ(got, c.choice) << c.shown;
        EXPECT_EQ(err.str(), c.shown);
    }
    err.str("");
    // Without a title no prefix is written here, unlike the console's Alert.
    alert(text("just a message"));
    alert3(text("msg"), text("title"), text("Quit"));
    EXPECT_EQ(err.str(), "just a message\ntitle: msg\n");
}
