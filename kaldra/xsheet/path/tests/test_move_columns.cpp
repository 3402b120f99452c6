/*
 * Checks that a move column builds the right tracks for a mode, computes positions from them,
 * adopts tracks made elsewhere, and keeps its mode, tracks and settings through text and binary
 * streams. tracks_of() reduces the tracks to class, name and id in list order, and expect_tracks()
 * compares that snapshot with a written list or with another column's. Fresh columns come from
 * new_column(), and key() gives their tracks held values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseCellList.h"
#include "MoveColumn.h"
#include "NumberedList.h"
#include "PathTestSupport.h"
#include "StreamRoundTrip.h"

using namespace pathtest;

namespace {

struct TrackInfo {
    std::string cls;
    std::string name;
    int id;
};

std::vector<TrackInfo> tracks_of(const MoveColumn& c) {
    std::vector<TrackInfo> out;
    for (const QORLinkOb* l = c.tracks().head(); l; l = l->next()) {
        auto* s = static_cast<SubColumn*>(l->object());
        const QORString* n = s->name();
        out.push_back({s->class_name(), n ? n->c_str() : "", s->id()});
    }
    return out;
}

void expect_tracks(const MoveColumn& c, const std::vector<TrackInfo>& want, const std::string& what) {
    const std::vector<TrackInfo> got = tracks_of(c);
    // A failed ASSERT leaves only this helper, not the calling test. It has to come before the
    // loop, which indexes got by the size of want.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].cls, want[i].cls) << what << " track " << i;
        EXPECT_EQ(got[i].name, want[i].name) << what << " track " << i;
        EXPECT_EQ(got[i].id, want[i].id) << what << " track " << i;
    }
}

void expect_point(const Vector2& got, const Vector2& want) {
    EXPECT_NEAR(got.x, want.x, 1e-12);
    EXPECT_NEAR(got.y, want.y, 1e-12);
}

// Gives null when the column has no numeric track of that id. The tests use the result unchecked,
// so the mode that makes the track must be set first.
NumericSubColumn* track(MoveColumn& c, int id) { return dynamic_cast<NumericSubColumn*>(c.find_sub_column(id)); }

// A held key of the given values at frame f.
KeyCell* key(NumericSubColumn* t, int f, std::vector<double> values) {
    KeyCell* k = t->new_key();
    // The data is made before the values are written, because the loop below goes through
    // k->data() without a null check.
    k->set_data(k->make_data());
    t->insert_key_cell(k, f);
    k->set_interpolation_mode(kKeyHold);
    auto* d = static_cast<BaseNumericCellData*>(k->data());
    for (size_t i = 0; i < values.size(); ++i) d->set_component(static_cast<int>(i), values[i]);
    return k;
}

std::unique_ptr<MoveColumn> new_column() {
    auto c = std::make_unique<MoveColumn>();
    c->make_header_cells();
    return c;
}

}  // namespace

TEST(MoveColumns, ModesMakeTheirTracks) {
    auto c = new_column();
    EXPECT_EQ(c->type_code(), 20);
    EXPECT_EQ(c->mode(), 2);
    expect_tracks(*c, {{"NumericXSubColumn", "E/W", 1}, {"NumericYSubColumn", "N/S", 2}}, "new column");
    struct Case {
        int mode;
        std::vector<TrackInfo> tracks;
    };
    // Mode 2 comes late in the list so that its tracks are rebuilt after other modes, not just
    // left over from the start. Mode 7 has no tracks, yet mode() still reports it.
    const Case cases[] = {
        {0, {{"PathSubColumn", "PATH", 4}}},
        {1, {{"NumericTSubColumn", "E/W - N/S", 3}}},
        {3, {{"AngleSubColumn", "Direction", 5}, {"NumericSubColumn", "Distance", 6}}},
        {2, {{"NumericXSubColumn", "E/W", 1}, {"NumericYSubColumn", "N/S", 2}}},
        {7, {}},
    };
    for (const Case& k : cases) {
        c->set_mode(k.mode);
        EXPECT_EQ(c->mode(), k.mode);
        expect_tracks(*c, k.tracks, "mode " + std::to_string(k.mode));
        EXPECT_EQ(c->path_track() != nullptr, k.mode == 0);
    }
    // The current mode keeps the tracks and their keys.
    c->set_mode(2);
    KeyCell* k = key(track(*c, 1), 3, {7.0});
    SubColumn* x = c->find_sub_column(1);
    c->set_mode(2);
    // Comparing addresses tells a kept track from one rebuilt with the same class, name and id.
    EXPECT_EQ(c->find_sub_column(1), x);
    EXPECT_EQ(x->first_key_cell(), k);
}

TEST(MoveColumns, PositionInEveryMode) {
    auto c = new_column();
    key(track(*c, 1), 1, {3.0});
    key(track(*c, 2), 1, {-4.0});
    // The keys are at frame 1 and the position is read at frame 5, so their held values must carry
    // forward.
    expect_point(c->position(5), Vector2(3.0, -4.0));
    c->set_mode(1);
    key(track(*c, 3), 1, {1.5, 2.5});
    expect_point(c->position(5), Vector2(1.5, 2.5));
    c->set_mode(3);
    struct Polar {
        double direction, distance;
        Vector2 want;
    };
    // Directions are in degrees from the positive x axis towards positive y: 90 at distance 2
    // gives (2 cos 90, 2 sin 90) = (0, 2). The cosine is not exactly 0 in floating point, hence
    // the tolerance below.
    const Polar polar[] = {{90, 2, {0, 2}}, {0, 2, {2, 0}}, {180, 1, {-1, 0}}};
    for (const Polar& p : polar) {
        auto* direction = track(*c, 5);
        auto* distance = track(*c, 6);
        // The same two tracks serve each round, so the previous round's key at frame 1 has to go
        // first.
        direction->keys().delete_all();
        distance->keys().delete_all();
        key(direction, 1, {p.direction});
        key(distance, 1, {p.distance});
        const Vector2 got = c->position(1);
        EXPECT_NEAR(got.x, p.want.x, 1e-12) << p.direction;
        EXPECT_NEAR(got.y, p.want.y, 1e-12) << p.direction;
    }
    // A missing track gives the origin.
    delete c->remove_sub_column(c->find_sub_column(6));
    expect_point(c->position(1), Vector2(0, 0));
    c->set_mode(9);
    expect_point(c->position(1), Vector2(0, 0));
}

TEST(MoveColumns, AdoptTakesTracksMadeElsewhere) {
    // Both tracks: the horizontal and vertical pair.
    {
        auto c = new_column();
        auto* x = new NumericXSubColumn;
        auto* y = new NumericYSubColumn;
        key(x, 1, {2.0});
        key(y, 1, {6.0});
        // The column takes x and y themselves in place of the pair it was created with, so the
        // count below is still 2.
        c->adopt(x, y);
        EXPECT_EQ(c->mode(), 2);
        EXPECT_EQ(c->find_sub_column(1), x);
        EXPECT_EQ(c->find_sub_column(2), y);
        EXPECT_EQ(c->track_count(), 2);
        expect_point(c->position(3), Vector2(2.0, 6.0));
    }
    // One plain track: the combined form.
    {
        auto c = new_column();
        auto* t = new NumericTSubColumn;
        key(t, 1, {1.0, 2.0});
        c->adopt(t, nullptr);
        EXPECT_EQ(c->mode(), 1);
        EXPECT_EQ(c->find_sub_column(3), t);
        expect_point(c->position(2), Vector2(1.0, 2.0));
    }
    // One track with a path policy: copied as the path track, the original deleted.
    {
        auto c = new_column();
        // Sized gives the track a frame count of its own, as it belongs to no column here.
        auto* p = new Sized<PathSubColumn>(20);
        PathNumericColumnPolicy& policy = *p->path_policy();
        SetSquidge* line = polygon(*policy.curves(), {{0, 0}, {10, 0}}, false);
        path_key(*p, 1, bead(policy, *line, 0, 0.3));
        // The copy is a plain NumericSubColumn, so its policy is the only sign that it is a path.
        // Deleting p before adopt() means the copy must already stand on curves of its own.
        auto* plain = new NumericSubColumn(*p);
        delete p;
        c->adopt(plain, nullptr);
        EXPECT_EQ(c->mode(), 0);
        auto* path = dynamic_cast<PathSubColumn*>(c->path_track());
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->id(), 4);
        EXPECT_EQ(c->track_count(), 1);
        ASSERT_NE(path->path_policy(), nullptr);
        // The policy reaches its keys through its track pointer, which must name the new path
        // track and not the deleted original.
        EXPECT_EQ(path->path_policy()->track(), path);
        const Vector2 got = c->position(1);
        // With handles at thirds the position on a straight segment is linear in t, so t = 0.3 on
        // a length of 10 gives x = 3.
        EXPECT_NEAR(got.x, 3.0, 1e-3);
        EXPECT_NEAR(got.y, 0.0, 1e-3);
    }
}

TEST(MoveColumns, PrefsCarryModeAndTrackSettings) {
    auto c = new_column();
    c->set_mode(3);
    track(*c, 5)->set_measure_type(11);
    track(*c, 6)->set_precision(5);
    std::unique_ptr<SubColPrefs> prefs(c->make_prefs());
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<MoveSubColPrefs>(binary, prefs.get());
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->mode, 3);
        // A new column starts in mode 2, so mode 3 and its tracks 5 and 6 can only come from the
        // prefs.
        auto fresh = new_column();
        fresh->apply_prefs(*back.object);
        EXPECT_EQ(fresh->mode(), 3) << binary;
        EXPECT_EQ(track(*fresh, 5)->measure_type(), 11) << binary;
        EXPECT_EQ(track(*fresh, 6)->precision(), 5) << binary;
    }
}

TEST(MoveColumns, PrefsListHoldingItsOwnerIsRefused) {
    // The writer captures self by reference because the record has no address to give before it is
    // built. The assignment after it must precede the first round trip, when the list is written
    // with the record inside itself.
    const QORObject* self = nullptr;
    const roundtrip::Record holding(MoveSubColPrefs::descriptor(), [&self](QOROStream& o) {
        o << 3;
        NumberedList list;
        list.add(const_cast<QORObject*>(self), 0);
        o << static_cast<const QORObject*>(&list);
    });
    self = &holding;
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<MoveSubColPrefs>(binary, &holding);
        EXPECT_NE(back.error, 0) << binary;
        // A failed read may still hand back an object; if so, it must not have kept an entry from
        // the refused list.
        if (back.object) {
            EXPECT_EQ(back.object->track_prefs(0), nullptr) << binary;
        }
    }
}

TEST(MoveStreams, ColumnRoundTripsWithItsTracks) {
    for (bool binary : {false, true}) {
        for (int mode : {0, 1, 2, 3}) {
            auto c = new_column();
            c->set_mode(mode);
            if (mode == 0) {
                auto* path = static_cast<PathSubColumn*>(c->path_track());
                PathNumericColumnPolicy& p = *path->path_policy();
                // The curve has to be in the policy's set before the bead is made, since bead()
                // registers the ids of that set. A t of 0.25 puts the key at x = 2.5.
                SetSquidge* line = polygon(*p.curves(), {{0, 0}, {10, 0}}, false);
                path_key(*path, 1, bead(p, *line, 0, 0.25));
            } else {
                for (const QORLinkOb* l = c->tracks().head(); l; l = l->next())
                    key(static_cast<NumericSubColumn*>(l->object()), 1, {30.0, 40.0});
            }
            auto back = roundtrip::round_trip<MoveColumn>(binary, c.get());
            const std::string what = (binary ? "binary mode " : "text mode ") + std::to_string(mode);
            ASSERT_EQ(back.error, 0) << what;
            ASSERT_NE(back.object, nullptr) << what;
            EXPECT_EQ(back.object->mode(), mode) << what;
            expect_tracks(*back.object, tracks_of(*c), what);
            // The original column supplies the expected point, so the test need not spell out what
            // each mode makes of the values.
            const Vector2 want = c->position(1);
            const Vector2 got = back.object->position(1);
            EXPECT_NEAR(got.x, want.x, 1e-9) << what;
            EXPECT_NEAR(got.y, want.y, 1e-9) << what;
        }
    }
}
