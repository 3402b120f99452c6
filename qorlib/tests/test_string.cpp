/*
 * Checks the text class QORString and the containers around it: a list, a pair, a set, a map keyed
 * by sets and a table with slots from one. Much of it concerns edges: null against empty, lengths
 * and indices outside the range, self-assignment, and who owns the strings. Stream forms are
 * checked with fake streams, whose tokens record what a storer wrote and are then handed to a
 * reader. Damaged input is built by hand as a token list, and the error code of the stream tells
 * whether the reader noticed.
 */
#include <gtest/gtest.h>

#include "support/CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "QORLinkedList.h"
#include "QORString.h"
#include "QORStringList.h"
#include "QORStringPair.h"
#include "QORStringSet.h"
#include "QORStringTable.h"
#include "SmallUtils.h"
#include "fake_streams.h"

namespace {

// Null needs a visible marker here because QORString's own comparison treats null and "" as equal
// and would let one pass for the other.
std::string show(const QORString& s) { return s.is_null() ? "<null>" : s.text(); }

TEST(QORString, NullAndEmpty) {
    QORString null_text(static_cast<const char*>(nullptr));
    QORString empty("");
    EXPECT_TRUE(null_text.is_null());
    EXPECT_FALSE(empty.is_null());
    // Null equals "" on whichever side it stands. Code that has to tell them apart must ask
    // is_null.
    EXPECT_EQ(null_text, empty);
    EXPECT_TRUE(null_text == "");
    EXPECT_TRUE(empty.equals(nullptr));
    EXPECT_TRUE(static_cast<const char*>(nullptr) == empty);
    EXPECT_EQ(null_text.length(), 0);
    EXPECT_EQ(empty.length(), 0);
    EXPECT_TRUE(null_text.is_empty());
    EXPECT_TRUE(empty.is_empty());
    EXPECT_EQ(compare_strings(null_text, empty), 0);
    // Equal texts need equal hashes, and null equals "", so null must hash to 0 just as "" does in
    // the Hash test.
    EXPECT_EQ(null_text.hash(), 0u);

    // Written to a stream they differ: -1 for null, 0 for "".
    fake::OStream out;
    null_text.storer(out);
    empty.storer(out);
    EXPECT_EQ(out.tokens, (std::vector<fake::Token>{-1, 0}));

    fake::IStream in(out.tokens);
    QORString a(in);
    QORString b(in);
    EXPECT_TRUE(a.is_null());
    EXPECT_FALSE(b.is_null());
    // The length -1 is a regular stored form and not a failed read, so no error is set.
    EXPECT_EQ(in.error(), 0);
}

// The byte E9 hashes to 0xFFFFFFE9 and not to 0xE9: it enters as the signed value -23 and wraps.
// Taking bytes as unsigned would change the hash of texts beyond ASCII.
TEST(QORString, Hash) {
    const struct {
        const char* text;
        unsigned hash;
    } rows[] = {{"a", 0x61u}, {"abc", 100405u}, {"\xE9", 0xFFFFFFE9u}, {"", 0u}};
    for (const auto& r : rows) EXPECT_EQ(QORString(r.text).hash(), r.hash) << r.text;
}

// A number is padded with zeros to a minimum width, in front of the sign too, so -5 in width 4
// gives 00-5. Cutting ab to 10 keeps it whole, to 0 gives an empty text, and to -1 a null one. A
// counted buffer still ends at a zero byte inside it, so four characters of ab\0cd give ab. A
// double gets six decimals unless a format is passed.
TEST(QORString, Constructors) {
    const struct {
        QORString made;
        const char* expected;  // null for a null text
    } rows[] = {
        {QORString(7, 3), "007"},
        {QORString(1234, 2), "1234"},
        {QORString(-5, 4), "00-5"},
        {QORString(42, 0), "42"},
        {QORString(-2147483647 - 1, 0), "-2147483648"},
        {QORString(QORString("abcdef"), 3), "abc"},
        {QORString(QORString("ab"), 10), "ab"},
        {QORString(QORString("ab"), 0), ""},
        {QORString(QORString("ab"), -1), nullptr},
        {QORString(QORString(), 2), nullptr},
        {QORString("ab\0cd", 4), "ab"},
        {QORString("abcd", 2), "ab"},
        {QORString(static_cast<const char*>(nullptr), 2), nullptr},
        {QORString('x'), "x"},
        {QORString('\0'), ""},
        {QORString(1.5), "1.500000"},
        {QORString(3.14159, "%.2f"), "3.14"},
        {QORString(2.5, "w=%6.1f%%"), "w=   2.5%"},
    };
    for (const auto& r : rows) {
        // A null expectation has to be asked through is_null, because comparing a std::string with
        // a null pointer is undefined.
        if (r.expected == nullptr) {
            EXPECT_TRUE(r.made.is_null()) << show(r.made);
        } else {
            EXPECT_EQ(show(r.made), r.expected);
        }
    }
}

TEST(QORString, FormatsThatWouldReadMoreThanTheDouble) {
    // 301 digits before the point, the point itself and six decimals make 308.
    EXPECT_EQ(QORString(1e300, "%f").length(), 308);  // longer than any small buffer

    // Anything but one floating conversion would read arguments that are not there.
    const char* formats[] = {"%s", "%d", "%n", "%f %f", "%*f", "%Lf", "%", "%.2f%s"};
    // A refused format falls back to the default six decimals instead of failing. %*f would take
    // an extra int as its width and %Lf a long double, while %.2f%s starts well but then asks for
    // a pointer.
    for (const char* f : formats) EXPECT_EQ(show(QORString(0.25, f)), "0.250000") << f;
    EXPECT_EQ(show(QORString(0.25, nullptr)), "0.250000");
}

TEST(QORString, NumbersIgnoreTheProcessLocale) {
    ScopedCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    QORString a(1.5);
    QORString b(2.25, "%.2f");
    QORString c(-7, 3);
    // The three texts are already built, so going back to the C locale cannot change them. What is
    // compared below was formatted under the comma.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_STREQ(probe, "1,5");  // the locale really is in effect
    EXPECT_EQ(show(a), "1.500000");
    EXPECT_EQ(show(b), "2.25");
    EXPECT_EQ(show(c), "0-7");
}

TEST(QORString, AssignAppendConcatenate) {
    QORString s("ab");
    // Assigning or appending a text to itself reads from the very buffer that is being replaced,
    // so the old characters must stay alive until they are copied.
    s = s;
    EXPECT_EQ(show(s), "ab");
    s += s;
    EXPECT_EQ(show(s), "abab");
    // A null argument adds nothing and leaves the text as it was, whereas assign with null,
    // further down, turns the text into a null one.
    s.append(nullptr);
    s += QORString();
    EXPECT_EQ(show(s), "abab");

    QORString n;
    n += QORString("");
    EXPECT_EQ(show(n), "");  // into a null text the other is copied

    QORString m;
    m.assign("x");
    m.assign(nullptr);
    EXPECT_TRUE(m.is_null());

    EXPECT_EQ(show(QORString("a") + QORString("b")), "ab");
    // A null operand adds nothing. The sum is null when both sides are, but "" plus null stays "".
    EXPECT_EQ(show(QORString() + "b"), "b");
    EXPECT_EQ(show("a" + QORString()), "a");
    EXPECT_TRUE((QORString() + QORString()).is_null());
    EXPECT_EQ(show(QORString("") + QORString()), "");

    QORString moved(std::move(s));
    EXPECT_EQ(show(moved), "abab");
}

TEST(QORString, Comparisons) {
    // Results are reduced to -1, 0 or 1: 'a' is 97 and 'B' is 66, yet 1 comes back and not 31. E9
    // sorts after z because it counts as 233 here, unlike in the hash.
    EXPECT_EQ(compare_strings("a", "B"), 1);  // unsigned bytes: 'a' > 'B'
    EXPECT_EQ(compare_strings("a", "b"), -1);
    EXPECT_EQ(compare_strings("\xE9", "z"), 1);
    EXPECT_EQ(compare_strings(QORString(), "a"), -1);

    EXPECT_TRUE(QORString("MiXed").equals_ignore_case("mixED"));
    EXPECT_FALSE(QORString("MiXed").equals_ignore_case("mixe"));
    EXPECT_TRUE(QORString().equals_ignore_case(""));

    // Null and "" are not interchangeable in a search, unlike in the comparisons. An empty text is
    // found in abc but not in a null text, and null is found in a null text but not in abc.
    const struct {
        const char* text;
        const char* other;
        bool contains, contains_ignore_case;
    } rows[] = {
        {"abc", "", true, true},      {"abc", "bc", true, true},   {"abc", "cb", false, false},
        {"abc", "BC", false, true},   {"abc", nullptr, false, false}, {nullptr, nullptr, true, true},
        {nullptr, "", false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(QORString(r.text).contains(r.other), r.contains) << show(r.text) << " / " << show(r.other);
        EXPECT_EQ(QORString(r.text).contains_ignore_case(r.other), r.contains_ignore_case)
            << show(r.text) << " / " << show(r.other);
    }

    QORString a("x");
    QORString b("x");
    QORObject plain;
    EXPECT_TRUE(a.is_equal(&b));
    EXPECT_FALSE(a.is_equal(&plain));  // not a string: not equal, and no bad cast
    EXPECT_FALSE(a.is_equal(nullptr));
}

TEST(QORString, TrimCaseAndSearch) {
    const struct {
        const char* text;
        const char* trimmed;
    } rows[] = {{"  a b \t", "a b"}, {"   ", ""}, {"x", "x"}, {"\n\rx\v", "x"}, {"", ""}};
    for (const auto& r : rows) {
        QORString s(r.text);
        // Taken before the trim, so that the later check can tell a shift inside the buffer from a
        // new allocation.
        const char* buffer = s.text();
        s.trim();
        EXPECT_EQ(show(s), r.trimmed);
        EXPECT_EQ(s.text(), buffer);  // trimmed in place
    }
    QORString null_text;
    null_text.trim();
    EXPECT_TRUE(null_text.is_null());

    QORString s("aBc-1");
    s.to_upper();
    EXPECT_EQ(show(s), "ABC-1");
    s.to_lower();
    EXPECT_EQ(show(s), "abc-1");

    QORString t("a.b.c");
    EXPECT_EQ(t.index_of('.'), 1);
    EXPECT_EQ(t.last_index_of('.'), 3);
    EXPECT_EQ(t.index_of('x'), -1);
    EXPECT_EQ(QORString().index_of('a'), -1);
}

// Slash and backslash both separate, and the last one of either kind splits the path: a/b\c gives
// the leaf c and the folder a/b. The folder loses its separator unless it is the root, as with /x.
// dir_with_separator keeps the one it found and gives / when there is none. A dot counts only in
// the leaf, so c:\x.y\z has no extension.
TEST(QORString, PathHelpers) {
    const struct {
        const char* path;
        const char* leaf;
        const char* dir;
        const char* dir_sep;
        const char* ext;
    } rows[] = {
        {"\\a", "a", "\\", "\\", nullptr},
        {"a", "a", nullptr, "/", nullptr},
        {"c:\\x\\y.z", "y.z", "c:\\x", "c:\\x\\", ".z"},
        {"c:\\x.y\\z", "z", "c:\\x.y", "c:\\x.y\\", nullptr},
        {"a.b.c", "a.b.c", nullptr, "/", ".c"},
        {"a/b\\c", "c", "a/b", "a/b\\", nullptr},
        {"a\\b/c", "c", "a\\b", "a\\b/", nullptr},
        {"/x", "x", "/", "/", nullptr},
        {"/home/u/f.tif", "f.tif", "/home/u", "/home/u/", ".tif"},
        {"dir/", "", "dir", "dir/", nullptr},
        {nullptr, nullptr, nullptr, "/", nullptr},
    };
    for (const auto& r : rows) {
        QORString p(r.path);
        // A null expectation demands a null text, which is not the same result as the empty leaf
        // of dir/.
        auto check = [&](const QORString& got, const char* want, const char* what) {
            if (want == nullptr) {
                EXPECT_TRUE(got.is_null()) << what << " of " << show(p) << " gave " << show(got);
            } else {
                EXPECT_EQ(show(got), want) << what << " of " << show(p);
            }
        };
        check(p.leaf_name(), r.leaf, "leaf_name");
        check(p.dir_name(), r.dir, "dir_name");
        check(p.dir_with_separator(), r.dir_sep, "dir_with_separator");
        check(p.extension(), r.ext, "extension");
    }
}

TEST(QORString, PathEditing) {
    // An empty replacement removes the extension together with its dot, and a path without one
    // gets the new text added. The dot in /p.q/r belongs to the folder, so .s gives /p.q/r.s.
    const struct {
        const char* path;
        const char* ext;
        const char* replaced;
    } ext_rows[] = {
        {"c:\\x.y\\z", "", "c:\\x.y\\z"}, {"a.b.c", "", "a.b"},  {"a.b.c", ".msg", "a.b.msg"},
        {"plain", ".msg", "plain.msg"},      {"/p.q/r", ".s", "/p.q/r.s"},
    };
    for (const auto& r : ext_rows) {
        QORString p(r.path);
        p.replace_extension(r.ext);
        EXPECT_EQ(show(p), r.replaced) << r.path << " + " << r.ext;
    }

    // Joins use the separator the path already uses, "/" when it has none.
    const struct {
        const char* path;
        const char* joined;
        const char* with_separator;
    } join_rows[] = {
        {"", "/data", "/"},
        {nullptr, "/data", "/"},
        {"c:\\app", "c:\\app\\data", "c:\\app\\"},
        {"c:\\app\\", "c:\\app\\data", "c:\\app\\\\"},
        {"/opt/app", "/opt/app/data", "/opt/app/"},
        {"/opt/app/", "/opt/app/data", "/opt/app//"},
        {"rel", "rel/data", "rel/"},
        {"\\\\host\\share/x", "\\\\host\\share/x/data", "\\\\host\\share/x/"},
    };
    for (const auto& r : join_rows) {
        QORString joined(r.path);
        // Does not double a separator that is already there: /opt/app and /opt/app/ both give
        // /opt/app/data.
        joined.add_path_component("data");
        EXPECT_EQ(show(joined), r.joined) << show(r.path);
        QORString sep(r.path);
        // Adds a separator without looking at the end of the text, so /opt/app/ becomes /opt/app//
        // here. Callers must know whether one is there already.
        sep.append_separator();
        EXPECT_EQ(show(sep), r.with_separator) << show(r.path);
    }

    EXPECT_EQ(show(QORString("c:\\dir\\f.tif").leaf_and_folder()), "f.tif  -  c:\\dir");
    EXPECT_EQ(show(QORString("/srv/f.tif").leaf_and_folder()), "f.tif  -  /srv");
}

TEST(QORString, StreamHelpers) {
    fake::OStream out;
    // Only the bare characters go out, with no length, and a null text leaves no token. A reader
    // cannot recover where such a text ends.
    write_chars(out, QORString("abc"));
    write_chars(out, QORString());
    EXPECT_EQ(out.tokens, (std::vector<fake::Token>{fake::Chars{"abc"}}));

    // One read takes at most 256 characters, so this line arrives as 256 and then 44. The second
    // part also uses up the newline, and the next read starts at last.
    const std::string long_line(300, 'x');
    fake::IStream in({fake::Chars{"first\n" + long_line + "\nlast"}});
    QORString line;
    read_line(in, line);
    EXPECT_EQ(show(line), "first");
    read_line(in, line);
    EXPECT_EQ(line.length(), 256);  // the rest stays in the stream
    read_line(in, line);
    EXPECT_EQ(line.length(), 300 - 256);
    read_line(in, line);
    EXPECT_EQ(show(line), "last");
    // No newline follows last, so the read runs into the end of the data: the text is delivered
    // and the end code is set in the same call. A loop must use the line before it stops on the
    // error.
    EXPECT_EQ(in.error(), -1);
}

TEST(QORString, ReadingHostileLengths) {
    // A claimed length far beyond what follows: no huge allocation, a null text
    // and a stream error.
    fake::IStream huge({2147483647, fake::Chars{"abc"}});
    QORString s(huge);
    EXPECT_TRUE(s.is_null());
    EXPECT_NE(huge.error(), 0);

    // Five characters are announced and two follow. The partial text is dropped and not returned
    // as ab.
    fake::IStream short_chars({5, fake::Chars{"ab"}});
    QORString t(short_chars);
    EXPECT_TRUE(t.is_null());
    EXPECT_NE(short_chars.error(), 0);

    // A length below zero, not just the -1 that the storer writes, reads as a null text without an
    // error.
    fake::IStream negative({-7});
    QORString u(negative);
    EXPECT_TRUE(u.is_null());
    EXPECT_EQ(negative.error(), 0);
}

TEST(QORStringList, OwnsItsStrings) {
    QORStringList list;
    list.add("a");
    list.add("b");
    // With true, a text already in the list is skipped; without it duplicates go in. Four adds
    // therefore leave a, b, a.
    list.add("a", true);
    list.add("a");
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(list.contains("b"));
    EXPECT_FALSE(list.contains("c"));
    EXPECT_EQ(show(list.nth(1)), "b");
    EXPECT_TRUE(list.nth(3).is_null());
    EXPECT_TRUE(list.nth(-1).is_null());
    // The strings belong to the QORStringList around it. If the inner list deleted them too, each
    // would be freed twice.
    EXPECT_FALSE(list.list().owns());

    std::string walked;
    // The loop has no step expression because the calls on the list move the iterator.
    for (ListIterator it = list.begin(); list.more(it);) walked += list.current(it).c_str();
    EXPECT_EQ(walked, "aba");

    // Copies hold their own strings: destroying all of them deletes each string once.
    std::unique_ptr<QORObject> copied(list.copy());
    auto* copy = static_cast<QORStringList*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count(), 3);
    EXPECT_EQ(show(copy->nth(2)), "a");
    QORStringList assigned;
    // An entry for the assignment to discard; if it stayed, nth(0) would give old.
    assigned.add("old");
    assigned = list;
    QORStringList constructed(list);
    // Emptying the source proves the copies are deep, since strings shared with it would now be
    // gone from assigned and constructed.
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(show(assigned.nth(0)), "a");
    EXPECT_EQ(show(constructed.nth(1)), "b");
}

TEST(QORStringList, ReadKeepsOnlyStrings) {
    // The list as read may hold other objects; every use reads them as strings.
    auto* inner = new QORLinkedList(true);
    inner->append(new QORString("keep"));
    inner->append(new QORObject);
    inner->append(nullptr);
    inner->append(new QORString("also"));
    fake::IStream in({fake::Ref{inner}});
    QORStringList list(in);
    // The plain object and the null entry are left out and the gap closes, so two of the four
    // entries remain, in their old order.
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(list.contains("also"));
    EXPECT_EQ(show(list.nth(0)), "keep");

    // A stream with nothing in it must still leave a list that can be asked for its count.
    fake::IStream empty({});
    QORStringList nothing(empty);
    EXPECT_EQ(nothing.count(), 0);
}

TEST(QORStringPair, HoldsCopiesAndStoresInPlace) {
    QORStringPair p("left", "right");
    EXPECT_EQ(show(p.first()), "left");
    EXPECT_EQ(show(p.second()), "right");
    fake::OStream out;
    p.storer(out);
    EXPECT_EQ(out.stored_in_place, 2);
    // Both strings are written out as part of the pair, each as a length and its characters, and
    // not as references to separate objects.
    EXPECT_EQ(out.tokens, (std::vector<fake::Token>{4, fake::Chars{"left"}, 5, fake::Chars{"right"}}));

    fake::IStream in(out.tokens);
    QORStringPair back(in);
    EXPECT_EQ(show(back.first()), "left");
    EXPECT_EQ(show(back.second()), "right");
    // If the reader skipped one of them, the numbers of later objects would shift and stored
    // references would lead to the wrong object.
    EXPECT_EQ(in.registered, 3);  // the pair and both strings, as the writer numbered them
}

TEST(QORStringSet, GrowsByDoubling) {
    QORStringSet set;
    EXPECT_EQ(set.slots(), 7);
    EXPECT_EQ(set.free_slots(), 7);
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    for (const char* n : names) set.add(n);
    EXPECT_EQ(set.count(), 6);
    EXPECT_EQ(set.free_slots(), 1);
    EXPECT_EQ(set.items()[6], nullptr);
    // The seventh name takes the last of the 7 slots, so the same add doubles the array to 14 and
    // leaves 7 free. That keeps a null pointer behind the last entry, which a walk over items()
    // needs in order to stop.
    set.add("g");
    EXPECT_EQ(set.count(), 7);
    EXPECT_EQ(set.slots(), 14);
    EXPECT_EQ(set.free_slots(), 7);
    EXPECT_STREQ(set.at(6), "g");
    EXPECT_EQ(set.at(7), nullptr);
    EXPECT_EQ(set.items()[7], nullptr);

    // Of these two calls just the second counts: null is ignored, and the repeated a raises the
    // count from 7 to 8.
    set.add(nullptr);
    set.add("a");  // add does not check
    EXPECT_EQ(set.count(), 8);
    set.add_unique("a");
    set.add_unique(nullptr);
    EXPECT_EQ(set.count(), 8);
}

TEST(QORStringSet, BuiltFromStrings) {
    // The constructor finds the length by the closing null, so an array without one would be read
    // past its end. It takes one slot more than there are texts, here 4 for 3.
    const char* texts[] = {"x", "y", "z", nullptr};
    QORStringSet from_array(texts);
    EXPECT_EQ(from_array.count(), 3);
    EXPECT_EQ(from_array.slots(), 4);
    EXPECT_EQ(from_array.free_slots(), 1);
    from_array.add("w");  // fills the last slot and grows
    EXPECT_EQ(from_array.count(), 4);
    EXPECT_EQ(from_array.items()[4], nullptr);

    TextPtrArray pointers;
    // Nine entries with two different texts, and all nine are kept: building from an array does
    // not remove duplicates.
    for (int i = 0; i < 9; ++i) pointers.push(i % 2 ? "odd" : "even");
    QORStringSet from_pointers(pointers);
    EXPECT_EQ(from_pointers.count(), 9);
    EXPECT_EQ(from_pointers.slots(), 10);
    EXPECT_EQ(from_pointers.free_slots(), 1);

    QORStringSet from_null(static_cast<const char* const*>(nullptr));
    EXPECT_EQ(from_null.count(), 0);
    QORStringSet one("only");
    EXPECT_TRUE(one.contains("only"));
    QORStringSet copy(from_array);
    EXPECT_EQ(copy.count(), 4);
    // The copy is sized to its texts plus one free slot, whatever spare room the source gained
    // when it grew.
    EXPECT_EQ(copy.free_slots(), 1);
    copy = one;
    EXPECT_EQ(copy.count(), 1);
    copy = copy;
    EXPECT_STREQ(copy.at(0), "only");

    QORStringSet all;
    all.add_all_unique(from_array);
    all.add_all_unique(one);
    // This third merge adds nothing: four texts came from from_array and one from one, which makes
    // 5.
    all.add_all_unique(from_array);
    EXPECT_EQ(all.count(), 5);
    EXPECT_TRUE(one.is_subset_of(all));
    EXPECT_FALSE(all.is_subset_of(one));
    EXPECT_TRUE(QORStringSet().is_subset_of(one));
}

TEST(QORStringSet, StreamForm) {
    const char* texts[] = {"ab", "c", nullptr};
    QORStringSet set(texts);
    fake::OStream out;
    set.storer(out);
    // The form is the count and then a length and characters for each text. The closing null
    // pointer is not written.
    EXPECT_EQ(out.tokens, (std::vector<fake::Token>{2, 2, fake::Chars{"ab"}, 1, fake::Chars{"c"}}));
    fake::IStream in(out.tokens);
    QORStringSet back(in);
    EXPECT_EQ(back.count(), 2);
    EXPECT_EQ(back.free_slots(), 1);
    EXPECT_STREQ(back.at(1), "c");

    // A count from outside that the data does not back up.
    fake::IStream hostile({1 << 30, 1, fake::Chars{"a"}});
    // The text read before the data ran out is kept and a null follows it, so the set can still be
    // walked after the error. The reader of a single QORString drops its partial text instead.
    QORStringSet cut(hostile);
    EXPECT_NE(hostile.error(), 0);
    EXPECT_EQ(cut.count(), 1);
    EXPECT_EQ(cut.items()[1], nullptr);

    // A negative count is an error, unlike a negative text length, which stands for null.
    fake::IStream negative({-3});
    QORStringSet none(negative);
    EXPECT_EQ(none.count(), 0);
    EXPECT_NE(negative.error(), 0);
}

QORStringSet set_of(std::initializer_list<const char*> texts) {
    QORStringSet s;
    for (const char* t : texts) s.add(t);
    return s;
}

TEST(QORStringSetToString, LookupPrefersTheExactSet) {
    // New entries go to the head of the chain, so the two orders put {a} once behind and once
    // before the wider {a, b}. Lookup must not settle for the first superset it meets while an
    // exact entry may still follow.
    for (bool exact_first : {true, false}) {
        QORStringSetToString map("fallback");
        if (exact_first) {
            map.set(set_of({"a", "b"}), "x");
            map.set(set_of({"a"}), "y");
        } else {
            map.set(set_of({"a"}), "y");
            map.set(set_of({"a", "b"}), "x");
        }
        EXPECT_EQ(show(map.lookup(set_of({"a"}))), "y") << exact_first;
        EXPECT_EQ(show(map.lookup(set_of({"c"}))), "fallback");
        // No entry equals {b}, but {a, b} contains it, and a containing set goes before the
        // fallback.
        EXPECT_EQ(show(map.lookup(set_of({"b"}))), "x");
    }

    // Without an exact entry the last superset in chain order wins.
    QORStringSetToString map;
    map.set(set_of({"a", "b"}), "first set");   // ends up last in the chain
    map.set(set_of({"a", "c"}), "second set");  // head of the chain
    EXPECT_EQ(show(map.lookup(set_of({"a"}))), "first set");
    // This map was made without a fallback, so a set that no entry covers gives a null text.
    EXPECT_TRUE(map.lookup(set_of({"z"})).is_null());

    // An equal set, in any order, takes the new value.
    map.set(set_of({"b", "a"}), "changed");
    EXPECT_EQ(map.count(), 2);
    EXPECT_EQ(show(map.lookup(set_of({"a", "b"}))), "changed");
    map.set_fallback("now");
    EXPECT_EQ(show(map.lookup(set_of({"q"}))), "now");
}

TEST(QORStringSetToString, StreamFormReversesTheChain) {
    QORStringSetToString map("fb");
    map.set(set_of({"k1"}), "v1");
    map.set(set_of({"k2"}), "v2");  // head
    fake::OStream out;
    map.storer(out);
    // First comes the fallback, as a length and characters. Each entry follows as a byte 1, its
    // key set and its value, and a byte 0 closes the chain. The entry set last, k2, is written
    // first.
    const std::vector<fake::Token> expected = {
        2, fake::Chars{"fb"}, fake::Char{'\1'}, 1, 2, fake::Chars{"k2"}, 2, fake::Chars{"v2"},
        fake::Char{'\1'}, 1, 2, fake::Chars{"k1"}, 2, fake::Chars{"v1"}, fake::Char{'\0'}};
    EXPECT_EQ(out.tokens, expected);

    fake::IStream in(out.tokens);
    QORStringSetToString back(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(back.count(), 2);
    EXPECT_EQ(show(back.fallback()), "fb");
    // An exact key finds its entry wherever it stands in the chain, so this check does not depend
    // on the order after reading.
    EXPECT_EQ(show(back.lookup(set_of({"k1"}))), "v1");

    // A stream that ends inside the entries stops reading.
    fake::IStream cut({2, fake::Chars{"fb"}, fake::Char{'\1'}, 1});
    // The data stops after the mark and a key count of 1, before any closing 0, so the reader has
    // to leave its loop on the stream error.
    QORStringSetToString partial(cut);
    EXPECT_NE(cut.error(), 0);
}

TEST(QORStringTable, SlotsFromOne) {
    QORStringTable table(3);
    EXPECT_EQ(table.count(), 3);
    EXPECT_TRUE(table.get(1).is_null());
    table.set(1, "one");
    table.set(3, "three");
    // Slots outside 1 to count are ignored by set and read as null by get, so 0 and 4 change
    // nothing in a table of 3.
    table.set(0, "ignored");
    table.set(4, "ignored");
    EXPECT_EQ(show(table.get(1)), "one");
    EXPECT_TRUE(table.get(2).is_null());
    EXPECT_EQ(show(table.get(3)), "three");
    EXPECT_TRUE(table.get(4).is_null());
    // A negative size gives a table without slots, and the set that follows must not write
    // anywhere.
    QORStringTable none(-2);
    none.set(1, "x");
    EXPECT_EQ(none.count(), 0);

    QORStringSource source;
    EXPECT_EQ(source.count(), 0);
    // The plain source answers with an empty text even for an index beyond its count, where the
    // table answers with null.
    QORString item = source.string_at(5);
    EXPECT_FALSE(item.is_null());
    EXPECT_EQ(show(item), "");
}

}  // namespace
