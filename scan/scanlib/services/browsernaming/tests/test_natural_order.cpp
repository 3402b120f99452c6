#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "NaturalNameOrder.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

struct OrderCase {
    const char* a;
    const char* b;
    int expected;  // sign of compare_names(a, b)
};

}  // namespace

TEST(NaturalNameOrder, ComparesNamesBothWays) {
    const OrderCase cases[] = {
        {"a2", "a10", -1},  // numbers by value, not by text
        {"9", "10", -1},
        {"A1", "a1", 0},  // letters ignore case
        {"a", "A", 0},
        {"a", "a1", -1},   // a prefix sorts first
        {"x", "1x", -1},   // a digit meets a non-digit: the digit is later
        {"a", "1", -1},
        {"12", "12a", -1},
        {"7", "007", 0},   // leading zeros do not count
        {"0", "000", 0},
        {"0", "", 1},
        {"", "", 0},
        {"", "a", -1},
        {"A 3b", "A 3a", 1},
        {"A 12", "A 3", 1},
        {"_", "a", 1},     // upper-cased 'A' is below '_'
        {"a\xe9", "a\x7f", 1},  // bytes above 127 sort after ASCII
        // Runs longer than any integer: no overflow, no wrap-around.
        {"99999999999999999999", "100000000000000000000", -1},
        {"4294967297", "1", 1},
        {"2147483648", "2147483647", 1},
        {"x18446744073709551616y", "x18446744073709551616z", -1},
        {"0000000000000000000000005", "5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(compare_names(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(compare_names(c.b, c.a)), -c.expected);
        EXPECT_EQ(sign(compare_names(QORString(c.a), QORString(c.b))), c.expected);
    }
}

TEST(NaturalNameOrder, NullTextIsEmpty) {
    EXPECT_EQ(compare_names(QORString(), QORString("")), 0);
    EXPECT_LT(compare_names(QORString(), QORString("1")), 0);
}

TEST(NaturalNameOrder, StableSortKeepsEquivalentNamesInOrder) {
    // Pairs of (name, original position); equivalent names must not swap.
    std::vector<std::pair<std::string, int>> names = {
        {"10", 0}, {"007", 1}, {"a1", 2}, {"7", 3}, {"A1", 4}, {"2b", 5}, {"2B", 6}, {"1x", 7}, {"x", 8},
    };
    stable_sort_by_name(names.begin(), names.end(), [](const auto& p) { return std::string_view(p.first); });
    const std::vector<int> expected = {2, 4, 8, 7, 5, 6, 1, 3, 0};  // a1 A1 x 1x 2b 2B 007 7 10
    std::vector<int> order;
    for (const auto& p : names) order.push_back(p.second);
    EXPECT_EQ(order, expected);
}
