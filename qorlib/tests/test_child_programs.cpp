/*
 * Starts real child processes with spawn_program, collects them with wait_for_program, and checks
 * that a StatusRecord subclass keeps its data when copied. A handle above zero is good for one
 * successful wait; a start that fails gives zero or less. The programs sh, test and true must be
 * reachable by bare name.
 */
#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "StatusRecord.h"

namespace {

class FixedStatus : public StatusRecord {
public:
    FixedStatus(int code, int value, const char* message) : StatusRecord(code, value), message_(message) {}
    QORString text() const override { return message_; }
    QORObject* copy() const override { return new FixedStatus(*this); }

private:
    QORString message_;
};

}  // namespace

TEST(ChildPrograms, ExitStatusComesBackThroughTheWait) {
    // A child ended by a signal reports 128 plus the signal number: SIGTERM is 15, so 143 is
    // expected.
    struct Case {
        const char* what;
        const char* script;
        int status;
    } cases[] = {
            {"success", "exit 0", 0},
            {"failure 3", "exit 3", 3},
            {"killed by a signal", "kill -TERM $$", 128 + 15},
    };
    for (const Case& c : cases) {
        const char* argv[] = {"sh", "-c", c.script, nullptr};
        const int handle = spawn_program(0, 0, "sh", argv);
        ASSERT_GT(handle, 0) << c.what;
        // No case expects -99, so a wait that leaves status unwritten fails below.
        int status = -99;
        EXPECT_EQ(wait_for_program(status, handle), handle) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
}

TEST(ChildPrograms, ArgumentsReachTheProgramUnread) {
    // Text that a shell would act on travels as one plain argument.
    const char* argv[] = {"test", "a; exit 7", "=", "a; exit 7", nullptr};
    // The test program exits 0 when the texts around = are equal, which needs each text to arrive
    // as a single argument.
    const int handle = spawn_program(0, 0, "test", argv);
    ASSERT_GT(handle, 0);
    int status = -1;
    ASSERT_EQ(wait_for_program(status, handle), handle);
    EXPECT_EQ(status, 0);
}

TEST(ChildPrograms, FailuresToStartOrWait) {
    const char* argv[] = {"no-such-program-kaldra", nullptr};
    EXPECT_LE(spawn_program(0, 0, "no-such-program-kaldra", argv), 0);
    EXPECT_LE(spawn_program(0, 0, "/nonexistent/folder/program", nullptr), 0);
    EXPECT_LE(spawn_program(0, 0, "", nullptr), 0);

    // A failed wait must leave status alone, so 42 has to survive both calls.
    int status = 42;
    EXPECT_EQ(wait_for_program(status, -1), -1);
    EXPECT_EQ(wait_for_program(status, 0), -1);
    EXPECT_EQ(status, 42);

    // A handle already waited for is no longer a child.
    const char* ok[] = {"true", nullptr};
    const int handle = spawn_program(0, 0, "true", ok);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(wait_for_program(status, handle), handle);
    EXPECT_EQ(wait_for_program(status, handle), -1);
}

TEST(StatusRecord, DerivedTextAndCopies) {
    FixedStatus report(32, 400, "Rendering node");
    EXPECT_EQ(report.text(), "Rendering node");
    EXPECT_EQ(report.code(), 32);
    EXPECT_EQ(report.value(), 400);
    // copy() allocates with new, so the caller has to free the result.
    std::unique_ptr<QORObject> copy(report.copy());
    auto* typed = dynamic_cast<StatusRecord*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->text(), "Rendering node");
    EXPECT_EQ(typed->code(), 32);
    // The reported name is QORObject although the object is a FixedStatus.
    EXPECT_STREQ(report.class_name(), "QORObject");
}
