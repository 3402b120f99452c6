/*
 * Checks the message catalogue, the messages built from it, and the text list. A lookup such as
 * "parse/Plain" loads the domain "parse" on first need from an indexed folder of .msg files, and
 * bad lines are reported on stdout at that moment. The catalogue is shared by the whole process,
 * so message_catalogue_reset chooses the folder and drops what earlier tests loaded. QORMessage
 * takes a text from the catalogue and fills its %0, %1 markers, while unknown keys and missing
 * markers are reported on stderr.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AlertHandler.h"
#include "MessageCatalogue.h"
#include "QORMessage.h"
#include "QORTextList.h"
#include "support/TempFolder.h"

namespace {

const std::string kFixtures = std::string(QORLIB_FIXTURES) + "/messages";

// The text for key, or "<absent>".
std::string lookup(const char* key) {
    // The caller owns the result of message_lookup, and null means there is no such text. A
    // separate word for that keeps an absent key apart from an empty text, as with parse/Empty.
    std::unique_ptr<MessageText> t(message_lookup(key));
    return t ? std::string(t->text.c_str()) : std::string("<absent>");
}

// Every test starts from the fixture folder and leaves the catalogue as the
// rest of the suite expects it: first use on the data folder beside the program.
class Catalogue : public testing::Test {
protected:
    void SetUp() override { message_catalogue_reset(kFixtures.c_str()); }
    void TearDown() override { message_catalogue_reset(); }
};

// Cases that use the shared catalogue from two threads (run under ThreadSanitizer too).
class CatalogueThreads : public Catalogue {};

}  // namespace

TEST_F(Catalogue, ParsesKeysValuesAndEscapes) {
    testing::internal::CaptureStdout();
    // This first lookup in the domain reads the file, so its bad lines have to be captured here,
    // in file order.
    const std::string first = lookup("parse/Plain");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, "plain text");

    const std::string path = kFixtures + "/parse.msg";
    EXPECT_EQ(out, "Bad line encountered in " + path + ":\nDirect\"quote\"\n" +
                       "Bad line encountered in " + path + ":\nUnclosed \"no closing quote\n" +
                       "Bad line encountered in " + path + ":\nKeyOnly\n");

    // The domain is loaded by now. A bare domain name returns itself: "nofile" answers "nofile"
    // although "nofile/Key" has no text.
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"parse/Equals", "after an equals sign"},
        {"parse/Tabbed", "after a tab"},
        {"parse/Escapes", "say \"hi\", one \\ backslash\nsecond line"},
        {"parse/Tabs", "&Undo\tCtrl+Z"},
        {"parse/Trailing", "kept"},
        {"parse/Empty", ""},
        {"parse/Replaced", "second"},
        // Bad lines enter nothing, under any spelling of their key.
        {"parse/Direct", "<absent>"},
        {"parse/Direct\"quote\"", "<absent>"},
        {"parse/Unclosed", "<absent>"},
        {"parse/KeyOnly", "<absent>"},
        // A key before the first domain line goes under "/" + key.
        {"parse/Orphan", "<absent>"},
        {"/Orphan", "entered before any domain line"},
        // A second domain in the same file counts as loaded, with no file of its own.
        {"second/Key", "in the second domain"},
        // A key without "/" finds its domain's marker.
        {"parse", "parse"},
        {"base/OK", "OK"},
        {"nofile/Key", "<absent>"},
        {"nofile", "nofile"},
    };
    for (const Case& c : cases) EXPECT_EQ(lookup(c.key), c.text) << c.key;
}

TEST_F(Catalogue, DomainIsReadOnce) {
    testing::internal::CaptureStdout();
    // The bad lines printed while reading show when the file is read: some output on the first
    // lookup, none on the second.
    EXPECT_EQ(lookup("parse/Plain"), "plain text");
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(lookup("parse/Tabbed"), "after a tab");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no second round of bad lines
}

TEST_F(Catalogue, IndexedFolderAddsDomainsAndLaterFilesReplaceUnloadedOnes) {
    TempFolder extra;
    extra.write("plugin.msg", "@domain \"plugin\"\nHello \"from the plug-in\"\n");
    extra.write("test.msg", "@domain \"test\"\nCopy \"replaced\"\n");
    extra.write("notes.txt", "@domain \"notes\"\nA \"b\"\n");
    lookup("base/OK");  // first use done before the extra folder is indexed
    message_index_folder(extra.path.c_str());
    EXPECT_EQ(lookup("plugin/Hello"), "from the plug-in");
    // The domain "test" is first needed here, after the second folder was indexed, so the newer
    // file wins. Had it been looked up earlier, the old text would stay.
    EXPECT_EQ(lookup("test/Copy"), "replaced");
    EXPECT_EQ(lookup("notes/A"), "<absent>");
}

TEST_F(Catalogue, LoadedDomainIsNeverReadAgain) {
    EXPECT_EQ(lookup("test/Copy"), "Copy %1 to %0");
    TempFolder extra;
    extra.write("test.msg", "@domain \"test\"\nCopy \"replaced\"\n");
    message_index_folder(extra.path.c_str());
    EXPECT_EQ(lookup("test/Copy"), "Copy %1 to %0");
}

TEST_F(Catalogue, HostileLinesStayInsideTheirBuffers) {
    TempFolder folder;
    // This folder replaces the fixtures, so it has to supply the base texts itself; a folder
    // without them ends the process.
    folder.write("kuvra.msg", "@domain \"base\"\nOK \"OK\"\n");
    // The opening 6 characters and 1017 x make 1023, the most one read takes here. The rest of the
    // line arrives as a second piece, and neither piece is a complete entry.
    const std::string chunk1 = "Long \"" + std::string(1017, 'x');  // 1023 characters
    const std::string chunk2 = std::string(83, 'x') + "\"\n";
    const std::string blanks(1030, ' ');
    std::string bytes = "@domain \"hostile\"\n";
    bytes += "\xE9\xFF High \"high bytes before a key are skipped\"\n";
    bytes += chunk1 + chunk2;                   // one line read as two, both bad
    bytes += blanks + "Split \"after 1030 blanks\"\n";  // blanks alone, then a good line
    // The explicit length of 10 keeps the bytes after the NUL, which a plain literal would lose.
    bytes += std::string("Nul \"a\0b\"\n", 10);  // the line ends at the NUL
    bytes += "Tail \"ends in a backslash\\";       // no newline, nothing to escape
    folder.write("hostile.msg", bytes);
    message_catalogue_reset(folder.path.c_str());

    testing::internal::CaptureStdout();
    EXPECT_EQ(lookup("hostile/High"), "high bytes before a key are skipped");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string head = "Bad line encountered in " + folder.path + "/hostile.msg:\n";
    EXPECT_EQ(out, head + chunk1 + head + chunk2 + head + "Nul \"a" + head + "Tail \"ends in a backslash\\");

    EXPECT_EQ(lookup("hostile/Split"), "after 1030 blanks");
    EXPECT_EQ(lookup("hostile/Long"), "<absent>");
    EXPECT_EQ(lookup("hostile/Nul"), "<absent>");
    EXPECT_EQ(lookup("hostile/Tail"), "<absent>");
}

TEST_F(CatalogueThreads, ConcurrentLookupsDuringFirstUse) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong] {
            // SetUp has just reset the catalogue, so the four threads meet its first use together.
            // Failures are counted in an atomic and checked once, after the join.
            for (int i = 0; i < 200; ++i) {
                if (lookup("base/OK") != "OK") ++wrong;
                if (lookup("test/Twice") != "%0 and %0") ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Catalogue, UnknownKeyGivesMarkedTextAndReport) {
    // First use happens before the capture, so the captured text holds nothing but the report on
    // the unknown key.
    lookup("base/OK");
    testing::internal::CaptureStderr();
    QORMessage m("x/y");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\\qorlib\\misc\\src\\QORMessage(48): Tried to load unknown message 'x/y'\n");
    EXPECT_STREQ(m.text.c_str(), "[Unknown: x/y]");
}

TEST_F(Catalogue, NullKeyLeavesTheTextAlone) {
    QORMessage m(nullptr);
    EXPECT_TRUE(m.text.is_null());
    m.text = "kept";
    m.load(nullptr);
    EXPECT_STREQ(m.text.c_str(), "kept");
}

TEST_F(Catalogue, ParametersFillTheirMarkers) {
    // Parameters fill %0 first: in "Copy %1 to %0", "b" becomes %0 and "a" becomes %1.
    EXPECT_STREQ(QORMessage("test/Copy", "b", "a").text.c_str(), "Copy a to b");
    EXPECT_STREQ(QORMessage("test/Three", "c", "b", "a").text.c_str(), "a, b, c");
    // Only the first marker of a number is filled.
    EXPECT_STREQ(QORMessage("test/Twice", "x").text.c_str(), "x and %0");
    // A message is a parameter too.
    EXPECT_STREQ(QORMessage("test/Copy", QORMessage("base/OK"), "y").text.c_str(), "Copy y to OK");

    // A parameter holding a marker is not filled again by a later parameter.
    EXPECT_STREQ(QORMessage("test/Open", "a%1b.tif", "X").text.c_str(), "Open a%1b.tif in X");
    // Filling %1 with the text itself gives "Copy Copy %1 to %0 to %0". The inner %0 came in with
    // a parameter and is passed over, so "z" fills the last one.
    QORMessage self("test/Copy");
    self.set_parameter(1, self);  // its own text, taken before the change
    self.set_parameter(0, "z");
    EXPECT_STREQ(self.text.c_str(), "Copy Copy %1 to %0 to z");
}

TEST_F(Catalogue, MissingMarkerAppendsTheParameterInBraces) {
    QORMessage m("test/NoMarker");
    testing::internal::CaptureStderr();
    m.set_parameter(2, "p");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\\qorlib\\misc\\src\\QORMessage(107): Tried to set parameter 2 in message 'Nothing here'\n");
    EXPECT_STREQ(m.text.c_str(), "Nothing here {p}");
}

TEST(MessageText, AppendsTextsAndNumbers) {
    MessageText t("a");
    t += MessageText("b");
    t += QORString("c");
    t.append("d").append_int(-42);
    // Appending a text to itself must double it once, though source and target are the same
    // object.
    t += t;
    EXPECT_STREQ(t.text.c_str(), "abcd-42abcd-42");
    EXPECT_TRUE(MessageText().is_empty());
    EXPECT_TRUE(MessageText("").is_empty());
    EXPECT_FALSE(t.is_empty());
}

namespace {
// A death test matches what the child process writes to stderr, so the alert is printed there
// instead of being shown.
class RecordingAlerts : public AlertHandler {
public:
    int show(const QORMessage* message, const QORMessage* title, const QORMessage* first,
             const QORMessage* second, const QORMessage* third) override {
        std::fprintf(stderr, "message=[%s] title=[%s] first=[%s] second=%s third=%s\n",
                     message ? message->text.c_str() : "null", title ? title->text.c_str() : "null",
                     first ? first->text.c_str() : "null", second ? "set" : "null", third ? "set" : "null");
        return 1;
    }
};
}  // namespace

TEST(CatalogueDeathTest, MissingBaseTextsAlertAndEndTheProcess) {
    // In this style the child runs the test program afresh instead of continuing from a fork of a
    // process that may have threads. The handler set inside the statement exists only in that
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = std::string(QORLIB_FIXTURES) + "/messages_nobase";
    EXPECT_EXIT(
        {
            RecordingAlerts alerts;
            current_alert_handler() = &alerts;
            message_catalogue_reset(folder.c_str());
            QORMessage m("other/Thing");
        },
        testing::ExitedWithCode(1),
        "message=\\[Kuvra cannot find a required file in the data directory.\nPlease either run directly from "
        "the demo CD or ensure you have copied the data directory as well as the demo application\\(s\\).\\] "
        "title=\\[Alert\\] first=\\[Quit\\] second=null third=null");
}

TEST(CatalogueDataFolder, FirstUseReadsTheDataFolderBesideTheProgram) {
    // This test does not use the fixture, so it resets the catalogue itself; otherwise a folder
    // left by an earlier test could answer.
    message_catalogue_reset();
    std::unique_ptr<MessageText> ok(message_lookup("base/OK"));
    ASSERT_TRUE(ok);
    EXPECT_STREQ(ok->text.c_str(), "OK");
    // The Edit menu's item separates its shortcut with a tab.
    EXPECT_STREQ(QORMessage("base/NTMenuUndo", MessageText("")).text.c_str(), "&Undo \tCtrl+Z");
}

TEST(QORTextList, HoldsCopiesOfTexts) {
    QORTextList list(MessageText("first"));
    list.add(QORMessage("base/OK"));
    list.add(MessageText("first"), true);  // unique: already there
    list.add(MessageText("first"));
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(list.contains(MessageText("OK")));
    EXPECT_FALSE(list.contains(MessageText("ok")));
    EXPECT_STREQ(list.nth(1).text.c_str(), "OK");
    // With three items the valid positions are 0 to 2. Outside them nth returns an empty text
    // whose string is still not null.
    for (int out_of_range : {-1, 3}) {
        const MessageText t = list.nth(out_of_range);
        EXPECT_TRUE(t.is_empty());
        EXPECT_FALSE(t.text.is_null());
    }
    std::string walked;
    // The loop has no step of its own; moving on is left to the calls on the list.
    for (ListIterator it = list.begin(); list.more(it);) walked += std::string(list.current(it).text.c_str()) + ",";
    EXPECT_EQ(walked, "first,OK,first,");
    EXPECT_STREQ(list.class_name(), "QORTextList");
}

TEST(QORTextList, CopiesAreIndependentAndComplete) {
    QORTextList list;
    list.add(MessageText("a"));
    list.add(MessageText("b"));
    std::unique_ptr<QORObject> copied(list.copy());
    // The caller owns the copy, and the cast checks that it is still a QORTextList. other points
    // into copied, which must outlive it.
    auto* other = dynamic_cast<QORTextList*>(copied.get());
    ASSERT_NE(other, nullptr);
    QORTextList assigned;
    // Assignment must replace this entry: adding to it would give a count of 3, not 2.
    assigned.add(MessageText("gone"));
    assigned = list;
    // Clearing the source before the checks would expose any items still shared with the two
    // copies.
    list.clear();
    EXPECT_EQ(list.count(), 0);
    for (const QORTextList* l : {other, &assigned}) {
        ASSERT_EQ(l->count(), 2);
        EXPECT_STREQ(l->nth(0).text.c_str(), "a");
        EXPECT_STREQ(l->nth(1).text.c_str(), "b");
    }
}
