/*
 * Checks the colour map of regions and the number sets and renumbering tables it works with. A map
 * gives a region number a colour, bounds and a set of linked numbers, while colour 0 counts as
 * unpainted and 65535 marks an absent number in the stored colours. The tests follow a map through
 * storing, reading of older stream versions, edits, undo and renumbering, and compare the derived
 * values, the unpainted count and the next free number, after the changes. Helpers turn sets into
 * vectors, sorted where the order of the numbers is not part of the check.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CodeIntArray.h"
#include "ColourIndexSet.h"
#include "DrawRegionLColourMap.h"
#include "RegionNumberSet.h"
#include "RegionRenumbering.h"
#include "RegionSet.h"
#include "StreamRoundTrip.h"

namespace {

RegionSet set_of(std::initializer_list<int> numbers) {
    RegionSet s;
    for (int n : numbers) s.add(n);
    return s;
}

std::vector<int> members(const RegionSet& s) {
    std::vector<int> out;
    for (int i = 0; i < s.count(); ++i) out.push_back(s.at(i));
    return out;
}

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The set's form before class version 98: a count and the numbers.
class OldRegionSet : public RegionSet {
public:
    explicit OldRegionSet(std::vector<int> n) : numbers(std::move(n)) {}
    // Writes only the member vector; the RegionSet base stays empty and is bypassed. The numbers
    // go out unchecked, so duplicates or negative values can be stored too.
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << static_cast<int>(numbers.size());
        for (int v : numbers) out << v;
    }
    std::vector<int> numbers;
};

struct OldRecord {
    int number;
    int colour;
    IntRect bounds;
    std::vector<int> links;
};

// A map body in the form before version 98, read at that version.
std::unique_ptr<DrawRegionLColourMap> read_old(int version, int n, const std::vector<OldRecord>& records, int* error,
                                               bool binary = true) {
    const std::string bytes = roundtrip::write(binary, [&](QOROStream& o) {
        o << n;
        for (const auto& r : records) {
            o << r.number;
            // A record numbered -1 stands for an absent region and consists of that number alone,
            // so nothing more may be written for it.
            if (r.number == -1) continue;
            o << r.colour;
            o.store(r.bounds);
            // Linked sets are part of a record from version 72 on. Writing them for version 60
            // would shift what the reader takes as the next record.
            if (version >= 72) o.store(OldRegionSet(r.links));
        }
    });
    roundtrip::Reading r(bytes);
    // The version must be set before the map is constructed, since the constructor does the
    // reading and picks the form by it.
    r.in.set_version(version);
    auto map = std::make_unique<DrawRegionLColourMap>(r.in);
    *error = r.in.error();
    return map;
}

}  // namespace

TEST(RegionMap, StoresCodedColoursWithAbsentNumbersAndEveryLinkedSet) {
    DrawRegionLColourMap map(0);
    // Number 2 is left out on purpose, to have a gap between regions that are present.
    map.add_numbered(0, IntRect(2, 0, 0, 3), 7, set_of({1}));
    map.add_numbered(1, IntRect(), 0);
    map.add_numbered(3, IntRect(5, 1, 1, 4), 0x0102, set_of({0, 1}));
    EXPECT_EQ(map.next_region(), 4);

    for (bool binary : {false, true}) {
        const std::string body = roundtrip::write(binary, [&](QOROStream& o) { map.storer(o); });
        roundtrip::Reading r(body);
        int n = 0;
        // Reads the body by hand in its stored order: first the coded colours, then one linked set
        // per number. The gap at 2 shows up as colour 65535 with an empty set, so four colours are
        // followed by four sets.
        auto colours = code_int_array_read(r.in, &n);
        ASSERT_TRUE(colours);
        EXPECT_EQ(std::vector<int>(colours.get(), colours.get() + n), (std::vector<int>{7, 0, 65535, 0x0102}));
        std::vector<std::vector<int>> links;
        for (int i = 0; i < n; ++i) links.push_back(members(RegionSet(r.in)));
        EXPECT_EQ(links, (std::vector<std::vector<int>>{{1}, {}, {}, {0, 1}}));
        EXPECT_EQ(r.in.error(), 0);

        auto back = roundtrip::round_trip<DrawRegionLColourMap>(binary, &map);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(sorted(back.object->numbers()), (std::vector<int>{0, 1, 3}));
        EXPECT_EQ(back.object->next_region(), 4);
        EXPECT_EQ(back.object->colour_of(3), 0x0102);
        // Region 1 has colour 0. The absent number 2 must not be counted.
        EXPECT_EQ(back.object->unpainted_count(), 1);
        EXPECT_TRUE(back.object->bounds_of(0).is_empty());  // bounds are not stored
        EXPECT_EQ(members(back.object->links_of(3)), (std::vector<int>{0, 1}));
    }
}

TEST(RegionMap, ReadsTheFormsBeforeVersion98) {
    int error = 0;
    // Three records, the middle one absent. The highest number is 2, so the next free one is 3,
    // and region 2 with colour 0 is the one unpainted region.
    auto m = read_old(90, 3, {{0, 5, IntRect(3, 1, 2, 6), {2}}, {-1, 0, {}, {}}, {2, 0, IntRect(), {0}}}, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(sorted(m->numbers()), (std::vector<int>{0, 2}));
    EXPECT_EQ(m->colour_of(0), 5);
    EXPECT_EQ(m->bounds_of(0), IntRect(3, 1, 2, 6));
    EXPECT_EQ(members(m->links_of(2)), (std::vector<int>{0}));
    EXPECT_EQ(m->unpainted_count(), 1);
    EXPECT_EQ(m->next_region(), 3);

    // Version 60 has no linked sets, and this stream is in the text form. The count is 2, but only
    // region 1 is present.
    auto old = read_old(60, 2, {{1, 4, IntRect(1, 0, 0, 1), {}}, {-1, 0, {}, {}}}, &error, false);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(old->numbers(), (std::vector<int>{1}));
    EXPECT_EQ(old->next_region(), 2);
}

TEST(RegionMap, HostileBodiesFailTheReadAndLeaveNoRegions) {
    struct Case {
        const char* name;
        int n;
        std::vector<OldRecord> records;
    } cases[] = {
        {"count past 16 bits", 70000, {}},
        {"negative count", -4, {}},
        {"number past 16 bits", 1, {{65535, 3, IntRect(), {}}}},
        {"negative number", 1, {{-7, 3, IntRect(), {}}}},
        {"records missing", 5, {{0, 3, IntRect(), {}}}},
    };
    for (const auto& c : cases) {
        // Where a count promises five records and one follows, region 0 is complete before the
        // stream runs out. It must be dropped as well, so that a failed read leaves an empty map.
        // 65535 is refused as a region number because it is the mark for an absent one.
        int error = 0;
        auto m = read_old(90, c.n, c.records, &error);
        EXPECT_NE(error, 0) << c.name;
        EXPECT_FALSE(m->has_regions()) << c.name;
        EXPECT_LE(m->next_region(), 65535) << c.name;
    }
    // A coded colour array of more numbers than a map can hold.
    std::vector<std::uint16_t> many(65536, 0);
    // 65536 colours would need numbers up to 65535, one more than the map can number.
    const std::string body = roundtrip::write(true, [&](QOROStream& o) { code_int_array_store(many.data(), 65536, o); });
    roundtrip::Reading r(body);
    r.in.set_version(98);
    DrawRegionLColourMap m(r.in);
    EXPECT_NE(r.in.error(), 0);
    EXPECT_FALSE(m.has_regions());
}

TEST(RegionMap, UnpaintedCountFollowsEveryColourChange) {
    DrawRegionLColourMap map(0);
    // Regions 0 and 1 start unpainted, 2 and 3 with colour 3.
    for (int i = 0; i < 4; ++i) map.add_new(IntRect(), i < 2 ? 0 : 3);
    EXPECT_EQ(map.unpainted_count(), 2);
    // The steps build on each other, so their order matters. After region 2 loses its colour and 1
    // is removed, only 2 is unpainted; replacing colour 3 by 0 adds region 3. extend_bounds and
    // add_link on the absent numbers 20 and 21 create those regions without a colour, which raises
    // the count from 0 to 1 and then to 2.
    struct Step {
        void (*edit)(DrawRegionLColourMap&);
        int unpainted;
    } steps[] = {
        {[](DrawRegionLColourMap& m) { m.set_colour(0, 5); }, 1},
        {[](DrawRegionLColourMap& m) { m.set_colour(0, 5); }, 1},
        {[](DrawRegionLColourMap& m) { m.set_colour(2, 0); }, 2},
        {[](DrawRegionLColourMap& m) { m.set_colour(9, 0); }, 2},  // absent
        {[](DrawRegionLColourMap& m) { m.remove(1); }, 1},
        {[](DrawRegionLColourMap& m) { m.replace_colour(3, 0); }, 2},
        {[](DrawRegionLColourMap& m) { m.set_all_colours(0); }, 3},
        {[](DrawRegionLColourMap& m) { m.set_all_colours(6); }, 0},
        {[](DrawRegionLColourMap& m) { m.extend_bounds(20, IntRect(1, 0, 0, 1)); }, 1},
        {[](DrawRegionLColourMap& m) { m.add_link(21, 20); }, 2},
        {[](DrawRegionLColourMap& m) { m.clear(); }, 0},
    };
    for (const auto& s : steps) {
        s.edit(map);
        // The pointer difference prints the index of the failing step.
        EXPECT_EQ(map.unpainted_count(), s.unpainted) << &s - steps;
    }
    // An empty map counts as all unpainted, and clearing it starts the numbering at 0 again.
    EXPECT_TRUE(map.all_unpainted());
    EXPECT_EQ(map.next_region(), 0);
}

TEST(RegionMap, AbsentRegionsAnswerDefaultsAndQueriesFollowBounds) {
    DrawRegionLColourMap map(0);
    // An absent region answers colour 1, not 0, so it cannot be mistaken for an unpainted one.
    EXPECT_EQ(map.colour_of(4), 1);
    EXPECT_TRUE(map.bounds_of(4).is_empty());
    EXPECT_EQ(map.links_of(4).count(), 0);
    EXPECT_EQ(map.get(4).colour, 1);
    map.add_new(IntRect(4, 0, 0, 4), 7);   // 0
    map.add_new(IntRect(10, 6, 6, 10), 7); // 1
    map.add_new(IntRect(), 8);             // 2, no pixels
    map.add_new(IntRect(5, 2, 2, 5), 9);   // 3
    EXPECT_EQ(map.bounds_of_colour(7), IntRect(10, 0, 0, 10));
    EXPECT_EQ(map.last_number(), 3);

    // Ends are exclusive: region 1 starts at 6, where r ends, so the two do not overlap. Region 2
    // has empty bounds and therefore counts as not inside.
    const IntRect r(6, 0, 0, 6);
    EXPECT_EQ(sorted(map.regions_inside(r)->numbers()), (std::vector<int>{0, 3}));
    EXPECT_EQ(sorted(map.regions_not_inside(r)->numbers()), (std::vector<int>{1, 2}));
    EXPECT_EQ(sorted(map.regions_overlapping(r)->numbers()), (std::vector<int>{0, 3}));
    EXPECT_EQ(map.regions_overlapping_with_colour(9, r)->numbers(), (std::vector<int>{3}));
    EXPECT_EQ(map.colours_overlapping(r)->count(), 2);
    EXPECT_EQ(map.colours_used()->count(), 3);

    ColourIndexSet selection;
    selection.add(7, 1.5);
    EXPECT_TRUE(map.bounds_of_selection(selection, 0.0).is_empty());
    // Colour 7 spans 0 to 10 through regions 0 and 1. With 1.5 rounded up to 2, that becomes -2 to
    // 12.
    EXPECT_EQ(map.bounds_of_selection(selection, 1.0), IntRect(12, -2, -2, 12));  // grown by ceil(1.5)
    RegionNumberSet some;
    some.add(3);
    some.add(2);
    some.add(40);
    // Region 2 has no pixels and 40 is absent, so neither widens the bounds of region 3.
    EXPECT_EQ(map.bounds_of_set(some), IntRect(5, 2, 2, 5));
}

TEST(RegionMap, AFullMapRefusesNewRegions) {
    // The colours are all the absent mark. No region comes into being, yet the numbers 0 to 65534
    // are taken, and add_new has to answer -1 rather than hand out 65535.
    std::vector<std::uint16_t> colours(65535, 0xffff);
    DrawRegionLColourMap map(0);
    map.build_from_colours(colours.data(), 65535, -1);
    EXPECT_FALSE(map.has_regions());
    EXPECT_EQ(map.add_new(IntRect(), 3), -1);
    EXPECT_FALSE(map.has_regions());
}

TEST(RegionMap, UndoOfEveryEditPutsTheOldStateBack) {
    ChangeManager manager(20);
    ChangeRecorder rec(manager);
    DrawRegionLColourMap map(0);
    const int a = map.add_new(IntRect(2, 0, 0, 2), 0, set_of({5}), &rec);
    ASSERT_TRUE(rec.commit_unnamed());
    map.set_colour(a, 4, &rec);
    ASSERT_TRUE(rec.commit_unnamed());
    map.set_bounds(a, IntRect(9, 0, 0, 9), &rec);
    ASSERT_TRUE(rec.commit_unnamed());
    // Two edits share one commit, so a single undo has to take back both, the replacement of
    // colour 4 as well as the new region.
    const int b = map.add_new(IntRect(), 4, &rec);
    map.replace_colour(4, 6, &rec);
    ASSERT_TRUE(rec.commit_unnamed());
    map.remove(a, &rec);
    ASSERT_TRUE(rec.commit_unnamed());

    EXPECT_FALSE(map.exists(a));
    manager.undo();  // removal
    EXPECT_EQ(map.colour_of(a), 6);
    EXPECT_EQ(members(map.links_of(a)), (std::vector<int>{5}));
    manager.undo();  // add b and replace
    EXPECT_FALSE(map.exists(b));
    EXPECT_EQ(map.colour_of(a), 4);
    manager.undo();  // bounds
    EXPECT_EQ(map.bounds_of(a), IntRect(2, 0, 0, 2));
    manager.undo();  // colour
    EXPECT_EQ(map.colour_of(a), 0);
    // The derived count must follow undo too: region a is back at colour 0.
    EXPECT_EQ(map.unpainted_count(), 1);
    manager.undo();  // addition
    EXPECT_FALSE(map.has_regions());
    // Two redos bring back the addition of a and then its colour 4, but not the bounds set after
    // that.
    manager.redo();
    manager.redo();
    EXPECT_EQ(map.colour_of(a), 4);
    EXPECT_EQ(map.unpainted_count(), 0);
}

TEST(RegionMap, CompactionNumbersRegionsFromZeroAndRemapsLinks) {
    DrawRegionLColourMap map(0);
    map.add_numbered(4, IntRect(1, 0, 0, 1), 3, set_of({9}));
    map.add_numbered(9, IntRect(2, 1, 0, 1), 0, set_of({4}));
    // The table maps 4 to 0 and 9 to 1. Using it for the links as well turns the link from 4 to 9
    // into one from 0 to 1, so the regions still point at each other.
    auto table = map.compaction_map();
    map.renumber(*table, *table);
    EXPECT_EQ(sorted(map.numbers()), (std::vector<int>{0, 1}));
    EXPECT_EQ(map.next_region(), 2);
    EXPECT_EQ(map.colour_of(0), 3);
    EXPECT_EQ(members(map.links_of(0)), (std::vector<int>{1}));
    EXPECT_EQ(map.bounds_of(1), IntRect(2, 1, 0, 1));

    // A table that leaves a gap: new numbers go past every number in use.
    RegionRenumbering spread(1);
    spread.add(0, 0);
    spread.add(1, 5);
    RegionRenumbering same(1);
    // Region 1 moves to 5 and leaves 1 to 4 unused. The next new region gets 6, since gaps are not
    // filled.
    map.renumber(spread, same);
    EXPECT_EQ(map.add_new(IntRect(), 2), 6);
    EXPECT_EQ(map.colour_of(5), 0);
}

TEST(RegionRenumbering, ModesMapNumbersAsDeclared) {
    // Mode 0 joins numbers into groups. Adding 3 to 2 and then 3 to 1 also ties 2 to 1, so 5,
    // which was sent to 2, ends at 1.
    RegionRenumbering merge(0);
    merge.add(3, 2);
    merge.add(3, 1);
    merge.add(5, 2);
    merge.add(7, 7);
    for (int n : {3, 2, 5, 1}) EXPECT_EQ(merge.lookup(n), 1) << n;
    EXPECT_EQ(merge.lookup(7), 7);
    EXPECT_EQ(merge.lookup(8), 8);
    merge.add(9, 3);  // later additions resolve again
    EXPECT_EQ(merge.lookup(9), 1);

    RegionRenumbering cycle(0);
    // A loop of two numbers must not make the lookup run forever; both have to end at the same
    // number.
    cycle.add(4, 6);
    cycle.add(6, 4);
    EXPECT_EQ(cycle.lookup(4), cycle.lookup(6));

    // Mode 1 is a plain table in which a later entry replaces an earlier one: 3 goes to 2, no
    // longer to 8. Numbers without an entry map to themselves.
    RegionRenumbering plain(1);
    plain.add(3, 8);
    plain.add(3, 2);
    plain.add(4, 4);
    EXPECT_EQ(plain.lookup(3), 2);
    EXPECT_EQ(plain.lookup(4), 4);
    EXPECT_EQ(plain.lookup(0), 0);
}

TEST(RegionSet, AddsWithoutDuplicatesGrowsAndCompares) {
    RegionSet s;
    s.add(1);
    s.add(2);
    s.add(2);
    EXPECT_EQ(s.count(), 2);
    // The duplicate 2 takes no slot. The third number exceeds the capacity of 2 and makes it grow
    // to 6.
    EXPECT_EQ(s.capacity(), 2);
    s.add(3);
    EXPECT_EQ(s.capacity(), 6);
    EXPECT_EQ(s.index_of(3), 2);
    EXPECT_EQ(s.index_of(4), -1);
    // Equality ignores order, while index_of, at and add_all work by position of insertion.
    EXPECT_TRUE(s == set_of({3, 1, 2}));
    EXPECT_FALSE(s == set_of({3, 1}));
    EXPECT_TRUE(set_of({3, 1}).contained_in(s));
    RegionSet t = set_of({9});
    t.add_all(s);
    EXPECT_EQ(members(t), (std::vector<int>{9, 1, 2, 3}));

    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<RegionSet>(binary, &t);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(members(*back.object), members(t));
    }
    const std::string old = roundtrip::write(true, [](QOROStream& o) { o << 3 << 7 << -1 << 4; });
    roundtrip::Reading r(old);
    r.in.set_version(90);
    RegionSet read(r.in);
    // In the old form the numbers are taken as they stand, so -1 is kept as a member here and does
    // not mean absent.
    EXPECT_EQ(members(read), (std::vector<int>{7, -1, 4}));
    // The count says 30 but one number follows. The set must end empty, not with the 7 that was
    // read.
    const std::string short_set = roundtrip::write(true, [](QOROStream& o) { o << 30 << 7; });
    roundtrip::Reading rs(short_set);
    rs.in.set_version(90);
    RegionSet cut(rs.in);
    EXPECT_NE(rs.in.error(), 0);
    EXPECT_EQ(cut.count(), 0);
}

TEST(RegionNumberSet, KeepsInsertionOrderThroughRemovals) {
    RegionNumberSet s(set_of({5, 332, 1}));  // 5 and 332 share a chain
    s.add(5);
    s.add(7);
    EXPECT_EQ(s.numbers(), (std::vector<int>{5, 332, 1, 7}));
    // Removing 5 must leave 332 reachable in the chain they share, and must not disturb the order
    // of the rest.
    s.remove(5);
    EXPECT_FALSE(s.contains(5));
    EXPECT_TRUE(s.contains(332));
    RegionNumberSet drop;
    drop.add(1);
    drop.add(99);
    s.remove_all(drop);
    EXPECT_EQ(s.numbers(), (std::vector<int>{332, 7}));
    RegionNumberSet copy(s);
    copy.add(5);
    EXPECT_EQ(copy.numbers(), (std::vector<int>{332, 7, 5}));
    // The copy has its own storage, so the 5 added to it does not show up in s.
    EXPECT_EQ(s.count(), 2);
}

TEST(RegionMap, RenumberingThatMergesRegionsKeepsOneEntry) {
    DrawRegionLColourMap map(0);
    map.add_numbered(1, IntRect(1, 0, 0, 1), 0, set_of({3}));
    map.add_numbered(2, IntRect(3, 2, 2, 3), 4, set_of({4}));
    map.add_numbered(3, IntRect(), 5);
    RegionRenumbering merge(0);
    // Region 2 moves onto region 1, which already exists. The two become one entry whose bounds
    // and links are the unions: rows and columns 0 to 3, and links 3 and 4.
    merge.add(2, 1);
    RegionRenumbering same(1);
    map.renumber(merge, same);
    EXPECT_EQ(sorted(map.numbers()), (std::vector<int>{1, 3}));
    EXPECT_EQ(map.count(), 2);
    EXPECT_EQ(map.bounds_of(1), IntRect(3, 0, 0, 3));
    EXPECT_EQ(sorted(members(map.links_of(1))), (std::vector<int>{3, 4}));
    // Which of the two colours survives is left open. The count must only agree with the colour
    // that was kept.
    EXPECT_EQ(map.unpainted_count(), map.colour_of(1) == 0 ? 1 : 0);
    EXPECT_EQ(map.next_region(), 4);
}
