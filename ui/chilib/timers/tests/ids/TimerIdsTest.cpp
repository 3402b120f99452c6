/*
 * Checks that ids count up from 1, which requires that no earlier timer in the process took one.
 */
#include "QORTimer.h"

#include <gtest/gtest.h>

// The first timers of the process.
TEST(QORTimerIds, StartAtOneAndAreConsecutive) {
    QORTimer first(nullptr, nullptr);
    QORTimer second(nullptr, nullptr);
    EXPECT_EQ(first.unique_id(), 1);
    EXPECT_EQ(second.unique_id(), 2);
    QORTimer third(nullptr, nullptr);
    EXPECT_EQ(third.unique_id(), 3);
}
