/*
 * Checks how two beads' colour and opacity profiles are merged into one table of bands, and how
 * those bands become quads between two sections of a stroke. The table tests build small profiles
 * by hand, sample the table at a parameter s running from the first bead to the second, and
 * compare the result with reference arithmetic or a reference table, mostly bit for bit. The
 * emitter tests sample a table at 0 and then at 1, so that it holds a previous and a current
 * state, and pass it with four section points to the band emitter. A collecting imager keeps the
 * quads, whose corners, colours, opacities and mattes are then read back. The order of the two
 * samples matters throughout, because the second pushes the first into the previous slot.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Imager.h"
#include "PieceProfileTable.h"
#include "StrokeBands.h"

namespace {

// The region count is taken from r alone, so bp must hold one value more than r: two regions need
// three breakpoints.
ColourLProfile colours(const std::vector<double>& bp, const std::vector<ColourRegion>& r) {
    return ColourLProfile(static_cast<int>(r.size()), bp.data(), r.data());
}
const ColourValue kBlack(0, 0, 0), kWhite(1, 1, 1), kGrey(0.5, 0.5, 0.5);
const OpacityLProfile kOpaque(OpacityValue(1.0));

TEST(PieceProfileTables, MergedBreakpoints) {
    // The breakpoints 0 and 1 are left out of first and second but stand in merged, which is the
    // full list the table must end up with.
    struct Case {
        const char* name;
        std::vector<double> first, second;  // inner breakpoints of the two colour profiles
        std::vector<double> merged;
    } cases[] = {
        {"one region each", {}, {}, {0.0, 1.0}},
        {"within 1e-6 merge", {0.3}, {0.3000005}, {0.0, 0.3, 1.0}},
        {"0.002 apart stay", {0.3}, {0.302}, {0.0, 0.3, 0.302, 1.0}},
        {"near the end ignored", {0.9999995}, {}, {0.0, 1.0}},
        {"interleaved", {0.25, 0.75}, {0.5}, {0.0, 0.25, 0.5, 0.75, 1.0}},
    };
    // Closes the inner breakpoints with 0 and 1 and fills the gaps with one grey, so n inner
    // values give n + 1 regions. With no colour change anywhere, a breakpoint can survive for its
    // position alone.
    for (const Case& c : cases) {
        auto profile = [](const std::vector<double>& inner) {
            std::vector<double> bp{0.0};
            bp.insert(bp.end(), inner.begin(), inner.end());
            bp.push_back(1.0);
            std::vector<ColourRegion> r(bp.size() - 1, ColourRegion(kGrey, kGrey));
            return colours(bp, r);
        };
        // The opacities add no inner breakpoints, so what the table holds comes from the two
        // colour lists.
        PieceProfileTable t(profile(c.first), profile(c.second), kOpaque, kOpaque);
        // N bands have N + 1 breakpoints. A wrong count has to stop the test here, since the next
        // loop would ask for breakpoints the table does not have.
        ASSERT_EQ(t.band_count() + 1, static_cast<int>(c.merged.size())) << c.name;
        // The comparison is exact on purpose: of 0.3 and 0.3000005 the first profile's 0.3 must
        // survive, not the other value or a mean of the two.
        for (size_t i = 0; i < c.merged.size(); ++i) EXPECT_EQ(t.breakpoint(static_cast<int>(i)), c.merged[i]) << c.name;
    }
}

TEST(PieceProfileTables, ResamplesBlendsAndFindsConstantBands) {
    // First bead: black to white over the whole width; second: flat grey split at 0.5.
    const ColourLProfile ramp = colours({0.0, 1.0}, {ColourRegion(kBlack, kWhite)});
    // Both halves are the same grey, yet the breakpoint at 0.5 still counts, which is why the
    // table has two bands and the ramp is cut in the middle.
    const ColourLProfile grey = colours({0.0, 0.5, 1.0}, {ColourRegion(kGrey, kGrey), ColourRegion(kGrey, kGrey)});
    PieceProfileTable t(ramp, grey, kOpaque, kOpaque);
    ASSERT_EQ(t.band_count(), 2);
    EXPECT_FALSE(t.constant(0));
    // At 0 the table shows the first bead, resampled onto the merged bands: the black to white
    // ramp cut at 0.5 gives red 0 to 0.5 in band 0 and 0.5 to 1 in band 1.
    t.sample(0.0);
    EXPECT_DOUBLE_EQ(t.current_colour(0).start_value().red, 0.0);
    EXPECT_DOUBLE_EQ(t.current_colour(0).end_value().red, 0.5);
    EXPECT_DOUBLE_EQ(t.current_colour(1).start_value().red, 0.5);
    EXPECT_DOUBLE_EQ(t.current_colour(1).end_value().red, 1.0);
    // A new sample moves the current values to the previous ones. Band 1 therefore still ends at
    // the ramp's 1.0 on the previous side, while the current side now has the second bead's flat
    // 0.5.
    t.sample(1.0);
    EXPECT_DOUBLE_EQ(t.previous_colour(1).end_value().red, 1.0);
    EXPECT_DOUBLE_EQ(t.current_colour(1).end_value().red, 0.5);
    EXPECT_TRUE(t.current_colour(1).flat);
    // The argument is a blend position of its own, independent of the last sample at 1. At the far
    // edge the beads have red 1.0 and 0.5, and halfway between them is 1.0 + 0.5 * (0.5 - 1.0) =
    // 0.75.
    const ColourLProfile half = t.current_colour_profile(0.5);
    EXPECT_DOUBLE_EQ(half.value_at(1.0).red, 0.75);

    PieceProfileTable same(grey, grey, kOpaque, kOpaque);
    EXPECT_TRUE(same.constant(0));
    EXPECT_TRUE(same.constant(1));
    // The colours agree but the opacities are 1 and 0.5, so a band is constant only if both its
    // colour and its opacity stay put from bead to bead.
    PieceProfileTable faded(grey, grey, kOpaque, OpacityLProfile(OpacityValue(0.5)));
    EXPECT_FALSE(faded.constant(0));
    // A position on a breakpoint belongs to the band before it, so 0.5 is still band 0 and
    // anything just above it is band 1. A position past the end, such as 7, falls in the last
    // band.
    EXPECT_EQ(same.band_at(0.5), 0);
    EXPECT_EQ(same.band_at(0.5000001), 1);
    EXPECT_EQ(same.band_at(7.0), 1);
}

// The table keeps its regions as plain numbers; sampled, they must come out
// bit for bit as region objects blend: the part of each bead's region over the
// band (sub_region), the second less the first, scaled by s, the first added.
TEST(PieceProfileTables, SamplesMatchRegionArithmeticExactly) {
    // Values such as 0.1, 1/3 and 1/7 have no exact binary form, so a formula that is equal on
    // paper but rounds in another order gives different bits and is caught.
    const ColourValue c1(0.1, 0.7, 0.3), c2(0.9, 0.2, 0.65), c3(1.0 / 3.0, 0.55, 0.05);
    const OpacityValue o1(0.35), o2(0.8), o3(1.0 / 7.0);
    // The stretch of one bead's region that a merged band covers. The parameters u0 and u1 run
    // from 0 to 1 within region i, not along the profile. In the case cut at 0.3, band 1 is 0.3 to
    // 1 of the first bead's region 0, but the whole, 0 to 1, of the second bead's region 1.
    struct Part {
        int i;  // the bead region the band lies in
        double u0, u1;
    };
    struct Case {
        const char* name;
        std::vector<double> first_bp, second_bp;
        std::vector<ColourRegion> first_c, second_c;
        std::vector<OpacityRegion> first_o, second_o;
        // Per merged band: where it lies in the first profiles, then in the second.
        std::vector<std::pair<Part, Part>> parts;
    } cases[] = {
        {"ramps to ramps",
         {0.0, 1.0},
         {0.0, 1.0},
         {ColourRegion(c1, c2)},
         {ColourRegion(c3, c1)},
         {OpacityRegion(o1, o2)},
         {OpacityRegion(o3, o1)},
         {{{0, 0.0, 1.0}, {0, 0.0, 1.0}}}},
        {"flat to ramp",
         {0.0, 1.0},
         {0.0, 1.0},
         {ColourRegion(c2, c2)},
         {ColourRegion(c1, c3)},
         {OpacityRegion(o2, o2)},
         {OpacityRegion(o3, o2)},
         {{{0, 0.0, 1.0}, {0, 0.0, 1.0}}}},
        {"ramp cut by the second's breakpoint",
         {0.0, 1.0},
         {0.0, 0.3, 1.0},
         {ColourRegion(c1, c3)},
         {ColourRegion(c2, c2), ColourRegion(c3, c1)},
         {OpacityRegion(o1, o3)},
         {OpacityRegion(o2, o2), OpacityRegion(o1, o2)},
         {{{0, 0.0, 0.3}, {0, 0.0, 1.0}}, {{0, 0.3, 1.0}, {1, 0.0, 1.0}}}},
        {"ramp differing by less than the flat tolerance",
         {0.0, 1.0},
         {0.0, 1.0},
         {ColourRegion(c1, c1 + ColourValue(4e-7, 0.0, -3e-7))},
         {ColourRegion(c1, c1)},
         {OpacityRegion(o1, OpacityValue(o1.opacity + 5e-7))},
         {OpacityRegion(o1, o1)},
         {{{0, 0.0, 1.0}, {0, 0.0, 1.0}}}},
        {"ramp cut into parts flatter than the tolerance",
         {0.0, 1.0},
         {0.0, 0.3, 1.0},
         {ColourRegion(c1, c1 + ColourValue(2e-6, 0.0, 0.0))},
         {ColourRegion(c1, c1), ColourRegion(c1, c1)},
         {OpacityRegion(o1, OpacityValue(o1.opacity + 2e-6))},
         {OpacityRegion(o1, o1), OpacityRegion(o1, o1)},
         {{{0, 0.0, 0.3}, {0, 0.0, 1.0}}, {{0, 0.3, 1.0}, {1, 0.0, 1.0}}}},
        // The still tables, whose samples from +0 to 1 are all alike, and two
        // that only look still (their differences start at zero).
        {"the same flat bands, with negative zeros",
         {0.0, 0.4, 1.0},
         {0.0, 0.4, 1.0},
         {ColourRegion(ColourValue(-0.0, 0.5, 0.0), ColourValue(-0.0, 0.5, 0.0)), ColourRegion(c1, c1)},
         {ColourRegion(ColourValue(-0.0, 0.5, 0.0), ColourValue(-0.0, 0.5, 0.0)), ColourRegion(c1, c1)},
         {OpacityRegion(OpacityValue(-0.0), OpacityValue(-0.0)), OpacityRegion(o2, o2)},
         {OpacityRegion(OpacityValue(-0.0), OpacityValue(-0.0)), OpacityRegion(o2, o2)},
         {{{0, 0.0, 1.0}, {0, 0.0, 1.0}}, {{1, 0.0, 1.0}, {1, 0.0, 1.0}}}},
        {"the same ramps",
         {0.0, 1.0},
         {0.0, 1.0},
         {ColourRegion(c1, c2)},
         {ColourRegion(c1, c2)},
         {OpacityRegion(o1, o3)},
         {OpacityRegion(o1, o3)},
         {{{0, 0.0, 1.0}, {0, 0.0, 1.0}}}},
        {"ramps from the same start to other ends",
         {0.0, 1.0},
         {0.0, 1.0},
         {ColourRegion(c1, c2)},
         {ColourRegion(c1, c3)},
         {OpacityRegion(o1, o1)},
         {OpacityRegion(o1, o1)},
         {{{0, 0.0, 1.0}, {0, 0.0, 1.0}}}},
        {"flat bands of another red",
         {0.0, 1.0},
         {0.0, 1.0},
         {ColourRegion(c1, c1)},
         {ColourRegion(ColourValue(0.2, 0.7, 0.3), ColourValue(0.2, 0.7, 0.3))},
         {OpacityRegion(o1, o1)},
         {OpacityRegion(o1, o1)},
         {{{0, 0.0, 1.0}, {0, 0.0, 1.0}}}},
        {"flat bands of another opacity",
         {0.0, 1.0},
         {0.0, 1.0},
         {ColourRegion(c1, c1)},
         {ColourRegion(c1, c1)},
         {OpacityRegion(o1, o1)},
         {OpacityRegion(o2, o2)},
         {{{0, 0.0, 1.0}, {0, 0.0, 1.0}}}},
        {"flat bands whose opacities ramp apart",
         {0.0, 1.0},
         {0.0, 1.0},
         {ColourRegion(c2, c2)},
         {ColourRegion(c2, c2)},
         {OpacityRegion(o1, o1)},
         {OpacityRegion(o1, o2)},
         {{{0, 0.0, 1.0}, {0, 0.0, 1.0}}}},
    };
    // Bit for bit, signs of zero and NaNs included.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    // An infinite s turns a difference of zero into NaN, so even a table whose two beads are equal
    // must do the arithmetic there and cannot hand back its stored values.
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : cases) {
        // The counts come from the colours and serve the opacities as well, so a case must list as
        // many opacity regions as colour regions for each bead.
        const int n1 = static_cast<int>(c.first_c.size()), n2 = static_cast<int>(c.second_c.size());
        const ColourLProfile ca(n1, c.first_bp.data(), c.first_c.data()), cb(n2, c.second_bp.data(), c.second_c.data());
        const OpacityLProfile oa(n1, c.first_bp.data(), c.first_o.data()), ob(n2, c.second_bp.data(), c.second_o.data());
        PieceProfileTable t(ca, cb, oa, ob);
        // The parts are indexed by band below, so a table with more bands than the case describes
        // must stop here.
        ASSERT_EQ(t.band_count(), static_cast<int>(c.parts.size())) << c.name;
        // Runs of samples inside [+0, 1] broken by ones outside it.
        for (const double s : {0.0, 0.3, 1.0 / 3.0, 0.71, 1.0, -0.0, 0.5, 0.6, 0.6, -0.5, 0.25, 0.9, 2.0, 0.1, 0.2,
                               0.7, inf, 0.4, 0.8, 0.0, std::nan(""), 1.0}) {
            // One table goes through the whole list of s, so anything a sample leaves behind for
            // the next would show. The repeated 0.6 and the returns into range after -0.5, 2,
            // infinity and NaN test just that.
            t.sample(s);
            for (int k = 0; k < t.band_count(); ++k) {
                const auto& [pa, pb] = c.parts[static_cast<size_t>(k)];
                ColourRegion first = ca.sub_region(pa.i, pa.u0, pa.u1), colour = cb.sub_region(pb.i, pb.u0, pb.u1);
                OpacityRegion first_o = oa.sub_region(pa.i, pa.u0, pa.u1), opacity = ob.sub_region(pb.i, pb.u0, pb.u1);
                // The order of these steps decides the last bits, so they must stay as first + s *
                // (second - first). It decides signs of zero too: where both sides are -0.0 the
                // difference is +0.0. Scaled by 0.3 it stays +0.0, and adding -0.0 gives +0.0;
                // scaled by -0.5 it becomes -0.0, and the sum is -0.0. A table with equal beads
                // thus still gives different bits for s inside and outside the range.
                colour.subtract(first);
                colour.scale(s);
                colour.add(first);
                opacity.subtract(first_o);
                opacity.scale(s);
                opacity.add(first_o);
                const BandColour& got = t.current_colour(k);
                const BandOpacity& got_o = t.current_opacity(k);
                // Start and delta are compared instead of start and end, because an end value
                // would be a rounded sum that could hide a small error in the delta.
                const double want[] = {colour.start.red, colour.start.green, colour.start.blue, colour.delta.red,
                                       colour.delta.green, colour.delta.blue, opacity.start.opacity,
                                       opacity.delta.opacity};
                const double have[] = {got.start.red, got.start.green, got.start.blue, got.delta.red,
                                       got.delta.green, got.delta.blue, got_o.start.opacity, got_o.delta.opacity};
                for (size_t v = 0; v < std::size(want); ++v)
                    EXPECT_EQ(bits(have[v]), bits(want[v]))
                        << c.name << " s " << s << " band " << k << " value " << v << ": " << have[v] << " for "
                        << want[v];
                // The flag is a separate piece of state, so equal numbers do not prove that it was
                // carried through the blend as region arithmetic carries it.
                EXPECT_EQ(got.flat, colour.flat) << c.name << " s " << s << " band " << k;
                EXPECT_EQ(got_o.flat, opacity.flat) << c.name << " s " << s << " band " << k;
            }
        }
    }
}

// Every band of both tables, sampled at each s, is the same bit for bit.
void expect_same_samples(PieceProfileTable& got, PieceProfileTable& want, std::initializer_list<double> at,
                         const std::string& name) {
    // Plain comparison would be wrong both ways here: it calls 0.0 and -0.0 equal, and a NaN
    // unequal to itself. The raw bits tell the zeros apart and match a NaN with an identical one.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    // A failed assertion leaves this helper but not the test that called it, so a caller that must
    // not go on after a mismatch has to check for itself. It also needs the helper to return void.
    ASSERT_EQ(got.band_count(), want.band_count()) << name;
    for (const double s : at) {
        // Both tables are taken through the same sequence, so whatever state one sample leaves for
        // the next is alike on both sides and a difference comes from the tables themselves.
        got.sample(s);
        want.sample(s);
        for (int k = 0; k < got.band_count(); ++k) {
            // Asked again after each sample, because being constant is a property of the band and
            // must not depend on where the table was last sampled.
            EXPECT_EQ(got.constant(k), want.constant(k)) << name << " s " << s << " band " << k;
            const BandColour &g = got.current_colour(k), &w = want.current_colour(k);
            const BandOpacity &go = got.current_opacity(k), &wo = want.current_opacity(k);
            const double have[] = {g.start.red, g.start.green, g.start.blue, g.delta.red, g.delta.green,
                                   g.delta.blue, go.start.opacity, go.delta.opacity};
            const double expect[] = {w.start.red, w.start.green, w.start.blue, w.delta.red, w.delta.green,
                                     w.delta.blue, wo.start.opacity, wo.delta.opacity};
            for (size_t v = 0; v < std::size(have); ++v)
                EXPECT_EQ(bits(have[v]), bits(expect[v])) << name << " s " << s << " band " << k << " value " << v;
            EXPECT_EQ(g.flat, w.flat) << name << " s " << s << " band " << k;
            EXPECT_EQ(go.flat, wo.flat) << name << " s " << s << " band " << k;
        }
    }
}

// A cap's table has one bead's profiles on both sides: it must be, bit for
// bit, the table of that profile and an equal copy of it.
TEST(PieceProfileTables, OneProfileOnBothSidesAsTwoEqualOnes) {
    const ColourValue c1(0.1, 0.7, 0.3), c2(0.9, 0.2, 0.65);
    const std::vector<double> bp{0.0, 0.3, 1.0};
    // Band 0 has a flat colour under a ramping opacity, and band 1 a ramping colour under a flat
    // opacity. Colour and opacity therefore have to be handled separately within each band, with a
    // -0.0 in both to expose lost signs.
    const std::vector<ColourRegion> cr{ColourRegion(ColourValue(-0.0, 0.5, 0.0), ColourValue(-0.0, 0.5, 0.0)),
                                       ColourRegion(c1, c2)};
    const std::vector<OpacityRegion> orr{OpacityRegion(OpacityValue(0.25), OpacityValue(0.75)),
                                         OpacityRegion(OpacityValue(-0.0), OpacityValue(-0.0))};
    // The copies have equal contents but are objects of their own. The table one is given the same
    // object twice and two is given distinct ones, so a short cut that depends on object identity
    // shows up as a difference.
    const ColourLProfile c(2, bp.data(), cr.data()), c_copy(c);
    const OpacityLProfile o(2, bp.data(), orr.data()), o_copy(o);
    PieceProfileTable one(c, c, o, o), two(c, c_copy, o, o_copy);
    // The last two positions lie outside 0 to 1, where a result that is right for a blend of equal
    // beads may differ in the sign of a zero.
    expect_same_samples(one, two, {0.0, 0.5, 1.0, -0.5, 2.0}, "one profile");
}

// Profiles of one band over all of [0, 1] each (a single-band stroke's) skip
// the merge and the resampling: the table must be, bit for bit, the one they
// make, zeros' signs and NaNs included.
TEST(PieceProfileTables, WholeBandsAsMergedAndResampled) {
    const double nan = std::nan("");
    const ColourValue c1(0.1, 0.7, 0.3), c2(0.9, 0.2, 0.65), z(-0.0, 0.0, -0.0);
    const OpacityValue o1(0.35), o2(0.8);
    struct Case {
        const char* name;
        ColourRegion a_c, b_c;
        OpacityRegion a_o, b_o;
        double start = 0.0;  // the profiles' first breakpoint
    } cases[] = {
        {"flat, one colour", ColourRegion(c1, c1), ColourRegion(c1, c1), OpacityRegion(o1, o1), OpacityRegion(o1, o1)},
        {"flat, two colours", ColourRegion(c1, c1), ColourRegion(c2, c2), OpacityRegion(o1, o1), OpacityRegion(o2, o2)},
        {"ramps", ColourRegion(c1, c2), ColourRegion(c2, c1), OpacityRegion(o1, o2), OpacityRegion(o2, o2)},
        {"signed zeros", ColourRegion(z, z), ColourRegion(z, c1), OpacityRegion(OpacityValue(-0.0), o1),
         OpacityRegion(OpacityValue(-0.0), OpacityValue(-0.0))},
        {"not a number", ColourRegion(ColourValue(nan, 0.5, 0.5), c1), ColourRegion(c1, c1),
         OpacityRegion(o1, OpacityValue(nan)), OpacityRegion(o1, o1)},
        {"a ramp flatter than the tolerance", ColourRegion(c1, c1 + ColourValue(3e-6, 0.0, 0.0)),
         ColourRegion(c1, c1), OpacityRegion(o1, o1), OpacityRegion(o1, OpacityValue(o1.opacity + 3e-6))},
        {"a negative zero first breakpoint", ColourRegion(c1, c2), ColourRegion(c2, c2), OpacityRegion(o1, o2),
         OpacityRegion(o2, o1), -0.0},
    };
    for (const Case& c : cases) {
        // A start of -0.0 compares equal to 0, so the profile still covers the whole width,
        // although its bits differ from those of an ordinary start.
        const double bp[] = {c.start, 1.0};
        // With a region count of 1, the address of a single region serves as the array.
        const ColourLProfile ca(1, bp, &c.a_c), cb(1, bp, &c.b_c);
        const OpacityLProfile oa(1, bp, &c.a_o), ob(1, bp, &c.b_o);
        const std::initializer_list<double> at = {0.0, 0.3, 1.0, -0.0, 0.5, 2.0, 0.7};
        // The Merged tag asks for the general way of merging and resampling, which makes want the
        // reference. Without the tag the table is free to take the short way for whole bands.
        PieceProfileTable got(ca, cb, oa, ob), want(ca, cb, oa, ob, PieceProfileTable::Merged{});
        // The loop runs up to and including the band count, as there is one more breakpoint than
        // bands. These are compared by value, so a first breakpoint of -0.0 passes as equal to
        // 0.0.
        for (int k = 0; k <= want.band_count(); ++k) EXPECT_EQ(got.breakpoint(k), want.breakpoint(k)) << c.name;
        expect_same_samples(got, want, at, c.name);
        // One bead's profiles on both sides, as a cap's table has them.
        PieceProfileTable one(ca, ca, oa, oa), one_merged(ca, ca, oa, oa, PieceProfileTable::Merged{});
        expect_same_samples(one, one_merged, at, std::string(c.name) + ", one bead");
    }
}

// The table of two beads' profiles blended at f0 and f1 must be, bit for bit,
// the table of the blends the profiles make themselves (a copy of a scaled by
// 1 - f, b scaled by f added), whether or not the beads share breakpoints.
TEST(PieceProfileTables, BlendedBeadsMatchTheProfilesOwnBlends) {
    const ColourValue c1(0.1, 0.7, 0.3), c2(0.9, 0.2, 0.65), c3(1.0 / 3.0, 0.55, 0.05);
    const OpacityValue o1(0.35), o2(0.8), o3(1.0 / 7.0);
    // The fractions f0 and f1 say how much of b is mixed into a for the table's first and second
    // side: 0 is all a, and 1 is all b.
    struct Case {
        const char* name;
        std::vector<double> a_bp, b_bp;
        std::vector<ColourRegion> a_c, b_c;
        std::vector<OpacityRegion> a_o, b_o;
        double f0, f1;
        std::vector<double> b_o_bp = {};  // the second opacities' breakpoints, when not b_bp
    } cases[] = {
        {"one flat band each", {0.0, 1.0}, {0.0, 1.0}, {ColourRegion(c1, c1)}, {ColourRegion(c1, c1)},
         {OpacityRegion(o1, o1)}, {OpacityRegion(o1, o1)}, 0.3, 1.0 / 3.0},
        {"ramps on shared breakpoints", {0.0, 0.4, 1.0}, {0.0, 0.4, 1.0},
         {ColourRegion(c1, c2), ColourRegion(c2, c3)}, {ColourRegion(c3, c1), ColourRegion(c2, c2)},
         {OpacityRegion(o1, o2), OpacityRegion(o2, o3)}, {OpacityRegion(o3, o1), OpacityRegion(o2, o2)}, 0.0, 0.71},
        {"a blend flatter than the tolerance", {0.0, 1.0}, {0.0, 1.0},
         {ColourRegion(c1, c1 + ColourValue(3e-6, 0.0, 0.0))}, {ColourRegion(c1, c1)},
         {OpacityRegion(o1, OpacityValue(o1.opacity + 3e-6))}, {OpacityRegion(o1, o1)}, 0.75, 0.9},
        {"different breakpoints", {0.0, 1.0}, {0.0, 0.3, 1.0}, {ColourRegion(c1, c3)},
         {ColourRegion(c2, c2), ColourRegion(c3, c1)}, {OpacityRegion(o1, o3)},
         {OpacityRegion(o2, o2), OpacityRegion(o1, o2)}, 0.2, 0.6},
        {"colours on shared breakpoints, opacities not", {0.0, 0.4, 1.0}, {0.0, 0.4, 1.0},
         {ColourRegion(c1, c2), ColourRegion(c2, c3)}, {ColourRegion(c3, c1), ColourRegion(c2, c2)},
         {OpacityRegion(o1, o2), OpacityRegion(o2, o3)}, {OpacityRegion(o3, o3), OpacityRegion(o1, o2)}, 0.3, 0.8,
         {0.0, 0.7, 1.0}},
        // Ramps on both sides, each cut where the other has a breakpoint, one shared.
        {"interleaved breakpoints", {0.0, 0.25, 0.6, 1.0}, {0.0, 0.4, 0.6, 0.9, 1.0},
         {ColourRegion(c1, c2), ColourRegion(c3, c3), ColourRegion(c2, c1)},
         {ColourRegion(c2, c3), ColourRegion(c1, c1), ColourRegion(c3, c2), ColourRegion(c1, c3)},
         {OpacityRegion(o1, o2), OpacityRegion(o3, o3), OpacityRegion(o2, o1)},
         {OpacityRegion(o2, o3), OpacityRegion(o1, o1), OpacityRegion(o3, o2), OpacityRegion(o1, o3)}, 1.0 / 3.0,
         0.9},
        // Cut at 0.35 of 0.6, a's cut lies at 0.35000000000000003.
        {"a cut whose place rounds", {0.0, 0.6, 1.0}, {0.0, 0.35, 1.0}, {ColourRegion(c1, c2), ColourRegion(c3, c1)},
         {ColourRegion(c2, c3), ColourRegion(c1, c1)}, {OpacityRegion(o1, o2), OpacityRegion(o3, o3)},
         {OpacityRegion(o2, o3), OpacityRegion(o1, o1)}, 0.25, 0.5},
        // Cuts at thirds and tenths, whose parameters round.
        {"cuts that round", {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}, {0.0, 0.1, 0.7, 1.0},
         {ColourRegion(c1, c3), ColourRegion(c2, c1), ColourRegion(c3, c2)},
         {ColourRegion(c3, c1), ColourRegion(c2, c2), ColourRegion(c1, c2)},
         {OpacityRegion(o3, o2), OpacityRegion(o1, o3), OpacityRegion(o2, o2)},
         {OpacityRegion(o1, o1), OpacityRegion(o2, o3), OpacityRegion(o3, o1)}, 0.0, 1.0},
        {"one region against four", {0.0, 1.0}, {0.0, 0.2, 0.5, 0.55, 1.0}, {ColourRegion(c2, c1)},
         {ColourRegion(c1, c3), ColourRegion(c3, c3), ColourRegion(c2, c1), ColourRegion(c1, c2)},
         {OpacityRegion(o2, o2)}, {OpacityRegion(o1, o3), OpacityRegion(o3, o3), OpacityRegion(o2, o1),
                                   OpacityRegion(o1, o2)}, 0.45, 0.55},
    };
    // Takes a by value, so the caller's profile is not scaled and can be blended again at another
    // f. Scaling comes first and adding second, and the table under test has to match that
    // rounding. In the case flatter than the tolerance, a red delta of 3e-6 blended at 0.75 with a
    // flat region shrinks to 7.5e-7.
    const auto blend = [](auto a, const auto& b, double f) {
        a *= 1.0 - f;
        a.add_scaled(b, f);
        return a;
    };
    for (const Case& c : cases) {
        const int na = static_cast<int>(c.a_c.size()), nb = static_cast<int>(c.b_c.size());
        const ColourLProfile ca(na, c.a_bp.data(), c.a_c.data()), cb(nb, c.b_bp.data(), c.b_c.data());
        // The choice is between two vectors of the case itself, so no temporary copy is made and
        // the pointer handed over stays valid while the case does.
        const OpacityLProfile oa(na, c.a_bp.data(), c.a_o.data()),
            ob(nb, (c.b_o_bp.empty() ? c.b_bp : c.b_o_bp).data(), c.b_o.data());
        // The one constructor call does the two blends and the merge. In the case with f0 = 0.2
        // and f1 = 0.6, sampling at 0.3 stands for 0.2 + 0.3 * (0.6 - 0.2) = 0.32 of b.
        PieceProfileTable got(ca, cb, oa, ob, c.f0, c.f1);
        PieceProfileTable want(blend(ca, cb, c.f0), blend(ca, cb, c.f1), blend(oa, ob, c.f0), blend(oa, ob, c.f1));
        // Checked here as well as in the helper, because the breakpoints are read first and must
        // not be asked for beyond the end of a shorter table.
        ASSERT_EQ(got.band_count(), want.band_count()) << c.name;
        for (int k = 0; k <= got.band_count(); ++k) EXPECT_EQ(got.breakpoint(k), want.breakpoint(k)) << c.name;
        expect_same_samples(got, want, {0.0, 0.3, 1.0}, c.name);
    }
}

// Keeps what it is given.
class QuadSink : public ListImager {
public:
    // The base is constructed before settings_, so it receives just an address here. The settings
    // hold no values until the member's own initialiser has run.
    QuadSink() : ListImager(&settings_) {}
    // Accepts the primitive without building a scanner, since the tests inspect the quads and
    // never render a row.
    bool make_scanner(ImagePrimitive&) override { return true; }
    // Takes ownership of the quad, which then lives as long as the sink. Quads stay in the order
    // they were emitted, and tests rely on that when they look one up by band.
    void add_primitive(ImagePrimitive* p) override { quads.emplace_back(dynamic_cast<QuadPrimitive*>(p)); }
    ImagerSettings settings_{16, 16, 1, 1.0, 0};
    std::vector<std::unique_ptr<QuadPrimitive>> quads;
};

// Twice the signed area of the quad, its sign giving the direction the corners run in; the
// remainder by 4 joins the last corner to the first. For (0,0), (0,2), (2,2), (2,0) the terms are
// 0, -4, -4 and 0, a sum of -8 for an area of 4.
double shoelace(const QuadPrimitive& q) {
    double s = 0.0;
    for (int i = 0; i < 4; ++i) s += q.corner[i].x * q.corner[(i + 1) % 4].y - q.corner[(i + 1) % 4].x * q.corner[i].y;
    return s;
}

// Looks at the corners in any order, since a quad may be stored reversed, and allows 1e-12 because
// a crossing point is computed and may be off by rounding.
bool has_corner(const QuadPrimitive& q, const Vector2& p) {
    for (const QuadCorner& c : q.corner)
        if (Vector2(c.x, c.y).distance_to(p) < 1e-12) return true;
    return false;
}

// t sampled over the whole piece, its bands between the sections x = 0 and x = 8, 4 wide.
void emit_unit_band(QuadSink& sink, PieceProfileTable& t) {
    // The two samples fill both sides of the table: the values at 0 become the previous ones, used
    // on the start section, when the sample at 1 becomes current for the end section.
    t.sample(0.0);
    t.sample(1.0);
    StrokeBands b;
    // The points go section by section: both ends of the start section, then both ends of the end
    // section. The first point of each pair lies on the profile's edge 0 and the second on its
    // edge 1.
    b.emit(sink, t, Vector2(0, 0), Vector2(0, 4), Vector2(8, 0), Vector2(8, 4));
}

TEST(StrokeBands, QuadsAreStoredWithANonNegativeShoelaceSum) {
    // Corner i carries red i / 4 and opacity (i + 1) / 10, so each value can be followed.
    const QuadColour col[4] = {{0.0, 0, 0}, {0.25, 0, 0}, {0.5, 0, 0}, {0.75, 0, 0}};
    const QuadOpacity op[4] = {{0.1}, {0.2}, {0.3}, {0.4}};
    struct Case {
        QuadCorner corners[4];
        bool reversed;
    } cases[] = {
        {{{0, 0}, {0, 2}, {2, 2}, {2, 0}}, true},   // negative sum: stored corner 3 first
        {{{2, 0}, {2, 2}, {0, 2}, {0, 0}}, false},  // non-negative: kept as given
        {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}, false},  // no area
    };
    for (const Case& c : cases) {
        for (const int kind : {kFlatQuad, kShadedQuad}) {
            std::unique_ptr<QuadPrimitive> q(make_band_quad(kind, c.corners, col, op));
            ASSERT_TRUE(q);
            EXPECT_EQ(q->kind(), kind);
            EXPECT_GE(shoelace(*q), 0.0);
            for (int i = 0; i < 4; ++i) {
                // Reversing the corners turns the sum's sign round, here from -8 to 8. Colour and
                // opacity must move along with their corner: in the first case stored corner 0 is
                // (2,0) and has to bring red 0.75 and opacity 0.4 with it.
                const int from = c.reversed ? 3 - i : i;
                EXPECT_EQ(q->corner[i].x, c.corners[from].x) << i;
                EXPECT_EQ(q->corner[i].y, c.corners[from].y) << i;
                EXPECT_EQ(q->colour[i].red, col[from].red) << i;
                EXPECT_EQ(q->opacity[i].opacity, op[from].opacity) << i;
            }
            // Top and bottom are found on the stored corners.
            for (int i = 0; i < 4; ++i) {
                // Both are indices into the corners as stored, with y growing from top to bottom.
                // Corners may tie, and in the shape with no area they all do, so the test asks for
                // no lower and no higher corner rather than for a certain index.
                EXPECT_LE(q->corner[q->top].y, q->corner[i].y);
                EXPECT_GE(q->corner[q->bottom].y, q->corner[i].y);
            }
        }
    }
}

// A band quad takes its corners' finiteness from its shoelace sum where that
// is finite: it must come out as a quad made the general way from the same
// corners in the stored order, whatever coordinate is out of range or huge.
TEST(StrokeBands, BandQuadsKnowTheirFiniteCornersAsTheGeneralQuad) {
    const QuadColour col[4] = {{0.0, 0, 0}, {0.25, 0, 0}, {0.5, 0, 0}, {0.75, 0, 0}};
    const QuadOpacity op[4] = {{0.1}, {0.2}, {0.3}, {0.4}};
    const double inf = std::numeric_limits<double>::infinity();
    // A finite sum proves the corners finite, but a sum that is not finite proves nothing. In the
    // last shape 1e300 * 1e300 already overflows to infinity although each coordinate is a finite
    // number, so the corners have to be looked at one by one.
    const QuadCorner shapes[][4] = {
        {{0, 0}, {0, 2}, {2, 2}, {2, 0}},  // anticlockwise: reversed
        {{2, 0}, {2, 2}, {0, 2}, {0, 0}},  // kept
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},  // zeros: an infinite coordinate meets a zero factor
        {{1e300, 1e300}, {-1e300, 1e300}, {-1e300, -1e300}, {1e300, -1e300}},  // finite, the sum overflowing
    };
    for (const auto& shape : shapes) {
        // The last two values are finite and must not be reported otherwise. With 1e308, a product
        // with a 2 from the small shapes exceeds the range of a double, while the coordinate
        // itself does not.
        for (const double bad : {std::nan(""), inf, -inf, 1e308, 0.5}) {
            // The value -1 leaves the shape as it is, and 0 to 7 choose one coordinate: half of it
            // is the corner, and an odd number means y. So 5 replaces the y of corner 2.
            for (int at = -1; at < 8; ++at) {
                QuadCorner c[4] = {shape[0], shape[1], shape[2], shape[3]};
                if (at >= 0) (at % 2 ? c[at / 2].y : c[at / 2].x) = bad;
                for (const int kind : {kFlatQuad, kShadedQuad}) {
                    std::unique_ptr<QuadPrimitive> q(make_band_quad(kind, c, col, op));
                    ASSERT_TRUE(q);
                    Vector2 stored[4];
                    // The general quad is built from the corners in stored order, not as given,
                    // because top and bottom are indices and a reversal would shift them.
                    for (int i = 0; i < 4; ++i) stored[i] = Vector2(q->corner[i].x, q->corner[i].y);
                    const QuadPrimitive general(kind, stored, q->colour, q->opacity);
                    EXPECT_EQ(q->finite, general.finite) << bad << " at " << at;
                    EXPECT_EQ(q->top, general.top) << bad << " at " << at;
                    EXPECT_EQ(q->bottom, general.bottom) << bad << " at " << at;
                }
            }
        }
    }
}

TEST(StrokeBands, ARampGivesOneShadedQuadDarkOnTheFirstEdge) {
    const ColourLProfile ramp = colours({0.0, 1.0}, {ColourRegion(kBlack, kWhite)});
    // The same ramp on both sides makes the band constant along the stroke, yet it still changes
    // across its width, so a flat quad could not show it.
    PieceProfileTable t(ramp, ramp, kOpaque, kOpaque);
    QuadSink sink;
    emit_unit_band(sink, t);
    ASSERT_EQ(sink.quads.size(), 1u);
    const QuadPrimitive& q = *sink.quads[0];
    EXPECT_EQ(q.kind(), kShadedQuad);
    // The expected red is chosen by the corner's position, not its index, so the check holds
    // whichever way round the quad was stored.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.colour[i].red, q.corner[i].y == 0.0 ? 0.0 : 1.0) << i;
}

// Constant bands of their own colours and opacities, emitted either way round
// (so that the quads are stored reversed or not): every corner of a band's
// flat quad carries that band's values, none left from the band before.
TEST(StrokeBands, ConstantBandsCarryTheirOwnValuesAtEveryCorner) {
    const ColourLProfile bands = colours({0.0, 0.25, 0.5, 1.0}, {ColourRegion(kBlack, kBlack), ColourRegion(kGrey, kGrey),
                                                                 ColourRegion(kWhite, kWhite)});
    const double bp[4] = {0.0, 0.25, 0.5, 1.0};
    const OpacityRegion ops[3] = {OpacityRegion(OpacityValue(0.2), OpacityValue(0.2)),
                                  OpacityRegion(OpacityValue(0.5), OpacityValue(0.5)),
                                  OpacityRegion(OpacityValue(0.9), OpacityValue(0.9))};
    const OpacityLProfile opacities(3, bp, ops);
    const double reds[3] = {0.0, 0.5, 1.0}, alphas[3] = {0.2, 0.5, 0.9};
    // Turning the second edge to y = -4 reverses the direction the corners run in, so the two
    // passes between them cover a reversed quad and one kept as given.
    for (const bool flipped : {false, true}) {
        PieceProfileTable t(bands, bands, opacities, opacities);
        t.sample(0.0);
        t.sample(1.0);
        QuadSink sink;
        StrokeBands b;
        const Vector2 s0(0, 0), s1(0, flipped ? -4 : 4), e0(8, 0), e1(8, flipped ? -4 : 4);
        b.emit(sink, t, s0, s1, e0, e1);
        // One quad per band, in band order, which is what lets the loop below use k for both.
        ASSERT_EQ(sink.quads.size(), 3u) << flipped;
        for (size_t k = 0; k < 3; ++k) {
            const QuadPrimitive& q = *sink.quads[k];
            EXPECT_EQ(q.kind(), kFlatQuad) << flipped << " band " << k;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(q.colour[i].red, reds[k]) << flipped << " band " << k << " corner " << i;
                EXPECT_EQ(q.opacity[i].opacity, alphas[k]) << flipped << " band " << k << " corner " << i;
            }
        }
    }
    // Crossed sections cut the bands into triangles, each flat with its band's own values at every corner.
    PieceProfileTable t(bands, bands, opacities, opacities);
    t.sample(0.0);
    t.sample(1.0);
    QuadSink sink;
    StrokeBands b;
    // The sections run from (0,0) to (4,4) and from (0,4) to (4,0), so they meet at (2,2).
    b.emit(sink, t, Vector2(0, 0), Vector2(4, 4), Vector2(0, 4), Vector2(4, 0));
    ASSERT_TRUE(b.twisted());
    ASSERT_GT(sink.quads.size(), 3u);
    for (size_t n = 0; n < sink.quads.size(); ++n) {
        const QuadPrimitive& q = *sink.quads[n];
        EXPECT_EQ(q.kind(), kFlatQuad) << "quad " << n;
        // Cutting gives more quads than bands, so a quad's place in the list no longer tells its
        // band. It is found from corner 0, where red and opacity must belong to the same band: red
        // 0.5 with opacity 0.2 would mix two bands and leave -1.
        int band = -1;
        for (int k = 0; k < 3; ++k)
            if (q.colour[0].red == reds[k] && q.opacity[0].opacity == alphas[k]) band = k;
        ASSERT_GE(band, 0) << "quad " << n << " red " << q.colour[0].red << " opacity " << q.opacity[0].opacity;
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(q.colour[i].red, reds[band]) << "quad " << n << " corner " << i;
            EXPECT_EQ(q.colour[i].green, q.colour[0].green) << "quad " << n << " corner " << i;
            EXPECT_EQ(q.opacity[i].opacity, alphas[band]) << "quad " << n << " corner " << i;
        }
    }
}

// Every quad made, flat or shaded, either way round, whole or cut at a
// crossing, carries the matte and invert flag the bands were given.
TEST(StrokeBands, EveryQuadTakesTheBandsMatte) {
    // Nothing is rendered, so the matte needs no rows; its address is all the test compares.
    struct NoMatte : ImagerMatte {
        const QORPixelRow* matte_row(int) const override { return nullptr; }
    } matte;
    const double bp[2] = {0.0, 1.0};
    const struct Case {
        // The first point of the start section is the origin in each case, so just the other three
        // are listed. In the crossed cases the sections are the two diagonals of a 4 by 4 square.
        const char* name;
        ColourRegion colour;
        Vector2 s1, e0, e1;
    } cases[] = {
        {"flat", ColourRegion(kGrey, kGrey), Vector2(0, 4), Vector2(8, 0), Vector2(8, 4)},
        {"flat, flipped", ColourRegion(kGrey, kGrey), Vector2(0, -4), Vector2(8, 0), Vector2(8, -4)},
        {"flat, crossed", ColourRegion(kGrey, kGrey), Vector2(4, 4), Vector2(0, 4), Vector2(4, 0)},
        {"shaded", ColourRegion(kBlack, kWhite), Vector2(0, 4), Vector2(8, 0), Vector2(8, 4)},
        {"shaded, flipped", ColourRegion(kBlack, kWhite), Vector2(0, -4), Vector2(8, 0), Vector2(8, -4)},
        {"shaded, crossed", ColourRegion(kBlack, kWhite), Vector2(4, 4), Vector2(0, 4), Vector2(4, 0)},
    };
    for (const Case& c : cases) {
        const ColourLProfile cp = colours({0.0, 1.0}, {c.colour});
        const OpacityRegion o(OpacityValue(0.5), OpacityValue(0.5));
        const OpacityLProfile op(1, bp, &o);
        PieceProfileTable t(cp, cp, op, op);
        t.sample(0.0);
        t.sample(1.0);
        QuadSink sink;
        StrokeBands b;
        // Has to come before emit, because that is where the quads are made and given their matte.
        b.set_matte(&matte, 0);
        b.emit(sink, t, Vector2(0, 0), c.s1, c.e0, c.e1);
        ASSERT_FALSE(sink.quads.empty()) << c.name;
        for (const auto& q : sink.quads) {
            EXPECT_EQ(q->matte, &matte) << c.name;
            EXPECT_EQ(q->invert, 0) << c.name;
        }
    }
}

// A shaded band takes the previous profiles on its start section and the
// current ones on its end section, each region's start value on the first
// edge and its end value on the second, colour and opacity alike.
TEST(StrokeBands, ShadedBandsTakeStartAndEndValuesAtTheirCorners) {
    const double bp[2] = {0.0, 1.0};
    const OpacityRegion o0(OpacityValue(0.2), OpacityValue(0.4)), o1(OpacityValue(0.6), OpacityValue(1.0));
    // The first bead goes from red 0 to 0.5 and opacity 0.2 to 0.4, the second from red 0.5 to 1
    // and opacity 0.6 to 1, so the four corners have four different opacities.
    PieceProfileTable t(colours({0.0, 1.0}, {ColourRegion(kBlack, kGrey)}),
                        colours({0.0, 1.0}, {ColourRegion(kGrey, kWhite)}), OpacityLProfile(1, bp, &o0),
                        OpacityLProfile(1, bp, &o1));
    QuadSink sink;
    emit_unit_band(sink, t);
    ASSERT_EQ(sink.quads.size(), 1u);
    const QuadPrimitive& q = *sink.quads[0];
    EXPECT_EQ(q.kind(), kShadedQuad);
    for (int i = 0; i < 4; ++i) {
        // A corner's place says which values it needs: x tells the section and y the edge. Corner
        // (8,0) must have red 0.5 and opacity 0.6, and corner (0,4) red 0.5 and opacity 0.4. Red
        // alone could not tell these two apart, but opacity does.
        const bool current = q.corner[i].x != 0.0, end = q.corner[i].y != 0.0;
        const double red = current ? (end ? 1.0 : 0.5) : (end ? 0.5 : 0.0);
        const double opacity = current ? (end ? 1.0 : 0.6) : (end ? 0.4 : 0.2);
        // A small tolerance is needed because an end value is its start plus a delta, and 0.6 +
        // (1.0 - 0.6) may round.
        EXPECT_NEAR(q.colour[i].red, red, 1e-12) << i;
        EXPECT_NEAR(q.colour[i].blue, red, 1e-12) << i;
        EXPECT_NEAR(q.opacity[i].opacity, opacity, 1e-12) << i;
    }
}

TEST(StrokeBands, CrossedSectionsGiveTwoTriangles) {
    const ColourLProfile grey(kGrey);
    PieceProfileTable t(grey, grey, kOpaque, kOpaque);
    t.sample(0.0);
    t.sample(1.0);
    const Vector2 s0(0, 0), s1(2, 2), e0(0, 2), e1(2, 0);
    QuadSink sink;
    StrokeBands b;
    b.emit(sink, t, s0, s1, e0, e1);
    // The crossing is read next and has a meaning only for sections that cross, so the test stops
    // here if they do not.
    ASSERT_TRUE(b.twisted());
    EXPECT_NEAR(b.crossing().x, 1.0, 1e-12);
    EXPECT_NEAR(b.crossing().y, 1.0, 1e-12);
    ASSERT_EQ(sink.quads.size(), 2u);
    const Vector2 x(1, 1);
    // The first triangle joins the starts of both sections to the crossing, the second their far
    // ends. A quad has four corners, so a triangle stored as one repeats a point, and the test
    // asks which points occur rather than where.
    EXPECT_TRUE(has_corner(*sink.quads[0], s0) && has_corner(*sink.quads[0], e0) && has_corner(*sink.quads[0], x));
    EXPECT_TRUE(has_corner(*sink.quads[1], e1) && has_corner(*sink.quads[1], s1) && has_corner(*sink.quads[1], x));
    for (const auto& q : sink.quads) EXPECT_EQ(q->kind(), kFlatQuad);

    // Parallel sections never twist.
    QuadSink straight;
    // Reuses the emitter that has just met a crossing, so twisted() must describe the latest emit
    // and not keep the earlier answer. A fresh sink keeps the two triangles out of the count.
    b.emit(straight, t, Vector2(0, 0), Vector2(0, 2), Vector2(3, 0), Vector2(3, 2));
    EXPECT_FALSE(b.twisted());
    EXPECT_EQ(straight.quads.size(), 1u);
}

}  // namespace
