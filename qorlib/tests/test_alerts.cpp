#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "QORMessage.h"

namespace {

QORMessage text(const char* t) {
    QORMessage m(nullptr);
    m.text = t;
    return m;
}

// Runs each test on string streams in place of the console, with no handler.
class ConsoleAlerts : public testing::Test {
protected:
    void SetUp() override {
        saved_ = current_alert_handler();
        current_alert_handler() = nullptr;
        set_alert_console(&out, &in);
    }
    void TearDown() override {
        set_alert_console(nullptr, nullptr);
        current_alert_handler() = saved_;
    }
    std::ostringstream out;
    std::istringstream in;

private:
    AlertHandler* saved_ = nullptr;
};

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
    EXPECT_EQ(in.tellg(), std::streampos(0));
}

TEST_F(ConsoleAlerts, ChoicesAreAnsweredByTheFirstCharacterTyped) {
    struct Case {
        const char* input;
        int choice;
    } cases[] = {{"3\n", -1}, {"", 1}, {"\n", 1}, {"1\n", 1}, {"2\n", 0}, {"2", 0}, {"x\n", 1}, {"32\n", -1}};
    for (const Case& c : cases) {
        out.str("");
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
