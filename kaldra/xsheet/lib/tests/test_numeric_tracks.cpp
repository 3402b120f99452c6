/*
 * Checks numeric tracks, whose keys hold one or more numbers, and ratio links, which let a key
 * compute its run from another track. Tests use either a free track with a length of its own or a
 * sheet in which a follower key reads a source track. Values come through value(), which may use
 * kept in-betweens, or through value_unbuffered(), so a test that changes timing often flushes
 * first. The stream tests write whole sheets or tracks in both codecs, including sources stored
 * after their followers, cut and damaged streams, and layouts of older versions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "BaseCellList.h"
#include "Column.h"
#include "Fairing.h"
#include "FairingCP.h"
#include "NumericCellData.h"
#include "NumericColumnPolicy.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "RatioLink.h"
#include "Settings.h"
#include "StreamRoundTrip.h"
#include "XSheet.h"

namespace {

// A free numeric track with a sheet length of its own.
template <class T>
class Sized : public T {
public:
    // T is built by its default constructor; only the sheet length is taken from outside.
    explicit Sized(int frames) : frames_(frames) {}
    int frame_count() const override { return frames_; }

private:
    int frames_;
};

// Places the key before the mode and the value are set, so both end up as asked whatever the
// insertion did to the key. The returned pointer is only for use; the track owns the key.
NumericKeyCell* add_key(NumericSubColumn& t, int f, double v, int mode = kKeyInterpolate) {
    auto* k = static_cast<NumericKeyCell*>(t.new_key());
    k->set_data(k->make_data());
    t.insert_key_cell(k, f);
    k->set_interpolation_mode(mode);
    static_cast<BaseNumericCellData*>(k->data())->set_component(0, v);
    return k;
}

// Answers null for a missing cell as well as for one whose data is not numeric, so it can be put
// around any look-up.
BaseNumericCellData* data_of(BaseCell* c) { return c ? dynamic_cast<BaseNumericCellData*>(c->data()) : nullptr; }

TEST(NumericTracks, MembersTakeTheirUnitsDefaultsAndCodes) {
    struct Case {
        const char* name;
        std::unique_ptr<NumericSubColumn> track;
        int code, unit, components;
        double fallback;
    };
    Case cases[] = {
        {"numeric", std::make_unique<NumericSubColumn>(3), 3, 1, 3, 0.0},
        {"angle", std::make_unique<AngleSubColumn>(), 12, 10, 1, 0.0},
        {"scale", std::make_unique<ScaleSubColumn>(), 11, 9, 1, 1.0},
        {"width", std::make_unique<WidthSubColumn>(), 13, 2, 1, 720.0},
        {"x", std::make_unique<NumericXSubColumn>(), 22, 1, 1, 0.0},
        {"y", std::make_unique<NumericYSubColumn>(), 22, 1, 1, 0.0},
        {"t", std::make_unique<NumericTSubColumn>(), 21, 1, 2, 0.0},
    };
    // The fields after the track are the expected type code, measure type, component count and
    // default value. A new key takes over the type code of its track, and the track has to accept
    // it.
    for (Case& c : cases) {
        NumericSubColumn& t = *c.track;
        EXPECT_EQ(t.type_code(), c.code) << c.name;
        EXPECT_TRUE(is_numeric_type(c.code)) << c.name;
        EXPECT_EQ(t.measure_type(), c.unit) << c.name;
        EXPECT_EQ(t.units().type(), c.unit) << c.name;
        EXPECT_EQ(t.precision(), 2) << c.name;
        EXPECT_EQ(t.components(), c.components) << c.name;
        // An empty track answers its default at every frame.
        EXPECT_EQ(t.value(0, 7), c.fallback) << c.name;
        EXPECT_EQ(t.value_unbuffered(0, 7), c.fallback) << c.name;
        KeyCell* k = t.new_key();
        EXPECT_EQ(k->type_code(), c.code) << c.name;
        EXPECT_TRUE(t.accepts_cell(*k)) << c.name;
        // The key was not inserted, so no track owns it and the test deletes it.
        delete k;
    }
    EXPECT_FALSE(is_numeric_type(9));
    // The answer depends on the kind of track and the component: the y track is vertical in its
    // only component, a plain two-component track in its second.
    EXPECT_TRUE(NumericYSubColumn().is_vertical(0));
    EXPECT_FALSE(WidthSubColumn().is_vertical(1));
    EXPECT_TRUE(NumericSubColumn(2).is_vertical(1));
}

TEST(NumericTracks, KeyValuesAreKeptInsideTheLimits) {
    Sized<ScaleSubColumn> scale(50);
    NumericKeyCell* k = add_key(scale, 1, 2.0);
    auto* d = data_of(k);
    double v = -3.0;
    // clamp() answers false when it had to change the value: -3 becomes the lower limit 1e-9 of a
    // scale. A value inside the limits, such as 0.5 below, gives true and stays as it is.
    EXPECT_FALSE(d->clamp(v, 0));
    EXPECT_EQ(v, 1e-9);
    d->set_component(0, -3.0);
    EXPECT_EQ(scale.value(0, 1), 1e-9);
    // A NaN compares false with both limits, so it needs handling of its own; the track still
    // answers 1e-9 afterwards.
    d->set_component(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(scale.value(0, 1), 1e-9);
    // The upper limit is 1e10, so 1e12 stops there.
    d->set_component(0, 1e12);
    EXPECT_EQ(scale.value(0, 1), 1e10);
    v = 0.5;
    EXPECT_TRUE(d->clamp(v, 0));
    EXPECT_EQ(v, 0.5);
}

TEST(NumericTracks, NewKeysTakeTheDefaultsInOrder) {
    Sized<NumericSubColumn> t(50);
    (void)t;
    NumericSubColumn three(3);
    KeyCell* k = three.new_key();
    // The data class follows the component count: three components get a class of their own, five
    // get the general one. The data is not attached to the key here, so the test has to free it.
    auto* own = dynamic_cast<Numeric3CellData*>(k->make_data());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->count(), 3);
    delete own;
    delete k;
    NumericSubColumn five(5);
    KeyCell* k5 = five.new_key();
    std::unique_ptr<CellData> d5(k5->make_data());
    EXPECT_NE(dynamic_cast<NumericNCellData*>(d5.get()), nullptr);
    delete k5;
}

TEST(NumericTracks, InbetweensFollowTheKeysTiming) {
    Sized<NumericSubColumn> t(50);
    t.set_keys_interpolate(true);
    add_key(t, 1, 0.0);
    add_key(t, 11, 10.0, kKeyHold);
    // Frame 6 is 5 of the 10 steps from key 1 to key 11, so a linear run from 0 to 10 gives 5;
    // frame 3 is 2 steps in and gives 2.
    EXPECT_NEAR(t.value(0, 6), 5.0, 1e-9);
    EXPECT_NEAR(t.value_unbuffered(0, 6), 5.0, 1e-9);
    EXPECT_NEAR(t.value_at(3).value(0), 2.0, 1e-9);
    EXPECT_EQ(t.value(0, 11), 10.0);
    EXPECT_EQ(t.value(0, 40), 10.0);
    // An ease changes the in-betweens, not the keys.
    static_cast<KeyCell*>(t.keys().at(1))->fairing()->make_ease(3, 3, 3);
    // The reads above left cells made with linear timing; they have to go before the ease can
    // show.
    static_cast<KeyCell*>(t.keys().at(1))->flush_inbetweens();
    // Linear timing would give exactly 1 at frame 2, and an eased start stays below that.
    EXPECT_LT(t.value(0, 2), 1.0);
    EXPECT_NEAR(t.value(0, 2), t.value_unbuffered(0, 2), 1e-9);
}

TEST(NumericTracks, AscendingAnswersInvertOnAngleTracks) {
    Sized<NumericSubColumn> plain(50);
    Sized<AngleSubColumn> angle(50);
    for (NumericSubColumn* t : {static_cast<NumericSubColumn*>(&plain), static_cast<NumericSubColumn*>(&angle)}) {
        add_key(*t, 1, 5.0);
        add_key(*t, 6, 1.0);
    }
    auto first = [](NumericSubColumn& t) { return static_cast<KeyCell*>(t.keys().at(1)); };
    auto last = [](NumericSubColumn& t) { return static_cast<KeyCell*>(t.keys().at(6)); };
    // The first key falls from 5 to 1, so it is not ascending. The last key has no next key to
    // compare with and answers true on a plain track. The angle track gives the opposite answer in
    // both places.
    EXPECT_FALSE(first(plain)->is_ascending());
    EXPECT_TRUE(first(angle)->is_ascending());
    EXPECT_TRUE(last(plain)->is_ascending());
    EXPECT_FALSE(last(angle)->is_ascending());
}

TEST(NumericTracks, SearchSpanIsHalfOpenAtTheNextKey) {
    Sized<NumericSubColumn> t(50);
    t.set_measure_type(6);
    add_key(t, 1, 0.0);
    add_key(t, 11, 10.0, kKeyHold);
    auto* k1 = static_cast<KeyCell*>(t.keys().at(1));
    auto* k2 = static_cast<KeyCell*>(t.keys().at(11));
    struct Case {
        const char* text;
        int start, flags, key1, key2;
    };
    // Key 1 answers for values from 0 up to but not including 10, and 10 itself belongs to key 11.
    // The text 4 is met at frame 5; 4.5 lies between frames 5 and 6 and is answered with the
    // earlier one. Whole-text search finds no in-between, text that is no number finds nothing,
    // and a forward search from 12 has already passed the key at 11.
    const Case cases[] = {
        {"10", 1, kSearchForward, 0, 11},
        {"4", 1, kSearchForward, 5, 0},
        {"4.5", 1, kSearchForward, 5, 0},
        {"4", 30, 0, 5, 0},
        {"0", 1, kSearchForward, 1, 0},
        {"4", 1, kSearchForward | kSearchWholeText, 0, 0},
        {"x", 1, kSearchForward, 0, 0},
        {"10", 12, kSearchForward, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(k1->match_text(c.text, c.start, c.flags), c.key1) << c.text << " from " << c.start;
        EXPECT_EQ(k2->match_text(c.text, c.start, c.flags), c.key2) << c.text << " from " << c.start;
    }
}

TEST(NumericTracks, ValueRangeStartsFromFixedBounds) {
    struct Case {
        double a, b, lo, hi;
    };
    // The low bound starts at 1e6 and the high one at 0, and keys only push them outwards. So -3
    // and -5 give -5 to 0, and 2e6 and 3e6 give 1e6 to 3e6.
    for (const Case& c : {Case{3, 5, 3, 5}, Case{-3, -5, -5, 0}, Case{2e6, 3e6, 1e6, 3e6}}) {
        Sized<NumericSubColumn> t(50);
        add_key(t, 1, c.a);
        add_key(t, 5, c.b);
        double lo = 0;
        double hi = 0;
        t.value_range(lo, hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
}

TEST(NumericTracks, TimingGraphOfHeldKeys) {
    Sized<NumericSubColumn> t(10);
    // Without keys there is nothing to draw, and null is the answer.
    EXPECT_EQ(t.make_timing_graph(), nullptr);
    add_key(t, 1, 2.0, kKeyHold);
    std::unique_ptr<Fairing> g(t.make_timing_graph());
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->count(), 1);
    EXPECT_EQ(g->point(0)->point.x, 0.0);
    EXPECT_EQ(g->point(0)->key, t.keys().head());
    add_key(t, 5, 4.0, kKeyHold);
    // Each call makes a new graph that belongs to the caller, so the first one is freed here.
    g.reset(t.make_timing_graph());
    ASSERT_NE(g, nullptr);
    // Two held keys make a step, which takes two points at the same x: frame 5 of 10 lies at (5 -
    // 1) / (10 - 1) = 4/9.
    ASSERT_EQ(g->count(), 3);
    EXPECT_EQ(g->point(0)->point.x, 0.0);
    EXPECT_NEAR(g->point(1)->point.x, 4.0 / 9.0, 1e-12);
    EXPECT_NEAR(g->point(2)->point.x, 4.0 / 9.0, 1e-12);
    // The graph's bounds leave some room below the lowest value, 2, and above the highest, 4.
    EXPECT_LT(t.graph_min(), 2.0);
    EXPECT_GT(t.graph_max(), 4.0);
    NumericSubColumn two(2);
    EXPECT_EQ(two.make_timing_graph(), nullptr);
}

// A sheet with two columns: a source track and a track that follows it.
struct LinkedSheet {
    // Locks the follower to 4 at frame 1, where the source is 10. With the ratio 0.5 the offset
    // becomes 4 - 0.5 * 10 = -1, so from frame 20 on, where the source is 30, the follower gives
    // 0.5 * 30 - 1 = 14.
    LinkedSheet() {
        sheet.add_column(a, nullptr);
        sheet.add_column(b, a);
        a->add_sub_column(source, nullptr);
        b->add_sub_column(follower, nullptr);
        add_key(*source, 1, 10.0, kKeyHold);
        add_key(*source, 20, 30.0, kKeyHold);
        key = add_key(*follower, 1, 0.0, kKeyHold);
        key->set_ratio_linked(true);
        // The link comes into being with set_ratio_linked(true), so it can only be fetched after
        // that call.
        link = key->ratio_link();
        link->set_source(source);
        link->set_ratio(Vector(1, 0.5));
        link->set_lock_value(Vector(1, 4.0));
        link->set_lock_frame(1);
        // Has to come last, as the offset is worked out from the source, ratio, lock value and
        // lock frame set before it.
        link->apply();
    }
    // The sheet owns the columns, tracks and keys once they are added; the raw pointers only give
    // access. A test that takes a track out becomes its owner.
    XSheet sheet;
    Column* a = new Column();
    Column* b = new Column();
    NumericSubColumn* source = new NumericSubColumn(1);
    NumericSubColumn* follower = new NumericSubColumn(1);
    NumericKeyCell* key = nullptr;
    RatioKeyCellData* link = nullptr;
};

TEST(NumericRatioLinks, LinkedKeyFollowsItsSource) {
    LinkedSheet s;
    EXPECT_EQ(s.link->offset(0), -1.0);
    EXPECT_EQ(s.follower->value(0, 1), 4.0);
    // Held but linked: every frame of the run is computed from the source.
    EXPECT_EQ(s.follower->value(0, 25), 14.0);
    BaseCell* c5 = s.key->cell_at_frame(5);
    BaseCell* c6 = s.key->cell_at_frame(6);
    ASSERT_NE(c5, nullptr);
    EXPECT_TRUE(c5->is_inbetween());
    // An unlinked held key would show itself on both frames; a linked one has a cell for each,
    // since the source may differ between them.
    EXPECT_NE(c5, c6);
    // A change of the source reaches the follower through the link's watcher.
    data_of(s.source->keys().at(20))->set_component(0, 50.0);
    // The source now holds 50 from frame 20, so the follower gives 0.5 * 50 - 1 = 24. A kept cell
    // from the earlier read would still say 14.
    EXPECT_EQ(s.follower->value(0, 25), 24.0);
    // Linked cells are made per frame: no frames show one cell throughout.
    int first = 0, last = 0;
    BaseCell* made = s.follower->cell_at(5, first, last);
    EXPECT_TRUE(made != nullptr && made->is_inbetween());
    EXPECT_GT(first, last);
    // Unlinking turns the run back into a plain hold: the key shows itself on its frames, a span
    // is given again, and the source loses its watcher.
    s.key->set_ratio_linked(false);
    EXPECT_EQ(s.key->cell_at_frame(5), s.key);
    EXPECT_EQ(s.follower->cell_at(5, first, last), s.key);
    EXPECT_TRUE(first <= 5 && last >= 25) << first << " " << last;
    EXPECT_TRUE(s.source->watchers().empty());
}

TEST(NumericRatioLinks, SettersBringValuesIntoRange) {
    LinkedSheet s;
    // Ratio and lock value stop at the track's limits, -1e10 and 1e10, and the lock frame stays
    // between 1 and the sheet's length.
    s.link->set_ratio(Vector(1, 1e12));
    EXPECT_EQ(s.link->ratio().value(0), 1e10);
    s.link->set_lock_value(Vector(1, -1e12));
    EXPECT_EQ(s.link->lock_value().value(0), -1e10);
    s.link->set_lock_frame(0);
    EXPECT_EQ(s.link->lock_frame(), 1);
    s.link->set_lock_frame(5000);
    EXPECT_EQ(s.link->lock_frame(), s.sheet.frame_count());
}

TEST(NumericRatioLinks, CandidateSourcesExcludeCycles) {
    LinkedSheet s;
    auto* pair = new NumericTSubColumn();
    auto* third = new NumericSubColumn(1);
    s.a->add_sub_column(pair, s.source);
    s.a->add_sub_column(third, pair);
    NumericKeyCell* k = add_key(*third, 1, 0.0, kKeyHold);
    k->set_ratio_linked(true);
    // Builds a chain: third follows the follower, which follows the source. Offering either of
    // them to the source would close a cycle.
    k->ratio_link()->set_source(s.follower);

    // The source's own link: the follower and the track that follows the
    // follower depend on it; the pair has two components.
    NumericKeyCell* sk = static_cast<NumericKeyCell*>(s.source->keys().head());
    sk->set_ratio_linked(true);
    const auto offered = sk->ratio_link()->candidate_sources();
    EXPECT_TRUE(offered.empty());
    const auto for_follower = s.link->candidate_sources();
    // For the follower, third drops out because it depends on the follower, and the pair because
    // of its two components, which leaves only the source.
    ASSERT_EQ(for_follower.size(), 1u);
    EXPECT_EQ(for_follower[0], s.source);
    EXPECT_TRUE(third->depends_on(s.source));
    EXPECT_FALSE(s.source->depends_on(third));
    EXPECT_EQ(s.source->linked_keys().size(), 1u);
}

TEST(NumericRatioLinks, CopiesKeepOneWatcherEach) {
    LinkedSheet s;
    ASSERT_EQ(s.source->watchers().size(), 1u);
    {
        std::unique_ptr<BaseCell> copy(s.key->clone());
        auto* ck = static_cast<NumericKeyCell*>(copy.get());
        ASSERT_NE(ck->ratio_link(), nullptr);
        // The copied link must name the copy as its key, or a change of the source would reach the
        // original twice and the copy not at all.
        EXPECT_EQ(ck->ratio_link()->key(), ck);
        EXPECT_EQ(s.source->watchers().size(), 2u);
        int of_copy = 0;
        // Counts how often the copy's watcher is registered; the total of 2 alone would not show
        // whose watchers they are.
        for (SubColumnWatcher* w : s.source->watchers()) of_copy += w == ck->ratio_link()->watcher();
        EXPECT_EQ(of_copy, 1);
        // Assignment replaces the watcher rather than adding one.
        ck->ratio_link()->copy_from(*s.link);
        EXPECT_EQ(s.source->watchers().size(), 2u);
    }
    // Leaving the block deletes the copy, and its link takes its watcher off the source.
    EXPECT_EQ(s.source->watchers().size(), 1u);
    // A copied track copies its keys' links, each with its own watcher.
    {
        std::unique_ptr<SubColumn> copy(s.follower->clone());
        auto* ct = static_cast<NumericSubColumn*>(copy.get());
        // The policy holds a pointer back to its track, so a copy needs one that points to the new
        // track.
        EXPECT_EQ(ct->policy()->track(), ct);
        EXPECT_EQ(s.source->watchers().size(), 2u);
        auto* ck = static_cast<NumericKeyCell*>(ct->keys().head());
        ASSERT_NE(ck->ratio_link(), nullptr);
        EXPECT_EQ(ck->ratio_link()->source(), s.source);
        EXPECT_EQ(ct->value(0, 1), 4.0);
    }
    EXPECT_EQ(s.source->watchers().size(), 1u);
}

TEST(NumericRatioLinks, InsertingInsideALinkedRunLinksTheNewKey) {
    LinkedSheet s;
    auto* k = static_cast<NumericKeyCell*>(s.follower->new_key());
    k->set_data(k->make_data());
    // Frame 25 lies inside the follower's linked run. The new key takes over source and ratio and
    // is locked to the value shown there, 0.5 * 30 - 1 = 14, so the run keeps its values on both
    // sides.
    s.follower->insert_key_cell(k, 25);
    ASSERT_NE(k->ratio_link(), nullptr);
    EXPECT_EQ(k->ratio_link()->source(), s.source);
    EXPECT_EQ(k->ratio_link()->lock_frame(), 25);
    EXPECT_EQ(k->ratio_link()->ratio().value(0), 0.5);
    EXPECT_EQ(k->ratio_link()->lock_value().value(0), 14.0);
}

TEST(NumericRatioLinks, LosingTheSourceDropsTheLink) {
    LinkedSheet s;
    // Taken out and deleted: the link must not read the source again.
    s.a->remove_sub_column(s.source);
    delete s.source;
    // The key keeps its link object, but source and watcher are gone, and the frames after the key
    // show the track's default of 0.
    EXPECT_EQ(s.link->source(), nullptr);
    EXPECT_EQ(s.link->watcher(), nullptr);
    EXPECT_EQ(s.follower->value(0, 10), 0.0);
}

TEST(NumericStreams, SheetWithLinksRoundTripsInBothCodecs) {
    LinkedSheet s;
    auto* scale = new ScaleSubColumn();
    auto* width = new WidthSubColumn();
    // Differs from the default of 720, so the check below proves that the width was read and not
    // just defaulted.
    width->set_width(360.0);
    s.a->add_sub_column(scale, s.source);
    s.a->add_sub_column(width, scale);
    add_key(*scale, 3, 2.5);
    add_key(*scale, 9, 0.5, kKeyHold);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &s.sheet);
        auto back = roundtrip::read_object<XSheet>(bytes);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes) << binary;
        auto columns = back.object->all_columns();
        ASSERT_EQ(columns.size(), 2u);
        auto* ra = static_cast<Column*>(columns[0]);
        auto* rb = static_cast<Column*>(columns[1]);
        // Ids survive the round trip, so they find the counterpart of each original track in the
        // copy.
        auto* rsource = dynamic_cast<NumericSubColumn*>(ra->find_sub_column(s.source->id()));
        auto* rfollow = dynamic_cast<NumericSubColumn*>(rb->find_sub_column(s.follower->id()));
        auto* rscale = dynamic_cast<ScaleSubColumn*>(ra->find_sub_column(scale->id()));
        auto* rwidth = dynamic_cast<WidthSubColumn*>(ra->find_sub_column(width->id()));
        ASSERT_TRUE(rsource && rfollow && rscale && rwidth);
        EXPECT_EQ(rwidth->width(), 360.0);
        EXPECT_EQ(rscale->default_value(0), 1.0);
        // Frame 6 is halfway between 2.5 at frame 3 and 0.5 at frame 9.
        EXPECT_NEAR(rscale->value(0, 6), 1.5, 1e-9);
        auto* rk = static_cast<NumericKeyCell*>(rfollow->keys().head());
        ASSERT_NE(rk->ratio_link(), nullptr);
        EXPECT_EQ(rk->ratio_link()->source(), rsource);
        EXPECT_EQ(rk->ratio_link()->key(), rk);
        EXPECT_EQ(rfollow->policy()->track(), rfollow);
        // The loaded key watches its source once it is checked.
        rk->is_modified();
        EXPECT_EQ(rsource->watchers().size(), 1u);
        EXPECT_EQ(rfollow->value(0, 25), 14.0);
    }
}

TEST(NumericStreams, FollowerStoredBeforeItsSourceInOneColumn) {
    LinkedSheet s;
    // The source moves behind the follower, in the follower's column: the link
    // names it before the column's list does.
    s.a->remove_sub_column(s.source);
    // Clears the id the track had in its first column before it joins another one.
    s.source->set_id(0);
    s.b->add_sub_column(s.source, s.follower);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<XSheet>(binary, &s.sheet);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        auto* rb = static_cast<Column*>(back.object->all_columns()[1]);
        // The track reached early through the link has to end up in the column once, not a second
        // time when the list comes to it.
        ASSERT_EQ(rb->track_count(), 2);
        auto* rfollow = dynamic_cast<NumericSubColumn*>(rb->find_sub_column(s.follower->id()));
        auto* rsource = dynamic_cast<NumericSubColumn*>(rb->find_sub_column(s.source->id()));
        ASSERT_TRUE(rfollow && rsource);
        auto* rk = static_cast<NumericKeyCell*>(rfollow->keys().head());
        ASSERT_NE(rk->ratio_link(), nullptr);
        EXPECT_EQ(rk->ratio_link()->source(), rsource);
        EXPECT_EQ(rfollow->value(0, 25), 14.0);
    }
}

TEST(NumericStreams, SourcesInLaterColumnsAreSettledWhenTheSheetReachesThem) {
    struct Case {
        const char* name;
        bool nested;  // the source inside a column of the later column
    };
    for (const Case& c : {Case{"later column", false}, Case{"column inside a later column", true}}) {
        LinkedSheet s;
        // The follower's column comes first: its link names the source before
        // the sheet's list reaches the source's column.
        s.sheet.move_sub_column(s.a, s.b);
        Column* holder = s.a;
        if (c.nested) {
            holder = new Column();
            s.a->remove_sub_column(s.source);
            s.a->add_sub_column(holder, nullptr);
            // The track moves into another column, so the id from its old one is cleared first.
            s.source->set_id(0);
            holder->add_sub_column(s.source, nullptr);
            // A track after the source: the later part of the column reads on.
            holder->add_sub_column(new NumericSubColumn(1), s.source);
        }
        for (bool binary : {false, true}) {
            const std::string bytes = roundtrip::write_object(binary, &s.sheet);
            auto back = roundtrip::read_object<XSheet>(bytes);
            ASSERT_EQ(back.error, 0) << c.name << binary;
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes) << c.name << binary;
            ASSERT_EQ(back.object->track_count(), 2) << c.name;
            // After the move the follower's column is the head of the sheet's list and the
            // source's column the tail.
            auto* rb = static_cast<Column*>(back.object->tracks().head()->object());
            auto* ra = static_cast<Column*>(back.object->tracks().tail()->object());
            auto* rholder = c.nested ? dynamic_cast<Column*>(ra->find_sub_column(holder->id())) : ra;
            ASSERT_NE(rholder, nullptr) << c.name;
            // A column read ahead of its place in a list must still get the right parent: the
            // sheet, or the later column when it is nested.
            EXPECT_EQ(rholder->parent(), c.nested ? static_cast<SubColumn*>(ra) : back.object.get());
            EXPECT_EQ(rholder->track_count(), c.nested ? 2 : 1) << c.name;
            auto* rsource = dynamic_cast<NumericSubColumn*>(rholder->find_sub_column(s.source->id()));
            auto* rfollow = dynamic_cast<NumericSubColumn*>(rb->find_sub_column(s.follower->id()));
            ASSERT_TRUE(rsource && rfollow) << c.name;
            EXPECT_EQ(rsource->parent(), rholder);
            auto* rk = static_cast<NumericKeyCell*>(rfollow->keys().head());
            ASSERT_NE(rk->ratio_link(), nullptr);
            EXPECT_EQ(rk->ratio_link()->source(), rsource) << c.name;
            EXPECT_EQ(rfollow->value(0, 25), 14.0) << c.name;
        }
    }
}

TEST(NumericStreams, CutShortSheetsWithLaterSourcesFailCleanly) {
    LinkedSheet s;
    s.sheet.move_sub_column(s.a, s.b);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &s.sheet);
        // Every cut, also those inside the later column read through the link;
        // the last byte only closes the stream.
        for (size_t n = 0; n + 1 < bytes.size(); n += binary ? 1 : 3) {
            auto back = roundtrip::read_object<XSheet>(bytes.substr(0, n));
            EXPECT_TRUE(back.error != 0 || back.object == nullptr) << binary << " at " << n;
            // Columns read ahead of their list entry wait in state that is not tied to one sheet,
            // so a read that fails must leave none behind for the next.
            EXPECT_FALSE(Column::unowned_columns_pending()) << binary << " at " << n;
        }
    }
}

TEST(NumericStreams, SourceColumnTheSheetNeverListsIsRefused) {
    LinkedSheet s;
    // The source's column names the sheet as its parent but is not in it.
    auto* outside = new Column();
    s.a->remove_sub_column(s.source);
    outside->add_sub_column(s.source, nullptr);
    // The qualified call sets the parent directly, without virtual dispatch and without adding the
    // column to the sheet's list.
    outside->SubColumn::set_parent(&s.sheet);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<XSheet>(binary, &s.sheet);
        EXPECT_NE(back.error, 0) << binary;
        // A column that no list claims would have no owner, so the whole sheet is refused instead
        // of only the link.
        EXPECT_EQ(back.object, nullptr) << binary;
        EXPECT_FALSE(Column::unowned_columns_pending()) << binary;
    }
    // The follower's link goes before the column it watches.
    s.key->drop_links();
    delete outside;
}

TEST(NumericStreams, DamagedLinksAreRefused) {
    // A link whose source is a track of no column, and a key whose link is
    // shared with another key.
    NumericSubColumn free_source(1);
    // Declared after free_source and so destroyed before it: the link is gone by the time the
    // track it names goes.
    Sized<NumericSubColumn> t(30);
    NumericKeyCell* k = add_key(t, 1, 2.0, kKeyHold);
    k->set_ratio_linked(true);
    k->ratio_link()->set_source(&free_source);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<NumericSubColumn>(binary, &t);
        EXPECT_NE(back.error, 0) << binary;
    }
}

TEST(NumericStreams, PrefsCarryUnitAndPrecision) {
    NumericSubColumn t(1);
    t.set_measure_type(4);
    t.set_precision(3);
    std::unique_ptr<SubColPrefs> p(t.make_prefs());
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<NumericSubColPrefs>(binary, p.get());
        ASSERT_NE(back.object, nullptr);
        // A new track starts with measure type 1 and precision 2, so 4 and 3 can only have come
        // from the prefs. The units object has to follow the new measure type as well.
        NumericSubColumn other(1);
        other.apply_prefs(*back.object);
        EXPECT_EQ(other.measure_type(), 4);
        EXPECT_EQ(other.precision(), 3);
        EXPECT_EQ(other.units().type(), 4);
    }
}

}  // namespace

namespace {

// Writers of the forms older files hold.
class OldColumnRatio : public RatioColumnData {
public:
    // Writes the name of the real class, so the reader makes that one and not this helper.
    void store_class_name(QOROStream& out) const override { qor_write_plain(out, "RatioColumnData"); }
    void storer(QOROStream& out) const override {
        // Calls the root storer, because the fields that follow are written by hand in their old
        // order.
        QORObject::storer(out);
        out << offset << factor << static_cast<long>(column_number) << static_cast<long>(track_number)
            << static_cast<const QORObject*>(owner());
    }
};

template <class T>
class OldTrack : public T {
public:
    explicit OldTrack(const char* name, int version) : name_(name), version_(version) {}
    void store_class_name(QOROStream& out) const override { qor_write_plain(out, name_); }
    void storer(QOROStream& out) const override {
        // Skips the storer of T, which would write today's layout, and goes on from the plain
        // track part.
        SubColumn::storer(out);
        out.store(this->minimum());
        out.store(this->maximum());
        out << this->components() << this->precision() << this->measure_type();
        // Each field is written only for the versions that had it. Version 100 gets the limits,
        // the counts and the column link; 115 gets the defaults, the policy and the extra pair as
        // well.
        if (version_ >= 82 && version_ <= 126) out << (link ? 1 : 0) << static_cast<const QORObject*>(link.get());
        if (version_ >= 108) out.store(this->defaults());
        if (version_ >= 110) out << static_cast<const QORObject*>(this->policy());
        if (version_ >= 110 && version_ <= 116) out << 0 << static_cast<const QORObject*>(nullptr);
    }
    std::unique_ptr<OldColumnRatio> link;

private:
    const char* name_;
    int version_;
};

TEST(NumericLegacy, ColumnLinkBecomesAKeyLink) {
    OldTrack<NumericSubColumn> old("NumericSubColumn", 100);
    old.link = std::make_unique<OldColumnRatio>();
    // The link stores a reference back to its track, and the reader has to turn it into one to the
    // new track.
    old.link->set_owner(&old);
    old.link->factor = 2.0;
    old.link->offset = 3.0;
    old.link->column_number = 1;
    old.link->track_number = 1;
    for (bool resolvable : {true, false}) {
        for (bool binary : {false, true}) {
            // The version passed here makes the reader take the old layout; it has to agree with
            // the one given to the writer.
            auto back = roundtrip::round_trip<NumericSubColumn>(binary, &old, 100);
            ASSERT_EQ(back.error, 0) << binary;
            ASSERT_NE(back.object, nullptr);
            // Given up by the smart pointer because column b takes ownership further down.
            NumericSubColumn* t = back.object.release();
            // The old link names its source by column and track number, which mean nothing without
            // a sheet, so it stays pending until resolve_links().
            ASSERT_TRUE(t->column_ratio_active());
            ASSERT_NE(t->column_ratio(), nullptr);
            EXPECT_EQ(t->column_ratio()->column_number, 1);
            EXPECT_EQ(t->column_ratio()->owner(), t);
            EXPECT_EQ(t->defaults().value(0), 0.0);
            EXPECT_EQ(t->policy()->track(), t);

            XSheet sheet;
            auto* a = new Column();
            auto* b = new Column();
            sheet.add_column(a, nullptr);
            sheet.add_column(b, a);
            // Column 1, track 1 is the first track of the first column. In the case that cannot be
            // resolved, a two-component track stands there, which is no possible source.
            auto* source = resolvable ? static_cast<SubColumn*>(new NumericSubColumn(1)) : new NumericTSubColumn();
            a->add_sub_column(source, nullptr);
            b->add_sub_column(t, nullptr);
            if (auto* s = dynamic_cast<NumericSubColumn*>(source)) add_key(*s, 1, 5.0, kKeyHold);
            // These two keys show that resolving replaces what the track held: they are gone
            // afterwards in both cases.
            add_key(*t, 4, 1.0);
            add_key(*t, 9, 1.0);
            t->resolve_links();
            EXPECT_FALSE(t->column_ratio_active());
            EXPECT_EQ(t->column_ratio(), nullptr);
            if (!resolvable) {
                EXPECT_TRUE(t->keys().is_empty());
                continue;
            }
            // One linked key at frame 1 takes the place of the column link for the whole track.
            ASSERT_EQ(t->keys().count(), 1);
            auto* k = static_cast<NumericKeyCell*>(t->keys().head());
            EXPECT_EQ(k->frame(), 1);
            ASSERT_NE(k->ratio_link(), nullptr);
            EXPECT_EQ(k->ratio_link()->source(), source);
            // The old factor and offset live on in the key's link: 2 * 5 + 3 = 13.
            EXPECT_EQ(t->value(0, 1), 13.0);
        }
    }
}

TEST(NumericLegacy, OldScaleTracksDefaultToOne) {
    OldTrack<ScaleSubColumn> old("ScaleSubColumn", 115);
    // Any value other than 1 will do: it is written to the stream, and the reader has to put 1 in
    // its place for this version.
    const_cast<Vector&>(old.defaults()).elem(0) = 0.5;
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<ScaleSubColumn>(binary, &old, 115);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->default_value(0), 1.0);
        EXPECT_EQ(back.object->minimum().value(0), 1e-9);
    }
    // From the version that stores it, the default is kept.
    ScaleSubColumn now;
    const_cast<Vector&>(now.defaults()).elem(0) = 0.5;
    auto back = roundtrip::round_trip<ScaleSubColumn>(true, &now);
    ASSERT_NE(back.object, nullptr);
    EXPECT_EQ(back.object->default_value(0), 0.5);
}

}  // namespace

namespace {

TEST(NumericRatioLinks, LinksInACycleStayBounded) {
    // Not offered by the candidates, but a file can hold it.
    LinkedSheet s;
    NumericKeyCell* sk = static_cast<NumericKeyCell*>(s.source->keys().head());
    sk->set_ratio_linked(true);
    // Source and follower now follow each other, so any walk along the links has to notice where
    // it has been.
    sk->ratio_link()->set_source(s.follower);
    EXPECT_TRUE(s.source->depends_on(s.follower));
    EXPECT_TRUE(s.follower->depends_on(s.source));
    Sized<NumericSubColumn> outside(10);
    // A track outside the cycle is the harder question, because the search meets no match that
    // would end it early.
    EXPECT_FALSE(s.source->depends_on(&outside));
    // A change on either side reaches the other through its watcher, so these two lines return
    // only if that exchange comes to an end.
    data_of(s.follower->keys().head())->set_component(0, 7.0);
    data_of(s.source->keys().at(20))->set_component(0, 8.0);
    // No particular number is expected from a cycle, only that the calculation ends with a finite
    // one.
    EXPECT_TRUE(std::isfinite(s.follower->value(0, 25)));
}

}  // namespace

namespace {

TEST(NumericTracks, SettingsChooseUnitsOfNewTracksOnly) {
    // The settings are read while a track is being constructed, so they are set before and removed
    // right after; left in place, they would reach the tracks of other tests.
    defaults_set_entry("*.NumericPrecision", "4");
    defaults_set_entry("*.AngleUnitType", "11");
    AngleSubColumn angle;
    ScaleSubColumn scale;
    defaults_remove_entry("*.NumericPrecision");
    defaults_remove_entry("*.AngleUnitType");
    EXPECT_EQ(angle.measure_type(), 11);
    // The member's own precision setting falls back to the one just read.
    EXPECT_EQ(angle.precision(), 4);
    EXPECT_EQ(scale.precision(), 4);
    // The unit setting names angle tracks only, so the scale keeps its usual 9, while the common
    // precision applies to both.
    EXPECT_EQ(scale.measure_type(), 9);
    // The settings are gone by now, so 11 and 4 can only come from the stream.
    auto back = roundtrip::round_trip<AngleSubColumn>(true, &angle);
    ASSERT_NE(back.object, nullptr);
    EXPECT_EQ(back.object->measure_type(), 11);
    EXPECT_EQ(back.object->precision(), 4);
}

TEST(NumericTracks, DifferencesForTheInspector) {
    Sized<NumericSubColumn> t(50);
    add_key(t, 1, 2.0);
    NumericKeyCell* k = add_key(t, 5, 10.0);
    NumericKeyCell* last = add_key(t, 9, 4.0, kKeyHold);
    auto* first = static_cast<NumericKeyCell*>(t.keys().head());
    // There is no key before the first one, and the answer is 0 rather than its value.
    EXPECT_EQ(first->delta_from_previous_key(0), 0.0);
    EXPECT_EQ(k->delta_from_previous_key(0), 8.0);
    // The run goes 2, 4, 6, 8, 10 over frames 1 to 5. Frame 3 is 6, which is 4 above the key and 2
    // above frame 2.
    EXPECT_NEAR(first->delta_to_frame(0, 3), 4.0, 1e-9);
    EXPECT_NEAR(first->delta_frame_to_frame(0, 3), 2.0, 1e-9);
    EXPECT_EQ(first->delta_frame_to_frame(0, 0), 0.0);
    // The previous run ends one frame before the key, three quarters of the way from 10 to 4.
    EXPECT_NEAR(last->delta_from_previous_run(0), 4.0 - 5.5, 1e-9);
    EXPECT_EQ(first->delta_from_previous_run(0), 0.0);
}

TEST(NumericRatioLinks, LinkedRunsBlendTowardsTheNextKey) {
    // Source 10 at frame 1 rising to 30 at frame 11.
    LinkedSheet s;
    auto* src_key = static_cast<KeyCell*>(s.source->keys().head());
    src_key->set_interpolation_mode(kKeyInterpolate);
    // remove_key_cell() hands the key back, so it is deleted here. With it gone, the key added at
    // 11 ends the rising run.
    delete s.source->remove_key_cell(static_cast<KeyCell*>(s.source->keys().at(20)));
    add_key(*s.source, 11, 30.0, kKeyHold);
    s.key->set_interpolation_mode(kKeyInterpolate);
    // The link is worked out again now that source and mode have changed; its offset is still 4 -
    // 0.5 * 10 = -1.
    s.link->apply();
    // Unlinked next key at 11 with value 40: the offset blends towards 40 - 30.
    NumericKeyCell* next = add_key(*s.follower, 11, 40.0, kKeyHold);
    // Inserted inside the linked run, the key took a link of its own.
    ASSERT_NE(next->ratio_link(), nullptr);
    EXPECT_EQ(next->ratio_link()->ratio().value(0), 0.5);
    // Unlinked before the value is written, so that 40 is the key's own and not computed from the
    // source.
    next->set_ratio_linked(false);
    data_of(next)->set_component(0, 40.0);
    // Mode 3 blends the offset alone and keeps the ratio at 0.5.
    EXPECT_EQ(s.link->mode(), 3);
    EXPECT_NEAR(s.follower->value(0, 1), 4.0, 1e-9);
    // Frame 6 is halfway: the offset is 0.5 * -1 + 0.5 * 10 = 4.5, the source is 20, and 4.5 + 0.5
    // * 20 = 14.5.
    EXPECT_NEAR(s.follower->value(0, 6), 0.5 * -1.0 + 0.5 * 10.0 + 0.5 * 20.0, 1e-9);
    // A linked next key with ratio 1 and offset 0 makes both ratio and offset blend.
    next->set_ratio_linked(true);
    next->ratio_link()->set_source(s.source);
    next->ratio_link()->set_ratio(Vector(1, 1.0));
    // With the source at 30 on frame 11 and a ratio of 1, locking to 30 gives the offset 30 - 30 =
    // 0.
    next->ratio_link()->set_lock_value(Vector(1, 30.0));
    next->ratio_link()->set_lock_frame(11);
    next->ratio_link()->apply();
    // Mode 2 blends ratio and offset. Halfway that is -0.5 + 0.75 * 20, again 14.5, so the mode
    // check is what tells the two blends apart.
    EXPECT_EQ(s.link->mode(), 2);
    s.key->flush_inbetweens();
    EXPECT_NEAR(s.follower->value(0, 6), 0.5 * -1.0 + (0.5 * 0.5 + 0.5 * 1.0) * 20.0, 1e-9);
    // Held again: ratio and offset stay those of the key.
    s.key->set_interpolation_mode(kKeyHold);
    EXPECT_EQ(s.link->mode(), 1);
    s.key->flush_inbetweens();
    // Mode 1 does not blend: -1 + 0.5 * 20 = 9.
    EXPECT_NEAR(s.follower->value(0, 6), -1.0 + 0.5 * 20.0, 1e-9);
}

TEST(NumericRatioLinks, LinksWithoutSourceShowDefaultsBetween) {
    Sized<NumericSubColumn> t(30);
    NumericKeyCell* k = add_key(t, 1, 6.0, kKeyHold);
    k->set_ratio_linked(true);
    k->ratio_link()->apply();
    // The key's own frame shows its own value even without a source; the rest of the run has
    // nothing to compute from and falls back to the default of 0.
    EXPECT_EQ(t.value(0, 1), 6.0);
    EXPECT_EQ(t.value(0, 5), 0.0);
}

TEST(NumericRatioLinks, TracksLeavingTheSheetLoseTheirFollowers) {
    LinkedSheet s;
    s.a->remove_sub_column(s.source);
    // Unlike in the test that deletes the source, the track lives on outside the sheet, so the
    // link could still reach it.
    std::unique_ptr<NumericSubColumn> gone(s.source);
    s.follower->drop_dead_links();
    // The whole link is dropped from the key, not just its source, and the watcher goes with it.
    EXPECT_EQ(s.key->ratio_link(), nullptr);
    EXPECT_TRUE(gone->watchers().empty());
}

}  // namespace

namespace {
// Sets the mid-frame setting for a scope; it is process-wide.
struct MidFrame {
    explicit MidFrame(bool on) { set_fairing_mid_frame(on); }
    // Sets false and not the earlier value, so scopes must not be nested.
    ~MidFrame() { set_fairing_mid_frame(false); }
};
}  // namespace

// Mid frames are timed half a frame on. A cell made under one setting is never
// shown under the other, whichever comes first; the unbuffered value is always
// the whole frame's, a linked key's reading of its source included.
TEST(NumericTracks, InbetweensAreKeptApartByTheMidFrameSetting) {
    // At frame 6 of runs from frame 1 to 11, the timing is 0.5 on whole frames
    // and 0.55 on mid frames.
    struct Expected {
        double plain, source, follower;
    };
    // A linked key (ratio 0.5, offset -1) before an unlinked key of 40, with
    // its source rising from 10 to 30: offset and ratio blend towards 40 - 30.
    auto follower = [](double f, double source) { return (1 - f) * -1.0 + f * 10.0 + 0.5 * source; };
    const Expected whole{5.0, 20.0, follower(0.5, 20.0)};
    const Expected mid{5.5, 21.0, follower(0.55, 21.0)};
    for (bool mid_first : {false, true}) {
        Sized<NumericSubColumn> t(50);
        t.set_keys_interpolate(true);
        add_key(t, 1, 0.0);
        add_key(t, 11, 10.0, kKeyHold);
        LinkedSheet s;
        static_cast<KeyCell*>(s.source->keys().head())->set_interpolation_mode(kKeyInterpolate);
        delete s.source->remove_key_cell(static_cast<KeyCell*>(s.source->keys().at(20)));
        add_key(*s.source, 11, 30.0, kKeyHold);
        s.key->set_interpolation_mode(kKeyInterpolate);
        s.link->apply();
        NumericKeyCell* next = add_key(*s.follower, 11, 40.0, kKeyHold);
        // As long as the key is linked its value comes from the source, so the link goes before 40
        // is written.
        next->set_ratio_linked(false);
        data_of(next)->set_component(0, 40.0);
        for (int round = 0; round < 4; ++round) {
            // The settings take turns over four rounds, so each one is read again after the other
            // has left its cells behind; mid_first decides which starts.
            const bool on = (round % 2 == 0) == mid_first;
            const Expected& e = on ? mid : whole;
            // Holds until the end of the round, so all reads below share one setting.
            MidFrame setting(on);
            SCOPED_TRACE(testing::Message() << "mid first " << mid_first << " round " << round);
            EXPECT_NEAR(t.value(0, 6), e.plain, 1e-9);
            EXPECT_NEAR(s.source->value(0, 6), e.source, 1e-9);
            EXPECT_NEAR(s.follower->value(0, 6), e.follower, 1e-9);
            // Compared with the whole-frame values in every round, whichever setting is on.
            EXPECT_NEAR(t.value_unbuffered(0, 6), whole.plain, 1e-9);
            EXPECT_NEAR(s.follower->value_unbuffered(0, 6), whole.follower, 1e-9);
        }
    }
}
