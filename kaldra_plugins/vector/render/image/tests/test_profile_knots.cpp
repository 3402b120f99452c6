// Profile-editor knots against profiles, and the colour strip's pixels.
#include <gtest/gtest.h>

#include <vector>

#include "ProfileColourStrip.h"
#include "ProfileKnots.h"
#include "QORPixmap.h"

namespace {

// Checks the passage between profiles and the knots that edit them, the dragging of those knots,
// and the pixels and drops of a colour strip. A profile is loaded into a graph, its knots are
// walked from first() through next(), and a build call turns them back into a profile. A stub
// editor holds the profiles that the graph and the strip work on, and counts what they report. The
// helper here needs one more breakpoint than it has regions.
ColourLProfile colour_profile(std::vector<double> bp, std::vector<std::pair<ColourValue, ColourValue>> ends) {
    std::vector<ColourRegion> r;
    for (auto& [a, b] : ends) r.emplace_back(a, b);
    return ColourLProfile(static_cast<int>(r.size()), bp.data(), r.data());
}

// The distance answered is the given y itself, so a test chooses directly how far from the graph a
// drag ends.
struct Editor : ProfileEditor {
    ColourLProfile colour;
    OpacityLProfile opacity;
    int changes = 0, redraws = 0;
    bool is_active = true;
    bool active() const override { return is_active; }
    ColourLProfile* colour_profile() override { return &colour; }
    OpacityLProfile* opacity_profile() override { return &opacity; }
    void profile_changed() override { ++changes; }
    void redraw() override { ++redraws; }
    double distance_from_graph(double, double y) const override { return y; }
};

const ColourValue kRed(1, 0, 0), kBlue(0, 0, 1), kBlack(0, 0, 0), kWhite(1, 1, 1);

TEST(ProfileKnots, ColourProfilesLoadAsKnotsAndBuildBack) {
    struct Case {
        const char* what;
        ColourLProfile p;
        // A flat outer region gets no knot at its outer end, so "a jump" has just the split knot
        // at 0.5. A sloped one does, hence the 1.0 in "agreeing sides".
        std::vector<double> positions;
        std::vector<bool> split;
    } cases[] = {
        {"one flat region", ColourLProfile(kRed), {0.0}, {false}},
        {"black to white", colour_profile({0, 1}, {{kBlack, kWhite}}), {0.0, 1.0}, {false, false}},
        {"a jump", colour_profile({0, 0.5, 1}, {{kRed, kRed}, {kBlue, kBlue}}), {0.5}, {true}},
        {"agreeing sides", colour_profile({0, 0.5, 1}, {{kRed, kRed}, {ColourValue(1, 0.00005, 0), kBlue}}),
         {0.5, 1.0}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileGraph g(nullptr);
        g.load_colour_profile(c.p);
        // Must stop the test on a mismatch, since the loop below indexes the expected lists by
        // knot.
        ASSERT_EQ(g.count(), static_cast<int>(c.positions.size()));
        size_t i = 0;
        for (ProfileKnot* k = g.first(); k != nullptr; k = k->next(), ++i) {
            EXPECT_DOUBLE_EQ(k->position(), c.positions[i]);
            EXPECT_EQ(static_cast<ColourKnot*>(k)->split(), c.split[i]);
        }
        ColourLProfile back;
        ASSERT_TRUE(g.build_colour_profile(back));
        // Here the sides at 0.5 differ by 0.00005 in green and load as one unsplit knot, so that
        // difference is lost and equality is not asked for.
        if (std::string(c.what) != "agreeing sides") {
            EXPECT_TRUE(back == c.p);
        }
    }
}

TEST(ProfileKnots, OpacityKnotsBuildFlatAndSlopedRegions) {
    ProfileGraph g(nullptr);
    auto* a = new OpacityKnot(0.25, &g, false);
    a->set_value(0.2);
    auto* b = new OpacityKnot(0.75, &g, false);
    b->set_value(0.8);
    // The knot at 0.75 goes in before the one at 0.25, so the regions checked below rely on
    // sort().
    g.append(b);
    g.append(a);
    g.sort();
    OpacityLProfile p;
    ASSERT_TRUE(g.build_opacity_profile(p));
    ASSERT_EQ(p.count(), 3);
    const double bp[] = {0, 0.25, 0.75, 1};
    for (int i = 0; i <= 3; ++i) EXPECT_DOUBLE_EQ(p.breakpoint(i), bp[i]);
    EXPECT_TRUE(p.region_ref(0).flat);
    EXPECT_DOUBLE_EQ(p.region_ref(0).start_value().opacity, 0.2);
    EXPECT_FALSE(p.region_ref(1).flat);
    EXPECT_DOUBLE_EQ(p.region_ref(1).end_value().opacity, 0.8);
    EXPECT_TRUE(p.region_ref(2).flat);
    EXPECT_DOUBLE_EQ(p.region_ref(2).start_value().opacity, 0.8);
    // Loading clamps values and splits sides that differ.
    const double obp[] = {0, 0.5, 1};
    // 1.5 clamps to 1 and -1 to 0. The flat first region adds no knot at 0, which leaves a split
    // knot at 0.5 (1.0 left, 0.3 right) and one at 1.
    const OpacityRegion regions[] = {OpacityRegion(OpacityValue(1.5), OpacityValue(1.5)),
                                     OpacityRegion(OpacityValue(0.3), OpacityValue(-1))};
    ProfileGraph h(nullptr);
    h.load_opacity_profile(OpacityLProfile(2, obp, regions));
    ASSERT_EQ(h.count(), 2);
    auto* mid = static_cast<OpacityKnot*>(h.first());
    EXPECT_TRUE(mid->split());
    EXPECT_DOUBLE_EQ(mid->left(), 1.0);
    EXPECT_DOUBLE_EQ(mid->right(), 0.3);
    EXPECT_DOUBLE_EQ(static_cast<OpacityKnot*>(mid->next())->right(), 0.0);
}

TEST(ProfileKnots, DraggingOffRemovesAllButTheLastKnot) {
    Editor e;
    e.opacity = OpacityLProfile(OpacityValue(0.4));
    ProfileGraph g(&e);
    OpacityKnot* user = g.make_opacity_knot();
    g.append(user);
    auto* other = new OpacityKnot(1.0, &g, false);
    g.append(other);
    // Inactive editors refuse presses.
    e.is_active = false;
    EXPECT_FALSE(user->press());
    e.is_active = true;
    ASSERT_TRUE(user->press());
    // A distance of 2 keeps the knot on the graph and moves it; the 30 used further down takes it
    // off.
    user->drag(0.6, 2);
    EXPECT_TRUE(user->release());
    EXPECT_DOUBLE_EQ(user->position(), 0.6);
    EXPECT_DOUBLE_EQ(user->left(), 0.4);  // read from the profile once
    EXPECT_FALSE(user->made_by_user());
    EXPECT_EQ(g.first(), user);
    other->press();
    other->drag(0.2, 30);
    other->release();
    EXPECT_EQ(g.count(), 1);
    // A knot dragged off has left the graph but is not freed by it, so the test deletes it.
    delete other;
    user->press();
    // The last knot can't be dragged off: it stays in the graph, and at 0.6 rather than 0.1.
    user->drag(0.1, 30);
    user->release();
    EXPECT_EQ(g.count(), 1);
    EXPECT_DOUBLE_EQ(user->position(), 0.6);
}

TEST(ColourStrips, BitmapsRegionsAndDrops) {
    // At 100 pixels wide the break at 0.5 gives pixels 0 to 49 to the first region and 50 to 99 to
    // the second. Both ends of a region are reached exactly, so pixel 49 is full white and pixel
    // 50 pure red.
    const ColourLProfile two = colour_profile({0, 0.5, 1}, {{kBlack, kWhite}, {kRed, kBlue}});
    auto pm = ProfileColourStrip::build_bitmap(two, 100, 3);
    ASSERT_NE(pm, nullptr);
    const unsigned char* row = pm->data() + 2 * pm->bytes_per_row();
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[49 * 3], 255);
    EXPECT_EQ(row[25 * 3], 130);  // 25/49 of the way, rounded
    EXPECT_EQ(row[50 * 3], 255);
    EXPECT_EQ(row[50 * 3 + 2], 0);
    EXPECT_EQ(row[99 * 3 + 2], 255);
    // A region narrower than a pixel writes one pixel of its end colour; the
    // rest stays the background grey.
    const ColourLProfile thin = colour_profile({0, 0.001, 0.002}, {{kBlack, kBlack}, {kRed, kBlue}});
    auto t = ProfileColourStrip::build_bitmap(thin, 100, 1);
    EXPECT_EQ(t->data()[0], 0);
    EXPECT_EQ(t->data()[2], 255);  // the second region's end, blue, over the first
    EXPECT_EQ(t->data()[3], 170);
    EXPECT_EQ(ProfileColourStrip::build_bitmap(two, 0, 5), nullptr);

    Editor e;
    e.colour = two;
    ProfileColourStrip strip(QORRectangle(Vector2(10, 0), Vector2(110, 8)), &e);
    // The strip runs from x 10 to 110, so x 40 is 0.3 along and x 70 is 0.6, either side of the
    // break.
    EXPECT_EQ(strip.region_at(Vector2(40, 4)), 0);
    EXPECT_EQ(strip.region_at(Vector2(70, 4)), 1);
    struct Canvas : StripCanvas {
        int draws = 0;
        void draw_pixmap(const QORPixmap& p, double x, double) override {
            ++draws;
            EXPECT_EQ(p.width(), 100);
            EXPECT_EQ(x, 10);
        }
    } canvas;
    strip.draw(canvas);
    const QORPixmap* first = strip.bitmap();
    strip.draw(canvas);
    // The same pointer after a second draw shows that the bitmap is kept while the profile is
    // unchanged.
    EXPECT_EQ(strip.bitmap(), first);
    e.is_active = false;
    strip.draw(canvas);
    EXPECT_EQ(canvas.draws, 3);
    // The editor is still inactive, yet the drop replaces the whole profile with one flat region,
    // and reports one change and one redraw.
    strip.drop_colour(kRed);
    EXPECT_EQ(e.colour.count(), 1);
    EXPECT_TRUE(e.colour == ColourLProfile(kRed));
    EXPECT_EQ(e.changes, 1);
    EXPECT_EQ(e.redraws, 1);
}

}  // namespace
