/*
 * Checks how paths pass between foreign, universal and local forms, where a universal path starts
 * with two backslashes and a host. Many tests run a table of inputs through one free function and
 * compare the text that comes back. The results depend on process-wide state: the network
 * replacement table, the alert handler, the installed converter, the foreign-path prompt and the
 * current folder. Tests built on the fixture therefore choose a table file before converting
 * anything and count the alerts that a recorder takes in place of a user.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "AlertHandler.h"
#include "PathConverter.h"
#include "QORMessage.h"
#include "support/TempFolder.h"

namespace {

// Holds copies of an alert's texts, so a test can compare them after the messages passed to show()
// are gone.
struct Shown {
    std::string message;
    std::string title;
};

// Records alerts and answers every choice with `answer`.
class AlertRecorder : public AlertHandler {
public:
    // A null message or title is recorded as an empty text. The return value stands for the user's
    // choice, so a test sets the answer before the call that raises the alert.
    int show(const QORMessage* message, const QORMessage* title, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        shown.push_back({message ? message->text.c_str() : "", title ? title->text.c_str() : ""});
        return answer;
    }
    std::vector<Shown> shown;
    int answer = 1;
};

// Expected alert texts are built through QORMessage from the same key and arguments, so the tests
// need not repeat the wording.
std::string text(const QORMessage& m) { return m.text.c_str(); }

const std::string kFixtures = std::string(QORLIB_FIXTURES) + "/paths";

// The replacement table is process-wide: each test points it at its own file and
// puts the data folder's back afterwards.
class PathTable : public testing::Test {
protected:
    void use_table(const std::string& file) { set_network_table_file(file.c_str()); }
    // Runs even when an ASSERT has ended the test body early, so a failed test does not leave its
    // table to the next one.
    void TearDown() override { set_network_table_file(QORString()); }
    AlertRecorder alerts;
    // Declared after the recorder, so it is built later and destroyed earlier; the handler in use
    // does not outlive the object it points to.
    ScopedAlertHandler scoped{&alerts};
};

std::string cwd() { return std::filesystem::current_path().string(); }

TEST(PathConversion, FromForeign) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/Net/host/vol/x", "\\\\host\\vol\\x"},
        {"/Net/Host/Vol/x/", "\\\\host\\Vol\\x"},
        {"/usr/x", "\\\\unconverted\\usr\\x"},
        {"/Net/", "\\\\unconverted\\Net"},
        {"/Net", "\\\\unconverted\\Net"},
        {"a/b", ".\\a\\b"},
        {"A/b", ".\\a\\b"},
        {"./a", ".\\a"},
        {"../Up/x", "..\\Up\\x"},
        {"\\\\HOST\\Share\\X", "\\\\host\\Share\\X"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(path_from_foreign(c.in).c_str()), c.out) << c.in;
}

// The host is lowered only when a separator follows it, so "\\HOST" stays as it is. In relative
// paths the first part is lowered, except that a lone last letter keeps its case: "Abc" becomes
// "abc", but "A" and ".\X" do not change.
TEST(PathConversion, Normalise) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\\\HOST\\Share\\X", "\\\\host\\Share\\X"},
        {".\\A\\b", ".\\a\\b"},
        {".\\X", ".\\X"},
        {"\\\\HOST", "\\\\HOST"},
        {"Abc", "abc"},
        {"A", "A"},
        {"", ""},
    };
    for (const auto& c : cases) {
        QORString p(c.in);
        normalise(p);
        EXPECT_EQ(std::string(p.c_str()), c.out) << c.in;
    }
    // Only universal paths are normalised here: a local path is case-sensitive.
    EXPECT_STREQ(normalised_universal("/Home/A\\B").c_str(), "/Home/A\\B");
    EXPECT_STREQ(normalised_universal("\\\\HOST\\x").c_str(), "\\\\host\\x");
}

// With no rows to apply, an absolute path is its own universal form apart from the host's case and
// a trailing separator, which "/" alone keeps. A relative path is put under the current folder
// with its dots resolved, so "./a/./b/../c" ends in "/a/c".
TEST_F(PathTable, ToUniversalWithoutTable) {
    use_table(kFixtures + "/no-such-table.cfg");
    const std::string here = cwd();
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"/scenes/a", "/scenes/a"},
        {"/scenes/a/", "/scenes/a"},
        {"/", "/"},
        {"\\\\Studio7\\Drive$C\\scenes\\a\\", "\\\\studio7\\Drive$C\\scenes\\a"},
        {"C:\\scenes\\A", "C:\\scenes\\A"},
        {"C:\\dir\\", "C:\\dir"},
        {"rel/x", here + "/rel/x"},
        {"rel\\x\\", here + "/rel/x"},
        {"./a/./b/../c", here + "/a/c"},
    };
    // The second argument asks for an alert on failure; it is true here so that the check for no
    // alerts below means something.
    for (const auto& c : cases) EXPECT_EQ(std::string(path_to_universal(c.in, true).c_str()), c.out) << c.in;
    EXPECT_TRUE(alerts.shown.empty());
    // Local and unmapped universal paths are their own local form.
    for (const char* p : {"/scenes/a", "\\\\other\\Drive$C\\scenes\\a", "C:\\scenes\\a"})
        EXPECT_STREQ(path_to_local(p).c_str(), p);
}

// The failed path is kept behind the "\\invalid\" prefix. The second argument decides whether an
// alert is shown and does not change the result.
TEST_F(PathTable, PathsThatCannotBeMadeAbsoluteAreInvalid) {
    use_table(kFixtures + "/no-such-table.cfg");
    EXPECT_STREQ(path_to_universal("", false).c_str(), "\\\\invalid\\");
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_STREQ(path_to_universal("", true).c_str(), "\\\\invalid\\");
    // Has to be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, text(QORMessage("asset/InvalidDrive", MessageText(""))));

    // A relative path while the current folder no longer exists.
    const std::string saved = cwd();
    {
        TempFolder gone;
        ASSERT_EQ(::chdir(gone.path.c_str()), 0);
        // The process now stands in a folder that no longer exists, so a relative path has nothing
        // to be resolved against. remove() takes an empty folder only, hence nothing is written
        // into it first.
        std::filesystem::remove(gone.path);
        // Drops the alert left by the empty path above, so the counts below start from zero.
        alerts.shown.clear();
        EXPECT_STREQ(path_to_universal("Rel\\x", false).c_str(), "\\\\invalid\\Rel\\x");
        EXPECT_TRUE(alerts.shown.empty());
        EXPECT_STREQ(path_to_universal("Rel\\x", true).c_str(), "\\\\invalid\\Rel\\x");
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, text(QORMessage("asset/InvalidDrive", MessageText("Rel\\x"))));
        // The current folder belongs to the whole process, and later tests resolve relative paths
        // against it.
        ASSERT_EQ(::chdir(saved.c_str()), 0);
    }
}

TEST(PathConversion, PatternMatching) {
    const struct {
        const char* pattern;
        const char* path;
        int rest;
    } cases[] = {
        {"/proj/*/", "/proj/show1/seq1", 12},
        {"/proj/*/", "/proj/show1/", -1},  // equal to the pattern: not a proper prefix
        {"/proj/*/", "/proj/*/", -1},
        {"/proj/*/", "/proj/show1", -1},
        {"/proj/*/", "/proj//x", 7},      // "*" may match nothing
        {"/a*.b/", "/abc.b/x", 7},        // "*" stops at the character after it
        {"\\\\srv\\*\\", "\\\\srv\\vol\\x", 10},  // and at either separator
        {"/p/", "/P/x", -1},
        {"", "/x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(match_network_pattern(c.pattern, c.path), c.rest) << c.pattern << " " << c.path;
}

TEST_F(PathTable, TableFileIsReadSafely) {
    const std::string file = kFixtures + "/network/Network.cfg";
    use_table(file);
    // Capture has to begin before the count is asked for, because that first call is what reads
    // the table and reports the overlong line.
    testing::internal::CaptureStderr();
    ASSERT_EQ(network_replacement_count(), 6);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("line 3 is longer than 255 characters"), std::string::npos) << errors;

    const char* expected[][2] = {
        {"/proj/*/", "\\\\srv\\proj\\"},
        {"/after/long/", "\\\\srv\\after\\"},
        {"/missing/first/", "/kaldra-no-such-folder-1/"},
        {"/missing/second/", "/kaldra-no-such-folder-2/"},
        {"/tmp-row/", "/tmp/"},
        {"/last/", "\\\\srv\\last\\"},
    };
    for (int i = 0; i < 6; ++i) {
        const NetworkReplacement row = network_replacement(i);
        EXPECT_STREQ(row.pattern.c_str(), expected[i][0]) << i;
        EXPECT_STREQ(row.replacement.c_str(), expected[i][1]) << i;
    }
    // One alert, after the whole table, naming the last missing local folder.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, text(QORMessage("misc/InvalidReplacement",
                                                       MessageText("/kaldra-no-such-folder-2/"),
                                                       MessageText(file.c_str()))));
    network_replacement_count();
    EXPECT_EQ(alerts.shown.size(), 1u) << "the table is read once";

    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/proj/show1/seq1", "\\\\srv\\proj\\seq1"},
        {"/proj/show1/", "/proj/show1/"},
        {"/after/long/x", "\\\\srv\\after\\x"},
        {"/tail/x", "/tail/x"},  // from the ignored overlong line
        {"/tmp-row/a", "/tmp/a"},
        {"", ""},
    };
    // What "*" stood for is not carried over: "/proj/show1/seq1" matches up to offset 12, and
    // "seq1" is appended to "\\srv\proj\". "/proj/show1/" has nothing after the match and stays
    // unchanged.
    for (const auto& c : cases) EXPECT_STREQ(replace_network_path(c.in).c_str(), c.out) << c.in;
}

// A table file that does not exist counts as a table with no rows, not as an error to report.
TEST_F(PathTable, MissingTableIsEmpty) {
    use_table(kFixtures + "/no-such-table.cfg");
    EXPECT_EQ(network_replacement_count(), 0);
    EXPECT_STREQ(replace_network_path("/proj/show1/seq1").c_str(), "/proj/show1/seq1");
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(PathTable, RowsMapBetweenLocalAndUniversal) {
    TempFolder dir;
    const std::string root = dir.path + "/";
    // Each row maps one way, from its first path to its second, so the same folder needs one row
    // towards the universal form and another back. The mixed-case hosts still match and come out
    // as "studio7".
    const std::string table = dir.write("Network.cfg", root + " \\\\Studio7\\proj\\\n"
                                                            "\\\\STUDIO7\\proj\\ " + root + "\n"
                                                            "\\\\studio7\\far\\ \\\\elsewhere\\far\\\n");
    use_table(table);
    const std::string local = root + "show1/seq1";
    const QORString universal = path_to_universal(local.c_str(), true);
    EXPECT_STREQ(universal.c_str(), "\\\\studio7\\proj\\show1\\seq1");
    EXPECT_EQ(std::string(path_to_local(universal).c_str()), local);
    EXPECT_EQ(std::string(path_to_local("\\\\studio7\\proj\\a\\b").c_str()), root + "a/b");
    // A row leading to another universal path is no local form.
    EXPECT_STREQ(path_to_local("\\\\studio7\\far\\x").c_str(), "\\\\studio7\\far\\x");
    // A local path counts as reachable when a row gives it a universal form, and a universal path
    // does so whatever its host. A local path without a row and a drive path do not.
    EXPECT_TRUE(path_converter().is_reachable(local.c_str()));
    EXPECT_TRUE(path_converter().is_reachable("\\\\any\\x"));
    EXPECT_FALSE(path_converter().is_reachable("/elsewhere/x"));
    EXPECT_FALSE(path_converter().is_reachable("C:\\x"));
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(PathTable, ForeignAbsolutePathsAreLocalHere) {
    use_table(kFixtures + "/no-such-table.cfg");
    const QORString u = path_from_foreign("/srv/Scenes/a b");
    EXPECT_STREQ(u.c_str(), "\\\\unconverted\\srv\\Scenes\\a b");
    EXPECT_STREQ(path_to_local(u).c_str(), "/srv/Scenes/a b");
    EXPECT_STREQ(path_to_local("\\\\unconverted\\").c_str(), "\\\\unconverted\\");
    EXPECT_STREQ(path_to_local("\\\\unconverted").c_str(), "\\\\unconverted");
}

// The prompt starts switched off. Answer 1 accepts one path and leaves the prompt on; answer 0
// accepts and switches it off, so "/usr/z" raises no third alert.
TEST_F(PathTable, ForeignPathPrompt) {
    use_table(kFixtures + "/no-such-table.cfg");
    EXPECT_FALSE(foreign_path_prompt());
    path_from_foreign("/usr/x");
    EXPECT_TRUE(alerts.shown.empty());

    set_foreign_path_prompt(true);
    alerts.answer = 1;  // OK
    path_from_foreign("/usr/x");
    path_from_foreign("/Net/host/x");  // converted: no question
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message,
              text(QORMessage("asset/UnixConvert", MessageText("/usr/x"), MessageText("\\\\unconverted\\usr\\x"))));
    EXPECT_EQ(alerts.shown[0].title, text(QORMessage("asset/UnixTitle")));
    EXPECT_TRUE(foreign_path_prompt());

    alerts.answer = 0;  // OK to all
    path_from_foreign("/usr/y");
    EXPECT_FALSE(foreign_path_prompt());
    path_from_foreign("/usr/z");
    EXPECT_EQ(alerts.shown.size(), 2u);
    set_foreign_path_prompt(false);
}

TEST(PathConversion, InstalledConverterReceivesEveryCall) {
    class Upper : public DefaultPathConverter {
    public:
        QORString to_local(const QORString&) const override { return "local"; }
        QORString name() const override { return "Site"; }
    };
    // The installed converter is held by address and the one below is local to this test, so the
    // previous one must go back in before the test returns.
    PathConverter* previous = &path_converter();
    Upper site;
    install_path_converter(&site);
    EXPECT_EQ(installed_path_converter(), &site);
    EXPECT_STREQ(path_to_local("\\\\h\\x").c_str(), "local");
    EXPECT_STREQ(path_converter_name().c_str(), "Site");
    install_path_converter(nullptr);
    EXPECT_EQ(installed_path_converter(), &site) << "null keeps the installed converter";
    install_path_converter(previous);
    EXPECT_STREQ(path_converter_name().c_str(), "QOR Default");
}

// A drive letter needs a separator after its colon, and one leading backslash is not enough.
TEST(PathConversion, Absolute) {
    for (const char* p : {"\\\\h\\x", "/x", "C:\\x", "c:/x"}) EXPECT_TRUE(path_is_absolute(p)) << p;
    for (const char* p : {"", "x", "C:", "C:x", ".\\x", "\\x"}) EXPECT_FALSE(path_is_absolute(p)) << p;
}

// Only the backslash separates folders here, so "a/b.c" has no folder and its leaf is "a/b". The
// dot in "C:\a.d\b" belongs to a folder and gives no extension. A null table entry means that a
// null string, not an empty one, is expected.
TEST(PathConversion, WindowsHelpers) {
    const struct {
        const char* path;
        const char* ext;       // win_extension
        const char* dir;       // win_dir_name
        const char* leaf;      // win_leaf_name without extension
        const char* replaced;  // win_replace_extension with ".tif"
    } cases[] = {
        {"C:\\a\\b.pal", ".pal", "C:\\a", "b", "C:\\a\\b.tif"},
        {"C:\\a.d\\b", nullptr, "C:\\a.d", "b", "C:\\a.d\\b.tif"},
        {"\\b.x", ".x", "\\", "b", "\\b.tif"},
        {"a/b.c", ".c", nullptr, "a/b", "a/b.tif"},
        {"plain", nullptr, nullptr, "plain", "plain.tif"},
    };
    for (const auto& c : cases) {
        const QORString ext = win_extension(c.path);
        if (c.ext) EXPECT_STREQ(ext.c_str(), c.ext) << c.path;
        else EXPECT_TRUE(ext.is_null()) << c.path;
        const QORString dir = win_dir_name(c.path);
        if (c.dir) EXPECT_STREQ(dir.c_str(), c.dir) << c.path;
        else EXPECT_TRUE(dir.is_null()) << c.path;
        EXPECT_STREQ(win_leaf_name(c.path, false).c_str(), c.leaf) << c.path;
        // The extension is replaced in place, so a copy is made for each row.
        QORString r(c.path);
        win_replace_extension(r, ".tif");
        EXPECT_STREQ(r.c_str(), c.replaced) << c.path;
    }
    EXPECT_STREQ(win_leaf_name("C:\\a\\b.pal", true).c_str(), "b.pal");
    EXPECT_TRUE(win_leaf_name(QORString(), true).is_null());
    EXPECT_STREQ(win_join("\\\\h\\v", "x").c_str(), "\\\\h\\v\\x");
    QORString cut("C:\\a\\b.pal");
    // An empty extension takes the dot away as well.
    win_replace_extension(cut, "");
    EXPECT_STREQ(cut.c_str(), "C:\\a\\b");
}

}  // namespace
