// The pencil-test and drawing-name readers on small byte fixtures: what each
// form gives, and where truncated or hostile input stops the read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "PencilTestFiles.h"

namespace {

// Builds pencil-test files in memory and checks what the two readers make of complete, damaged and
// cut-off text. pencil_bytes() writes an eight-byte header, the magic and then the count, each low
// byte first, and appends the records as text. The count goes through an unsigned type so that
// negative values can be shifted: -4 becomes the bytes fc ff ff ff. Both readers answer an
// optional: a bad header gives no value, while text that breaks off later still gives a value with
// what was read before that point.
std::string pencil_bytes(std::uint32_t magic, std::int32_t count, const std::string& text) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((magic >> (8 * i)) & 0xff);
    const auto c = static_cast<std::uint32_t>(count);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((c >> (8 * i)) & 0xff);
    return out + text;
}

// Joins the names with commas so that one string comparison checks number, order and spelling; no
// levels give "".
std::string level_names(const PencilTestFile& f) {
    std::string out;
    for (const PencilTestLevel& l : f.levels) out += (out.empty() ? "" : ",") + l.name;
    return out;
}

}  // namespace

TEST(PencilTestFile, RecordsAndSoundAsTheCountAndTextAllow) {
    // A record that fails is dropped whole and ends the read. After "lev2 256 0 0 0" the sound
    // line that follows is not read either, so only lev1 remains. A count of 0 or below skips the
    // levels but still reads the sound, and a count beyond the text gives just the records that
    // are there.
    struct Case {
        const char* what;
        std::int32_t count;
        std::string text;
        const char* levels;
        const char* sound;  // null: no sound record
        // Compared only when a sound is expected; elsewhere the 0 is a filler.
        int start;
    } cases[] = {
        {"two levels and a sound", 2, "lev1 255 0 128 0\nlev2 0 0 0 0\nx track.wav 12 0\n", "lev1,lev2", "track.wav", 12},
        {"count 0 still reads the sound", 0, "x track.wav 3 0\n", "", "track.wav", 3},
        {"a negative count reads none", -4, "x track.wav 3 0\n", "", "track.wav", 3},
        {"ends after the last record", 1, "lev1 1 2 3 0\n", "lev1", nullptr, 0},
        {"a sound record without its numbers", 1, "lev1 1 2 3 0\nx track.wav\n", "lev1", nullptr, 0},
        {"truncated inside a record", 5, "lev1 1 2 3 0\nlev2 0 0", "lev1", nullptr, 0},
        {"a count far beyond the text", 0x7fffffff, "lev1 1 2 3 0\n", "lev1", nullptr, 0},
        {"a colour out of range stops", 2, "lev1 1 2 3 0\nlev2 256 0 0 0\nx a.wav 1 0\n", "lev1", nullptr, 0},
        {"a word for a number stops", 2, "lev1 1 2 3 0\nlev2 red 0 0 0\n", "lev1", nullptr, 0},
        {"numbers with a plus sign", 1, "lev1 +9 0 0 +0\n", "lev1", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = read_pencil_test(pencil_bytes(kPencilTestMagic, c.count, c.text));
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(level_names(*file), c.levels);
        // Asserted, not just expected, because the lines below dereference the sound.
        ASSERT_EQ(file->sound.has_value(), c.sound != nullptr);
        if (c.sound != nullptr) {
            EXPECT_EQ(file->sound->file, c.sound);
            EXPECT_EQ(file->sound->start, c.start);
        }
    }
}

TEST(PencilTestFile, ColoursAndLongNamesAreKept) {
    // A name far longer than a usual fixed buffer has to come back uncut, and the numbers after it
    // must not disturb it.
    const std::string long_name(100000, 'n');
    const auto file = read_pencil_test(pencil_bytes(kPencilTestMagic, 2, "lev1 255 0 128 7\n" + long_name + " 1 2 3 4\n"));
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->levels.size(), 2u);
    EXPECT_EQ(file->levels[0].red, 255);
    EXPECT_EQ(file->levels[0].green, 0);
    EXPECT_EQ(file->levels[0].blue, 128);
    EXPECT_EQ(file->levels[1].name, long_name);
}

TEST(PencilTestFile, AWrongMagicOrAShortFileIsNotOne) {
    EXPECT_FALSE(read_pencil_test(pencil_bytes(0x82749279u, 1, "lev1 1 2 3 0\n")).has_value());
    // Seven bytes are one short of the header, so the count is incomplete even though the magic is
    // right.
    EXPECT_FALSE(read_pencil_test(pencil_bytes(kPencilTestMagic, 1, "").substr(0, 7)).has_value());
    EXPECT_FALSE(read_pencil_test("").has_value());
}

TEST(NamesFile, HeaderRowsAndTruncation) {
    // The column count is reported as the header gives it, even 2000000000 with a single short row
    // present, but a negative one becomes 0 and yields no rows. A row cut off by the end of the
    // text is kept short: "4 5" under three columns gives two entries. The number before "rows:"
    // is required although no field here checks its value.
    struct Case {
        const char* what;
        std::string text;
        bool read;
        int columns;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"one row", "0 rows:1 cols:4\nA A -1 B\n", true, 4, {{"A", "A", "-1", "B"}}},
        {"blanks around the numbers", "12 rows: 2 cols: 2\n1 2\n3 4", true, 2, {{"1", "2"}, {"3", "4"}}},
        {"the text ends inside a row", "0 rows:3 cols:3\n1 2 3\n4 5", true, 3, {{"1", "2", "3"}, {"4", "5"}}},
        {"counts far beyond the text", "0 rows:2000000000 cols:2000000000\n1 2", true, 2000000000, {{"1", "2"}}},
        {"no rows", "0 rows:0 cols:5\n1 2 3", true, 5, {}},
        {"negative columns read nothing", "0 rows:2 cols:-3\n1 2 3", true, 0, {}},
        {"no leading number", "rows:1 cols:1\nA", false, 0, {}},
        {"no cols", "0 rows:1\nA", false, 0, {}},
        {"a word for the row count", "0 rows:x cols:1\nA", false, 0, {}},
        {"empty", "", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = read_names_file(c.text);
        ASSERT_EQ(file.has_value(), c.read);
        // A refused text has no value to look into; its columns and rows in the table are fillers.
        if (!c.read) continue;
        EXPECT_EQ(file->columns, c.columns);
        EXPECT_EQ(file->rows, c.rows);
    }
}
