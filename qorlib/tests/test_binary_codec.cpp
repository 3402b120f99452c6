/*
 * Pins down the binary codec's stored bytes and checks that values survive the way through
 * TypeEncBinary and back through TypeDecBinary. Tests encode into a sink in memory and decode a
 * copy of the bytes, or use chains of small blocks so that values cross block ends. A tag sits in
 * the first byte's high bits, and integers, lengths and exponents go on into further bytes while
 * the lowest bit is set. Refused values give error 9997, data that ends too early gives -1, and
 * numbers then read as zero. The C-string tests also cover the text decoder.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "ByteChain.h"
#include "QORLinkedList.h"
#include "QORString.h"
#include "TypeDecBinary.h"
#include "TypeDecTextNoSpc.h"
#include "TypeEncBinary.h"
#include "support/CodecTestSupport.h"

namespace {

using Dec = Decoding<TypeDecBinary>;

std::string write_binary(const std::function<void(QOROStream&)>& f) { return hex(encoded<TypeEncBinary>(f)); }

// A non-negative int has four value bits in its first byte; a negative one stores its magnitude,
// with three. A set lowest bit says that seven more bits follow, low part first. So 1000 is 91 7C:
// 91 holds 8 and the continuation, 7C holds 62, and 8 + 62 * 16 = 1000. Several values sit where
// one more byte becomes necessary, such as 15 and 16 or 2047 and 2048.
TEST(BinaryCodec, IntegerBytes) {
    struct Case {
        int value;
        const char* bytes;
    } cases[] = {
        {0, "80"},
        {5, "8A"},
        {15, "9E"},
        {16, "81 02"},
        {-1, "E2"},
        {-7, "EE"},
        {-8, "E1 02"},
        {1000, "91 7C"},
        {2047, "9F FE"},
        {2048, "81 01 02"},
        {4096, "81 01 04"},
        {262143, "9F FF FE"},
        {262144, "81 01 01 02"},
        {33554431, "9F FF FF FE"},
        {33554432, "81 01 01 01 02"},
        {INT_MIN, "E1 01 01 01 01 02"},
        {INT_MAX, "9F FF FF FF 7E"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write_binary([&](QOROStream& out) { out << c.value; }), c.bytes) << c.value;
        // The same value must give the same bytes as int and as long, so a stored int can be read
        // back as a long.
        EXPECT_EQ(write_binary([&](QOROStream& out) { out << static_cast<long>(c.value); }), c.bytes) << c.value;
        Dec in(unhex(c.bytes), 0);
        int back = 12345;
        in.dec >> back;
        EXPECT_EQ(back, c.value) << c.bytes;
        EXPECT_EQ(in.dec.error(), 0) << c.bytes;
        Dec in_long(unhex(c.bytes), 0);
        long back_long = 0;
        in_long.dec >> back_long;
        EXPECT_EQ(back_long, c.value) << c.bytes;
    }
}

// These magnitudes do not fit in an int, and that of LONG_MIN does not even fit in a long, being
// one more than LONG_MAX.
TEST(BinaryCodec, LongsBeyondThirtyTwoBitsRoundTrip) {
    const long values[] = {LONG_MAX, LONG_MIN, 1L << 40, -(1L << 40) - 3};
    for (long v : values) {
        Dec in(encoded<TypeEncBinary>([&](QOROStream& out) { out << v; }), 0);
        long back = 0;
        in.dec >> back;
        EXPECT_EQ(back, v);
        EXPECT_EQ(in.dec.error(), 0);
    }
}

// String lengths use four bits plus continuation, so A4 is length 2. A block's first byte has room
// for two, so 5 is F3 02, or 1 + 1 * 4. A real has its exponent after the tag and then four
// mantissa bytes, high byte first, for a mantissa from 0.5 up to 1: 0.1 is 0.8 * 2^-3, giving D6
// and CC CC CC CC. A character with its high bit set gets FF in front, since such a byte would
// otherwise be taken for a tag.
TEST(BinaryCodec, StringsRealsBlocksAndCharacters) {
    ByteBuffer five(5);
    for (int i = 0; i < 5; ++i) five.data()[i] = static_cast<unsigned char>('a' + i);
    const std::string accented = "x\xE9y";
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> write;
        const char* bytes;
    } cases[] = {
        {"string ab", [](QOROStream& out) { out << "ab"; }, "A4 61 62"},
        {"empty string", [](QOROStream& out) { out << ""; }, "A0"},
        {"real 1.0", [](QOROStream& out) { out << 1.0; }, "C2 80 00 00 00"},
        {"real -0.75", [](QOROStream& out) { out << -0.75; }, "C8 C0 00 00 00"},
        {"real 0", [](QOROStream& out) { out << 0.0; }, "C0 00 00 00 00"},
        {"real 0.1", [](QOROStream& out) { out << 0.1; }, "D6 CC CC CC CC"},
        {"float 1.0", [](QOROStream& out) { out << 1.0f; }, "C2 80 00 00 00"},
        {"block of 5", [&](QOROStream& out) { out << five; }, "F3 02 61 62 63 64 65"},
        {"char 0xE9", [](QOROStream& out) { out.put('\xE9'); }, "FF E9"},
        {"char A", [](QOROStream& out) { out.put('A'); }, "41"},
        {"chars with 0xE9", [&](QOROStream& out) { out.write(accented.data(), 3); }, "78 FF E9 79"},
        {"ascii chars", [](QOROStream& out) { out.write("abc", 3); }, "61 62 63"},
    };
    for (const Case& c : cases) EXPECT_EQ(write_binary(c.write), c.bytes) << c.what;
}

TEST(BinaryCodec, ValuesReadBack) {
    ByteBuffer block(9);
    for (int i = 0; i < 9; ++i) block.data()[i] = static_cast<unsigned char>(0xF0 + i);
    std::string bytes = encoded<TypeEncBinary>([&](QOROStream& out) {
        out << "hello" << 2.5 << -1e-300 << 123.25f << block;
        // Two of these characters have the high bit set and are stored with an escape byte; the
        // read below must still count four characters, not stored bytes.
        out.write("x\xE9\xFFz", 4);
        out.put('\x80');
    });
    Dec in(bytes, 0);
    char text[16] = "garbage";
    double d1 = 0, d2 = 0;
    float f = 0;
    ByteBuffer back;
    char chars[4] = {};
    char c = 0;
    in.dec >> text >> d1 >> d2 >> f >> back;
    EXPECT_EQ(in.dec.read(chars, 4), 4);
    in.dec.get(c);
    EXPECT_EQ(in.dec.error(), 0);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(d1, 2.5);
    EXPECT_NEAR(d2, -1e-300, 1e-308);
    EXPECT_EQ(f, 123.25f);
    ASSERT_EQ(back.size(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(back.data()[i], 0xF0 + i);
    EXPECT_EQ(std::string(chars, 4), std::string("x\xE9\xFFz", 4));
    EXPECT_EQ(c, '\x80');
}

// Values are decoded in place while wholly in the source's current block and
// byte by byte otherwise: for every block size, each value must come back
// whole, and a bad value must still be refused wherever a block ends in it.
TEST(BinaryCodec, ValuesSplitAcrossBlocks) {
    // Includes neighbours around the length steps, such as 2047 and 2048 or 262143 and 262144, so
    // encodings run from one byte to six.
    const int ints[] = {0,         5,          16,       -1,          -8,         1000,     2047,
                        2048,      4096,       262143,   262144,      -2048,      -262144,  -3650000,
                        INT_MAX,   INT_MIN,    INT_MIN + 1, 123456789, -123456789, 1 << 25,  -(1 << 24),
                        3650000,   (1 << 25) - 1, 262145};
    const long longs[] = {LONG_MAX, LONG_MIN, 1L << 40};
    // Exact in 32 mantissa bits, so that they come back unchanged; the last
    // two lie beyond the exponents a power of two can be built for directly.
    const double reals[] = {0.0, -0.75, 2.5, 123.25, std::ldexp(0.75, 1000), std::ldexp(-0.5, -1060),
                            std::ldexp(0.5, 1024)};
    for (int block = 1; block <= 7; ++block) {
        ChainWriter sink(block, block);
        {
            TypeEncBinary out(&sink);
            for (int v : ints) {
                out << v;
                // The extra character shifts where the next value starts and shows whether a read
                // took too few or too many bytes.
                out.put('c');
            }
            for (long v : longs) out << v;
            for (double v : reals) out << v;
        }
        sink.close();
        ChainReader reader(sink.first_block(), false);
        TypeDecBinary in(&reader, 0);
        for (int v : ints) {
            int back = 7;
            char c = 0;
            in >> back;
            in.get(c);
            EXPECT_EQ(back, v) << "blocks of " << block;
            EXPECT_EQ(c, 'c') << "blocks of " << block;
        }
        for (long v : longs) {
            long back = 7;
            in >> back;
            EXPECT_EQ(back, v) << "blocks of " << block;
        }
        for (double v : reals) {
            double back = 7;
            in >> back;
            EXPECT_EQ(back, v) << "blocks of " << block;
        }
        EXPECT_EQ(in.error(), 0) << "blocks of " << block;
    }
    // C1 FF 7E holds the exponent 0 + 127 * 4 + 63 * 512 = 32764, far beyond a double's range, so
    // it is refused although all its bytes are there. In 81 FF the last byte still promises
    // another one, which makes it an early end of data, not a bad value.
    struct Bad {
        const char* what;
        const char* bytes;
        bool real;
        int error;
    } bad[] = {
        {"int above INT_MAX", "81 FF FF FF FF 02", false, 9997},
        {"continuation never ends", "81 FF FF FF FF FF FF FF FF FF FF FF FF 02", false, 9997},
        {"int cut short", "81 FF", false, -1},
        {"real exponent too large", "C1 FF 7E 80 00 00 00", true, 9997},
        {"real mantissa cut short", "C2 80 00", true, -1},
    };
    for (const Bad& c : bad) {
        for (int block = 1; block <= 4; ++block) {
            ChainWriter sink(block, block);
            const std::string bytes = unhex(c.bytes);
            sink.write(bytes.data(), static_cast<int>(bytes.size()));
            sink.close();
            ChainReader reader(sink.first_block(), false);
            TypeDecBinary in(&reader, 0);
            int i = 7;
            double d = 7;
            if (c.real)
                in >> d;
            else
                in >> i;
            // Both targets started at 7, so zero shows that the failed read cleared them.
            EXPECT_EQ(c.real ? d : i, 0) << c.what << ", blocks of " << block;
            EXPECT_EQ(in.error(), c.error) << c.what << ", blocks of " << block;
        }
    }
}

// A sink that writes into memory takes the encoder's bytes in place while it
// has room for a whole value, and through write where a block ends: for every
// block size the chain holds the bytes a plain sink is given, records and
// references included, and a closed writer takes nothing more.
TEST(BinaryCodec, BytesWrittenInPlaceAreTheBytesOfWrite) {
    // The same string is appended twice so that its second place can refer back to the first, and
    // a null entry is covered as well.
    QORString shared("twice");
    QORLinkedList list;
    list.append(&shared);
    list.append(&shared);
    list.append(nullptr);
    const auto write = [&](QOROStream& out) {
        for (int v : {0, 16, -8, 2048, 262144, INT_MIN, INT_MAX}) {
            out << v;
            out.put('c');
        }
        out << LONG_MIN << (1L << 40) << -0.75 << "text";
        out << static_cast<const QORObject*>(&list);
        out.put('\xE9');
    };
    const std::string expected = encoded<TypeEncBinary>(write);
    // Blocks of 1 and 2 bytes end inside values, 11 to 13 and 25 shift where the ends fall, and
    // 8192 leaves ample room for a whole value.
    for (int block : {1, 2, 11, 12, 13, 25, 8192}) {
        ChainWriter sink(block, block);
        {
            TypeEncBinary out(&sink);
            write(out);
            // Closed while the encoder is still in use, so that the next two writes reach a closed
            // sink.
            sink.close();
            const int size = sink.size();
            out << 5;
            out.put('x');
            EXPECT_EQ(sink.size(), size) << "written after the close, blocks of " << block;
        }
        ChainReader reader(sink.first_block(), false);
        const std::unique_ptr<ByteBuffer> bytes = reader.contents();
        EXPECT_EQ(hex(std::string(bytes->chars(), static_cast<size_t>(bytes->size()))), hex(expected))
            << "blocks of " << block;
    }
}

TEST(BinaryCodec, RealsKeepThirtyTwoMantissaBits) {
    Dec in(encoded<TypeEncBinary>([](QOROStream& out) { out << 0.1 << (1.0 / 3.0); }), 0);
    double tenth = 0, third = 0;
    in.dec >> tenth >> third;
    // 0.1 needs more than 32 mantissa bits, so it must differ. The bits beyond are cut off, not
    // rounded: the stored bytes end in CC, not CD. That leaves a relative error below 2^-31, about
    // 4.7e-10, inside the 1e-9 allowed.
    EXPECT_NE(tenth, 0.1);
    EXPECT_NEAR(tenth, 0.1, 0.1 * 1e-9);
    EXPECT_NEAR(third, 1.0 / 3.0, 1e-9);
    // Floats whose mantissa fits 24 bits come back exactly.
    const float floats[] = {0.1f, -3.75f, FLT_MAX, FLT_MIN, 16777215.0f, 1e-30f};
    for (float v : floats) {
        Dec fin(encoded<TypeEncBinary>([&](QOROStream& out) { out << v; }), 0);
        float back = 0;
        fin.dec >> back;
        EXPECT_EQ(back, v);
    }
}

// Reals whose mantissa fits 32 bits come back exactly, out to both ends of
// the exponent range, where the scaling leaves normal powers of two.
TEST(BinaryCodec, RealsAtTheEndsOfTheExponentRange) {
    // These run from 2^-1074, the smallest subnormal, up to 1.5 * 2^1023. With a mantissa below 1
    // the latter is stored as 0.75 * 2^1024, and 2^1024 alone overflows a double, so decoding
    // cannot simply multiply by that one power of two.
    const double values[] = {DBL_MIN, -DBL_MIN, std::ldexp(1.0, 1023), std::ldexp(1.5, 1023),
                             std::ldexp(1.0, -1021), std::ldexp(1.0, -1023), std::ldexp(3.0, -1070),
                             std::ldexp(1.0, -1074), std::ldexp(-0.75, -1000), std::ldexp(0.5, 1000)};
    for (double v : values) {
        Dec in(encoded<TypeEncBinary>([&](QOROStream& out) { out << v; }), 0);
        double back = 0;
        in.dec >> back;
        EXPECT_EQ(back, v) << v;
        EXPECT_EQ(in.dec.error(), 0) << v;
    }
}

TEST(BinaryCodec, NonFiniteRealsAreWrittenAsOne) {
    testing::internal::CaptureStderr();
    // NaN and both infinities become plain 1.0, so negative infinity loses its sign too; the float
    // is reported with the double's message.
    std::string bytes = write_binary([](QOROStream& out) { out << std::nan("") << HUGE_VAL << -HUGE_VALF; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TypeEncBinary::operator<< (double x)bad number output attempted\n"
              "TypeEncBinary::operator<< (double x)bad number output attempted\n"
              "TypeEncBinary::operator<< (double x)bad number output attempted\n");
    EXPECT_EQ(bytes, "C2 80 00 00 00 C2 80 00 00 00 C2 80 00 00 00");
}

TEST(BinaryCodec, StringReadIsEndedAfterItsLength) {
    Dec in(unhex("A4 61 62"), 0);
    char buffer[8];
    // Filled with z so that the text ends after ab only if the read adds the NUL itself; the
    // stored form has none.
    std::memset(buffer, 'z', sizeof buffer);
    in.dec >> buffer;
    EXPECT_STREQ(buffer, "ab");
}

// Hostile and damaged data: each gives its error code and a zero value, never
// a read or an allocation beyond what the bytes hold.
TEST(BinaryCodec, MalformedValues) {
    enum Kind { kChar, kInt, kLong, kDouble, kFloat, kString, kBlock };
    // E3 01 01 01 01 02 is the magnitude 1 + 2^31 with a negative tag, one below INT_MIN. C3 40 is
    // the exponent 1 + 32 * 4 = 129, and 0.5 * 2^129 = 2^128 is just past the largest float,
    // though a double holds it. A6 promises three characters where one follows.
    struct Case {
        const char* what;
        Kind kind;
        const char* bytes;
        int error;
    } cases[] = {
        {"0x90 where a character belongs", kChar, "90", 9997},
        {"escape at the end", kChar, "FF", -1},
        {"string tag for an int", kInt, "A4 61 62", 9997},
        {"real tag for an int", kInt, "C2 80 00 00 00", 9997},
        {"unused tag", kInt, "F8", 9997},
        {"no bytes", kInt, "", -1},
        {"continuation never ends", kInt, "81 FF FF FF FF FF FF FF FF FF FF FF FF 02", 9997},
        {"int above INT_MAX", kInt, "81 FF FF FF FF 02", 9997},
        {"int below INT_MIN", kInt, "E3 01 01 01 01 02", 9997},
        {"int cut short", kInt, "81", -1},
        {"long beyond 64 bits", kLong, "81 FF FF FF FF FF FF FF FF 7E", 9997},
        {"int tag for a real", kDouble, "80", 9997},
        {"real exponent too large", kDouble, "C1 FF 7E 80 00 00 00", 9997},
        {"real exponent runs on", kDouble, "C1 FF FF FF FF FF 02 80 00 00 00", 9997},
        {"real mantissa cut short", kDouble, "C2 80 00", -1},
        {"real beyond float", kFloat, "C3 40 80 00 00 00", 9997},
        {"int tag for a string", kString, "80", 9997},
        {"string cut short", kString, "A6 61", -1},
        {"string length beyond 2^31", kString, "BF FF FF FF FE", 9997},
        {"int tag for a block", kBlock, "80", 9997},
        {"block cut short", kBlock, "F3 02 61 62", -1},
        {"block length beyond 2^31", kBlock, "F7 FF FF FF FF 0E", 9997},
        {"block of 2^30 bytes that are not there", kBlock, "F1 FF FF FF 7E", -1},
    };
    for (const Case& c : cases) {
        Dec in(unhex(c.bytes), 0);
        char ch = 'q';
        int i = 7;
        long l = 7;
        double d = 7;
        float f = 7;
        char s[16] = "before";
        ByteBuffer block;
        switch (c.kind) {
        case kChar: in.dec.get(ch); break;
        case kInt: in.dec >> i; EXPECT_EQ(i, 0) << c.what; break;
        case kLong: in.dec >> l; EXPECT_EQ(l, 0) << c.what; break;
        case kDouble: in.dec >> d; EXPECT_EQ(d, 0) << c.what; break;
        case kFloat: in.dec >> f; EXPECT_EQ(f, 0) << c.what; break;
        case kString:
            in.dec >> s;
            EXPECT_LT(std::strlen(s), sizeof s) << c.what;
            break;
        case kBlock:
            in.dec >> block;
            // Some cases claim lengths far beyond their data, so the capacity must follow the
            // bytes that arrive: it may not pass 131072, whatever length is claimed.
            EXPECT_LE(block.capacity(), 1 << 17) << c.what;
            break;
        }
        EXPECT_EQ(in.dec.error(), c.error) << c.what;
    }
}

TEST(BinaryCodec, ReadsAfterAnErrorDeliverNothing) {
    // 90 is refused as a character. The two 8A after it are valid fives, yet the next read must
    // give 0 and keep the first error.
    Dec in(unhex("90 8A 8A"), 0);
    char c;
    in.dec.get(c);
    int v = 99;
    in.dec >> v;
    EXPECT_EQ(v, 0);
    EXPECT_EQ(in.dec.error(), 9997);
}

// Every C-string read knows its buffer: a stored string longer than the buffer
// holds is the stream's error, never an overrun nor a cut reported as success.
TEST(CStringReads, TheBufferSizeBoundsEveryRead) {
    enum Codec { kBinary, kText };
    // The capacity counts the NUL, so six bytes hold abcde but not abcdef, and a capacity of 0
    // cannot even hold the empty string. In text a limit of 3 is reached before the buffer is full
    // and shortens abcdef to abc without an error; a limit of 9 leaves the six-byte buffer as the
    // bound.
    struct Case {
        const char* what;
        Codec codec;
        std::string bytes;
        std::size_t capacity;
        const char* text;
        int error;
        int limit = 0;  // set_max_string_length before the read
    } cases[] = {
        {"exact fit", kBinary, unhex("AA 61 62 63 64 65"), 6, "abcde", 0},
        {"one over", kBinary, unhex("AC 61 62 63 64 65 66"), 6, "", 9997},
        {"empty", kBinary, unhex("A0"), 1, "", 0},
        {"one character, room for none", kBinary, unhex("A2 61"), 1, "", 9997},
        {"no room for the NUL", kBinary, unhex("A0"), 0, "", 9997},
        {"exact fit", kText, "abcde next", 6, "abcde", 0},
        {"exact fit at the end", kText, "abcde", 6, "abcde", 0},
        {"one over", kText, "abcdef next", 6, "", 9997},
        {"one over at the end", kText, "abcdef", 6, "", 9997},
        {"empty", kText, "   ", 1, "", -1},
        {"one character, room for none", kText, "a", 1, "", 9997},
        // The text codec's own limit cuts a token short, but never widens the buffer.
        {"cut by the limit", kText, "abcdef", 6, "abc", 0, 3},
        {"limit beyond the buffer", kText, "abcdefgh", 6, "", 9997, 9},
        {"limit of no effect in binary", kBinary, unhex("AC 61 62 63 64 65 66"), 6, "", 9997, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec == kBinary ? "binary: " : "text: ") + c.what);
        std::string buffer(c.capacity + 1, 'z');  // one guard byte past the capacity
        ByteReader reader(c.bytes.data(), static_cast<int>(c.bytes.size()));
        std::unique_ptr<QORIStream> in;
        if (c.codec == kBinary) in = std::make_unique<TypeDecBinary>(&reader, 0);
        else in = std::make_unique<TypeDecTextSpaced>(&reader);
        if (c.limit > 0) in->set_max_string_length(c.limit);
        in->read_cstring(buffer.data(), c.capacity);
        EXPECT_EQ(in->error(), c.error);
        // With capacity 0 the buffer holds just the guard byte, and no NUL may be written, so
        // there is no text to compare.
        if (c.capacity > 0) {
            EXPECT_STREQ(buffer.c_str(), c.text);
        }
        EXPECT_EQ(buffer[c.capacity], 'z');
    }
}

TEST(CStringReads, ArraysPassTheirSize) {
    Dec in(encoded<TypeEncBinary>([](QOROStream& out) { out << "abcde" << "abcdef"; }), 0);
    char small[6];
    in.dec >> small;
    EXPECT_STREQ(small, "abcde");
    EXPECT_EQ(in.dec.error(), 0);
    // Six characters need seven bytes with their NUL, one more than the array has.
    in.dec >> small;
    EXPECT_EQ(in.dec.error(), 9997);
    // The binary codec has no string limit of its own: the buffer is the limit.
    EXPECT_EQ(in.dec.max_string_length(), -1);
    EXPECT_EQ(in.dec.set_max_string_length(5), -1);
    EXPECT_EQ(in.dec.max_string_length(), -1);
}

TEST(BinaryCodec, BlockIntoAFixedBufferThatIsTooSmall) {
    ByteBuffer five(5);
    Dec in(encoded<TypeEncBinary>([&](QOROStream& out) { out << five; }), 0);
    unsigned char room[3];
    // This buffer stands on the caller's three bytes and cannot grow to five, so the read fails
    // and the size stays 3.
    ByteBuffer fixed(room, 3);
    in.dec >> fixed;
    EXPECT_EQ(in.dec.error(), 9997);
    EXPECT_EQ(fixed.size(), 3);
}

TEST(BinaryCodec, LargeBlockRoundTrip) {
    // Larger than the 131072 bytes of capacity that damaged blocks are held to above, so content
    // that is really there must still make the buffer grow past that.
    ByteBuffer big(300000);
    for (int i = 0; i < big.size(); ++i) big.data()[i] = static_cast<unsigned char>(i * 7);
    Dec in(encoded<TypeEncBinary>([&](QOROStream& out) { out << big; }), 0);
    ByteBuffer back;
    in.dec >> back;
    EXPECT_EQ(in.dec.error(), 0);
    ASSERT_EQ(back.size(), big.size());
    EXPECT_EQ(std::memcmp(back.data(), big.data(), static_cast<size_t>(big.size())), 0);
}

TEST(BinaryCodec, PositionsAndLimitsOfTheCodec) {
    StringSink sink;
    TypeEncBinary enc(&sink);
    // The encoder reports no position and refuses to seek, even though the sink under it can do
    // both.
    EXPECT_EQ(enc.tell(), -1);
    EXPECT_EQ(enc.seek(0), -1);
    // The second argument comes back as class_count(); the other tests pass 0.
    Dec in("", 3);
    EXPECT_EQ(in.dec.tell(), -1);
    EXPECT_EQ(in.dec.lookahead_count(), 0);
    EXPECT_EQ(in.dec.class_count(), 3);
}

}  // namespace
