/*
 * Checks that LZWSource, layered over a ByteReader, turns an LZW body back into the bytes that
 * were encoded. Bodies come from lzw_test_encode or, code by code, from pack_codes; the decode
 * helper drains a source in pieces of a chosen size and returns the text with the final error. An
 * error of -1 marks the ordinary end, 10000 a damaged body or an exceeded output limit. The
 * decoder and its ByteReader share that error state, so a test may look at either one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "ByteReader.h"
#include "LZWSource.h"
#include "support/LzwTestEncoder.h"

namespace {

// The seed fixes the sequence, so each call of random_bytes(300000, 1) gives the same body. Values
// run from 0 to alphabet - 1: an alphabet of 4 yields the bytes 0 to 3.
std::string random_bytes(size_t n, unsigned seed, int alphabet = 256) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(0, alphabet - 1);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(d(gen));
    return s;
}

// Bits 16 to 18 of a linear congruential sequence pick the words, with unsigned wrapping at 2^32,
// so each run gives the same text. The first values 0, 12345 and 3554416254 pick words 0, 0 and 4.
// The last word is cut to leave exactly n bytes.
std::string text_like(size_t n) {
    static const char* words[] = {"#Squidge{\n", "knot ", "1.500000 ", "0.000000 ", "@12 \n", "}\n", "bead ", "255 "};
    std::string s;
    for (unsigned i = 0; s.size() < n; i = i * 1103515245u + 12345u) s += words[(i >> 16) % 8];
    s.resize(n);
    return s;
}

// Decodes everything, reading pieces of the given size (0: one get at a time).
std::string decode(const std::string& body, int version, int piece, int* error = nullptr) {
    ByteReader compressed(body.data(), static_cast<int>(body.size()));
    LZWSource lzw(compressed, version);
    std::string out;
    if (piece == 0) {
        char c;
        for (lzw.get(c); lzw.error() == 0; lzw.get(c)) out += c;
    } else {
        // The count returned by read decides what is kept, so bytes from the very read that meets
        // the end still count. The get loop instead drops the character of the get that fails.
        std::string buffer(static_cast<size_t>(piece), '\0');
        while (lzw.error() == 0) out.append(buffer.data(), static_cast<size_t>(lzw.read(buffer.data(), piece)));
    }
    if (error) *error = lzw.error();
    return out;
}

TEST(LZWSource, DecodesBodiesOfTheMirrorEncoder) {
    const std::string large_random = random_bytes(300000, 1);
    struct Case {
        const char* what;
        std::string data;
        int version;
    } cases[] = {
        {"empty", "", 161},
        {"one byte", "A", 161},
        {"starts with the dummy character", "\n\nx", 161},
        {"a repeated byte (codes not yet in the table)", std::string(5000, 'a'), 161},
        {"text", text_like(200000), 161},
        {"binary with every byte value", random_bytes(20000, 2), 161},
        {"table reset", large_random, 58},
        {"full table kept", large_random, 57},
        {"small alphabet over the reset", random_bytes(900000, 3, 4), 161},
    };
    for (const Case& c : cases) {
        // Version 57 keeps a full table and 58 resets it. The encoder's flag must match the
        // version given to decode, or the codes after the first reset are misread.
        const LzwEncoded enc = lzw_test_encode(c.data, c.version >= 58);
        // Piece 0 goes through get. 1 << 20 is 1048576, more than the longest text of 900000
        // bytes, so one read can ask for everything.
        for (int piece : {0, 1, 7, 4096, 1 << 20}) {
            int error = 0;
            const std::string got = decode(enc.bytes, c.version, piece, &error);
            EXPECT_TRUE(got == c.data) << c.what << ", pieces of " << piece << ": " << got.size() << " of "
                                       << c.data.size() << " bytes";
            EXPECT_EQ(error, -1) << c.what << ": the body ends as a source does";
        }
    }
}

TEST(LZWSource, ResetCasesReallyReset) {
    // Guards the fixtures above: the random body fills the table, once at least.
    EXPECT_FALSE(lzw_test_encode(random_bytes(300000, 1), true).reset_ends.empty());
    EXPECT_TRUE(lzw_test_encode(random_bytes(300000, 1), false).reset_ends.empty());
}

TEST(LZWSource, CodeAfterTheResetIsNineBits) {
    const std::string data = random_bytes(300000, 1);
    const LzwEncoded with_reset = lzw_test_encode(data, true);
    // The same body read as a stream that does not reset decodes differently.
    int error = 0;
    EXPECT_FALSE(decode(with_reset.bytes, 57, 4096, &error) == data);
    EXPECT_TRUE(decode(with_reset.bytes, 58, 4096) == data);
}

TEST(LZWSource, BodyEndingWithTheCodeThatFillsTheTable) {
    const std::string data = random_bytes(300000, 4);
    const LzwEncoded full = lzw_test_encode(data, true);
    ASSERT_FALSE(full.reset_ends.empty());
    // reset_ends[0] counts the input bytes covered when the table first fills. Encoding just that
    // prefix makes a body whose last code fills the table, with no code after it.
    const std::string prefix = data.substr(0, full.reset_ends[0]);
    const LzwEncoded enc = lzw_test_encode(prefix, true);
    ASSERT_EQ(enc.reset_ends.back(), prefix.size()) << "the last code fills the table";
    int error = 0;
    const std::string got = decode(enc.bytes, 161, 4096, &error);
    EXPECT_EQ(got.size(), prefix.size()) << "the last string is delivered";
    EXPECT_TRUE(got == prefix);
    EXPECT_EQ(error, -1);
}

// Byte 0 holds the low bits of 65, and bit 0 of byte 1 its ninth bit. 'B' is 66, shifted up by one
// to 132 (0x84); its two top bits lie in byte 2. The dummy expected in first place is 10.
TEST(LZWSource, FirstCodeMustBeTheDummy) {
    // 65 in 9 bits, then the code of 'B'.
    const std::string body = {static_cast<char>(65), static_cast<char>(0x84), 0};
    ByteReader compressed(body.data(), 3);
    LZWSource lzw(compressed, 161);
    // The error is there before the first get, so the constructor itself has read and checked the
    // first code.
    EXPECT_EQ(compressed.error(), 10000);
    char c = 'x';
    lzw.get(c);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(lzw.error(), 10000);
}

TEST(LZWSource, SharesTheErrorCellAndNameOfItsSource) {
    const LzwEncoded enc = lzw_test_encode("abcabc", false);
    ByteReader compressed(enc.bytes.data(), static_cast<int>(enc.bytes.size()));
    LZWSource lzw(compressed, 161);
    EXPECT_EQ(lzw.error_ref(), compressed.error_ref());
    EXPECT_EQ(lzw.name(), compressed.name());
    EXPECT_EQ(lzw.tell(), -1);
    EXPECT_EQ(lzw.seek(0), -1);
    lzw.set_error(9997);
    EXPECT_EQ(compressed.error(), 9997);
    char c;
    lzw.get(c);
    EXPECT_EQ(c, 0) << "nothing is delivered once the stack is in error";
}

TEST(LZWSource, LookaheadCountsWaitingBytes) {
    const LzwEncoded enc = lzw_test_encode("abababababab", false);
    ByteReader compressed(enc.bytes.data(), static_cast<int>(enc.bytes.size()));
    LZWSource lzw(compressed, 161);
    EXPECT_EQ(lzw.lookahead_count(), 0);
    char c;
    lzw.get(c);  // 'a' is a code of its own
    lzw.get(c);  // 'b'
    lzw.get(c);  // the first byte of the code for "ab"
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(lzw.lookahead_count(), 1);
}

// Packs codes of the given widths, lowest bit first.
std::string pack_codes(std::initializer_list<std::pair<int, int>> codes) {
    std::string out;
    // At most 7 bits wait in acc between codes. For 10 and 'a' (97) in 9 bits each, 0x0A goes out
    // and one bit stays; 97 << 1 then gives 0xC2 and leaves two bits, which the final flush writes
    // as 0x00. Codes are not masked, so each must fit its width.
    std::uint64_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc |= static_cast<std::uint64_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) out += static_cast<char>(acc);
    return out;
}

TEST(LZWSource, DamagedBodies) {
    // After the dummy and 'a' the next free code is 257. It means the previous string plus its own
    // first byte, here "aa"; 300 lies past it. Too few bits for another code end the body with -1:
    // one byte holds 8 of 9 bits, and three codes leave 5 padding bits.
    struct Case {
        const char* what;
        std::string body;
        std::string delivered;
        int error;
    } cases[] = {
        {"a code beyond the next free one", pack_codes({{10, 9}, {'a', 9}, {300, 9}}), "a", 10000},
        {"the next free code itself is valid", pack_codes({{10, 9}, {'a', 9}, {257, 9}}), "aaa", -1},
        {"no codes after the dummy", pack_codes({{10, 9}}), "", -1},
        {"cut inside the first code", std::string(1, '\n'), "", -1},
        {"empty", "", "", -1},
    };
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_EQ(decode(c.body, 161, 64, &error), c.delivered) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(LZWSource, TruncatedBodiesDeliverAPrefix) {
    const std::string data = text_like(50000);
    const LzwEncoded enc = lzw_test_encode(data, true);
    // One byte is less than a 9-bit code and two bytes hold only the dummy, so those two cuts
    // deliver nothing.
    for (size_t cut : {size_t{1}, size_t{2}, enc.bytes.size() / 3, enc.bytes.size() - 1}) {
        int error = 0;
        const std::string got = decode(enc.bytes.substr(0, cut), 161, 1000, &error);
        EXPECT_EQ(error, -1) << cut;
        EXPECT_LT(got.size(), data.size()) << cut;
        EXPECT_TRUE(data.compare(0, got.size(), got) == 0) << cut;
    }
}

// Reads gather many strings before copying them out: however large the read,
// a body that breaks off delivers exactly what one get at a time delivers.
TEST(LZWSource, BrokenBodiesDeliverTheSameWhateverTheReadSize) {
    const std::string data = text_like(300000);
    const LzwEncoded enc = lzw_test_encode(data, true);
    std::string damaged = enc.bytes;
    damaged[damaged.size() / 2] = '\xff';
    damaged[damaged.size() / 2 + 1] = '\xff';
    const std::string bodies[] = {enc.bytes, enc.bytes.substr(0, enc.bytes.size() / 2), damaged,
                                  pack_codes({{10, 9}, {'a', 9}, {300, 9}})};
    for (const std::string& body : bodies) {
        // The get loop supplies the expected text and error, so the damaged body needs no stated
        // result: the read sizes just have to agree.
        int one_error = 0;
        const std::string one_at_a_time = decode(body, 161, 0, &one_error);
        for (int piece : {1, 7, 4096, 1 << 16, 1 << 20}) {
            int error = 0;
            EXPECT_EQ(decode(body, 161, piece, &error), one_at_a_time) << body.size() << " bytes, piece " << piece;
            EXPECT_EQ(error, one_error) << body.size() << " bytes, piece " << piece;
        }
    }
}

TEST(LZWSource, OutputLimit) {
    const std::string data(100000, 'z');
    const LzwEncoded enc = lzw_test_encode(data, true);
    ByteReader compressed(enc.bytes.data(), static_cast<int>(enc.bytes.size()));
    LZWSource lzw(compressed, 161);
    // The 4096-byte buffer exceeds the limit, so a single read could pass it. The total may stop
    // short of 1000, and delivered() must match what the reads returned.
    lzw.set_output_limit(1000);
    std::string buffer(4096, '\0');
    long long total = 0;
    while (lzw.error() == 0) total += lzw.read(buffer.data(), 4096);
    EXPECT_EQ(lzw.error(), 10000);
    EXPECT_LE(total, 1000);
    EXPECT_EQ(lzw.delivered(), total);
}

}  // namespace
