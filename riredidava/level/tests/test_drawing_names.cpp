#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "NaturalNameOrder.h"
#include "TempFolder.h"
#include "UniqueDrawingPath.h"

namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(DrawingNameOrder, LevelsSortByTheSharedOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"a2", "a10", -1},
        {"A1", "a1", 0},
        {"a", "a1", -1},
        {"x", "1x", -1},  // a digit meets a letter: the digit sorts later
        {"7", "007", 0},
        {"", "", 0},
        {"", "a", -1},
        {"a", "", 1},
        {"12", "12a", -1},
        {"12b", "12a", 1},
        {"L 9", "L 10", -1},
        {"b", "A", 1},  // case-blind, letters by alphabet
        // Digit runs longer than any machine number still compare by value.
        {"a99999999999999999999999", "a100000000000000000000000", -1},
        {"4294967297", "1", 1},
        {"2147483648", "2147483647", 1},
        {"0000000000000000000000000001", "1", 0},
        {"1x", "01y", -1},  // equal numbers, then the text after them
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compare_names(c.a, c.b)), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(compare_names(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(UniqueDrawingPath, SeparatorsAndLetters) {
    TempFolder f;
    const QORString folder(f.path.c_str());
    const std::string base = f.path + "/a_b_c";
    EXPECT_EQ(std::string(unique_drawing_path("a/b c", folder).c_str()), base + ".drw");
    std::filesystem::create_directory(base + ".drw");
    EXPECT_EQ(std::string(unique_drawing_path("a/b c", folder).c_str()), base + "a.drw");
    std::filesystem::create_directory(base + "a.drw");
    EXPECT_EQ(std::string(unique_drawing_path("a\\b:c", folder).c_str()), base + "b.drw");
    // A plain file of the name is not a drawing and does not count as taken.
    f.write("x.drw", "");
    EXPECT_EQ(std::string(unique_drawing_path("x", folder).c_str()), f.path + "/x.drw");
}

TEST(UniqueDrawingPath, RefusedNames) {
    TempFolder f;
    const QORString folder(f.path.c_str());
    for (const char* name : {"", ".", "..", "...", "a\nb", "\x01", "tab\there", "del\x7f"})
        EXPECT_TRUE(unique_drawing_path(name, folder).is_empty()) << name;
    // Separators never survive into the leaf, so the path stays in the folder.
    const std::string up(unique_drawing_path("../../etc", folder).c_str());
    EXPECT_EQ(up, f.path + "/.._.._etc.drw");

    // Every letter taken: nothing is made up past the printable characters.
    std::filesystem::create_directory(f.path + "/n.drw");
    for (char c = 'a'; c <= '~'; ++c) {
        if (c == '/') continue;
        std::filesystem::create_directory(f.path + "/n" + std::string(1, c) + ".drw");
    }
    EXPECT_TRUE(unique_drawing_path("n", folder).is_empty());
}

}  // namespace
