// The colour-stylist rule: which login names a list grants, a missing or
// empty file, and the answer kept for the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ColourStylists.h"

namespace {

struct ListCase {
    std::string list;
    std::string login;
    bool granted;
};

// Gives a test its own new folder and a list path inside it; the list itself does not exist until
// write() is called.
class StylistFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the final name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kaldra-stylists-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/color_stylists";
    }
    void TearDown() override {
        // The file goes first, since rmdir() removes only an empty folder.
        std::remove(path.c_str());
        ::rmdir(folder.c_str());
        // The answer and path are kept for the whole process, so a test must not leave its own
        // behind for the next.
        reset_colour_stylist_for_tests();
    }
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // next check reads it. An earlier list is replaced, not extended.
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string folder, path;
};

}  // namespace

TEST(ColourStylists, ListGrantsEachWholeWordExactly) {
    const std::string long_name(300, 'x');
    // The lists with a NUL give their length of 10 explicitly, because a plain literal would end
    // at "al". There "al\0ice" is one word, so "alice" is refused while "bob" after the space is
    // still found.
    const ListCase cases[] = {
        {"alice bob\n", "alice", true},
        {"alice bob\n", "bob", true},
        {"alice bob\n", "alice bob", false},
        {"alice bob\n", "Alice", false},   // letter case counts
        {"alice bob\n", "ali", false},     // no prefix matches
        {"\t alice\r\n\vbob\f", "bob", true},
        {"carol", "carol", true},          // no final newline
        {"", "alice", false},
        {"   \n\n", "alice", false},
        {"", "", false},                   // an unknown login is never listed
        {std::string("al\0ice bob", 10), "alice", false},
        {std::string("al\0ice bob", 10), "bob", true},
        // Long words are taken whole, not cut into pieces.
        {long_name + " bob", long_name, true},
        {long_name, std::string(255, 'x'), false},
        {long_name, std::string(45, 'x'), false},
    };
    for (const ListCase& c : cases)
        EXPECT_EQ(stylist_list_holds(c.list, c.login), c.granted) << "list \"" << c.list << "\" login " << c.login;
}

TEST_F(StylistFile, MissingFileGrantsEverybodyAndAnEmptyOneNobody) {
    EXPECT_TRUE(file_grants_stylist(path, "anyone"));
    write("");
    EXPECT_FALSE(file_grants_stylist(path, "anyone"));
    write("dana\n");
    EXPECT_TRUE(file_grants_stylist(path, "dana"));
}

TEST_F(StylistFile, AnswerIsKeptForTheRun) {
    const std::string me = real_login_name();
    // An empty login would match no list, and the grant expected further down could not happen.
    ASSERT_FALSE(me.empty());
    write("somebody-else\n");
    reset_colour_stylist_for_tests(path);
    EXPECT_FALSE(is_colour_stylist());
    write(me + "\n");
    // The list now holds the login, so a fresh read would say true; false shows that the kept
    // answer is used. Only the reset below brings the new list into play.
    EXPECT_FALSE(is_colour_stylist()) << "the file changed during the run";
    reset_colour_stylist_for_tests(path);
    EXPECT_TRUE(is_colour_stylist());
    std::remove(path.c_str());
    EXPECT_TRUE(is_colour_stylist());
}

TEST(ColourStylists, LoginComesFromTheAccountDatabaseNotTheEnvironment) {
    // Taken before the variables are changed, to have a value to compare with. They stay changed
    // for the rest of the process.
    const std::string before = real_login_name();
    ::setenv("USER", "not-the-user", 1);
    ::setenv("LOGNAME", "not-the-user", 1);
    EXPECT_EQ(real_login_name(), before);
    EXPECT_NE(before, "not-the-user");
}
