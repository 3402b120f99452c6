// Programs and what they print (output, then the error report if any).
#include <gtest/gtest.h>

#include <string>

#include "PSInterpreter.h"

namespace {

struct Case {
    const char* program;
    const char* expected;
};

const Case kCases[] = {
    {"1 2 add =", "3"},
};

TEST(PSCases, EachProgramPrintsItsOutputAndReport) {
    for (const Case& c : kCases) EXPECT_EQ(ps_run_captured(c.program, false), c.expected) << c.program;
}

}  // namespace
