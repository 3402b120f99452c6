/*
 * Checks the text form of values in a stream: what the two encoders write, what the decoders
 * accept, and which error each kind of bad input sets. The spaced form puts a blank after numbers
 * and blocks so that values can follow one another; the plain form leaves it out, and the caller
 * has to keep tokens apart. Texts made by encoded go into a Decoding, whose dec is read in the
 * order of writing. After an error a decoder yields zeros, so each refused input gets a decoder of
 * its own.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <locale>
#include <string>

#include "ByteBuffer.h"
#include "TypeDecTextNoSpc.h"
#include "TypeEncTextNoSpc.h"
#include "support/CodecTestSupport.h"

namespace {

using Spaced = Decoding<TypeDecTextSpaced>;
using NoSpc = Decoding<TypeDecTextNoSpc>;

// Values wrap after 255, so a long block repeats the run from 0 to 255.
ByteBuffer counting_block(int n) {
    ByteBuffer b(n);
    for (int i = 0; i < n; ++i) b.data()[i] = static_cast<unsigned char>(i);
    return b;
}

TEST(TextCodec, WrittenForms) {
    // Nine bytes, because a line of a written block holds eight and the ninth has to start a
    // second line.
    const ByteBuffer nine = counting_block(9);
    const ByteBuffer empty;
    // Reals are written with six decimals while that takes at most 30 characters. 1e23 needs
    // exactly 30: 23 digits, the point and six decimals. -1e23 would need 31 with its sign and
    // goes out with 17 digits and an exponent instead. Small values lose precision, so 1e-7 is
    // written as zero.
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> write;
        const char* spaced;
        const char* plain;
    } cases[] = {
        {"int", [](QOROStream& o) { o << 3; }, "3 ", "3"},
        {"negative int", [](QOROStream& o) { o << -17; }, "-17 ", "-17"},
        {"INT_MIN", [](QOROStream& o) { o << INT_MIN; }, "-2147483648 ", "-2147483648"},
        {"long", [](QOROStream& o) { o << 123456L; }, "123456 ", "123456"},
        {"double", [](QOROStream& o) { o << 2.5; }, "2.500000 ", "2.500000"},
        {"tiny double", [](QOROStream& o) { o << 1e-7; }, "0.000000 ", "0.000000"},
        {"negative double", [](QOROStream& o) { o << -0.125; }, "-0.125000 ", "-0.125000"},
        {"rounded double", [](QOROStream& o) { o << 0.0000006; }, "0.000001 ", "0.000001"},
        {"float", [](QOROStream& o) { o << 0.5f; }, "0.500000 ", "0.500000"},
        {"largest fixed form", [](QOROStream& o) { o << 1e22; }, "10000000000000000000000.000000 ",
         "10000000000000000000000.000000"},
        {"30 characters", [](QOROStream& o) { o << 1e23; }, "99999999999999991611392.000000 ",
         "99999999999999991611392.000000"},
        {"too long for fixed", [](QOROStream& o) { o << -1e23; }, "-9.9999999999999992e+22 ",
         "-9.9999999999999992e+22"},
        {"largest float", [](QOROStream& o) { o << FLT_MAX; }, "3.4028234663852886e+38 ",
         "3.4028234663852886e+38"},
        {"C string", [](QOROStream& o) { o << "a b"; }, "a b", "a b"},
        {"null C string", [](QOROStream& o) { o << static_cast<const char*>(nullptr); }, "", ""},
        {"character", [](QOROStream& o) { o.put('\xE9'); }, "\xE9", "\xE9"},
        {"characters", [](QOROStream& o) { o.write("x y", 3); }, "x y", "x y"},
        {"block of 9", [&](QOROStream& o) { o << nine; }, "$9$\n0001020304050607\n08 ", "$9$\n0001020304050607\n08"},
        {"empty block", [&](QOROStream& o) { o << empty; }, "$0$ ", "$0$"},
        {"null reference", [](QOROStream& o) { o << static_cast<const QORObject*>(nullptr); }, "@-1 \n", "@-1\n"},
    };
    // Texts and characters are the same in both forms, with no blank behind them, so what follows
    // a text runs straight on from it.
    for (const Case& c : cases) {
        EXPECT_EQ(encoded<TypeEncTextSpaced>(c.write), c.spaced) << c.what;
        EXPECT_EQ(encoded<TypeEncTextNoSpc>(c.write), c.plain) << c.what;
    }
}

TEST(TextCodec, NonFiniteNumbersAreWrittenAsOne) {
    testing::internal::CaptureStderr();
    // NaN and the infinities have no form that the decoder accepts, so 1 is written in their
    // place. The stream carries on, and the message on stderr is what tells of the replacement.
    std::string text = encoded<TypeEncTextSpaced>([](QOROStream& o) { o << std::nan("") << -HUGE_VAL << HUGE_VALF; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TypeEncTextNoSpc::operator<< (double x)bad number output attempted\n"
              "TypeEncTextNoSpc::operator<< (double x)bad number output attempted\n"
              "TypeEncTextNoSpc::operator<< (float x)bad number output attempted\n");
    EXPECT_EQ(text, "1.000000 1.000000 1.000000 ");
}

TEST(TextCodec, ValuesReadBack) {
    const ByteBuffer nine = counting_block(9);
    const ByteBuffer empty;
    std::string text = encoded<TypeEncTextSpaced>([&](QOROStream& o) {
        o << 3 << 0.5 << INT_MIN << -42L << 1e-7 << 0.1f << nine << empty << 1e23 << -1e300 << 7;
    });
    Spaced in(text);
    int i = 0, last = 0, imin = 0;
    long l = 0;
    // tiny starts at 9 so that the zero read back can be told from a variable that was never
    // assigned.
    double half = 0, tiny = 9, big = 0, huge = 0;
    float f = 0;
    ByteBuffer b9, b0;
    in.dec >> i >> half >> imin >> l >> tiny >> f >> b9 >> b0 >> big >> huge >> last;
    EXPECT_EQ(in.dec.error(), 0);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(half, 0.5);
    EXPECT_EQ(imin, INT_MIN);
    EXPECT_EQ(l, -42L);
    EXPECT_EQ(tiny, 0.0);
    EXPECT_EQ(f, 0.1f);
    ASSERT_EQ(b9.size(), 9);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(b9.data()[k], k);
    EXPECT_EQ(b0.size(), 0);
    // Written with 30 characters, which a real's token can still hold; the test of refused numbers
    // shows that 31 are too many.
    EXPECT_EQ(big, 1e23);
    EXPECT_EQ(huge, -1e300);
    EXPECT_EQ(last, 7);
}

TEST(TextCodec, TokenRules) {
    // Tokens are cut after 12 characters; the spaced decoder takes the 13th
    // as the separator. A cut number is no number.
    Spaced thirteen("1234567890123 5 ");
    int v = 1, next = 0;
    thirteen.dec >> v;
    EXPECT_EQ(v, 0);
    EXPECT_EQ(thirteen.dec.error(), 9999);
    thirteen.dec >> next;
    EXPECT_EQ(next, 0);  // nothing after an error

    // Leading white space of every kind is skipped.
    Spaced blanks(" \t\r\n 12\t");
    blanks.dec >> v;
    EXPECT_EQ(v, 12);
    EXPECT_EQ(blanks.dec.error(), 0);

    // Twelve characters followed by white space is a whole token.
    Spaced twelve("+00000000042 ");
    // The sign and the leading zeros count towards the 12 characters: one sign and eleven digits.
    twelve.dec >> v;
    EXPECT_EQ(v, 42);
    EXPECT_EQ(twelve.dec.error(), 0);

    // The number at the start of a token counts, as with the C scanner.
    Spaced prefix("12abc 7 ");
    prefix.dec >> v >> next;
    EXPECT_EQ(v, 12);
    // The unused abc is dropped along with its token, so the next read starts at 7.
    EXPECT_EQ(next, 7);
}

TEST(TextCodec, NumbersThatAreRefused) {
    // Each text is refused for its own reason: no digits, outside the int range (-2147483649 is
    // one below INT_MIN), a real too large or too long, or a form such as nan, inf or hex that the
    // C scanner would take. All of them must store 0, which is why the variables start at 7.
    struct Case {
        const char* text;
        bool real;
    } cases[] = {
        {"abc ", false},      {"- ", false},         {"99999999999 ", false}, {"-2147483649 ", false},
        {"nan ", true},       {"inf ", true},        {"-infinity ", true},    {"NAN(123) ", true},
        {"0x1p3 ", true},     {"-0X10 ", true},      {"1e999 ", true},        {"x1.5 ", true},
        {"1234567890123456789012345678901 ", true},
    };
    for (const Case& c : cases) {
        Spaced in(c.text);
        if (c.real) {
            double d = 7;
            in.dec >> d;
            EXPECT_EQ(d, 0) << c.text;
        } else {
            int i = 7;
            in.dec >> i;
            EXPECT_EQ(i, 0) << c.text;
        }
        EXPECT_EQ(in.dec.error(), 9999) << c.text;
    }
    // A float beyond the float range.
    Spaced wide("1e39 ");
    float f = 1;
    wide.dec >> f;
    EXPECT_EQ(wide.dec.error(), 9999);
    // Underflow is zero, as the C scanner makes it.
    Spaced small("1e-400 ");
    double d = 1;
    small.dec >> d;
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(small.dec.error(), 0);
}

TEST(TextCodec, EndOfData) {
    Spaced empty("");
    int v = 5;
    empty.dec >> v;
    EXPECT_EQ(v, 0);
    EXPECT_EQ(empty.dec.error(), -1);

    // Only the end of the data ends this token. The value arrives and the end is flagged in the
    // same read, so -1 does not mean that no value came.
    NoSpc last("17");
    last.dec >> v;
    EXPECT_EQ(v, 17);
    EXPECT_EQ(last.dec.error(), -1);
}

TEST(TextCodec, StringLimitHoldsForOneRead) {
    Spaced in("abcdefghijklmn opq");
    char buffer[32];
    EXPECT_EQ(in.dec.set_max_string_length(9), 0);
    EXPECT_EQ(in.dec.max_string_length(), 9);
    // Takes nine characters and sets the limit back to 0. Nothing is lost at the cut, unlike with
    // an overlong number: the next read continues at j.
    in.dec >> buffer;
    EXPECT_STREQ(buffer, "abcdefghi");
    EXPECT_EQ(in.dec.max_string_length(), 0);
    in.dec >> buffer;
    EXPECT_STREQ(buffer, "jklmn");
    in.dec >> buffer;
    EXPECT_STREQ(buffer, "opq");
}

TEST(TextCodec, LookaheadAndCharacters) {
    // A token ends at white space, which the decoder keeps as its lookahead.
    NoSpc in("12 ab");
    int v = 0;
    in.dec >> v;
    EXPECT_EQ(in.dec.lookahead_count(), 1);
    char chars[3] = {};
    // The read takes the lookahead first, so the blank that ended 12 comes back as the first of
    // the three characters.
    EXPECT_EQ(in.dec.read(chars, 3), 3);
    EXPECT_EQ(std::string(chars, 3), " ab");
    EXPECT_EQ(in.dec.lookahead_count(), 0);

    NoSpc dropped("5\nx");
    dropped.dec >> v;
    // Without this call, the newline that ended 5 would be the next character delivered.
    dropped.dec.drop_lookahead();
    char c = 0;
    dropped.dec.get(c);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(dropped.dec.read(chars, 0), 0);
}

TEST(TextCodec, MalformedBlocks) {
    // Broken syntax gives 9999: a missing $, a size that is negative, no number or too long, or a
    // digit that is not hex. Data that merely ends too soon gives -1.
    struct Case {
        const char* text;
        int error;
    } cases[] = {
        {"9$ ", 9999},
        {"$-3$ ", 9999},
        {"$x$ ", 9999},
        {"$2$\n0g ", 9999},
        {"$4$\n0102", -1},
        {"$999999999$\n00", -1},
        {"$123456789012345$ ", 9999},
    };
    for (const Case& c : cases) {
        Spaced in(c.text);
        ByteBuffer b;
        in.dec >> b;
        EXPECT_EQ(in.dec.error(), c.error) << c.text;
        // One block claims 999999999 bytes and brings a single one. The claim alone must not
        // decide the allocation, which may reach 131072 bytes at most.
        EXPECT_LE(b.capacity(), 1 << 17) << c.text;
    }
    unsigned char room[2];
    // This buffer lies over room and cannot grow, so a block of three bytes has to fail before it
    // writes past the two.
    ByteBuffer fixed(room, 2);
    Spaced too_big("$3$\n010203 ");
    too_big.dec >> fixed;
    EXPECT_EQ(too_big.dec.error(), 9997);
}

TEST(TextCodec, LargeBlockRoundTrip) {
    // More than the 131072 bytes that a bare size claim may reserve, so the buffer has to grow
    // while reading. 200001 is 25000 lines of eight and one byte over, and the 5 behind it shows
    // that reading stopped at the right place.
    ByteBuffer big = counting_block(200001);
    Spaced in(encoded<TypeEncTextSpaced>([&](QOROStream& o) { o << big << 5; }));
    ByteBuffer back;
    int five = 0;
    in.dec >> back >> five;
    EXPECT_EQ(in.dec.error(), 0);
    ASSERT_EQ(back.size(), big.size());
    EXPECT_EQ(std::memcmp(back.data(), big.data(), static_cast<size_t>(big.size())), 0);
    EXPECT_EQ(five, 5);
}

// A decimal comma in the process locale changes nothing: stored texts are
// always in the "C" form.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(TextCodec, NumbersIgnoreTheProcessLocale) {
    // Both locales get a comma, since C++ streams follow the global one and printf and strtod
    // follow the C one. The facet works even where none of the named locales is installed, and the
    // locale object owns it.
    const std::locale old_global = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    // Kept as a copy because a later setlocale call may overwrite the text it returned.
    std::string old_c = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) break;
    }
    std::string text = encoded<TypeEncTextSpaced>([](QOROStream& o) { o << 2.5 << 0.25f << 1e24; });
    Spaced in("3.75 0.5 ");
    double d = 0;
    float f = 0;
    in.dec >> d >> f;
    // Both locales go back before the checks, so that later tests do not run under the comma.
    std::setlocale(LC_ALL, old_c.c_str());
    std::locale::global(old_global);
    // 1e24 would need 31 characters in fixed form, so this line covers the exponent form under the
    // comma as well.
    EXPECT_EQ(text, "2.500000 0.250000 9.9999999999999998e+23 ");
    EXPECT_EQ(d, 3.75);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(in.dec.error(), 0);
}

}  // namespace
