// The glyph base: its state, the bounds and change watchers, repaint requests
// through the placements, deletion while watched and the reported faults.
#include <gtest/gtest.h>

#include <memory>

#include "CapturedStderr.h"
#include "GlyphFakes.h"
#include "GlyphMatrix.h"
#include "GlyphOffset.h"

namespace {
using Log = std::vector<std::string>;

// A glyph placed in one or two recording parents.
struct Placed : ::testing::Test {
    // Members are destroyed in reverse order, so the glyph goes while both groups its placements
    // point at still exist.
    RecordingGroup first, second;
    TestGlyph glyph;
    void place_twice() {
        glyph.add_placement(new GlyphOffset(&first, &glyph));
        glyph.add_placement(new GlyphOffset(&second, &glyph));
    }
};

TEST(Glyph, NewGlyphHasNothing) {
    TestGlyph g;
    EXPECT_TRUE(g.inq_bounds().is_empty());
    EXPECT_TRUE(g.inq_damage_margin().is_empty());
    EXPECT_TRUE(g.inq_placements().empty());
    // A watcher list is made by the first add, so until then the getter gives null rather than an
    // empty list.
    EXPECT_EQ(g.inq_bounds_watchers(), nullptr);
    EXPECT_EQ(g.inq_change_watchers(), nullptr);
    EXPECT_EQ(point_text(g.inq_paste_origin()), "0 0");
    EXPECT_EQ(g.inq_tag(), 0);
    EXPECT_FALSE(g.is_selected());
    EXPECT_FALSE(g.is_dragging());
    EXPECT_EQ(g.inq_canvas(), nullptr);
}

TEST(Glyph, SelectionFlagFollowsSelectAndDeselectOnly) {
    TestGlyph g;
    EXPECT_TRUE(g.select(0));
    EXPECT_TRUE(g.is_selected());
    // The base keeps no selection of parts: these leave the flag alone.
    EXPECT_FALSE(g.toggle_selection());
    g.reset_selection_state();
    EXPECT_FALSE(g.select_in_rect(0, nullptr, 0));
    EXPECT_TRUE(g.is_selected());
    EXPECT_EQ(g.inq_state_flag(), 0);
    EXPECT_EQ(g.has_sub_selection(), 0);
    g.deselect();
    EXPECT_FALSE(g.is_selected());
}

TEST(Glyph, PickMissesAndSnapsNothingByDefault) {
    TestGlyph g;
    g.reset_pick();
    // A negative distance means a miss; zero would count as a hit.
    EXPECT_LT(g.pick_distance(Vector2(0, 0), 0, 0), 0.0);
    Vector2 p(3, 4);
    EXPECT_FALSE(g.snap_point_to_selection(p));
    EXPECT_EQ(point_text(p), "3 4");
}

TEST(Glyph, PasteOriginMovesByTenEachOffset) {
    TestGlyph g;
    g.set_paste_origin(Vector2(1, 2));
    g.offset_paste_origin();
    g.offset_paste_origin();
    // Each call adds 10 to both coordinates: 1, 11, 21 and 2, 12, 22.
    EXPECT_EQ(point_text(g.inq_paste_origin()), "21 22");
}

TEST(Glyph, DrawWithDragDrawsTheGlyph) {
    TestGlyph g;
    RecordingGlyphPainter painter;
    Matrix44 drag;
    // The drag matrix may be null; with or without one, each call draws the glyph exactly once.
    g.draw_with_drag(&painter, nullptr, true);
    g.draw_with_drag(&painter, &drag, false);
    EXPECT_EQ(g.draws, 2);
}

TEST(Glyph, DragFlagAndMatrixAreKept) {
    TestGlyph g;
    Matrix44 m;
    m.set_translation(Vector2(3, 4));
    g.set_dragging(true);
    g.set_drag_matrix(m);
    EXPECT_TRUE(g.is_dragging());
    EXPECT_EQ(point_text(project_point(g.inq_drag_matrix(), Vector2(1, 1))), "4 5");
}

TEST_F(Placed, BoundsWatchersAreToldOnlyWhenTheBoundsChange) {
    struct Case {
        const char* name;
        BoundRect before, after;
        int notices;
    };
    // Bounds are compared by their corners, not by size: the moved box is still 5 by 5 but counts
    // as a change.
    const Case cases[] = {
        {"empty to empty", BoundRect(), BoundRect(), 0},
        {"empty to box", BoundRect(), box(0, 0, 5, 5), 1},
        {"same corners", box(0, 0, 5, 5), box(0, 0, 5, 5), 0},
        {"moved", box(0, 0, 5, 5), box(1, 0, 6, 5), 1},
        {"box to empty", box(0, 0, 5, 5), BoundRect(), 1},
    };
    glyph.add_placement(new GlyphOffset(&first, &glyph));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting bounds are set before the watcher is added, so that this change is not
        // among the counted notices.
        glyph.next_bounds = c.before;
        glyph.update_bounds();
        CountingWatcher w;
        glyph.add_bounds_watcher(&w);
        // Drops the entry left by the first update_bounds, so the log shows the second one alone.
        first.log.clear();
        glyph.next_bounds = c.after;
        glyph.update_bounds();
        EXPECT_EQ(w.notices, c.notices);
        // The parent is updated whether the bounds changed or not.
        EXPECT_EQ(first.log, Log{"update_bounds"});
        glyph.remove_bounds_watcher(&w);
    }
}

// Three watchers that log their names, added a, b, c.
struct ThreeWatchers : ::testing::Test {
    // The glyph and the log are declared before the watchers and so outlive them: a watcher's
    // destructor calls back into the glyphs it is still registered in.
    TestGlyph g;
    Log log;
    CountingWatcher a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
    // Takes the add method as a pointer to member, so one fixture can fill either the bounds list
    // or the change list.
    void add(void (Glyph::*add_watcher)(GlyphWatcher*)) {
        for (GlyphWatcher* w : {&a, &b, &c}) (g.*add_watcher)(w);
    }
};

TEST_F(ThreeWatchers, RemovedWatcherIsNotToldAndNewestIsToldFirst) {
    add(&Glyph::add_bounds_watcher);
    g.remove_bounds_watcher(&b);
    g.notify_bounds_watchers();
    EXPECT_EQ(log, (Log{"c", "a"}));
    // The removal has to show on both sides: the glyph no longer tells b, and b no longer counts
    // the glyph.
    EXPECT_EQ(b.registrations_in(&g), 0);
}

TEST(Glyph, RemovingFromAListNeverMadeDoesNothing) {
    TestGlyph g;
    CountingWatcher w;
    g.remove_bounds_watcher(&w);
    g.remove_change_watcher(&w);
    EXPECT_EQ(g.inq_bounds_watchers(), nullptr);
    g.add_bounds_watcher(&w);
    // The watcher is in the bounds list only. Removing it from the change list neither makes that
    // list nor touches its bounds entry.
    g.remove_change_watcher(&w);
    EXPECT_EQ(g.inq_change_watchers(), nullptr);
    EXPECT_EQ(g.inq_bounds_watchers()->size(), 1u);
}

TEST_F(Placed, ChangeReachesEveryParentAndTellsWatchersOncePerPlacement) {
    place_twice();
    CountingWatcher w;
    glyph.add_change_watcher(&w);
    glyph.changed(5);
    // One watcher entry and two placements give two notices, so a watcher must cope with hearing
    // of the same change again.
    EXPECT_EQ(w.notices, 2);
    EXPECT_EQ(first.log, Log{"changed 5"});
    EXPECT_EQ(second.log, Log{"changed 5"});
}

TEST(Glyph, UnplacedGlyphTellsNobodyOfAChange) {
    TestGlyph g;
    CountingWatcher w;
    g.add_change_watcher(&w);
    g.changed(0);
    g.damage(QORRectangle(Vector2(0, 0), Vector2(1, 1)));
    g.request_update();
    // Notices are given once per placement, so with no placement there are none; the damage and
    // update requests have no parent to go to either.
    EXPECT_EQ(w.notices, 0);
}

TEST_F(ThreeWatchers, WatcherThatRemovesItselfRestartsThePass) {
    add(&Glyph::add_change_watcher);
    // CountingWatcher logs before it runs on_notify, so b still appears once. The restart tells c
    // a second time, which watchers have to tolerate.
    b.on_notify = [&] { g.remove_change_watcher(&b); };
    g.notify_change_watchers();
    // Told c, b; b's removal restarts from the front: c again, then a.
    EXPECT_EQ(log, (Log{"c", "b", "c", "a"}));
}

TEST(Glyph, WatcherDeletedWhileToldLeavesTheListSound) {
    TestGlyph g;
    Log log;
    CountingWatcher a(&log, "a");
    auto* b = new CountingWatcher(&log, "b");
    g.add_change_watcher(&a);
    g.add_change_watcher(b);
    // The watcher destroys itself from inside its own notice. This relies on notify touching no
    // member after on_notify returns, and on the destructor taking b's entry out of the list being
    // walked.
    b->on_notify = [&] { delete b; };
    g.notify_change_watchers();
    EXPECT_EQ(log, (Log{"b", "a"}));
    EXPECT_EQ(g.inq_change_watchers()->size(), 1u);
}

TEST(Glyph, DeletedGlyphTellsItsWatchersAndKeepsNone) {
    CountingWatcher bounds, change;
    auto g = std::make_unique<TestGlyph>();
    // The watchers are declared before the glyph and outlive it, so their counters can still be
    // read after the reset.
    g->add_bounds_watcher(&bounds);
    g->add_change_watcher(&change);
    g->add_change_watcher(&change);
    g.reset();
    // Only the change watchers hear of it (once per entry); both are let go.
    EXPECT_EQ(change.notices, 2);
    EXPECT_EQ(bounds.notices, 0);
    // The deletion call comes once per watcher, not per entry: change was added twice and got two
    // notices, yet counts one deletion.
    EXPECT_EQ(change.deletions, 1);
    EXPECT_EQ(bounds.deletions, 1);
}

TEST(Glyph, DeletedWatcherLeavesNoEntryInTheGlyph) {
    TestGlyph g;
    {
        // The inner scope destroys the watcher while the glyph lives on. Its destructor asks the
        // glyph once, and that one call has to clear the entries in both lists.
        CountingWatcher w;
        g.add_bounds_watcher(&w);
        g.add_change_watcher(&w);
    }
    EXPECT_TRUE(g.inq_bounds_watchers()->empty());
    EXPECT_TRUE(g.inq_change_watchers()->empty());
    // An entry left behind would make these calls reach a destroyed watcher.
    g.notify_bounds_watchers();
    g.notify_change_watchers();
}

TEST_F(Placed, DamageReachesEveryParentInItsCoordinates) {
    place_twice();
    second.transformed = true;
    second.transform.set_translation(Vector2(10, 20));
    glyph.damage(QORRectangle(Vector2(0, 0), Vector2(5, 5)));
    EXPECT_EQ(first.log, Log{"damage 0 0 5 5"});
    // The second parent's translation is applied to both corners: 0+10, 0+20 and 5+10, 5+20. The
    // first has no transform and gets the rectangle as it was.
    EXPECT_EQ(second.log, Log{"damage 10 20 15 25"});
}

TEST_F(Placed, DamageMarginWidensTheRequestWithoutTransform) {
    glyph.add_placement(new GlyphOffset(&first, &glyph));
    first.transformed = true;
    first.transform.set_scale(Vector2(2, 2));
    // With a margin set, even a plain damage call reaches the parent as damage_with_margin.
    glyph.set_margin(QORRectangle(Vector2(-2, -2), Vector2(2, 2)));
    glyph.damage(QORRectangle(Vector2(0, 0), Vector2(5, 5)));
    glyph.damage_with_margin(QORRectangle(Vector2(1, 1), Vector2(2, 2)),
                             QORRectangle(Vector2(-1, -1), Vector2(3, 1)));
    // Rectangles are scaled by 2 but margins are not. In the second request the given margin is
    // joined with the glyph's own, taking the lower minimum and higher maximum: -2 -2 from its
    // own, 3 from the one given, 2 from its own.
    EXPECT_EQ(first.log, (Log{"damage 0 0 10 10 margin -2 -2 2 2", "damage 2 2 4 4 margin -2 -2 3 2"}));
}

TEST_F(Placed, DamageBoundsOfEmptyBoundsAsksNothing) {
    glyph.add_placement(new GlyphOffset(&first, &glyph));
    glyph.damage_bounds();
    EXPECT_TRUE(first.log.empty());
    glyph.next_bounds = box(1, 2, 3, 4);
    // compute_bounds sets the bounds without telling the parent, so the damage request is the only
    // entry in the log; update_bounds would add one of its own.
    glyph.compute_bounds();
    glyph.damage_bounds();
    EXPECT_EQ(first.log, Log{"damage 1 2 3 4"});
}

TEST_F(Placed, UpdateRequestReachesEveryParent) {
    place_twice();
    glyph.request_update();
    EXPECT_EQ(first.log, Log{"request_update"});
    EXPECT_EQ(second.log, Log{"request_update"});
}

// The root of a canvas repaints its old and new bounds and tells no watcher.
class RootGlyph : public TestGlyph {
public:
    Log log;
    // Returning false makes update_bounds ask for repaints instead of telling the watchers.
    bool bounds_change_propagates() override { return false; }
    void damage(const QORRectangle& r) override { log.push_back("damage " + rect_text(r)); }
};

TEST(Glyph, RootRepaintsOldAndNewBoundsWithoutTellingWatchers) {
    RootGlyph root;
    CountingWatcher w;
    root.add_bounds_watcher(&w);
    root.next_bounds = box(0, 0, 1, 1);
    root.update_bounds();
    root.next_bounds = box(2, 2, 3, 3);
    root.update_bounds();
    // Two updates give three requests: the first starts from empty bounds, which ask for nothing,
    // so only the new box is damaged. The second damages the old box and then the new one.
    EXPECT_EQ(root.log, (Log{"damage 0 0 1 1", "damage 0 0 1 1", "damage 2 2 3 3"}));
    EXPECT_EQ(w.notices, 0);
}

TEST(Glyph, HandlePointOfTheBaseIsAProgramError) {
    TestGlyph g;
    // Starts away from zero, so the 0 0 expected below can only come from the call, which reports
    // the error and still returns a point.
    Vector2 p(9, 9);
    const std::string text = stderr_of([&] { p = g.inq_handle_point(); });
    EXPECT_EQ(text, "\\ui\\glyph\\core\\src\\Glyph(566): Program error.\n");
    EXPECT_EQ(point_text(p), "0 0");
}

TEST(GlyphMatrix, SingularMatrixIsReportedAndTakenAsIdentity) {
    Matrix44 zero;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) zero.elem(r, c) = 0.0;
    Matrix44 inverse;
    // Starts as a translation by 7, so a result left unassigned would show: it would take 3 4 to
    // 10 11.
    inverse.set_translation(Vector2(7, 7));
    const std::string text = stderr_of([&] { inverse = inverse_or_identity(zero, kGlyphInvertFailed); });
    const std::string line = "Invert failed for glyph\n";
    // Stops the test if the text is too short; the subtraction below would wrap around and substr
    // would throw.
    ASSERT_GE(text.size(), line.size());
    // Only the end is compared, as other text may come before this line.
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
    EXPECT_EQ(point_text(project_point(inverse, Vector2(3, 4))), "3 4");
}

TEST(GlyphMatrix, InvertibleMatrixIsInvertedSilently) {
    Matrix44 m;
    m.set_translation(Vector2(10, -2));
    Matrix44 inverse;
    const std::string text = stderr_of([&] { inverse = inverse_or_identity(m, kGlyphInvertFailed); });
    EXPECT_EQ(text, "");
    // The inverse translates by -10 and 2, which takes the point 10 -2 back to the origin.
    EXPECT_EQ(point_text(project_point(inverse, Vector2(10, -2))), "0 0");
}
}  // namespace
