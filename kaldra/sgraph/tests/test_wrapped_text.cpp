#include <gtest/gtest.h>

#include "WrappedText.h"

namespace {

// Every character is one pixel wide.
double fixed(const QORString& s) { return static_cast<double>(s.length()); }

std::vector<std::string> lines_of(const char* text, double width) {
    const WrappedText w(QORString(text), fixed, width);
    std::vector<std::string> out;
    for (const MessageText& l : w.lines()) out.emplace_back(l.text.c_str());
    return out;
}

}  // namespace

TEST(WrappedText, BreaksAtBlanksAndSplitsLongWords) {
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"fits", 10, {"fits"}},
        {"two words", 5, {"two", "words"}},
        {"one two three", 7, {"one two", "three"}},
        // The first line keeps all but the two characters measured last.
        {"abcdefgh", 4, {"abc-", "def-", "gh"}},
        {"a abcdefgh", 4, {"a", "abc-", "def-", "gh"}},
        {"negative", -3, {"n-", "e-", "g-", "a-", "t-", "i-", "v-", "e"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines_of(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

TEST(WrappedText, EveryLineMovesOnUnderATinyWidth) {
    // One or two characters are all that was measured when a 1 px width
    // overflows: each line still takes a character, and the walk ends.
    const std::vector<std::string> lines = lines_of("xyz", 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"x-", "y-", "z"}));
    for (double width : {0.0, 0.5, 1.0, 2.0}) {
        const WrappedText w(QORString("a fairly long name_without_blanks"), fixed, width);
        std::string joined;
        for (const MessageText& l : w.lines()) {
            std::string s = l.text.c_str();
            EXPECT_FALSE(s.empty() && w.line_count() > 1) << width;
            if (!s.empty() && s.back() == '-') s.pop_back();
            joined += s;
        }
        EXPECT_EQ(joined, "afairlylongname_without_blanks") << width;
    }
}

TEST(WrappedText, TheWalkStopsAfterItsStepLimit) {
    const std::string text(WrappedText::kMaxSteps * 2, 'w');
    const WrappedText w(QORString(text.c_str()), fixed, 3);
    // Lines of one kept character plus a hyphen, then the unwalked rest.
    ASSERT_GT(w.line_count(), 1);
    EXPECT_LT(w.line_count(), WrappedText::kMaxSteps);
    EXPECT_GT(std::string(w.lines().back().text.c_str()).size(), text.size() / 2);
}
