/*
 * Draws an outline twice, once as regions bounded by curve edges on an attached fill and once as a
 * plain fill of closed curves, and counts the pixels that differ. Each case pairs a callback that
 * builds the regions with the curves that trace the same area. Both fills get the same colour and
 * opacity and go through the same render helper, so the count must be exactly zero, with no
 * tolerance.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "AttachFill.h"
#include "Fill.h"
#include "FillRegion.h"
#include "ImagerTestSupport.h"
#include "PaintTestSupport.h"

namespace {

using namespace painttest;

SetKnot* knot(const SetSquidge* c, int i) { return static_cast<SetKnot*>(knot_of(*c, i)); }

imager_test::Frame draw(PaintOb& p, bool aa, bool sixteen) {
    return imager_test::render(24, 24, aa, sixteen, [&](ImagerDriver& d) {
        d.set_view(Matrix33());
        p.image(d.imager());
    });
}

// The empty ends make the single edge span the entire curve. The region is not freed here: each
// caller passes it straight to add_region.
FillRegion* whole(SetSquidge* c, int direction = 1, int composition = 1, bool invert = false) {
    auto* r = new FillRegion;
    EXPECT_TRUE(r->add_edge(new RegionEdge(c, {}, {}, direction)));
    r->set_composition(composition);
    r->set_inverted(invert);
    return r;
}

// An attached fill paints the pixels a plain fill paints on the same outline.
TEST(AttachFillPixels, EqualToAFillOnTheSameOutline) {
    CurveSet cs;
    // The quarter-pixel offsets put the sides off whole coordinates, and m is the midpoint of a
    // and b: (1.25 + 21.25) / 2 = 11.25.
    const double a = 1.25, b = 21.25, m = 11.25;
    SetSquidge* square = cs.add({{a, a}, {b, a}, {b, b}, {a, b}}, true);
    SetSquidge* across = cs.add({{m, a}, {m, b}});
    SetSquidge* hole = cs.add({{5.5, 5.5}, {9.5, 5.5}, {9.5, 9.5}, {5.5, 9.5}}, true);
    SetSquidge* right = cs.add({{m, a}, {b, a}, {b, b}, {m, b}}, true);
    // A closed curve with round sides: the same cubics flattened either way.
    SetSquidge* round = cs.add({}, false);
    // Each knot takes its point, then its incoming and outgoing handles. Closing comes last, so
    // that the final side joins the fourth knot back to the first.
    round->append(round->make_knot({12, 2}, {6, 2}, {18, 2}));
    round->append(round->make_knot({22, 12}, {22, 6}, {22, 18}));
    round->append(round->make_knot({12, 22}, {18, 22}, {6, 22}));
    round->append(round->make_knot({2, 12}, {2, 18}, {2, 6}));
    round->set_closed();

    struct Case {
        const char* name;
        std::function<void(AttachFill&)> regions;
        std::vector<SetSquidge*> fill_curves;
    } cases[] = {
        {"one whole curve", [&](AttachFill& f) { f.add_region(whole(round)); }, {round}},
        {"one whole curve walked backwards", [&](AttachFill& f) { f.add_region(whole(round, -1)); }, {round}},
        {"stretches of two curves between beads",
         [&](AttachFill& f) {
             auto* r = new FillRegion;
             // Halfway along the square's first and third sides x is 11.25, so the beads lie on
             // the two knots of the dividing line. The first edge goes round the right half and
             // the second returns up the line, hence its -1.
             auto* b0 = static_cast<SetBead*>(bead_on(*square, 0, 0.5));
             auto* b1 = static_cast<SetBead*>(bead_on(*square, 2, 0.5));
             EXPECT_TRUE(r->add_edge(new RegionEdge(square, {b0, knot(across, 0)}, {b1, knot(across, 1)})));
             EXPECT_TRUE(r->add_edge(new RegionEdge(across, {nullptr, knot(across, 1)}, {nullptr, knot(across, 0)}, -1)));
             EXPECT_TRUE(r->is_closed());
             f.add_region(r);
         },
         {right}},
        {"a region cut out of another",
         [&](AttachFill& f) {
             f.add_region(whole(square));
             f.add_region(whole(hole, 1, 2, true));
         },
         {square, hole}},
    };
    for (const Case& c : cases) {
        AttachFill attached(ColourValue(0.25, 0.5, 1.0), OpacityValue(0.75));
        c.regions(attached);
        Fill plain(static_cast<int>(c.fill_curves.size()), c.fill_curves.data(), ColourValue(0.25, 0.5, 1.0),
                   OpacityValue(0.75));
        for (bool aa : {true, false})
            for (bool sixteen : {false, true}) {
                const imager_test::Frame want = draw(plain, aa, sixteen), got = draw(attached, aa, sixteen);
                // Two blank frames would also match, so the plain fill must first be seen to paint
                // something.
                EXPECT_GT(want.alpha_sum(), 10.0) << c.name;
                int differ = 0;
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 24; ++x) {
                        const RGBAPixel16 p = want.at(x, y), q = got.at(x, y);
                        // Adds one per pixel, however many of its channels differ.
                        differ += p.red != q.red || p.green != q.green || p.blue != q.blue || p.alpha != q.alpha;
                    }
                EXPECT_EQ(differ, 0) << c.name << (aa ? " anti-aliased" : " point-sampled") << (sixteen ? " 16" : " 8");
            }
    }
}

}  // namespace
