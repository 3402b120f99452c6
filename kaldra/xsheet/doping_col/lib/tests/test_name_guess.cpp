/*
 * Checks how a new drawing key gets its name from the names around it. The first two tests call
 * the naming functions on plain strings, with a predicate standing in for the names a column
 * already uses. The last test builds a real column of named keys, inserts one more and reads its
 * name back, so it also covers which neighbours and which used names the column passes on.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DopingTestSupport.h"
#include "DrawingNameGuess.h"

using dopingtest::TestDrawingColumn;

namespace {

// The lambda holds its own copy of the set because it outlives the parameter. With an empty set it
// calls every name free.
NameIsFree free_unless(std::set<std::string> used) {
    return [used](const QORString& n) { return used.count(n.c_str()) == 0; };
}

}  // namespace

TEST(DrawingNameGuess, SplitsNames) {
    const DrawingNameParts a = split_drawing_name("012ab");
    EXPECT_EQ(a.digits, "012");
    EXPECT_EQ(a.letters, "ab");
    EXPECT_TRUE(a.has_letters);
    // The zeros are kept apart from the value: "012" splits into "0" and 12, and number alone
    // would lose the padding.
    EXPECT_EQ(a.leading_zeros, "0");
    EXPECT_EQ(a.number, 12);
    const DrawingNameParts b = split_drawing_name("7");
    EXPECT_FALSE(b.has_letters);
    const DrawingNameParts c = split_drawing_name("x");
    EXPECT_EQ(c.digits, "");
    EXPECT_EQ(c.number, 0);
    // A run of digits far past any integer is bounded, not undefined.
    EXPECT_EQ(split_drawing_name("99999999999999999999999").number, 1000000000000000000LL);
}

// A gap in the numbers gives the next number, so 3 and 6 give 4. Without a gap a letter is added
// or advanced: 3 gives 3a, 3a gives 3b. After z another letter is added, as 3z gives 3za, and so
// it is when the advanced name is the next key's own: 3a and 3b give 3aa.
TEST(DrawingNameGuess, RulesByNeighbours) {
    struct Case {
        const char* what;
        // For name_after_two the nearer name comes first: ("3", "1") carries the step of 2 on to
        // 5, while a step of zero or less, as in ("3", "5"), falls back to 3a.
        QORString result;
        const char* expected;
    } cases[] = {
        {"between 3 and 6", name_between("3", "6", free_unless({})), "4"},
        {"between 03 and 07", name_between("03", "07", free_unless({})), "04"},
        {"between 3 and 4", name_between("3", "4", free_unless({})), "3a"},
        {"between 3a and 4", name_between("3a", "4", free_unless({})), "3b"},
        {"between 3z and 4", name_between("3z", "4", free_unless({})), "3za"},
        {"between 3a and 3b", name_between("3a", "3b", free_unless({})), "3aa"},
        {"between 3ab and 3b", name_between("3ab", "3b", free_unless({})), "3ac"},
        {"between 3 and 3", name_between("3", "3", free_unless({})), "3a"},
        {"between 7 and 5", name_between("7", "5", free_unless({})), "7a"},
        {"between 7 and 5, 7a used", name_between("7", "5", free_unless({"7a"})), "7b"},
        {"between 7y and 5, 7y and 7z used", name_between("7y", "5", free_unless({"7y", "7z"})), "7za"},
        {"between 3 and 5, 4 used", name_between("3", "5", free_unless({"4"})), "4a"},
        {"between 3 and 5, 4 and 4a used", name_between("3", "5", free_unless({"4", "4a"})), "4aa"},
        {"after 12a", name_after("12a"), "12b"},
        {"after 012", name_after("012"), "013"},
        {"after 07", name_after("07"), "08"},
        {"after 9", name_after("9"), "10"},
        {"after 9z", name_after("9z"), "9za"},
        {"after 1 and 3", name_after_two("3", "1", free_unless({})), "5"},
        {"after 3 and 3", name_after_two("3", "3", free_unless({})), "3a"},
        {"after 5 and 3", name_after_two("3", "5", free_unless({})), "3a"},
        {"after 011 and 012a", name_after_two("012a", "011", free_unless({})), "012b"},
        {"after 1 and 3, 5 used", name_after_two("3", "1", free_unless({"5"})), "5a"},
        {"before 5b", name_before("5b", free_unless({})), "4"},
        {"before 0", name_before("0", free_unless({})), ""},
        {"before 05", name_before("05", free_unless({})), "04"},
        {"before 5, 4 used", name_before("5", free_unless({"4"})), "4a"},
        // The whole name must be free: 04 is taken, a plain 4 is not what the key gets.
        {"before 05, 04 used", name_before("05", free_unless({"04"})), "04a"},
        {"before 05, 4 used", name_before("05", free_unless({"4"})), "04"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(DrawingNameGuess, NewKeysTakeNamesFromTheirColumn) {
    struct Case {
        const char* what;
        // Frame and name of each key. With 5, 1 and 3 on frames 1, 2 and 4, the two nearest keys
        // suggest 5, but frame 1 uses it, so the result is 5a.
        std::vector<std::pair<int, const char*>> keys;
        int frame;
        const char* expected;
    } cases[] = {
        {"first key of an empty column", {}, 7, "7"},
        {"keys named by their frames", {{3, "3"}, {8, "8"}}, 5, "5"},
        {"between keys not named by frames", {{3, "03"}, {8, "07"}}, 5, "04"},
        {"after one key", {{3, "12a"}}, 5, "12b"},
        {"after two keys", {{1, "1"}, {2, "3"}}, 5, "5"},
        {"after two keys, 5 used before them", {{1, "5"}, {2, "1"}, {4, "3"}}, 9, "5a"},
        {"before the first key", {{6, "5b"}}, 2, "4"},
        {"between 3 and 5 with 4 used", {{1, "4"}, {3, "3"}, {8, "5"}}, 5, "4a"},
        {"between 7 and 5 with 7a used", {{1, "7a"}, {3, "7"}, {8, "5"}}, 5, "7b"},
    };
    for (const auto& c : cases) {
        TestDrawingColumn column;
        for (const auto& [f, name] : c.keys) column.named_key(f, name);
        DopingKeyCell* key = column.insert_key(c.frame);
        EXPECT_EQ(key->doping_data()->drawing_name(), c.expected) << c.what;
        // The label is read separately because it must show the same name as the drawing.
        EXPECT_EQ(*key->doping_data()->label(), c.expected) << c.what;
    }
}
