/*
 * Runs FileScanner over small temporary files and checks bytes, integers, words, lines, real
 * numbers, blocks and seeks. Each case writes its bytes to a file, opens a scanner on it and
 * compares both the values read and the position left behind, often by reading what comes next.
 * The scanner reads through a buffer, so many tests repeat their cases with tiny buffer sizes,
 * where a fault at a refill would show. A subclass that counts file calls tells whether a seek was
 * served from the buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileScanner.h"
#include "support/TempFolder.h"

namespace {

// Counts the calls that reach the file.
class CountingScanner : public FileScanner {
public:
    using FileScanner::FileScanner;
    // Counts and then forwards, so behaviour is unchanged. Calls made by the base class land here
    // because the method is virtual, except during base construction, when the base version runs
    // and nothing is counted.
    int fill(char* memory) override {
        ++fills;
        return FileScanner::fill(memory);
    }
    int reposition(int offset, int whence) override {
        ++repositions;
        return FileScanner::reposition(offset, whence);
    }
    // The counters start at zero through these initialisers, which still run when an inherited
    // constructor is used.
    int fills = 0;
    int repositions = 0;
};

// The test framework makes a new fixture for each test, so each has its own folder and its file
// numbering starts again at 0.
class ScannerTest : public ::testing::Test {
protected:
    // A new name for each call keeps the cases of one test from overwriting each other's file. The
    // string carries its own length, so the content may hold NUL bytes.
    std::string file(const std::string& bytes) { return folder_.write("f" + std::to_string(next_++), bytes); }

    // The period of 251 does not divide the buffer sizes in use, so a read that is off by one
    // buffer gives a different byte: offset 1024 holds 1024 % 251 = 20, not the 0 of offset 0.
    static std::string pattern(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(i % 251);
        return s;
    }

    TempFolder folder_;
    int next_ = 0;
};

TEST_F(ScannerTest, IntegersFollowTheByteOrder) {
    struct Case {
        std::string bytes;
        int order;
        int u16;
        long u32;
    };
    // Order 1 puts the low byte first, so 34 12 reads as 0x1234; orders 0 and 2 both put the high
    // byte first and give 0x3412. A file that is too short gives 0xFFFF for 16 bits, which the
    // bytes FF FF give as well, so read_u16 alone can't tell the two apart. The 32-bit read
    // returns -1 instead, which stays distinct only where long is wider than 32 bits.
    const std::vector<Case> cases = {
        {"\x34\x12", 1, 0x1234, -1},
        {"\x34\x12", 0, 0x3412, -1},
        {"\x34\x12", 2, 0x3412, -1},
        {"\x78\x56\x34\x12", 1, 0x5678, 0x12345678L},
        {"\x78\x56\x34\x12", 0, 0x7856, 0x78563412L},
        {"\xFF\xFF\xFF\xFF", 1, 0xFFFF, 0xFFFFFFFFL},  // not the -1 of a missing byte
        {"\x01", 1, 0xFFFF, -1},
        {"", 1, 0xFFFF, -1},
        {"\x01\x02\x03", 0, 0x0102, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        const std::string path = file(c.bytes);
        FileScanner a{QORString(path.c_str())};
        a.set_byte_order(c.order);
        EXPECT_EQ(a.read_u16(), c.u16);
        // A second scanner starts again at offset 0, so the 32-bit read sees the same first bytes
        // as the 16-bit one.
        FileScanner b{QORString(path.c_str())};
        b.set_byte_order(c.order);
        EXPECT_EQ(b.read_u32(), c.u32);
    }
}

// Text cases run with buffers so small that words, numbers and lines cross
// fills and characters are put back at a buffer's start.
const int kBufferSizes[] = {1, 2, 3, 1024};

TEST_F(ScannerTest, WordsStopAtTheFirstNonWordCharacter) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // The first character of a word is taken whatever it is, and only the following ones must be
    // word characters. That is why "abc_1=2" splits into "abc_1" and "=2", and "a-b" into "a" and
    // "-b". Blanks, line ends and comments before a word are skipped.
    const std::vector<Case> cases = {
        {"  abc_1=2", {"abc_1", "=2"}},
        {"=2", {"=2"}},
        {"# comment\n  key value\n", {"key", "value"}},
        {"a-b\tc\r\nd", {"a", "-b", "c", "d"}},
        {"x# a comment right after a word\ny", {"x", "y"}},
        {"", {}},
        {"   \n\n# only a comment", {}},
    };
    for (int size : kBufferSizes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text + " / buffer " + std::to_string(size));
            FileScanner s{QORString(file(c.text).c_str())};
            s.set_buffer_size(size);
            std::vector<std::string> got;
            QORString w;
            // An empty word marks the end of the text. The limit of 10 stops the loop if a scanner
            // fails to advance.
            for (int i = 0; i < 10; ++i) {
                s.read_word(w);
                if (w.is_empty()) break;
                got.emplace_back(w.c_str());
            }
            EXPECT_EQ(got, c.words);
        }
    }
}

TEST_F(ScannerTest, OverlongWordsAndLinesAreSplitNotOverrun) {
    FileScanner s{QORString(file(std::string(2000, 'x') + " " + std::string(1500, 'y') + "\n").c_str())};
    QORString w;
    // The rest of an overlong word is not dropped but comes back as the next word. The lengths
    // below hold only if that rest fits into one read, so kMaxWord must be at least 1000 and below
    // 2000; for the 1500 characters of the line, kMaxLine must be at least 750 and below 1500.
    s.read_word(w);
    EXPECT_EQ(w.length(), Scanner::kMaxWord);
    s.read_word(w);
    EXPECT_EQ(w.length(), 2000 - Scanner::kMaxWord);
    // The word stopped before the blank, which must be taken here or it would count as the first
    // character of the line.
    EXPECT_EQ(s.get_char(), ' ');
    QORString line;
    s.read_line(line);
    EXPECT_EQ(line.length(), Scanner::kMaxLine);
    s.read_line(line);
    EXPECT_EQ(line.length(), 1500 - Scanner::kMaxLine);
    s.read_line(line);
    EXPECT_TRUE(line.is_empty());
    EXPECT_TRUE(s.at_end());
}

TEST_F(ScannerTest, LinesKeepLeadingBlanksAndEndAtComments) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A comment ends the text of a line but not the line itself: "second # note" keeps its
    // trailing blank, and a line that is only a comment reads as empty. The NUL row passes its
    // length of 11, since a string built from the bare literal would stop at the NUL.
    const std::vector<Case> cases = {
        {"  lead\nsecond # note\nthird", {"  lead", "second ", "third"}},
        {"#whole line\nafter\n", {"", "after"}},
        {"\n\nx\n", {"", "", "x"}},
        {std::string("ab\0cd\nnext\n", 11), {"ab", "next"}},  // a NUL ends the text, not the line
    };
    for (int size : kBufferSizes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text + " / buffer " + std::to_string(size));
            FileScanner s{QORString(file(c.text).c_str())};
            s.set_buffer_size(size);
            std::vector<std::string> got;
            QORString line;
            while (got.size() < 10) {
                s.read_line(line);
                // Both conditions are needed. "third" has no newline, so the end is reached while
                // there is still text to keep, and an empty line in the middle is not the end.
                if (s.at_end() && line.is_empty()) break;
                got.emplace_back(line.c_str());
            }
            EXPECT_EQ(got, c.lines);
        }
    }
}

TEST_F(ScannerTest, RealsHaveDigitsAPointAndASignOnly) {
    struct Case {
        std::string text;
        bool ok;
        double value;  // 7.0 when the result must stay as it was
        std::string rest;
        bool reports;
    };
    // Each row also gives the word that must follow, which shows how far the number reached. In
    // "1.2.3" the second point ends the number: 1.2 is returned as a success, ".3" is left and an
    // error is printed. Exponents and a plus sign are not part of a number, so "1e5" gives 1 and
    // leaves "e5", and "+3" fails with nothing consumed.
    const std::vector<Case> cases = {
        {"-12.5x", true, -12.5, "x", false},
        {"1.2.3", true, 1.2, ".3", true},
        {"abc", false, 7.0, "abc", false},
        {"1e5", true, 1.0, "e5", false},
        {"-x", false, 7.0, "x", false},  // the sign is consumed
        {"+3", false, 7.0, "+3", false},
        {"  # note\n 42 next", true, 42.0, "next", false},
        {".5", true, 0.5, "", false},
        {"12", true, 12.0, "", false},
        {"", false, 7.0, "", false},
        {"1" + std::string(400, '0'), false, 7.0, "", true},  // no double holds it
    };
    for (int size : kBufferSizes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.substr(0, 20) + " / buffer " + std::to_string(size));
            const std::string path = file(c.text);
            FileScanner s{QORString(path.c_str())};
            s.set_buffer_size(size);
            // A failed read must leave this value alone, so it starts at 7.0, which is not the
            // true value of any row.
            double v = 7.0;
            // Errors are printed to standard output. The capture spans only the read, so the text
            // can be compared exactly, including the padded line number.
            testing::internal::CaptureStdout();
            const bool ok = s.read_double(v);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(ok, c.ok);
            EXPECT_DOUBLE_EQ(v, c.value);
            EXPECT_EQ(out, c.reports ? "Error reading " + path + " line    1: Invalid double.\n" : "");
            QORString rest;
            s.read_word(rest);
            EXPECT_EQ(std::string(rest.c_str()), c.rest);
            // The end is never put back as a byte.
            EXPECT_EQ(s.get_char(), -1);
        }
    }
}

TEST_F(ScannerTest, LineNumbersFollowNewlinesReadAndPutBack) {
    const std::string path = file("x\ny\n1.2.3");
    FileScanner s{QORString(path.c_str())};
    EXPECT_EQ(s.line_number(), 1);
    EXPECT_EQ(s.get_char(), 'x');
    EXPECT_EQ(s.get_char(), '\n');
    EXPECT_EQ(s.line_number(), 2);
    // Putting a newline back lowers the count from 2 to 1, and reading it again raises it once
    // more, so a put-back does not count a line twice.
    s.unget_char('\n');
    EXPECT_EQ(s.line_number(), 1);
    EXPECT_EQ(s.get_char(), '\n');
    // Skipping takes the newline too and returns it, which moves the count from 2 to 3. At the end
    // of this test the last line has no newline, so skip_line returns -1.
    EXPECT_EQ(s.skip_line(), '\n');
    EXPECT_EQ(s.line_number(), 3);
    double v = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(s.read_double(v));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error reading " + path + " line    3: Invalid double.\n");
    EXPECT_EQ(s.skip_line(), -1);
}

TEST_F(ScannerTest, PutBackReplacesTheByteAndNeverGoesBeforeTheBuffer) {
    FileScanner s{QORString(file("ab").c_str())};
    s.unget_byte('z');  // nothing read yet: nothing to replace
    EXPECT_EQ(s.get_byte(), 'a');
    // The new value goes into the buffer in place of the 'a' just read; the next byte after it is
    // still 'b'.
    s.unget_byte('q');
    EXPECT_EQ(s.get_byte(), 'q');
    EXPECT_EQ(s.get_byte(), 'b');
    EXPECT_EQ(s.get_byte(), -1);
    // Putting back the end marker must change nothing, otherwise it would come out again as a real
    // byte.
    s.unget_byte(-1);
    EXPECT_EQ(s.get_byte(), -1);
}

TEST_F(ScannerTest, SeeksInsideTheBufferDoNotTouchTheFile) {
    const std::string bytes = pattern(3000);
    // Bytes come back as 0 to 255 while char may be signed, so the expected value is converted
    // before comparing.
    auto at = [&](int i) { return static_cast<unsigned char>(bytes[static_cast<size_t>(i)]); };
    CountingScanner s{QORString(file(bytes).c_str())};
    EXPECT_EQ(s.get_byte(), at(0));
    EXPECT_EQ(s.seek(10, 0), 10);
    EXPECT_EQ(s.get_byte(), at(10));
    // Reading byte 10 left the position at 11, so moving 5 on gives 16.
    EXPECT_EQ(s.seek(5, 1), 16);
    EXPECT_EQ(s.seek(1024, 0), 1024);  // the end of the buffered bytes still counts as inside
    EXPECT_EQ(s.repositions, 0);
    EXPECT_EQ(s.fills, 1);
    EXPECT_EQ(s.get_byte(), at(1024));
    EXPECT_EQ(s.tell(), 1025);

    // The buffer now holds offsets 1024 to 2047, so 2500 needs the first real move in the file.
    EXPECT_EQ(s.seek(2500, 0), 2500);
    EXPECT_EQ(s.repositions, 1);
    EXPECT_EQ(s.get_byte(), at(2500));
    EXPECT_EQ(s.seek(-100, 1), 2401);  // before the refilled buffer: moved absolutely
    EXPECT_EQ(s.get_byte(), at(2401));
    // Offsets from the end count from the size, 3000 - 1 = 2999, which leaves exactly one byte to
    // read.
    EXPECT_EQ(s.seek(-1, 2), 2999);
    EXPECT_EQ(s.get_byte(), at(2999));
    EXPECT_EQ(s.get_byte(), -1);
    EXPECT_TRUE(s.at_end());

    // Reading resumes after the end once the file has moved.
    EXPECT_EQ(s.seek(3, 0), 3);
    EXPECT_EQ(s.get_byte(), at(3));
}

TEST_F(ScannerTest, AFailedSeekLeavesThePositionAndTheBuffer) {
    const std::string bytes = pattern(3000);
    CountingScanner s{QORString(file(bytes).c_str())};
    // Stopping at 1500 puts the position in the middle of the second buffer, so a failed seek that
    // dropped the buffer or moved the file would be noticed.
    for (int i = 0; i < 1500; ++i) s.get_byte();
    EXPECT_EQ(s.tell(), 1500);
    // All three targets lie before the start of the file: -5, then 1500 - 2000 = -500, then 3000 -
    // 5000 = -2000.
    EXPECT_EQ(s.seek(-5, 0), -1);
    EXPECT_EQ(s.seek(-2000, 1), -1);
    EXPECT_EQ(s.seek(-5000, 2), -1);
    EXPECT_EQ(s.tell(), 1500);
    EXPECT_EQ(s.get_byte(), static_cast<unsigned char>(bytes[1500]));
    // The next fill still continues where the buffer ends.
    for (int i = 1501; i < 2100; ++i) ASSERT_EQ(s.get_byte(), static_cast<unsigned char>(bytes[static_cast<size_t>(i)]));
    EXPECT_EQ(s.tell(), 2100);
}

TEST_F(ScannerTest, BlocksComeWholeAcrossFillsAndKeepThePosition) {
    const std::string bytes = pattern(100);
    const std::string path = file(bytes);
    const int sizes[] = {1, 7, 8, 1024};
    const int pre_reads[] = {0, 3, 8};
    // With 100 bytes in the file, 92 after 8 bytes and 97 after 3 end exactly at the last byte,
    // and 200 runs past it from each start. The short lengths fall inside, on and across the edges
    // of the small buffers.
    const int lengths[] = {0, 1, 5, 8, 16, 89, 92, 97, 200};
    for (int size : sizes) {
        for (int pre : pre_reads) {
            for (int n : lengths) {
                SCOPED_TRACE("buffer " + std::to_string(size) + " pre " + std::to_string(pre) + " n " +
                             std::to_string(n));
                FileScanner s{QORString(path.c_str())};
                s.set_buffer_size(size);
                for (int i = 0; i < pre; ++i) s.get_byte();
                // One byte more than requested serves as a guard. The file holds only the values 0
                // to 99, so 0x7f can't have come from it.
                std::string got(static_cast<size_t>(n) + 1, '\x7f');
                // A block cut off by the end of the file returns the number of bytes that were
                // there: 200 asked for after 3 gives 97.
                const int expected = std::min(n, 100 - pre);
                EXPECT_EQ(s.read_block(n, got.data()), expected);
                EXPECT_EQ(got.substr(0, static_cast<size_t>(expected)), bytes.substr(static_cast<size_t>(pre), static_cast<size_t>(expected)));
                EXPECT_EQ(got[static_cast<size_t>(n)], '\x7f');  // nothing past the block
                EXPECT_EQ(s.tell(), pre + expected);
                const int next = pre + expected < 100 ? static_cast<unsigned char>(bytes[static_cast<size_t>(pre + expected)]) : -1;
                EXPECT_EQ(s.get_byte(), next);
            }
        }
    }
}

TEST_F(ScannerTest, ChangingTheBufferSizeKeepsTheNextByte) {
    const std::string bytes = pattern(3000);
    for (int size : {2, 16, 4096}) {
        SCOPED_TRACE(size);
        FileScanner s{QORString(file(bytes).c_str())};
        for (int i = 0; i < 5; ++i) s.get_byte();
        // Five bytes are already used, with more waiting in the old buffer. Size 2 can't hold what
        // waits and 4096 is larger than the whole file, yet the next byte must be number 5 in each
        // case.
        s.set_buffer_size(size);
        EXPECT_EQ(s.buffer_size(), size);
        EXPECT_EQ(s.tell(), 5);
        // ASSERT stops at the first wrong byte, where EXPECT could print thousands of failures
        // after a single shift.
        for (int i = 5; i < 3000; ++i) ASSERT_EQ(s.get_byte(), static_cast<unsigned char>(bytes[static_cast<size_t>(i)])) << i;
        EXPECT_EQ(s.get_byte(), -1);
    }
}

TEST_F(ScannerTest, AMissingFileReadsAsEmpty) {
    const std::string path = folder_.file("absent");
    FileScanner s{QORString(path.c_str())};
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(s.get_byte(), -1);
    EXPECT_EQ(s.read_u16(), 0xFFFF);
    EXPECT_EQ(s.read_u32(), -1);
    char block[4];
    EXPECT_EQ(s.read_block(4, block), 0);
    // Starting with text shows that a read which finds nothing clears the string, where
    // read_double leaves its number untouched.
    QORString w("old");
    s.read_word(w);
    EXPECT_TRUE(w.is_empty());
    double v = 3;
    EXPECT_FALSE(s.read_double(v));
    EXPECT_EQ(s.seek(0, 0), -1);
    QORString n;
    s.name(n);
    EXPECT_EQ(std::string(n.c_str()), path);
}

}  // namespace
