#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NamingTestSupport.h"
#include "ParseNameUtils.h"

namespace {

std::string generated(const NameList& list, int a, int n) {
    std::unique_ptr<QORLinkedList> names(generate_names(list, a, n));
    return joined(names.get());
}

// "1,2,...,n" with an optional letter.
std::string run_of(int first, int last, const char* letter = "") {
    std::string s;
    for (int i = first; i <= last; ++i) s += (s.empty() ? "" : ",") + std::to_string(i) + letter;
    return s;
}

std::string letters(const char* number, char first, char last) {
    std::string s;
    for (char c = first; c <= last; ++c) s += (s.empty() ? "" : ",") + std::string(number) + c;
    return s;
}

}  // namespace

TEST(NameProposals, InsertionNameByNeighbours) {
    struct Case {
        TextNames names;
        int d;
        const char* expected;
    } cases[] = {
        {{}, 0, "1"},
        {{"7b"}, 1, "8b"},
        {{"x"}, 1, ""},              // an invalid neighbour reads as 0, and 1 does not fit after it
        {{"1", "3"}, 2, "5"},        // appending continues the step
        {{"2a", "4a"}, 2, "6a"},
        {{"1", "1a"}, 2, "1b"},
        {{"1a", "1c"}, 2, "1e"},
        {{"1y", "1z"}, 2, "2"},
        {{"1z", "2"}, 2, "2a"},
        {{"3", "3"}, 2, "4"},        // a repeated last name continues with the next number
        {{"3b", "3b"}, 2, "4b"},
        {{"5", "2"}, 2, "-1"},       // no fit test when appending
        {{"3"}, 0, "2"},
        {{"0"}, 0, ""},              // nothing fits before 0
        {{"1"}, 0, "0"},
        {{"3b"}, 0, "2b"},
        {{"1", "2"}, 1, "1a"},       // 2 does not fit, the next letter does
        {{"1", "3"}, 1, "2"},
        {{"1", "2", "3"}, 2, "2a"},  // tries 3, 3, then takes 2a
        {{"1", "5", "9"}, 2, "6"},   // 2 x 5 - 1 = 9 does not fit, 5 + 1 does
        {{"1z", "2", "3"}, 2, "2a"},
        {{"1a", "1a", "2"}, 2, ""},  // equal names leave no room
        {{"1a", "1c", "2"}, 2, "1e"},
        {{"1y", "1z", "2"}, 2, ""},
        {{"1a", "1b", "1c"}, 2, ""}, // 1c and then 1c again: neither fits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.names.list()) + " at " + std::to_string(c.d));
        EXPECT_EQ(insertion_name(c.names, c.d), c.expected);
    }
}

TEST(NameProposals, PositionOutsideTheListIsReported) {
    TextNames names{"1", "2"};
    for (int d : {-1, 3}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(insertion_name(names, d), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "scan\\scanlib\\services\\browsernaming\\src\\parsename_utils(185): "
                  "Invalid position for an attempted insertion.\n");
    }
}

TEST(NameProposals, GeneratedRuns) {
    struct Case {
        TextNames names;
        int a;
        int n;
        std::string expected;
    } cases[] = {
        {{}, 0, 50, run_of(1, 50)},
        {{}, 0, 1, "1"},
        {{"7b"}, 1, 4, "8b,9b,10b,11b"},
        {{"3", "3"}, 2, 1, "4"},
        {{"1", "3"}, 2, 3, "5,7,9"},
        {{"0", "1", "2"}, 2, 50, letters("1", 'a', 'z')},  // 26 names at most
        {{"1"}, 0, 50, "0," + letters("0", 'a', 'z')},
        {{"0"}, 0, 5, ""},
        {{"1", "2", "3"}, 2, 3, "2a,2b,2c"},
        {{"A 12a", "A 13"}, 1, 3, "12b,12c,12d"},  // bodies, without the prefix
        // Descending runs stop before the first invalid name instead of proposing it.
        {{"9", "7"}, 2, 10, "5,3,1"},
        {{"5", "2"}, 2, 10, ""},
        {{"1b", "1a"}, 2, 10, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.names.list()) + " at " + std::to_string(c.a));
        EXPECT_EQ(generated(c.names, c.a, c.n), c.expected);
    }
}

TEST(NameProposals, NoListForBadRequests) {
    TextNames names{"1", "2"};
    EXPECT_EQ(generated(names, -1, 3), "<null>");
    EXPECT_EQ(generated(names, 3, 3), "<null>");
    EXPECT_EQ(generated(names, 1, 0), "<null>");
    EXPECT_EQ(generated(names, 1, -4), "<null>");
}

TEST(NameProposals, ProposalsNeverOverflow) {
    TextNames names{"2147483646"};
    EXPECT_EQ(generated(names, 1, 5), "2147483647");
    TextNames step{"1", "1073741825"};
    EXPECT_EQ(generated(step, 2, 5), "");  // 2 x 1073741825 - 1 is past an int
}
