/*
 * Checks that the stream for a path and line number writes "path(line): " to stderr before the
 * caller's text.
 */
#include <gtest/gtest.h>

#include "ProgramError.h"

TEST(ProgramError, PrefixesPathAndLine) {
    testing::internal::CaptureStderr();
    program_error_stream("\\qorlib\\system\\src\\ClassManager", 213) << "Attempt to add second ClassDescriptor for X\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\\qorlib\\system\\src\\ClassManager(213): Attempt to add second ClassDescriptor for X\n");
}
