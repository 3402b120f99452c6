/*
 * Checks the grammar of names and the list views, mostly with tables of cases: parsing, writing,
 * order, the room between two names, fit and the file name test. Each table row runs under a trace
 * of its names, so a failure tells which row broke. Refused input gets as much room as valid
 * input, because the proposals rely on those refusals to stop.
 */
#include <gtest/gtest.h>

#include <string>

#include "NameList.h"
#include "NamingTestSupport.h"
#include "ParseNameUtils.h"

TEST(NameGrammar, ParsesNumberAndLetter) {
    struct Case {
        const char* name;
        bool valid;
        int number;
        int letter;
    } cases[] = {
        {"12", true, 12, 0},
        {"12a", true, 12, 'a'},
        {"12B", true, 12, 'b'},   // letters are lower-cased
        {"0", true, 0, 0},
        {"007z", true, 7, 'z'},
        {"1a2", true, 1, 0},      // digits after the first non-digit are ignored
        {"A 12a", true, 12, 'a'}, // the prefix up to the first blank is ignored
        {"Col A 3", false, 0, 0}, // the body is "A 3"
        {"12ab", false, 0, 0},
        {"a12", false, 0, 0},
        {"a", false, 0, 0},
        {"", false, 0, 0},
        {"A ", false, 0, 0},
        {"-1", false, 0, 0},
        // Only letters are letters: these would otherwise read as other characters.
        {"12#", false, 0, 0},
        {"12<", false, 0, 0},
        {"12{", false, 0, 0},
        {"12\x01", false, 0, 0},
        // Numbers beyond an int are refused rather than wrapped.
        {"2147483647", true, 2147483647, 0},
        {"2147483648", false, 0, 0},
        {"99999999999999999999a", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that no parse yields, so any write by a refused parse shows.
        int number = -5;
        int letter = -5;
        EXPECT_EQ(parse_name(c.name, number, letter), c.valid);
        EXPECT_EQ(is_valid_name(c.name), c.valid);
        if (c.valid) {
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(letter, c.letter);
        } else {
            EXPECT_EQ(number, -5);  // left unchanged
            EXPECT_EQ(letter, -5);
        }
    }
}

TEST(NameGrammar, BodyAndWriting) {
    EXPECT_EQ(name_body("A 12a"), "12a");
    EXPECT_EQ(name_body("12a"), "12a");
    // The cut is at the first blank, so B stays, and A B 3 itself is not a valid name.
    EXPECT_EQ(name_body("A B 3"), "B 3");
    EXPECT_EQ(write_name(12, 'a'), "12a");
    EXPECT_EQ(write_name(7, 0), "7");
    // A negative number is written as it is; parse_name refuses the result, which is how
    // generate_names ends a falling run.
    EXPECT_EQ(write_name(-1, 0), "-1");
}

TEST(NameGrammar, OrderAndRoomBetweenNames) {
    struct Case {
        const char* a;
        const char* b;
        int order;
        // Repeats the order code when a does not come before b, as names_between returns it
        // unchanged.
        int between;
    } cases[] = {
        {"1", "3", 1, 53},   // 1a..1z, 2, 2a..2z
        {"1", "2", 1, 26},
        {"1z", "2", 1, 0},
        {"1y", "2a", 1, 2},  // 1z, 2
        {"1", "1c", 1, 2},
        {"1a", "1c", 1, 1},
        {"12", "12", 0, 0},
        {"12", "12A", 1, 0},
        {"3", "2", -1, -1},
        {"2b", "2a", -1, -1},
        {"x", "2", 100, 100},
        {"2", "12ab", 100, 100},
        {"A 4", "B 6", 1, 26 + 27},  // prefixes do not count
        {"0", "2147483647", 1, 2147483647},  // clamped, not wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(name_order(c.a, c.b), c.order);
        // A 4 to B 6 has 4a to 4z, then 5 and 5a to 5z: 26 + 27 + 0 = 53.
        EXPECT_EQ(names_between(c.a, c.b), c.between);
    }
}

TEST(NameGrammar, FitNeedsStrictNeighbours) {
    TextNames names{"2", "4"};
    EXPECT_TRUE(name_fits(names, 1, "3"));
    EXPECT_FALSE(name_fits(names, 1, "4"));   // an equal neighbour never fits
    EXPECT_FALSE(name_fits(names, 1, "2"));
    // Position 0 has no name before it, so only 2 is compared; at position 2 only 4 is.
    EXPECT_TRUE(name_fits(names, 0, "1z"));
    EXPECT_TRUE(name_fits(names, 2, "4a"));
    EXPECT_FALSE(name_fits(names, 2, "x"));
}

TEST(NameGrammar, SafeDrawingNames) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"12a", true}, {"A 12", true}, {"..x", true}, {"", false},   {".", false},
        {"..", false}, {"....", false}, {"a/b", false}, {"..\\x", false}, {"1\n", false},
        {"1\t2", false}, {"1\x7f", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One character other than a dot is enough, so ..x passes; ..\x fails on the backslash
        // alone.
        EXPECT_EQ(is_safe_drawing_name(c.name), c.safe);
    }
}

TEST(NameLists, GapViewsHideTheirRun) {
    TextNames names{"1", "2", "3", "4"};
    GapNameList gap(&names.list(), 1, 3);
    EXPECT_EQ(gap.count(), 2);
    EXPECT_EQ(joined(gap), "1,4");
    EXPECT_EQ(gap.name_at(2), "");   // never past the view
    EXPECT_EQ(gap.name_at(-1), "");

    QORLinkedList strings(true);
    // The views do not parse, so texts that are no valid names serve here.
    for (const char* s : {"a", "b", "c"}) strings.append(new QORString(s));
    EXPECT_EQ(GapStringList(&strings, 0, 2).count(), 1);
    // Index 0 is not below the start 0, so it reads 0 + 2 - 0 = 2, the text c.
    EXPECT_EQ(GapStringList(&strings, 0, 2).name_at(0), "c");
    // Without the -1 rule this gap would count 3 + 2 - 1 = 4, more than the list holds.
    EXPECT_EQ(GapStringList(&strings, 2, 1).count(), -1);
    EXPECT_EQ(GapStringList(&strings, 2, 1).name_at(0), "");
    EXPECT_EQ(GapStringList(nullptr).count(), -1);
    EXPECT_EQ(GapStringList(&strings).name_at(3), "");
    NameList empty;
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.name_at(0), "");
}
