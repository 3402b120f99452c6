/*
 * Tests fills whose outline is borrowed from drawn curves. A RegionEdge names a stretch of a curve
 * by a bead or knot at each end, a FillRegion chains edges into a ring by their shared knots, and
 * an AttachFill holds a list of regions with a colour and opacity. The tests build rings edge by
 * edge, then copy, remap, image and store them. The last part writes hand-linked records, good and
 * damaged, through both codecs to see which rings the reader accepts.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AttachFill.h"
#include "CapturedStderr.h"
#include "FillOutlinePrimitive.h"
#include "FillRegion.h"
#include "Imager.h"
#include "PaintTestSupport.h"

namespace {

using namespace painttest;
using roundtrip::Record;

// The cast is unchecked, so the curve must come from a CurveSet, whose knots are SetKnots.
SetKnot* knot(const SetSquidge* c, int i) { return static_cast<SetKnot*>(knot_of(*c, i)); }

// Curves whose knots join the edges of the test regions: the square S, the
// vertical C across it at x = 5 and the small square T inside S.
struct Drawing {
    Drawing() {
        s = cs.add({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        c = cs.add({{5, 0}, {5, 10}});
        t = cs.add({{2, 2}, {4, 2}, {4, 4}, {2, 4}}, true);
        v = cs.add({{6, 6}, {8, 6}, {8, 8}, {6, 8}}, true);
        // Halfway along segments 0 and 2 of S the beads sit at (5, 0) and (5, 10), exactly on the
        // two knots of C.
        b0 = static_cast<SetBead*>(bead_on(*s, 0, 0.5));
        b1 = static_cast<SetBead*>(bead_on(*s, 2, 0.5));
        // Ids are registered last, when the curves and beads all exist, since resolve later looks
        // these objects up by id.
        cs.register_ids();
    }
    // The right half of S: S from (5, 0) to (5, 10) between beads, back down C.
    FillRegion* half() {
        auto* r = new FillRegion;
        // C's knots are not on S, so each end also names a bead that places it on S. The knot is
        // what joins this edge to the next one.
        EXPECT_TRUE(r->add_edge(new RegionEdge(s, {b0, knot(c, 0)}, {b1, knot(c, 1)})));
        EXPECT_TRUE(r->add_edge(new RegionEdge(c, {nullptr, knot(c, 1)}, {nullptr, knot(c, 0)}, -1)));
        return r;
    }
    FillRegion* whole(SetSquidge* curve, int composition = 1, bool invert = false) {
        auto* r = new FillRegion;
        // Empty ends mean the whole closed curve, which is a complete ring on its own.
        EXPECT_TRUE(r->add_edge(new RegionEdge(curve, {}, {})));
        r->set_composition(composition);
        r->set_inverted(invert);
        return r;
    }
    CurveSet cs;
    SetSquidge *s, *c, *t, *v;
    SetBead *b0, *b1;
};

// Each segment's two ends, to a millionth.
using Ends = std::array<double, 4>;
std::vector<Ends> segments(const FillRegion& r) {
    // Rounding lets outlines be compared with ==: 4.9999999 and 5 both become 5. The inner control
    // points v[1] and v[2] are dropped, so a wrong bend between correct ends would not show.
    auto round = [](double x) { return std::round(x * 1e6) / 1e6; };
    std::vector<Ends> out;
    RegionOutline walk(r);
    Vector2 v[4];
    while (walk.next_segment(v)) out.push_back({round(v[0].x), round(v[0].y), round(v[3].x), round(v[3].y)});
    return out;
}

int edge_count(const FillRegion& r) {
    int n = 0;
    r.for_each_edge([&](RegionEdge*) { ++n; });
    return n;
}

// Keeps what the paint images, for inspection.
class CaptureImager : public Imager {
public:
    CaptureImager() : Imager(&settings_) {}
    // Takes ownership, so primitives outlive the image call and are freed when the list is
    // cleared.
    void add_primitive(ImagePrimitive* p) override { added.emplace_back(p); }
    bool make_scanner(ImagePrimitive&) override { return false; }
    ImagerSettings settings_{64, 32, 1, 1.0, 0};
    std::vector<std::unique_ptr<ImagePrimitive>> added;
};

TEST(FillRegions, RingsBuiltEdgeByEdge) {
    // Open curves A, B, D joined end to end by the knots of A and B.
    CurveSet cs;
    SetSquidge* a = cs.add({{0, 0}, {5, 0}, {10, 0}});
    SetSquidge* b = cs.add({{10, 0}, {10, 10}});
    SetSquidge* d = cs.add({{10, 10}, {0, 0}});
    // Edges join by sharing the same knot object, not by equal coordinates. That is why B's start
    // is named by A's knot 2 and D's ends by knots of B and A, though each curve has knots of its
    // own at those places.
    auto on_a = [&](int i, int j) { return new RegionEdge(a, {nullptr, knot(a, i)}, {nullptr, knot(a, j)}); };
    auto on_b = [&](int dir) {
        return dir > 0 ? new RegionEdge(b, {nullptr, knot(a, 2)}, {nullptr, knot(b, 1)})
                       : new RegionEdge(b, {nullptr, knot(b, 1)}, {nullptr, knot(a, 2)}, -1);
    };
    auto on_d = [&] { return new RegionEdge(d, {nullptr, knot(b, 1)}, {nullptr, knot(a, 0)}); };
    struct Case {
        const char* name;
        // A function rather than a list, so that each case makes fresh edges; those a region
        // accepts belong to it.
        std::function<std::vector<RegionEdge*>()> edges;
        std::vector<bool> added;
        bool closed;
        // Merging makes this smaller than the number of edges accepted: A from 0 to 1 and from 1
        // to 2 become one edge that still yields two segments.
        int edges_left;
        // A has two segments, B and D one each, so the triangle counts 4.
        int segments;
    } cases[] = {
        {"three curves close a triangle", [&] { return std::vector<RegionEdge*>{on_a(0, 2), on_b(1), on_d()}; },
         {true, true, true}, true, 3, 4},
        {"an edge meeting the end reversed is turned", [&] { return std::vector<RegionEdge*>{on_a(0, 2), on_b(-1)}; },
         {true, true}, false, 2, 3},
        {"an edge meeting the start is put before", [&] { return std::vector<RegionEdge*>{on_b(1), on_a(0, 2)}; },
         {true, true}, false, 2, 3},
        {"consecutive stretches of one curve merge", [&] { return std::vector<RegionEdge*>{on_a(0, 1), on_a(1, 2)}; },
         {true, true}, false, 1, 2},
        {"an edge meeting neither end is refused", [&] { return std::vector<RegionEdge*>{on_a(0, 1), on_b(1)}; },
         {true, false}, false, 1, 1},
        {"a closed ring takes nothing more",
         [&] { return std::vector<RegionEdge*>{on_a(0, 2), on_b(1), on_d(), on_a(0, 1)}; }, {true, true, true, false},
         true, 3, 4},
    };
    for (const Case& c : cases) {
        FillRegion r;
        std::vector<RegionEdge*> edges = c.edges();
        for (size_t i = 0; i < edges.size(); ++i) {
            const bool added = r.add_edge(edges[i]);
            EXPECT_EQ(added, c.added[i]) << c.name << " " << i;
            // A refused edge stays with the caller, who must free it.
            if (!added) delete edges[i];
        }
        EXPECT_EQ(r.is_closed(), c.closed) << c.name;
        EXPECT_EQ(edge_count(r), c.edges_left) << c.name;
        EXPECT_EQ(segments(r).size(), static_cast<size_t>(c.segments)) << c.name;
        // Stopping at the last edge keeps the loop finite on a closed ring, where following next
        // would go round for ever.
        for (RegionEdge* e = r.first_edge(); e != nullptr && e != r.last_edge(); e = e->next())
            EXPECT_EQ(e->end().knot, e->next()->start().knot) << c.name << ": neighbours share their knot";
    }

    // A whole closed curve is a ring by itself, and no edge joins it.
    Drawing dr;
    std::unique_ptr<FillRegion> whole(dr.whole(dr.t));
    EXPECT_TRUE(whole->is_closed());
    EXPECT_EQ(segments(*whole).size(), 4u);
    auto* more = new RegionEdge(dr.v, {}, {});
    EXPECT_FALSE(whole->add_edge(more));
    FillRegion other;
    // Asking a region to remove an edge it does not hold returns null and leaves the edge where it
    // was.
    EXPECT_EQ(other.remove_edge(whole->first_edge()), nullptr);
    // Removal hands the edge back with its region cleared, so another region can take it.
    RegionEdge* e = whole->remove_edge(whole->first_edge());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(whole->first_edge(), nullptr);
    EXPECT_EQ(e->region(), nullptr);
    EXPECT_TRUE(other.add_edge(e));
    // The edge that moved closes its new region as well, so the second offer is refused too and
    // the test still owns this edge.
    EXPECT_FALSE(other.add_edge(more));
    delete more;
}

TEST(FillRegions, ClosingOnOneCurveMergesTheEndEdges) {
    // S from knot 0 to 2, down curve D from S's knot 2 to 3, S from 3 back to 0.
    CurveSet cs;
    SetSquidge* s = cs.add({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    SetSquidge* d = cs.add({{10, 10}, {5, 12}, {0, 10}});
    FillRegion r;
    EXPECT_TRUE(r.add_edge(new RegionEdge(s, {nullptr, knot(s, 0)}, {nullptr, knot(s, 2)})));
    EXPECT_TRUE(r.add_edge(new RegionEdge(d, {nullptr, knot(s, 2)}, {nullptr, knot(s, 3)})));
    // This edge closes the ring on the same curve as the first one, so the two become a single
    // edge from knot 3 through 0 to 2. The ring now starts with D.
    EXPECT_TRUE(r.add_edge(new RegionEdge(s, {nullptr, knot(s, 3)}, {nullptr, knot(s, 0)})));
    EXPECT_TRUE(r.is_closed());
    ASSERT_EQ(edge_count(r), 2);
    EXPECT_EQ(r.last_edge()->start().knot, knot(s, 3));
    EXPECT_EQ(r.last_edge()->end().knot, knot(s, 2));
    const auto segs = segments(r);
    // D gives two segments and the merged edge on S three: 3 to 0, 0 to 1 and 1 to 2.
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_EQ(segs[0], (Ends{10, 10, 5, 12}));
    EXPECT_EQ(segs[4], (Ends{10, 0, 10, 10}));

    // A copy has the same ring.
    FillRegion copy(r);
    EXPECT_TRUE(copy.is_closed());
    EXPECT_EQ(segments(copy), segs);
    // The box reaches y = 12 because of D's middle point; S alone ends at 10.
    EXPECT_EQ(copy.bounds().rect(), QORRectangle(Vector2(0, 0), Vector2(10, 12)));
}

TEST(FillRegions, EndPointsFallBackWhenKnotsAreNotOnTheCurve) {
    Drawing dr;
    std::unique_ptr<FillRegion> r(dr.half());
    ASSERT_EQ(edge_count(*r), 2);
    RegionEdge* on_s = r->first_edge();
    // The start knot belongs to C, so the bead is what locates the start on S.
    EXPECT_EQ(on_s->start_point(), on_s->start().bead);
    EXPECT_EQ(on_s->effective_direction(), 1);
    const auto segs = segments(*r);
    // The beads cut the top and bottom sides of S in half, giving three segments, and C closes the
    // outline from (5, 10) back to (5, 0).
    const std::vector<Ends> expected{{5, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 5, 10}, {5, 10, 5, 0}};
    EXPECT_EQ(segs, expected);

    // Without its references an edge has no outline; the region still streams.
    on_s->clear_references();
    EXPECT_EQ(on_s->start_point(), nullptr);
    // What remains is C's single segment.
    EXPECT_EQ(segments(*r).size(), 1u);
}

TEST(AttachFills, CopiesMergesAndRemaps) {
    Drawing dr;
    AttachFill f(ColourValue(0.2, 0.2, 0.2), OpacityValue(0.5));
    f.add_region(dr.half());
    f.add_region(dr.whole(dr.t, 2, true));
    EXPECT_EQ(f.paint_type(), 4);
    // The box starts at x = 0 although the half begins at 5 and T at 2: it covers all of S, not
    // just the stretch in use.
    EXPECT_EQ(f.bounds(), QORRectangle(Vector2(0, 0), Vector2(10, 10)));

    // A clone carries the regions with their composition and inversion, but its colour and opacity
    // start at 0 instead of 0.2 and 0.5.
    std::unique_ptr<PaintOb> c(f.clone());
    auto* copy = dynamic_cast<AttachFill*>(c.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->colour().red, 0.0);
    EXPECT_EQ(copy->opacity().opacity, 0.0);
    ASSERT_TRUE(copy->first_region() && copy->last_region() != copy->first_region());
    EXPECT_EQ(segments(*copy->first_region()), segments(*f.first_region()));
    EXPECT_EQ(copy->last_region()->composition(), 2);
    EXPECT_TRUE(copy->last_region()->inverted());

    AttachFill other(ColourValue(0.3, 0.1, 0.0), OpacityValue(0.25));
    // Adding sums each channel and the opacity: red 0.2 + 0.3 = 0.5, opacity 0.5 + 0.25 = 0.75.
    f.add(&other, false);
    EXPECT_DOUBLE_EQ(f.colour().red, 0.5);
    EXPECT_DOUBLE_EQ(f.colour().green, 0.3);
    EXPECT_DOUBLE_EQ(f.colour().blue, 0.2);
    EXPECT_DOUBLE_EQ(f.opacity().opacity, 0.75);
    // Subtracting undoes the sum: green 0.3 - 0.1 is 0.2 again.
    f.subtract(&other);
    EXPECT_DOUBLE_EQ(f.colour().green, 0.2);

    // The same drawing made again has the same ids: the copy moves onto it.
    Drawing again;
    // Taking one knot out of the new table shows that resolve still succeeds, leaves that knot
    // null and keeps the start through its bead.
    again.cs.table.remove_bead_knot(knot(again.c, 0)->get_id(), again.cs.set->get_id());
    EXPECT_TRUE(copy->resolve(again.cs.set, &again.cs.table));
    RegionEdge* e = copy->first_region()->first_edge();
    EXPECT_EQ(e->curve(), again.s);
    EXPECT_EQ(e->end().knot, knot(again.c, 1));
    EXPECT_EQ(e->start().knot, nullptr) << "not in the table";
    EXPECT_EQ(e->start_point(), e->start().bead);
    EXPECT_NE(e->start().bead, nullptr);
    EXPECT_EQ(copy->last_region()->first_edge()->curve(), again.t);
    // Dropping the curves clears the references but keeps the regions and edges.
    copy->drop_curves();
    EXPECT_EQ(copy->last_region()->first_edge()->curve(), nullptr);
}

TEST(AttachFills, ImagedAsOneOutlineInCompositionOrder) {
    Drawing dr;
    AttachFill f(ColourValue(1, 0, 0), OpacityValue(1.0));
    // Regions go in with compositions 2, 0, 1, so the 0, 1, 2 expected below proves that imaging
    // sorts them.
    f.add_region(dr.whole(dr.s, 2));  // (0, 0)-(10, 10)
    f.add_region(dr.whole(dr.t, 0));  // (2, 2)-(4, 4)
    f.add_region(dr.whole(dr.v, 1));  // (6, 6)-(8, 8)
    CaptureImager im;
    // The view doubles coordinates, which shows that the primitive holds transformed geometry.
    im.set_view_matrix(Matrix33(2, 0, 0, 0, 2, 0, 0, 0, 1));
    f.image(im);
    ASSERT_EQ(im.added.size(), 1u);
    auto* p = dynamic_cast<FillOutlinePrimitive*>(im.added[0].get());
    ASSERT_TRUE(p);
    ASSERT_EQ(p->subs.size(), 3u);
    EXPECT_EQ(p->subs[0].composition, 0);
    EXPECT_EQ(p->subs[1].composition, 1);
    EXPECT_EQ(p->subs[2].composition, 2);
    EXPECT_EQ(p->subs[0].pieces.size(), 4u);
    EXPECT_EQ(p->subs[1].pieces.size(), 4u);
    // T and V together span 2 to 8, doubled to 4 to 16. Intersecting with S, which spans 0 to 20
    // after the view, leaves that unchanged, where a plain union would have grown to S.
    EXPECT_EQ(p->bounds, QORRectangle(Vector2(4, 4), Vector2(16, 16)));

    // An inverted intersection reaches over the whole image: the bounds stay
    // those of what it cuts.
    AttachFill cut(ColourValue(1, 0, 0), OpacityValue(1.0));
    cut.add_region(dr.whole(dr.t, 1));
    cut.add_region(dr.whole(dr.s, 2, true));
    im.added.clear();
    cut.image(im);
    ASSERT_EQ(im.added.size(), 1u);
    EXPECT_EQ(static_cast<FillOutlinePrimitive*>(im.added[0].get())->bounds,
              QORRectangle(Vector2(4, 4), Vector2(8, 8)));

    // Off, or with no region, nothing is added.
    f.clear_flag(paint_flags::kOn);
    AttachFill empty(ColourValue(), OpacityValue(1.0));
    im.added.clear();
    f.image(im);
    empty.image(im);
    EXPECT_TRUE(im.added.empty());
}

// ---- stored form ----

TEST(AttachFills, RingsRoundTripInBothCodecs) {
    Drawing dr;
    AttachFill f(ColourValue(0.25, 0.5, 1.0), OpacityValue(0.75));
    f.set_flag(paint_flags::kWinding, true);
    f.add_region(dr.half());
    f.add_region(dr.whole(dr.t, 2, true));
    FillRegion lone;
    EXPECT_TRUE(lone.add_edge(new RegionEdge(dr.c, {}, {})));
    for (bool binary : {false, true}) {
        // The curve set, the fill and the lone region share one stream, so the edges can refer to
        // curves stored in it. The fill is then item 1 of the list.
        const std::string bytes = write_together(binary, {dr.cs.set, &f, &lone});
        auto back = roundtrip::read_object<QORLinkedList>(bytes);
        ASSERT_TRUE(back.object) << back.error;
        EXPECT_EQ(back.error, 0);
        auto* read = dynamic_cast<AttachFill*>(back.object->at(1));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->colour().green, 0.5);
        EXPECT_EQ(read->opacity().opacity, 0.75);
        EXPECT_TRUE(read->first_region()->uses_non_zero_rule());
        EXPECT_EQ(segments(*read->first_region()), segments(*f.first_region()));
        EXPECT_TRUE(read->first_region()->is_closed());
        EXPECT_EQ(read->last_region()->composition(), 2);
        EXPECT_TRUE(read->last_region()->inverted());
        EXPECT_EQ(segments(*read->last_region()).size(), 4u);
        // Writing back what was read must give identical bytes, which also covers the lone region
        // on the open curve that is not inspected above.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes) << binary;

        // Cut anywhere, the stream is refused and nothing is left behind.
        for (size_t n = 0; n + 1 < bytes.size(); n += 7) {
            auto cut = roundtrip::read_object<QORLinkedList>(bytes.substr(0, n));
            if (cut.error != 0) {
                EXPECT_FALSE(cut.object) << n;
            }
        }
    }
}

// Records in the stored layouts, linked as a case says: index -1 is null.
struct EdgeRec {
    // prev and next index the edges of the Layout, region its regions, and curve the array in
    // read_layout: 0 is S, 1 is T and 2 is C.
    int prev, next, region, curve, direction = 1;
    // When set, a new region is written in the place of the reference, so the reader meets a
    // region while still reading the edge.
    bool region_in_place = false;
};
struct RegionRec {
    int first, last, next = -1, prev = -1;
    // When false, the region is stored with a null fill although the fill's list still reaches it.
    bool owned = true;
};

struct Layout {
    std::vector<EdgeRec> edges;
    std::vector<RegionRec> regions;
    // The last region comes before the first, as in the stored form. The default of 0 for both
    // fits a layout with a single region.
    int fill_last = 0, fill_first = 0;
};

// Writes the layout with both codecs, reads it back, and returns 0 when both accept it, an error
// code when both refuse it, and -1 when only one does.
int read_layout(const Layout& l) {
    Drawing dr;
    const SetSquidge* curves[] = {dr.s, dr.t, dr.c};
    // A Record's lambda runs only when the stream is written. By then the edges, regions and fill
    // all exist, so records can point forwards, backwards or in circles, as real rings do.
    std::vector<std::unique_ptr<Record>> edges, regions;
    std::unique_ptr<Record> fill;
    auto at = [](const std::vector<std::unique_ptr<Record>>& v, int i) -> const QORObject* {
        return i < 0 ? nullptr : v[static_cast<size_t>(i)].get();
    };
    const QORObject* null = nullptr;
    for (const EdgeRec& e : l.edges)
        edges.push_back(std::make_unique<Record>(RegionEdge::descriptor(), [&, e](QOROStream& o) {
            o << at(edges, e.prev) << at(edges, e.next);
            if (e.region_in_place) {
                FillRegion stray;
                o << static_cast<const QORObject*>(&stray);
            } else {
                o << at(regions, e.region);
            }
            // The nulls leave both ends without bead or knot, so the prev, next and region links
            // alone decide whether the ring is sound.
            o << null << null << null << null << (e.curve < 0 ? null : curves[e.curve]) << e.direction;
        }));
    for (const RegionRec& r : l.regions)
        regions.push_back(std::make_unique<Record>(FillRegion::descriptor(), [&, r](QOROStream& o) {
            o << 1 << 0 << at(edges, r.first) << at(edges, r.last) << at(regions, r.next) << at(regions, r.prev)
              << (r.owned ? fill.get() : null);
        }));
    fill = std::make_unique<Record>(AttachFill::descriptor(), [&](QOROStream& o) {
        paint_part(o, 0, 0x9, 0);
        ColourValue colour;
        OpacityValue opacity(1.0);
        o.store(colour);
        o.store(opacity);
        o << at(regions, l.fill_last) << at(regions, l.fill_first);
    });
    int errors[2] = {};
    for (bool binary : {false, true}) {
        const std::string bytes = write_together(binary, {dr.cs.set, fill.get()});
        auto back = roundtrip::read_object<QORLinkedList>(bytes);
        errors[binary] = back.error;
        // An object comes back exactly when there is no error; a partly built one must not escape.
        EXPECT_EQ(back.error == 0, back.object != nullptr) << binary;
        if (back.error == 0) {
            EXPECT_TRUE(dynamic_cast<AttachFill*>(back.object->at(1))) << binary;
        }
    }
    return (errors[0] == 0) == (errors[1] == 0) ? errors[0] : -1;
}

TEST(AttachFills, DamagedRingsAreRefused) {
    struct Case {
        const char* name;
        // In the first case edge 0 has edge 1 on both sides, lies in region 0 and follows S; edge
        // 1 points back to edge 0 and follows C. The region then names 0 as its first edge and 1
        // as its last.
        Layout layout;
        bool good;
        // An empty message means that the text on stderr is not checked.
        const char* message;
    } cases[] = {
        {"two edges in a closed ring", {{{1, 1, 0, 0}, {0, 0, 0, 2}}, {{0, 1}}}, true, ""},
        {"one whole edge", {{{0, 0, 0, 1}}, {{0, 0}}}, true, ""},
        {"an open ring", {{{-1, 1, 0, 0}, {0, -1, 0, 2}}, {{0, 1}}}, true, ""},
        {"two regions", {{{0, 0, 0, 0}, {1, 1, 1, 1}}, {{0, 0, 1, -1}, {1, 1, -1, 0}}, 1, 0}, true, ""},
        {"an edge naming no region", {{{1, 1, 0, 0}, {0, 0, -1, 2}}, {{0, 1}}}, false,
         "RegionEdge: edge outside the ring of its region\n"},
        {"an edge of another region", {{{0, 0, 0, 0}, {1, 1, 0, 1}}, {{0, 0, -1, 1}, {1, 1, 0, -1}}, 0, 1}, false,
         "FillRegion: edges do not form a ring\n"},
        {"a region read inside an edge", {{{0, 0, 0, 0, 1, true}}, {{0, 0}}}, false, ""},
        {"a cycle that never reaches the last edge",
         {{{-1, 1, 0, 0}, {0, 2, 0, 2}, {1, 1, 0, 1}, {-1, -1, 0, 0}}, {{0, 3}}}, false,
         "FillRegion: edges do not form a ring\n"},
        {"a next whose previous is another", {{{2, 1, 0, 0}, {2, 2, 0, 2}, {1, 0, 0, 1}}, {{0, 2}}}, false,
         "FillRegion: edges do not form a ring\n"},
        {"a first edge and no last", {{{-1, -1, 0, 0}}, {{0, -1}}}, false, "FillRegion: edges do not form a ring\n"},
        {"a direction of 0", {{{0, 0, 0, 1, 0}}, {{0, 0}}}, false, "RegionEdge: direction is neither 1 nor -1\n"},
        {"a region of no fill in the list", {{{0, 0, 0, 0}, {1, 1, 1, 1}}, {{0, 0, 1, -1}, {1, 1, -1, 0, false}}, 1, 0},
         false, "FillRegion: region outside the list of its fill\n"},
        {"regions not linked back", {{{0, 0, 0, 0}, {1, 1, 1, 1}}, {{0, 0, 1, -1}, {1, 1, -1, -1}}, 1, 0}, false,
         "AttachFill: regions do not form a list\n"},
    };
    // In the cycle case next leads 0, 1, 2, 1, 2 and so on without meeting edge 3, the last. A
    // reader that simply walked until the last edge would never return, so it must also check the
    // previous links or bound its walk.
    for (const Case& c : cases) {
        int error = 0;
        const std::string err = stderr_of([&] { error = read_layout(c.layout); });
        // Checked apart from the verdict, because -1 would otherwise pass for an ordinary refusal
        // in the damaged cases.
        EXPECT_NE(error, -1) << c.name << ": the codecs agree";
        EXPECT_EQ(error == 0, c.good) << c.name << " " << error;
        if (*c.message != 0) {
            EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        }
    }
}

}  // namespace
