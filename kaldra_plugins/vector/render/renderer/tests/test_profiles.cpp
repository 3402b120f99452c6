/*
 * Checks the colour and opacity regions, the stroke extents with their width cubics, and the line
 * profiles built from regions, in arithmetic and in streaming. Small builders make profiles whose
 * values are easy to predict, and hand-written records put sound and damaged bodies into a stream.
 * Many tests compare a fast path with a plain reference: reading from memory against reading a
 * byte at a time, or a combined operation against its separate steps. Those comparisons are mostly
 * exact, since the two paths are meant to agree to the last bit.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Extent.h"
#include "LineProfiles.h"
#include "Regions.h"
#include "SourceRead.h"
#include "StreamRoundTrip.h"

namespace {

using roundtrip::Record;

const ColourValue kBlack(0, 0, 0), kWhite(1, 1, 1);

// One interval from 0 to 1 in which all three channels equal the position, so the value at 0.25 is
// 0.25 in each.
ColourLProfile black_to_white() {
    const double b[2] = {0.0, 1.0};
    const ColourRegion r(kBlack, kWhite);
    return ColourLProfile(1, b, &r);
}

// Red at each breakpoint is the breakpoint itself, so red at t is simply t wherever the profile is
// read. n breakpoints give n - 1 regions, and the first and last should be 0 and 1.
ColourLProfile with_breakpoints(std::initializer_list<double> bps) {
    std::vector<double> b(bps);
    std::vector<ColourRegion> r;
    for (size_t i = 0; i + 1 < b.size(); ++i) r.emplace_back(ColourValue(b[i], 0, 0), ColourValue(b[i + 1], 0, 0));
    return ColourLProfile(static_cast<int>(r.size()), b.data(), r.data());
}

TEST(Regions, FlatnessFollowsTheDelta) {
    struct Case {
        double end_blue;
        // The end blue differs from the start by 5e-7 and then by 1.5e-6, so the limit for
        // flatness must lie between the two.
        bool flat;
    } cases[] = {{0.2, true}, {0.2000005, true}, {0.2000015, false}};
    for (const Case& c : cases) {
        ColourRegion r(ColourValue(0.2, 0.2, 0.2), ColourValue(0.2, 0.2, c.end_blue));
        EXPECT_EQ(r.flat, c.flat) << c.end_blue;
    }
    ColourRegion ramp(kBlack, kWhite);
    EXPECT_DOUBLE_EQ(ramp.value_at(0.5).green, 0.5);
    ColourRegion flat(kWhite, kWhite);
    // Positions outside 0 to 1 are included because a flat region has one value everywhere.
    for (double u : {-1.0, 0.3, 2.0}) EXPECT_DOUBLE_EQ(flat.value_at(u).red, 1.0) << u;
    // set_start keeps the end value.
    ramp.set_start(kWhite);
    // The end was white already, so moving the start to white leaves no slope, and the flag has to
    // be worked out again.
    EXPECT_TRUE(ramp.flat);
    EXPECT_DOUBLE_EQ(ramp.end_value().blue, 1.0);
}

// A sloped region's value is start + delta * u to the last bit; a flat one
// keeps its start however small a delta it carries.
TEST(Regions, ValuesAlongARegion) {
    const ColourRegion ramp(ColourValue(0.1, 0.2, 0.3), ColourValue(0.7, 0.25, -0.4));
    const ColourRegion nearly(ColourValue(0.3, 0.3, 0.3), ColourValue(0.3, 0.3, 0.3 + 5e-7));
    ASSERT_FALSE(ramp.flat);
    ASSERT_TRUE(nearly.flat);
    // Without a delta that is not zero, the checks on this region would pass even if value_at
    // ignored the flag.
    ASSERT_NE(nearly.delta.blue, 0.0);
    for (const double u : {0.0, 0.3, 1.0 / 3.0, 1.0, 2.5}) {
        // Compared with EXPECT_EQ, so value_at must do this same arithmetic. At 2.5 it also shows
        // that the position is not clamped to the region.
        const ColourValue want = ramp.start + ramp.delta * u, got = ramp.value_at(u);
        EXPECT_EQ(got.red, want.red) << u;
        EXPECT_EQ(got.green, want.green) << u;
        EXPECT_EQ(got.blue, want.blue) << u;
        EXPECT_EQ(nearly.value_at(u).blue, 0.3) << u;
        const OpacityRegion o(OpacityValue(0.1), OpacityValue(0.8));
        EXPECT_EQ(o.value_at(u).opacity, (o.start + o.delta * u).opacity) << u;
    }
}

// Each operation changes start and delta together and has to refresh the flat flag as well.
TEST(Regions, ReverseAddSubtractScale) {
    ColourRegion ramp(ColourValue(0.1, 0.2, 0.3), ColourValue(0.5, 0.2, 0.9));
    ColourRegion twice = ramp;
    twice.reverse();
    // Reversing starts from the old end, 0.5, and negates the delta; a second reversal returns to
    // 0.1 up to rounding, hence the DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(twice.start.red, 0.5);
    twice.reverse();
    EXPECT_DOUBLE_EQ(twice.start.red, ramp.start.red);
    EXPECT_DOUBLE_EQ(twice.delta.blue, ramp.delta.blue);
    ColourRegion flat(kWhite, kWhite);
    flat.reverse();
    EXPECT_DOUBLE_EQ(flat.start.red, 1.0);

    OpacityRegion f(OpacityValue(0.5), OpacityValue(0.5));
    const OpacityRegion s(OpacityValue(0.0), OpacityValue(0.25));
    OpacityRegion sum = f;
    sum.add(s);
    // A flat region plus a sloped one is sloped: 0.5 with a delta of 0 plus 0 with a delta of
    // 0.25.
    EXPECT_FALSE(sum.flat);
    EXPECT_DOUBLE_EQ(sum.delta.opacity, 0.25);
    OpacityRegion diff = f;
    diff.subtract(s);
    EXPECT_FALSE(diff.flat);
    EXPECT_DOUBLE_EQ(diff.delta.opacity, -0.25);
    OpacityRegion zero = s;
    zero.scale(0.0);
    // Scaling by 0 takes the slope away, so a sloped region has to turn flat.
    EXPECT_TRUE(zero.flat);
    EXPECT_DOUBLE_EQ(zero.start.opacity, 0.0);
}

// Values are stored as whole 4096ths: 0.3 x 4096 = 1228.8 rounds to 1229, so it comes back as 1229
// / 4096, about 0.30005. That quotient is exact in a double, which allows EXPECT_EQ.
TEST(Regions, StreamInFixedPoint) {
    for (bool binary : {false, true}) {
        ColourRegion r(ColourValue(0.3, 0.5, 0.0), ColourValue(0.3, 0.5, 1.0));
        auto back = roundtrip::round_trip<ColourRegion>(binary, &r);
        ASSERT_TRUE(back.object) << binary;
        EXPECT_EQ(back.object->start.red, 1229 / 4096.0);
        EXPECT_FALSE(back.object->flat);
        EXPECT_EQ(back.object->delta.blue, 1.0);
        OpacityRegion o(OpacityValue(0.3), OpacityValue(0.3));
        auto ob = roundtrip::round_trip<OpacityRegion>(binary, &o);
        ASSERT_TRUE(ob.object);
        EXPECT_TRUE(ob.object->flat);
        EXPECT_EQ(ob.object->start.opacity, 1229 / 4096.0);
    }
    // The flag is taken as stored, any non-zero value meaning flat.
    Record stored(ColourRegion::descriptor(), [](QOROStream& o) {
        // A region is stored as flag, start, delta. The delta of 0.25 is clearly sloped, so a
        // reader that worked the flag out from it would fail here.
        o << 7;
        ColourValue s(0.5, 0.5, 0.5), d(0.25, 0, 0);
        o.store(s);
        o.store(d);
    });
    auto back = roundtrip::read_object<ColourRegion>(roundtrip::write_object(false, &stored));
    ASSERT_TRUE(back.object);
    EXPECT_TRUE(back.object->flat);
    EXPECT_EQ(back.object->delta.red, 0.25);
}

// Extent takes left, right, their slopes and an angle; the blending form takes two extents, a
// position from 0 to 1 and a length. At position 0 it must give the first extent and at 1 the
// second, there within rounding.
TEST(Extents, HermiteBlendAndOffsets) {
    const Extent a(-1, 2, 0.5, -0.25, 0.2), b(-3, 1, 0.1, 0.3, -0.4);
    const Extent at0(a, b, 0.0, 5.0), at1(a, b, 1.0, 5.0);
    EXPECT_DOUBLE_EQ(at0.left, a.left);
    EXPECT_DOUBLE_EQ(at0.right_slope, a.right_slope);
    EXPECT_DOUBLE_EQ(at0.angle, a.angle);
    EXPECT_NEAR(at1.left, b.left, 1e-12);
    EXPECT_NEAR(at1.left_slope, b.left_slope, 1e-12);
    EXPECT_NEAR(at1.angle, b.angle, 1e-12);
    // Equal ends with no slopes must blend to the same offsets at any position and length.
    const Extent c(-2, 2), mid(c, c, 0.37, 10.0);
    EXPECT_DOUBLE_EQ(mid.left, -2.0);
    EXPECT_DOUBLE_EQ(mid.right, 2.0);
    // The offsets are -2 and 2 against -1 and 3; the largest in absolute value on either side is
    // 3.
    EXPECT_DOUBLE_EQ(Extent::max_offset(c, Extent(-1, 3), 1.0), 3.0);

    Extent r(-1, 2, 0.5, 0.0, 0.3);
    // Reversal swaps the sides and negates them: left becomes -2 from right = 2, and right becomes
    // 1 from left = -1. The slopes follow the same rule and the angle changes sign, so reversing
    // twice restores the extent.
    r.reverse();
    EXPECT_DOUBLE_EQ(r.left, -2.0);
    EXPECT_DOUBLE_EQ(r.right, 1.0);
    EXPECT_DOUBLE_EQ(r.left_slope, 0.0);
    EXPECT_DOUBLE_EQ(r.right_slope, -0.5);
    EXPECT_DOUBLE_EQ(r.angle, -0.3);
    r.reverse();
    EXPECT_DOUBLE_EQ(r.left, -1.0);
    EXPECT_DOUBLE_EQ(r.left_slope, 0.5);
    EXPECT_DOUBLE_EQ(r.width(), 3.0);
}

// Covers finding where a cubic has a given slope, its largest absolute value on the span, and
// restating it over part of the span.
TEST(Extents, WidthCubics) {
    WidthCubic c;
    c.c3 = 1.0;
    c.c2 = -1.5;
    double roots[2];
    // The slope 3 s^2 - 3 s is zero at 1 and at 0; the checks below also fix the order, larger
    // root first.
    ASSERT_EQ(c.solve_slope(0.0, roots), 2);
    EXPECT_DOUBLE_EQ(roots[0], 1.0);
    EXPECT_DOUBLE_EQ(roots[1], 0.0);
    // A turning point inside the span counts: s^3 - 1.5 s^2 turns at 1 (the end)
    // and 0; -4 s^2 + 4 s peaks at 0.5 with 1.
    WidthCubic bump;
    bump.c2 = -4.0;
    bump.c1 = 4.0;
    // Both ends of this curve are 0, so looking at the ends alone would give 0 instead of 1.
    EXPECT_DOUBLE_EQ(bump.max_abs(), 1.0);
    WidthCubic q = bump;
    q.reparameterise(0.5, 1.0);
    // After reparameterise(0.5, 1.0), s from 0 to 1 covers the old 0.5 to 1: s = 0 reads the peak
    // of 1 and s = 1 reads the old end, 0.
    for (double s : {0.0, 0.3, 1.0}) EXPECT_NEAR(q.at(s), bump.at(0.5 + 0.5 * s), 1e-12) << s;
}

// A cubic taken as constant is c0 to the bit wherever at() is evaluated at a
// finite s >= +0; a -0 start, a -0 or nonzero term or a start that is not
// finite is not taken so.
TEST(Extents, ConstantWidthCubicsAreTheirStartEverywhere) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        WidthCubic c;
        bool constant;
    } cases[] = {
        {{3.5, 0.0, 0.0, 0.0}, true},       {{-2.25, 0.0, 0.0, 0.0}, true},  {{0.0, 0.0, 0.0, 0.0}, true},
        {{1e-310, 0.0, 0.0, 0.0}, true},    {{1e300, 0.0, 0.0, 0.0}, true},  {{-0.0, 0.0, 0.0, 0.0}, false},
        {{1.0, -0.0, 0.0, 0.0}, false},     {{1.0, 0.0, -0.0, 0.0}, false},  {{1.0, 0.0, 0.0, -0.0}, false},
        {{1.0, 0.5, 0.0, 0.0}, false},      {{1.0, 0.0, 1e-20, 0.0}, false}, {{1.0, 0.0, 0.0, 2.0}, false},
        {{inf, 0.0, 0.0, 0.0}, false},      {{std::nan(""), 0.0, 0.0, 0.0}, false},
    };
    // Bit patterns are compared because == takes -0 and +0 as equal, the very difference this test
    // is about.
    const auto bits = [](double v) {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const Case& k : cases) {
        const std::string name = std::to_string(k.c.c0) + " " + std::to_string(k.c.c1) + " " +
                                 std::to_string(k.c.c2) + " " + std::to_string(k.c.c3);
        EXPECT_EQ(k.c.constant(), k.constant) << name;
        if (!k.c.constant()) continue;
        // At s = 1e300 a square of s overflows to infinity, and 0 times infinity is NaN, so at()
        // must not form powers of s on their own. The start of 1e-310 is subnormal and must not be
        // flushed to 0.
        for (double s : {0.0, 1e-300, 0.25, 1.0, 7.0, 1e300}) EXPECT_EQ(bits(k.c.at(s)), bits(k.c.c0)) << name << " at " << s;
    }
    // Why a -0 start is not: its terms' +0 turns it to +0.
    const WidthCubic negative_zero{-0.0, 0.0, 0.0, 0.0};
    EXPECT_NE(bits(negative_zero.at(0.5)), bits(negative_zero.c0));
}

// A stream holds the count and the start of each interval but not the final 1, which the reader
// has to add.
TEST(LineProfiles, StreamBreakpointsWithoutTheClosingOne) {
    for (bool binary : {false, true}) {
        Record stored(ColourLProfile::descriptor(), [](QOROStream& o) {
            // Two intervals, so two breakpoints and then two regions, written as objects through
            // their base class.
            o << 2 << 0.0 << 0.4;
            ColourRegion a(kBlack, kWhite), b(kWhite, kWhite);
            o << static_cast<const QORObject*>(&a) << static_cast<const QORObject*>(&b);
        });
        const std::string bytes = roundtrip::write_object(binary, &stored);
        auto back = roundtrip::read_object<ColourLProfile>(bytes);
        ASSERT_TRUE(back.object) << binary;
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->count(), 2);
        EXPECT_EQ(back.object->breakpoint(0), 0.0);
        EXPECT_NEAR(back.object->breakpoint(1), 0.4, 1e-9);
        // This breakpoint was not in the stream; it closes the last interval.
        EXPECT_EQ(back.object->breakpoint(2), 1.0);
        EXPECT_FALSE(back.object->region(0).flat);
        // Written back: the same bytes.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes) << binary;
    }
    OpacityLProfile o(OpacityValue(0.5));
    auto back = roundtrip::round_trip<OpacityLProfile>(true, &o);
    ASSERT_TRUE(back.object);
    EXPECT_TRUE(*back.object == o);
}

// Each body breaks one expectation of the reader, which must report an error in text and binary
// form alike.
TEST(LineProfiles, DamagedStreamsAreRefused) {
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> body;
    } cases[] = {
        {"negative count", [](QOROStream& o) { o << -1; }},
        {"zero count", [](QOROStream& o) { o << 0; }},
        {"count beyond the stream", [](QOROStream& o) { o << 2000000000 << 0.0; }},
        {"breakpoints out of order", [](QOROStream& o) {
             // The last interval runs to the implied 1, so a start at 1.5 would make it run
             // backwards.
             ColourRegion r(kBlack, kBlack);
             o << 2 << 0.0 << 1.5 << static_cast<const QORObject*>(&r) << static_cast<const QORObject*>(&r);
         }},
        {"region of another class", [](QOROStream& o) {
             // The object itself is sound, but a colour profile cannot hold an opacity region.
             OpacityRegion r(OpacityValue(1), OpacityValue(1));
             o << 1 << 0.0 << static_cast<const QORObject*>(&r);
         }},
        {"missing region", [](QOROStream& o) { o << 1 << 0.0 << static_cast<const QORObject*>(nullptr); }},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            Record stored(ColourLProfile::descriptor(), c.body);
            auto back = roundtrip::read_object<ColourLProfile>(roundtrip::write_object(binary, &stored));
            // The error must be set whether or not an object comes back.
            EXPECT_NE(back.error, 0) << c.what;
            // Whatever is handed back is a usable one-interval profile.
            if (back.object) {
                EXPECT_EQ(back.object->count(), 1) << c.what;
            }
        }
    }
}

// The profile of bytes read through blocks of block_size bytes (0: all of them
// at once), with its error and what it reported.
// Every region as stored, flag and values exactly (== allows for rounding).
template <class P>
std::string regions_as_stored(const P& p) {
    // Values read from a stream are whole 4096ths, so writing them again loses nothing, and a byte
    // comparison then also sees differences that == would let pass.
    std::string text;
    for (int i = 0; i < p.count(); ++i) text += roundtrip::write_object(true, &p.region_ref(i));
    return text;
}

// A region record written by hand: a flag and six values x 4096, then what
// follows them inside the record.
Record region_record(std::initializer_list<int> ints, std::function<void(QOROStream&)> tail = nullptr) {
    // The list's storage ends with the call, while the lambda runs later when the record is
    // written, so the integers are copied into a vector that it holds by value.
    std::vector<int> v(ints);
    return Record(ColourRegion::descriptor(), [v, tail](QOROStream& o) {
        for (int x : v) o << x;
        if (tail) tail(o);
    });
}

// Regions of a binary stream held in memory are built where the profile keeps
// them; read a byte at a time they go the general way. Both must agree, on
// sound and damaged bodies alike.
TEST(LineProfiles, RegionsBuiltInPlaceReadAsTheGeneralWay) {
    // Returns a body that writes n regions with evenly spaced starts: for n = 3 the breakpoints
    // are 0, 1/3 and 2/3.
    auto regions = [](int n) {
        return [n](QOROStream& o) {
            o << n;
            for (int i = 0; i < n; ++i) o << i / double(n);
            // All alive at once: the writer numbers objects by address.
            std::vector<ColourRegion> r;
            for (int i = 0; i < n; ++i) r.emplace_back(ColourValue(0.1 * i, 0.5, 1), ColourValue(0.25, 0, 0.01 * i));
            for (const ColourRegion& each : r) o << static_cast<const QORObject*>(&each);
        };
    };
    // A good region naming the class, then the hand-made ones.
    auto after_a_good_one = [](std::vector<Record> hand_made) {
        // The records are captured by copy because the body runs after this lambda has returned.
        return [hand_made](QOROStream& o) {
            const ColourRegion first(kBlack, kWhite);
            // The count includes the good region in front: two hand-made records make three
            // intervals.
            const int n = 1 + static_cast<int>(hand_made.size());
            o << n;
            for (int i = 0; i < n; ++i) o << i / double(n);
            o << static_cast<const QORObject*>(&first);
            for (const Record& r : hand_made) o << static_cast<const QORObject*>(&r);
        };
    };
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> body;
        // Whether reading must end without an error, in both ways of reading.
        bool sound;
        bool same_bytes = true;  // written back, when sound
    } cases[] = {
        {"one region", regions(1), true},
        {"three regions", regions(3), true},
        {"more regions than the profile holds inside", regions(7), true},
        {"values of every length and sign", [](QOROStream& o) {
             // 0 to 5 bytes an int, both signs, and the ints' limits.
             std::vector<ColourRegion> r;
             r.emplace_back(ColourValue(0, 0.001, -0.001), ColourValue(0.3, -0.3, 1.5));
             r.emplace_back(ColourValue(-1.5, 40, -40), ColourValue(3000, -3000, 0));
             // 1e9 x 4096 is about 4.1e12, far past an int, whose largest value stands for nearly
             // 524288. The stored limits must still be written back as the same bytes.
             r.emplace_back(ColourValue(100000, -100000, 0), ColourValue(1e9, -1e9, 2));
             r.emplace_back(ColourValue(0.5, 0.5, 0.5), ColourValue(0.5, 0.5, 0.5));
             // Quarters are exact in binary, so the breakpoints bring no rounding into the
             // comparison of bytes.
             o << 4 << 0.0 << 0.25 << 0.5 << 0.75;
             for (const ColourRegion& each : r) o << static_cast<const QORObject*>(&each);
         }, true},
        {"a region of the ints' limits, flagged flat", after_a_good_one({
             region_record({7, INT_MAX, INT_MIN, -INT_MAX, 2047, -2047, 2048}),
         }), true, false},
        {"a region with an int too many", after_a_good_one({
             region_record({0, 1, 2, 3, 4, 5, 6, 7}), region_record({1, 2, 3, 4, 5, 6, 7}),
         }), false},
        {"a region with a two-byte int too many", after_a_good_one({
             region_record({0, 1, 2, 3, 4, 5, 6, 700}), region_record({1, 2, 3, 4, 5, 6, 7}),
         }), false},
        {"a region an int short", after_a_good_one({region_record({0, 1, 2, 3, 4, 5})}), false},
        // The character ends the record, and the record's own end the profile.
        {"a region ended by a character", after_a_good_one({
             region_record({0, 1, 2, 3, 4, 5, 6}, [](QOROStream& o) { o.put(';'); }),
         }), true, false},
        // One ends the region, the other the profile.
        {"a region ended by two escaped characters", after_a_good_one({
             region_record({0, 1, 2, 3, 4, 5, 6}, [](QOROStream& o) {
                 // Put twice on purpose: the first escaped character ends the region and the
                 // second is left for the profile to meet.
                 o.put('\xFF');
                 o.put('\xFF');
             }),
         }), true, false},
        {"a region ended by an escaped character, then another", after_a_good_one({
             region_record({0, 1, 2, 3, 4, 5, 6}, [](QOROStream& o) { o.put('\xFF'); }),
             region_record({1, 2, 3, 4, 5, 6, 7}),
         }), false},
        {"a region holding a real", after_a_good_one({
             region_record({0, 1, 2}, [](QOROStream& o) { o << 0.5 << 4 << 5 << 6; }),
         }), false},
        {"a region referred to again", [](QOROStream& o) {
             // The writer goes by address, so the second use of r is written as a reference to the
             // first and not as a new region. The reader must refuse it, since the profile needs a
             // region for each interval.
             const ColourRegion r(kBlack, kWhite);
             o << 2 << 0.0 << 0.5 << static_cast<const QORObject*>(&r) << static_cast<const QORObject*>(&r);
         }, false},
        {"a region of another class after a good one", [](QOROStream& o) {
             // The second region is sound and follows one that has named the class, so it can be
             // built in place before the third one fails. This checks the clean-up after a partly
             // filled profile.
             const ColourRegion a(kBlack, kWhite), b(kWhite, kBlack);
             const OpacityRegion c(OpacityValue(1), OpacityValue(0));
             o << 3 << 0.0 << 0.3 << 0.6 << static_cast<const QORObject*>(&a) << static_cast<const QORObject*>(&b)
               << static_cast<const QORObject*>(&c);
         }, false},
        {"a missing region after a good one", [](QOROStream& o) {
             // A null object takes the place of the second region, after the first has been read.
             const ColourRegion a(kBlack, kWhite);
             o << 2 << 0.0 << 0.5 << static_cast<const QORObject*>(&a) << static_cast<const QORObject*>(nullptr);
         }, false},
    };
    for (const Case& c : cases) {
        // The first region names its class and goes the general way in both
        // reads; from memory the others are built in place.
        Record stored(ColourLProfile::descriptor(), c.body);
        // Binary alone, since building in place applies to binary streams.
        const std::string bytes = roundtrip::write_object(true, &stored);
        // A block size of 0 offers all the bytes at once, and 1 offers them singly, which forces
        // the general way.
        const SourceRead<ColourLProfile> in_place = read_through<ColourLProfile>(bytes, 0);
        const SourceRead<ColourLProfile> general = read_through<ColourLProfile>(bytes, 1);
        EXPECT_EQ(in_place.error, general.error) << c.what;
        EXPECT_EQ(in_place.reported, general.reported) << c.what;
        EXPECT_EQ(in_place.left, general.left) << c.what;
        // Agreement alone would also hold if both reads were wrong in the same way, so the outcome
        // is checked against the case too.
        EXPECT_EQ(in_place.error == 0, c.sound) << c.what;
        // Either both reads give an object or neither does; the comparisons below dereference
        // both.
        ASSERT_EQ(in_place.object != nullptr, general.object != nullptr) << c.what;
        if (in_place.object == nullptr) continue;
        // This compares the profiles with a tolerance, breakpoints included; the next check
        // compares the regions as stored.
        EXPECT_TRUE(*in_place.object == *general.object) << c.what;
        EXPECT_EQ(regions_as_stored(*in_place.object), regions_as_stored(*general.object)) << c.what;
        // The cases that turn same_bytes off hold a flag of 7 or extra characters, which writing
        // back need not reproduce.
        if (c.sound && c.same_bytes) {
            EXPECT_EQ(roundtrip::write_object(true, in_place.object.get()), bytes) << c.what;
        }
    }
}

// Cut anywhere, a profile read from memory fails as it does read a byte at a
// time: the same error, report and fallback.
template <class P>
void expect_cuts_read_alike(const P& whole) {
    // The whole profile is written once, and every shorter beginning of it is then read in both
    // ways.
    const std::string bytes = roundtrip::write_object(true, &whole);
    // Starts with no bytes at all and stops one short of the whole, so each length is a real cut.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::string cut = bytes.substr(0, n);
        const auto in_place = read_through<P>(cut, 0);
        const auto general = read_through<P>(cut, 1);
        EXPECT_EQ(in_place.error, general.error) << n;
        EXPECT_EQ(in_place.reported, general.reported) << n;
        EXPECT_EQ(in_place.left, general.left) << n;
        // A failed ASSERT returns from this function, which has to be void for that; the test then
        // goes on to its next profile.
        ASSERT_EQ(in_place.object != nullptr, general.object != nullptr) << n;
        if (in_place.object != nullptr) {
            EXPECT_EQ(regions_as_stored(*in_place.object), regions_as_stored(*general.object)) << n;
        }
    }
}

TEST(LineProfiles, CutStreamsReadAsTheGeneralWay) {
    // Three intervals, so that after the first region, which names the class, there are two more
    // for the cuts to fall in.
    const double b[4] = {0.0, 0.3, 0.7, 1.0};
    const ColourRegion c[3] = {ColourRegion(kBlack, kWhite), ColourRegion(ColourValue(0.2, 0.5, 0.01), kBlack),
                               ColourRegion(kWhite, kWhite)};
    expect_cuts_read_alike(ColourLProfile(3, b, c));
    // Sloped up, sloped down and flat, so the cuts meet both values of the flag.
    const OpacityRegion o[3] = {OpacityRegion(OpacityValue(0.5), OpacityValue(0.6)),
                                OpacityRegion(OpacityValue(1), OpacityValue(0)),
                                OpacityRegion(OpacityValue(0.25), OpacityValue(0.25))};
    expect_cuts_read_alike(OpacityLProfile(3, b, o));
}

TEST(LineProfiles, SegmentsSplitMergeAndReverse) {
    const ColourLProfile one(kWhite);
    // With one interval the answer is 0 even for positions before 0 or past 1.
    for (double t : {-1.0, 0.0, 0.5, 1.0, 2.0}) EXPECT_EQ(one.find_segment(t), 0) << t;
    const ColourLProfile doubled = with_breakpoints({0, 0.5, 0.5, 1});
    // Breakpoints 1 and 2 are both 0.5, so interval 1 is empty. The search must pass over it to
    // interval 2, the last one starting at 0.5.
    EXPECT_EQ(doubled.find_segment(0.5), 2);
    EXPECT_EQ(doubled.find_segment(-0.1), 0);
    // The end belongs to the last interval; an index of 3 would be out of range.
    EXPECT_EQ(doubled.find_segment(1.0), 2);

    ColourLProfile p = black_to_white();
    // Splitting must not change the values: the profile reads 0.25 at 0.25, so the first part ends
    // there and the second starts there.
    p.split_at(0.25);
    ASSERT_EQ(p.count(), 2);
    EXPECT_DOUBLE_EQ(p.breakpoint(1), 0.25);
    EXPECT_DOUBLE_EQ(p.region(0).end_value().red, 0.25);
    EXPECT_DOUBLE_EQ(p.region(1).start_value().red, 0.25);
    EXPECT_DOUBLE_EQ(p.region(1).end_value().red, 1.0);
    // Merging interval 0 with the next removes the breakpoint at 0.25. The two parts lie on one
    // line, so the original comes back.
    p.merge_segments(0);
    EXPECT_TRUE(p == black_to_white());

    ColourLProfile flat(kWhite);
    flat.split_at(0.6);
    // Splitting a constant profile has to leave both parts flat.
    EXPECT_TRUE(flat.region(0).flat);
    EXPECT_TRUE(flat.region(1).flat);
    EXPECT_DOUBLE_EQ(flat.region(1).start.green, 1.0);

    ColourLProfile r = with_breakpoints({0, 0.2, 0.7, 1});
    const ColourLProfile orig = r;
    r.reverse();
    // Breakpoints are mirrored: 0.2 and 0.7 become 0.3 and 0.8. The value at 0.1 is then the old
    // one at 0.9, which is 0.9 in red.
    EXPECT_DOUBLE_EQ(r.breakpoint(1), 0.3);
    EXPECT_NEAR(r.value_at(0.1).red, orig.value_at(0.9).red, 1e-12);
    EXPECT_FALSE(r == orig);
    r.reverse();
    EXPECT_TRUE(r == orig);
}

// A profile made constant in place is the one-interval profile of that value,
// bit for bit, whatever it held before.
TEST(LineProfiles, SetConstantAsAssigningTheConstantProfile) {
    const double nan = std::nan("");
    // NaN does not equal itself and -0 equals +0, so plain comparison would fail on the first and
    // miss the second.
    const auto bits = [](double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    // Starting points with one and with three intervals, so that leftovers of a longer profile
    // would show.
    const ColourLProfile before[] = {ColourLProfile(), black_to_white(), with_breakpoints({0, 0.2, 0.7, 1})};
    for (const ColourLProfile& b : before) {
        for (const ColourValue& c : {ColourValue(0, 0, 0), ColourValue(-0.0, 0.5, 1), ColourValue(nan, 0.25, 0)}) {
            ColourLProfile got = b;
            got.set_constant(c);
            // The reference is a profile constructed from the constant, without any earlier
            // contents.
            const ColourLProfile want(c);
            ASSERT_EQ(got.count(), want.count());
            // Runs to count() inclusive, as a profile has one more breakpoint than it has regions.
            for (int i = 0; i <= want.count(); ++i) EXPECT_EQ(got.breakpoint(i), want.breakpoint(i));
            const ColourRegion &g = got.region_ref(0), &w = want.region_ref(0);
            const double have[] = {g.start.red, g.start.green, g.start.blue, g.delta.red, g.delta.green, g.delta.blue};
            const double expect[] = {w.start.red, w.start.green, w.start.blue, w.delta.red, w.delta.green, w.delta.blue};
            for (size_t v = 0; v < 6; ++v) EXPECT_EQ(bits(have[v]), bits(expect[v])) << b.count() << " value " << v;
            EXPECT_EQ(g.flat, w.flat) << b.count();
        }
    }
    OpacityLProfile o(OpacityValue(0.25));
    o.set_constant(OpacityValue(nan));
    // Comparisons with NaN are false, so a NaN constant does not pass as flat. The next call shows
    // that the flag recovers once a proper value is set.
    EXPECT_FALSE(o.region_ref(0).flat);
    o.set_constant(OpacityValue(1.0));
    EXPECT_TRUE(o.region_ref(0).flat);
    EXPECT_EQ(o.region_ref(0).start.opacity, 1.0);
}

TEST(LineProfiles, AlignKeepsValues) {
    ColourLProfile a = with_breakpoints({0, 0.5, 1}), b = with_breakpoints({0, 0.3, 1});
    // The originals are kept because align changes both of its arguments.
    const ColourLProfile a0 = a, b0 = b;
    align(a, b);
    // Both profiles end up with the union 0, 0.3, 0.5, 1: a gains 0.3 and b gains 0.5.
    for (const ColourLProfile* p : {&a, &b}) {
        ASSERT_EQ(p->count(), 3);
        EXPECT_DOUBLE_EQ(p->breakpoint(1), 0.3);
        EXPECT_DOUBLE_EQ(p->breakpoint(2), 0.5);
    }
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        // The added breakpoints must not show in the values; the small tolerance covers rounding
        // where a region was split.
        EXPECT_NEAR(a.value_at(t).red, a0.value_at(t).red, 1e-12) << t;
        EXPECT_NEAR(b.value_at(t).red, b0.value_at(t).red, 1e-12) << t;
    }
}

// Sums and differences give what aligning both and combining region by region
// gives, bit for bit, whether or not the breakpoints already agree.
TEST(LineProfiles, SumsAndDifferencesAsAlignedRegions) {
    struct Case {
        // Breakpoint lists for the two operands; with_breakpoints turns them into profiles.
        std::initializer_list<double> a, b;
    } cases[] = {
        {{0, 0.4, 1}, {0, 0.4, 1}},
        {{0, 0.4, 1}, {0, 0.4 + 1e-12, 1}},  // equal within breakpoints_equal, still split
        {{0, 0.4, 1}, {0, 0.6, 1}},
        {{0, 1}, {0, 0.5, 1}},
        {{0, 0.2, 0.7, 1}, {0, 0.2, 0.7, 1}},
    };
    for (const Case& c : cases) {
        ColourLProfile a = with_breakpoints(c.a), b = with_breakpoints(c.b);
        b *= 0.3;  // regions that differ from a's
        for (const bool sum : {true, false}) {
            ColourLProfile ref = a, other = b;
            // After this both have the same intervals, so region i of one can be combined with
            // region i of the other.
            align(ref, other);
            std::vector<ColourRegion> regions;
            for (int i = 0; i < ref.count(); ++i) {
                ColourRegion r = ref.region(i);
                if (sum)
                    r.add(other.region(i));
                else
                    r.subtract(other.region(i));
                regions.push_back(r);
            }
            // A fresh copy for each operation, as += and -= change the profile in place.
            ColourLProfile got = a;
            if (sum)
                got += b;
            else
                got -= b;
            // Failures are named by the first breakpoint of b after 0.
            const std::string where = (sum ? "sum at " : "difference at ") + std::to_string(c.b.begin()[1]);
            ASSERT_EQ(got.count(), ref.count()) << where;
            for (int i = 0; i <= ref.count(); ++i) EXPECT_EQ(got.breakpoint(i), ref.breakpoint(i)) << where;
            for (int i = 0; i < ref.count(); ++i) {
                const ColourRegion& g = got.region_ref(i);
                EXPECT_EQ(g.flat, regions[size_t(i)].flat) << where;
                // Red is enough here, as with_breakpoints leaves green and blue at 0 in every
                // region.
                EXPECT_EQ(g.start.red, regions[size_t(i)].start.red) << where;
                EXPECT_EQ(g.delta.red, regions[size_t(i)].delta.red) << where;
            }
        }
    }
}

// A scaled sum gives what adding a scaled copy gives, bit for bit: flat and
// sloped regions, a slope scaled below the flatness tolerance, other breakpoints.
TEST(LineProfiles, ScaledSumsAsAddingAScaledCopy) {
    const double b2[2] = {0.0, 1.0}, b3[3] = {0.0, 0.4, 1.0};
    const ColourRegion flat(ColourValue(0.2, 0.3, 0.4), ColourValue(0.2, 0.3, 0.4));
    const ColourRegion ramp(ColourValue(0.1, 0.5, 0.9), ColourValue(0.7, 0.5, 0.3));
    // Blue rises by 3e-6, enough to be sloped. Scaled by 0.25 it rises by 7.5e-7 and counts as
    // flat, while at 0.6 it rises by 1.8e-6 and stays sloped.
    const ColourRegion gentle(ColourValue(0.5, 0.5, 0.5), ColourValue(0.5, 0.5, 0.5 + 3e-6));
    const ColourRegion flats[2] = {flat, flat}, ramps[2] = {ramp, gentle};
    struct Case {
        // Each case computes a + f * b.
        ColourLProfile a, b;
        double f;
    } cases[] = {
        {ColourLProfile(1, b2, &flat), ColourLProfile(1, b2, &ramp), 0.3},
        {ColourLProfile(1, b2, &ramp), ColourLProfile(1, b2, &ramp), 0.7},
        {ColourLProfile(1, b2, &ramp), ColourLProfile(1, b2, &flat), 0.7},
        {ColourLProfile(2, b3, flats), ColourLProfile(2, b3, ramps), 0.25},  // gentle scaled flat
        {ColourLProfile(2, b3, ramps), ColourLProfile(2, b3, ramps), 0.25},
        {ColourLProfile(1, b2, &ramp), ColourLProfile(2, b3, ramps), 0.6},  // other breakpoints
    };
    int index = 0;
    for (const Case& c : cases) {
        ColourLProfile want = c.a, scaled = c.b;
        // The reference takes two steps, scaling a copy and then adding it. add_scaled must round
        // in the same places and reach the same flags without that copy.
        scaled *= c.f;
        want += scaled;
        ColourLProfile got = c.a;
        got.add_scaled(c.b, c.f);
        ASSERT_EQ(got.count(), want.count()) << index;
        for (int i = 0; i <= want.count(); ++i) EXPECT_EQ(got.breakpoint(i), want.breakpoint(i)) << index;
        for (int i = 0; i < want.count(); ++i) {
            const ColourRegion &g = got.region_ref(i), &w = want.region_ref(i);
            EXPECT_EQ(g.flat, w.flat) << index << " band " << i;
            // Pointers to members run the same check over all three channels.
            for (const auto part : {&ColourValue::red, &ColourValue::green, &ColourValue::blue}) {
                EXPECT_EQ(g.start.*part, w.start.*part) << index << " band " << i;
                EXPECT_EQ(g.delta.*part, w.delta.*part) << index << " band " << i;
            }
        }
        ++index;
    }
    OpacityLProfile o(OpacityValue(0.5)), p(OpacityValue(0.25));
    o.add_scaled(p, 0.5);
    // 0.5 + 0.5 x 0.25 = 0.625, and each number is exact in binary, so no tolerance is needed.
    EXPECT_EQ(o.region(0).start.opacity, 0.625);
}

TEST(LineProfiles, ArithmeticAndEquality) {
    ColourLProfile p = with_breakpoints({0, 0.4, 1});
    const ColourLProfile orig = p;
    // The operand is the profile being changed, so += must not read a region of it after
    // overwriting it. The same holds for -= below.
    p += p;
    for (double t : {0.1, 0.5, 0.9}) EXPECT_NEAR(p.value_at(t).red, 2 * orig.value_at(t).red, 1e-12) << t;
    p -= p;
    // The difference is zero throughout, yet the breakpoint at 0.4 stays: equal neighbours are not
    // merged.
    ASSERT_EQ(p.count(), 2);
    EXPECT_DOUBLE_EQ(p.breakpoint(1), 0.4);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(p.region(i).flat);
        EXPECT_DOUBLE_EQ(p.region(i).start.red, 0.0);
    }
    // Sums of profiles with other breakpoints take the union of both.
    ColourLProfile s = black_to_white();
    s += with_breakpoints({0, 0.5, 1});
    EXPECT_EQ(s.count(), 2);
    // Red is 0.75 in each profile at 0.75. The second has its breakpoint at 0.5, so the sum is
    // read in an interval that the first did not have.
    EXPECT_NEAR(s.value_at(0.75).red, 0.75 + 0.75, 1e-12);

    ColourLProfile near = orig;
    near = ColourLProfile(orig);
    ColourRegion r0 = orig.region(0);
    // A shift of 1e-7 in one channel lies within the tolerance of ==, so the profiles must still
    // compare equal.
    r0.start.red += 1e-7;
    const ColourRegion regions[2] = {r0, orig.region(1)};
    const ColourLProfile nudged(2, orig.breakpoints(), regions);
    EXPECT_TRUE(nudged == orig);
    // These differ in their number of intervals as well as in their green and blue values.
    EXPECT_FALSE(black_to_white() == orig);
}

}  // namespace
