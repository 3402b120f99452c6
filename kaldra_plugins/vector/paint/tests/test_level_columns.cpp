// The vector column's tracks: curve and paint keys, their in-betweens, the
// tracks' tables across copies and stored forms.
#include <gtest/gtest.h>

#include <memory>

#include "CurveSubColumn.h"
#include "Fairing.h"
#include "Fill.h"
#include "FrameElements.h"
#include "FramePaintOb.h"
#include "FrameSet.h"
#include "PaintLabelOrdering.h"
#include "PaintList.h"
#include "PaintSubColumn.h"
#include "PaintTable.h"
#include "SquidgeTable.h"
#include "StreamRoundTrip.h"
#include "VectorColumn.h"

namespace {

// The second knot is the corner at (size, 0), whose x the growth test follows from frame to frame.
FrameSquidge* square(FrameSet& set, double size) {
    auto* s = static_cast<FrameSquidge*>(set.new_set_curve());
    for (Vector2 p : {Vector2(0, 0), Vector2(size, 0), Vector2(size, size), Vector2(0, size)})
        s->append(s->make_knot(p, p, p));
    s->set_closed();
    set.add_squidge(s);
    return s;
}

// A level column: a square at frame 1 grown at frame 5, filled red then blue.
struct Level {
    VectorColumn column;
    // Handed to the column in the constructor; Level itself frees neither track.
    CurveSubColumn* curves = new CurveSubColumn;
    PaintSubColumn* paint = new PaintSubColumn;
    Level() {
        column.add_sub_column(curves, nullptr);
        column.add_sub_column(paint, nullptr);
        column.adopt_frame_count(10);
        KeyCell* k1 = curves->make_key_at(1);
        // Curve keys hold by default, so without this the frames up to 5 would repeat the first
        // drawing.
        k1->set_interpolation_mode(kKeyInterpolate);
        FrameSet* a = static_cast<CurveCellData*>(k1->data())->frame_set();
        FrameSquidge* s = square(*a, 10);
        curves->make_key_at(5);
        FrameSet* b = curves->frame_set_at(5);
        // The key made at 5 starts from the drawing shown there, so the curve is found under the
        // id it has at frame 1.
        FrameSquidge* grown = b->curve(s->get_id());
        for (Knot* k = grown->head(); k != nullptr; k = k->next()) {
            // Takes the corner at (10, 0) to (20, 0), the end value the growth test expects.
            k->place_point(k->point() * 2.0);
            if (k->next() == grown->head()) break;
        }
        curves->make_key_at(9);
        paint->make_key_at(1);
        SetSquidge* on[] = {s};
        // The first paint in the track's new table gets label 1, the label looked up throughout
        // these tests.
        paint->paint_at(1)->add_paint(new Fill(1, on, ColourValue(1, 0, 0), OpacityValue(1)));
        paint->make_key_at(5);
        // The key at 5 begins with the first key's paint under the same label; recolouring it
        // leaves the red fill at frame 1 as it is.
        auto* blue = static_cast<Fill*>(paint->paint_at(5)->paint_by_label(1));
        blue->set_colour(ColourValue(0, 0, 1));
    }
};

TEST(LevelColumns, CurveInbetweensFollowTheKeys) {
    Level level;
    const long id = level.curves->frame_set_at(1)->squidges().head()->object() != nullptr
                        ? static_cast<FrameSquidge*>(level.curves->frame_set_at(1)->squidges().head()->object())->get_id()
                        : 0;
    double last = 0.0;
    for (int f = 1; f <= 5; ++f) {
        SCOPED_TRACE(f);
        FrameSet* set = level.curves->frame_set_at(f);
        ASSERT_NE(set, nullptr);
        FrameSquidge* s = set->curve(id);
        ASSERT_NE(s, nullptr);
        const double x = s->head()->next()->point().x;
        // Checks that the corner does not move back from one frame to the next; the exact values
        // between the keys are left open, and just the end is pinned at 20.
        EXPECT_GE(x, last);
        last = x;
    }
    EXPECT_DOUBLE_EQ(last, 20.0);
    // A new curve key holds until told otherwise; a paint key interpolates.
    CurveKeyCell fresh(level.curves);
    EXPECT_EQ(fresh.mode(), kKeyHold);
}

TEST(LevelColumns, InbetweenBeforeAnEmptyDrawingHasNoCurves) {
    CurveSubColumn track;
    track.adopt_frame_count(10);
    KeyCell* k = track.make_key_at(1);
    k->set_interpolation_mode(kKeyInterpolate);
    square(*track.frame_set_at(1), 4);
    KeyCell* n = track.make_key_at(5);
    // Replaces the data of the new key with data that holds no drawing, so the in-between has
    // nothing to blend towards.
    n->set_data(new CurveCellData(n));
    // The frame still counts as an in-between; it is the drawing that is missing.
    EXPECT_EQ(track.cell_state_at(3), kStateInbetween);
    EXPECT_EQ(track.frame_set_at(3), nullptr);
}

TEST(LevelColumns, PaintKeysInterpolateByLabel) {
    Level level;
    EXPECT_EQ(level.paint->find_key(1)->mode(), kKeyInterpolate);
    EXPECT_NE(level.paint->find_key(1)->fairing(), nullptr);
    PaintFrame* mid = level.paint->paint_at(3);
    ASSERT_NE(mid, nullptr);
    auto* f = dynamic_cast<Fill*>(mid->paint_by_label(1));
    ASSERT_NE(f, nullptr);
    // Between red and blue both channels must be present, while the opacity stays exactly 1
    // because both keys have 1.
    EXPECT_GT(f->colour().blue, 0.0);
    EXPECT_GT(f->colour().red, 0.0);
    EXPECT_DOUBLE_EQ(f->opacity().opacity, 1.0);
    EXPECT_EQ(level.paint->ordering_at(3)->count(), 1);
    // The in-between's ordering must name its own copy of the fill, not the key's.
    EXPECT_EQ(level.paint->ordering_at(3)->at(0), f);

    // A later key without the label: the paint fades with no partner.
    PaintFrame* later = level.paint->paint_at(5);
    // remove_paint() hands the paint back to the caller, who must delete it.
    delete later->remove_paint(later->paint_by_label(1));
    // The in-between at 3 was made above from the old paint, so it must be dropped for the change
    // to show.
    level.paint->flush_all_inbetweens();
    auto* fading = dynamic_cast<Fill*>(level.paint->paint_at(3)->paint_by_label(1));
    ASSERT_NE(fading, nullptr);
    EXPECT_GT(fading->opacity().opacity, 0.0);
    EXPECT_LT(fading->opacity().opacity, 1.0);
}

TEST(LevelColumns, PaintInterpolationModeBelongsToTheTrack) {
    Level level;
    EXPECT_EQ(level.paint->interpolation_mode(), 1);
    // The address serves as a witness: if setting the same mode had flushed the in-betweens, the
    // data would have been made anew.
    CellData* shown = level.paint->cell_at(3)->data();
    level.paint->set_interpolation_mode(1);
    EXPECT_EQ(level.paint->cell_at(3)->data(), shown);  // nothing told, nothing remade
    level.paint->set_interpolation_mode(2);
    EXPECT_EQ(level.paint->interpolation_mode(), 2);

    // The clone belongs to the caller. Its lists must have moved to the clone's own table and
    // still be found by label there.
    std::unique_ptr<SubColumn> copy(level.paint->clone());
    auto* pc = static_cast<PaintSubColumn*>(copy.get());
    EXPECT_EQ(pc->interpolation_mode(), 2);
    EXPECT_NE(pc->table(), level.paint->table());
    ASSERT_NE(pc->paint_at(1), nullptr);
    EXPECT_EQ(pc->paint_at(1)->table(), pc->table());
    EXPECT_NE(pc->paint_at(1)->paint_by_label(1), nullptr);

    PaintSubColumn track;
    track.set_interpolation_mode(2);
    // 120 stands for a stream older than the stored mode, so the reader keeps the default 1
    // although the track had 2. With -1 no older version is asked for, and the 2 survives.
    for (int version : {120, -1}) {
        SCOPED_TRACE(version);
        auto back = roundtrip::round_trip<PaintSubColumn>(true, &track, version);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->interpolation_mode(), version == 120 ? 1 : 2);
    }
}

TEST(LevelColumns, CopiedCurveTracksGetTheirOwnTable) {
    Level level;
    std::unique_ptr<SubColumn> copy(level.curves->clone());
    auto* cc = static_cast<CurveSubColumn*>(copy.get());
    EXPECT_NE(cc->table(), level.curves->table());
    FrameSet* mine = cc->frame_set_at(1);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->table(), cc->table());
    auto* s = static_cast<FrameSquidge*>(mine->squidges().head()->object());
    // The copied curve keeps its id and is found in the copy's table under the copied set's
    // number.
    EXPECT_EQ(cc->table()->find_squidge(s->get_id(), mine->get_id()), s);
    // A new parent makes the track relink its keys, which must leave them in the same table.
    cc->set_parent(&level.column);
    EXPECT_EQ(cc->frame_set_at(1)->table(), cc->table());
}

TEST(LevelColumns, ColumnsRoundTripWithTheirDrawings) {
    Level level;
    auto* first = static_cast<FrameSquidge*>(level.curves->frame_set_at(1)->squidges().head()->object());
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        auto back = roundtrip::round_trip<VectorColumn>(binary, &level.column);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        // The tracks come back in the order they were added: curves, then paint.
        std::vector<SubColumn*> subs = back.object->all_sub_columns();
        ASSERT_EQ(subs.size(), 2u);
        auto* curves = dynamic_cast<CurveSubColumn*>(subs[0]);
        auto* paint = dynamic_cast<PaintSubColumn*>(subs[1]);
        ASSERT_NE(curves, nullptr);
        ASSERT_NE(paint, nullptr);
        FrameSet* set = curves->frame_set_at(1);
        ASSERT_NE(set, nullptr);
        // The stream does not carry the link to the table, so the track has to restore it while
        // reading.
        EXPECT_EQ(set->table(), curves->table());
        FrameSquidge* s = set->curve(first->get_id());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(curves->table()->find_squidge(first->get_id(), set->get_id()), s);
        // Frame 3 is made from the two keys read, so this also shows that the interpolating mode
        // survived.
        ASSERT_NE(curves->frame_set_at(3), nullptr);
        EXPECT_NE(curves->frame_set_at(3)->curve(first->get_id()), nullptr);
        PaintFrame* p = paint->paint_at(1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->table(), paint->table());
        auto* f = dynamic_cast<Fill*>(p->paint_by_label(1));
        ASSERT_NE(f, nullptr);
        EXPECT_DOUBLE_EQ(f->colour().red, 1.0);
        // The ordering must point to the very fill the list owns, not to a second copy read from
        // the stream.
        EXPECT_EQ(paint->ordering_at(1)->at(0), f);
        ASSERT_NE(paint->paint_at(3), nullptr);
    }
}

}  // namespace
