/*
 * Exercises the fairing curve from outside: its values at frame offsets, the preset and builder
 * shapes, point edits, splitting, picking, watcher calls and the stored form. Expected numbers are
 * worked out by hand or taken from an untouched copy of the curve made before the edit. The
 * storage tests write a curve, or a body written by hand under the same class name, into a byte
 * string and read it back as a Fairing, once per codec. Two things outlive a single call and need
 * care: the mid-frame setting is global, and a curve still calls its watcher while being
 * destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "BezierGeometry.h"
#include "ClassDescriptor.h"
#include "Fairing.h"
#include "QOROStream.h"
#include "StreamRoundTrip.h"

namespace {

// Counts the calls and keeps the arguments of multiple_keys_changed in order, so a test can check
// both how often a curve spoke and what it said.
struct RecordingWatcher : FairingWatcher {
    int changes = 0;
    int destroyed_calls = 0;
    std::vector<bool> multiple;
    void changed() override { ++changes; }
    void destroyed() override { ++destroyed_calls; }
    void multiple_keys_changed(bool m) override { multiple.push_back(m); }
};

// Writes a body in a layout of its own under the class name "Fairing": the
// older stored forms and damaged ones.
class FairingRecord : public roundtrip::Record {
public:
    explicit FairingRecord(std::function<void(QOROStream&)> body) : Record(Fairing::descriptor(), std::move(body)) {}
};

// Writes the body as a record of the given stored version, then reads the bytes back as a Fairing.
// The version picks the layout the reader expects, so the body has to match it value for value.
roundtrip::ReadBack<Fairing> read_record(bool binary, int version, std::function<void(QOROStream&)> body) {
    FairingRecord record(std::move(body));
    return roundtrip::read_object<Fairing>(roundtrip::write_object(binary, &record, version));
}

// Stored doubles keep 32 bits of mantissa in the binary codec.
void expect_point(const FairingCP* p, Vector2 point, Vector2 in, Vector2 out, const char* what,
                  double eps = 1e-12) {
    // A fatal assertion leaves only this helper, not the test that called it. It keeps the lines
    // below from reading through a null point, while the caller carries on.
    ASSERT_NE(p, nullptr) << what;
    EXPECT_NEAR(p->point.x, point.x, eps) << what;
    EXPECT_NEAR(p->point.y, point.y, eps) << what;
    EXPECT_NEAR(p->in_handle.x, in.x, eps) << what;
    EXPECT_NEAR(p->in_handle.y, in.y, eps) << what;
    EXPECT_NEAR(p->out_handle.x, out.x, eps) << what;
    EXPECT_NEAR(p->out_handle.y, out.y, eps) << what;
}

// Sets the global mid-frame switch for one scope. The destructor puts it back to off even when a
// fatal assertion leaves the scope early, so later cases and tests start from the same setting.
struct MidFrame {
    explicit MidFrame(bool on) { set_fairing_mid_frame(on); }
    ~MidFrame() { set_fairing_mid_frame(false); }
};

}  // namespace

TEST(Fairing, ValuesAtFrameOffsets) {
    // A run of length in-betweens has length + 1 intervals, so offset 3 of length 4 gives 3 / 5 =
    // 0.6. Mid-frame adds half a frame: offset 1 gives 1.5 / 5 = 0.3. With step 2 the offset drops
    // back to the last even one, so offset 3 of length 5 reads 2 / 6 and offset 1 reads 0.
    struct Case {
        const char* what;
        int length;
        int step;
        bool mid;
        int offset;
        double value;
    } cases[] = {
        {"before the run", 4, 1, false, 0, 0.0},
        {"first in-between", 4, 1, false, 1, 0.2},
        {"second", 4, 1, false, 2, 0.4},
        {"third", 4, 1, false, 3, 0.6},
        {"last in-between", 4, 1, false, 4, 0.8},
        {"past the run", 4, 1, false, 5, 1.0},
        {"no in-betweens, at the key", 0, 1, false, 0, 0.0},
        {"no in-betweens, after", 0, 1, false, 1, 1.0},
        {"on 2's, held from offset 2", 5, 2, false, 3, 2.0 / 6.0},
        {"on 2's, offset 2", 5, 2, false, 2, 2.0 / 6.0},
        {"on 2's, offset 1 reads 0", 5, 2, false, 1, 0.0},
        {"mid-frame, offset 0", 4, 1, true, 0, 0.1},
        {"mid-frame, offset 1", 4, 1, true, 1, 0.3},
        {"mid-frame, before", 4, 1, true, -1, 0.0},
        {"mid-frame ignored on 2's", 5, 2, true, 3, 2.0 / 6.0},
    };
    for (const Case& c : cases) {
        // The guard is made inside the loop, so the switch is set afresh for each case and stays
        // on until the value has been read.
        MidFrame mid(c.mid);
        Fairing f(c.length);
        f.set_step(c.step);
        EXPECT_NEAR(f.inq_value(c.offset), c.value, 1e-12) << c.what;
    }
}

TEST(Fairing, PresetsAndBuilders) {
    // The range runs past the presets at both ends on purpose: 0, 1 and 13 are expected to give
    // the plain linear curve, yet still to send one change notification.
    for (int code = 0; code <= 13; ++code) {
        Fairing f(10);
        RecordingWatcher w;
        f.set_watcher(&w);
        f.set_preset(code);
        // The watcher is declared after the curve and so is destroyed first. Without this detach
        // the curve's destructor would call a watcher that no longer exists.
        f.set_watcher(nullptr);
        EXPECT_EQ(w.changes, 1) << code;
        ASSERT_GE(f.count(), 2) << code;
        EXPECT_EQ(f.point(0)->point.x, 0.0) << code;
        EXPECT_EQ(f.point(0)->point.y, 0.0) << code;
        EXPECT_EQ(f.point(f.count() - 1)->point.x, 1.0) << code;
        EXPECT_EQ(f.point(f.count() - 1)->point.y, 1.0) << code;
        if (code < 2 || code > 12) {
            // The curves have lengths 10 and 3 and still count as equal: the comparison is about
            // the shape, not the length.
            EXPECT_TRUE(f.inq_equal(Fairing(3))) << code;
        }
    }
    Fairing slow_in(4);
    slow_in.set_preset(Fairing::kSlowIn);
    expect_point(slow_in.point(0), {0, 0}, {0, 0}, {0.1, 0.45}, "slow in start");
    expect_point(slow_in.point(1), {1, 1}, {0.5, 0.95}, {1, 1}, "slow in end");

    Fairing zig(4);
    // Five segments need six points, 1 / 5 = 0.2 apart in x. Five is odd, so the alternation from
    // 0 ends at height 1. Both handles sit on their point, which makes the segments straight.
    zig.make_oscillation(5, 1.0, 0.0, true, true, false, false);
    ASSERT_EQ(zig.count(), 6);
    const double heights[] = {0, 1, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i) {
        expect_point(zig.point(i), {i * 0.2, heights[i]}, {i * 0.2, heights[i]}, {i * 0.2, heights[i]}, "zigzag");
    }
    Fairing smooth(4);
    smooth.make_oscillation(5, 1.0, 0.0, false, false, false, false);
    // The smooth form has level handles reaching half the spacing to each side: 0.2 - 0.1 and 0.2
    // + 0.1, at the height of the point.
    expect_point(smooth.point(1), {0.2, 1}, {0.1, 1}, {0.3, 1}, "smooth zigzag handles");

    Fairing ease(3);
    // The parts add up to the number of intervals, not of in-betweens: 2 + 0 + 2 = 4 for a length
    // of 3. In the same way the untouched curve of length 7 below reports 8 linear frames.
    ease.make_ease(2, 0, 2);
    const Fairing::EaseFrames frames = ease.inq_ease_frames();
    EXPECT_EQ(frames.ease_in, 2);
    EXPECT_EQ(frames.linear, 0);
    EXPECT_EQ(frames.ease_out, 2);
    EXPECT_EQ(frames.total, 4);
    // k = 0.6 + 0.4 = 1, h1 = 0.5: the first handle 0.35 along, flat.
    expect_point(ease.point(0), {0, 0}, {0, 0}, {0.35, 0}, "ease start");
    const Fairing::EaseFrames linear = Fairing(7).inq_ease_frames();
    EXPECT_EQ(linear.ease_in, 0);
    EXPECT_EQ(linear.linear, 8);
    EXPECT_EQ(linear.ease_out, 0);
}

TEST(Fairing, EditsKeepTheShape) {
    Fairing f(9);
    f.set_preset(Fairing::kSlowOutSlowIn);
    const Fairing before(f);
    // Adding a point splits a segment without bending it. The copy taken before the split gives
    // the reference values, compared at 101 positions.
    FairingCP* added = f.insert_point(0, 0.3);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(f.count(), 3);
    for (int i = 0; i <= 100; ++i) EXPECT_NEAR(f.inq_y(i / 100.0), before.inq_y(i / 100.0), 1e-9) << i;

    // Refused deletions: the two end points, then a point that belongs to another curve although
    // it lies at the same place as this curve's start.
    EXPECT_FALSE(f.delete_point(f.point(0)));
    EXPECT_FALSE(f.delete_point(f.point(2)));
    EXPECT_FALSE(f.delete_point(before.point(0)));
    // Only a non-null key is wanted here, so the curve's own address stands in for one. The field
    // is cleared again before the deletion that must succeed.
    KeyCell* some_key = reinterpret_cast<KeyCell*>(&f);
    f.point(1)->key = some_key;
    EXPECT_FALSE(f.delete_point(f.point(1)));
    f.point(1)->key = nullptr;
    EXPECT_TRUE(f.delete_point(f.point(1)));
    EXPECT_EQ(f.count(), 2);

    Fairing r(before);
    r.reverse();
    expect_point(r.point(0), {0, 0}, {0, 0}, {0.6, 0.05}, "reversed start");
    // Reversing is its own inverse, so a second call has to bring back the points and both handles
    // of the copy.
    r.reverse();
    for (int i = 0; i < r.count(); ++i) {
        expect_point(r.point(i), before.point(i)->point, before.point(i)->in_handle, before.point(i)->out_handle,
                     "reversed twice");
    }
    // The curve is back to two points here, so it has one segment, and 0 and 1 are its only valid
    // point indices.
    EXPECT_EQ(f.insert_point(5, 0.5), nullptr);
    EXPECT_EQ(f.point(-1), nullptr);
    EXPECT_EQ(f.point(2), nullptr);
    const Fairing kept(f);
    f.set_point(7, Vector2(3, 3), Vector2(), Vector2());  // ignored
    EXPECT_TRUE(f.inq_equal(kept));
    // The end point stays at (1, 1) and only its handles are given anew, so this shows that
    // equality looks at the handles too.
    f.set_point(1, Vector2(1, 1), Vector2(0.5, 0.5), Vector2(2, 2));
    EXPECT_FALSE(f.inq_equal(kept));
}

TEST(Fairing, SplitReproducesTheValues) {
    Fairing f(9);
    f.set_preset(Fairing::kSlowOutSlowIn);
    const Fairing original(f);
    // The curve keeps the part before the split and hands the rest to the caller, who owns it; the
    // unique_ptr deletes it.
    std::unique_ptr<Fairing> rest(f.split_at(4));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->length(), 5);
    // A length of 9 has 10 intervals, so offset 4 lies at x = 4 / 10 = 0.4. The point s found
    // there on the original is where the two parts meet.
    const Fairing::Location at = original.locate(0.4);
    const Vector2 s = bezier_point(original.point(0)->point, original.point(0)->out_handle,
                                   original.point(1)->in_handle, original.point(1)->point, at.t);
    for (const Fairing* part : {&f, rest.get()}) {
        EXPECT_NEAR(part->point(0)->point.x, 0.0, 1e-12);
        EXPECT_NEAR(part->point(0)->point.y, 0.0, 1e-12);
        EXPECT_NEAR(part->point(part->count() - 1)->point.x, 1.0, 1e-12);
        EXPECT_NEAR(part->point(part->count() - 1)->point.y, 1.0, 1e-12);
    }
    // Each part is stretched to fill 0..1 in both directions, so it has to be scaled back before
    // comparing. The first covers 0..s.x and 0..s.y; the second starts at s and covers the
    // remaining 1 - s.x and 1 - s.y.
    for (int i = 0; i <= 20; ++i) {
        const double x = s.x * i / 20.0;
        EXPECT_NEAR(original.inq_y(x), s.y * f.inq_y(x / s.x), 1e-9) << x;
        const double x2 = s.x + (1 - s.x) * i / 20.0;
        EXPECT_NEAR(original.inq_y(x2), s.y + (1 - s.y) * rest->inq_y((x2 - s.x) / (1 - s.x)), 1e-9) << x2;
    }
}

TEST(Fairing, PickingAndNotifications) {
    Fairing f(4);
    // The nearest point is the end at (1, 1), 0.05 away in x and in y: 0.0025 + 0.0025 = 0.005.
    // From (0.5, 0.5) both ends are 0.5 away squared, too far for a tolerance of 0.1, so the index
    // is -1.
    Fairing::Pick p = f.pick_point(Vector2(0.95, 0.95), 0.5);
    EXPECT_EQ(p.index, 1);
    EXPECT_NEAR(p.distance_squared, 0.005, 1e-12);
    EXPECT_EQ(f.pick_point(Vector2(0.5, 0.5), 0.1).index, -1);
    Fairing::Pick h = f.pick_handle(Vector2(0.3, 0.3), 0.5);
    EXPECT_EQ(h.index, 0);
    EXPECT_EQ(h.kind, 2);
    h = f.pick_handle(Vector2(0.7, 0.7), 0.5);
    EXPECT_EQ(h.index, 1);
    EXPECT_EQ(h.kind, 1);

    // Six different coordinates show which vector an answer came from: 1 is the point, 3 the
    // incoming and 6 the outgoing handle. Side 3 does not exist and falls back to the point.
    FairingCP cp(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6));
    testing::internal::CaptureStderr();
    const Vector2 fallback = cp.inq_tang(3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid index in FairingCP::inq_tang\n"), std::string::npos);
    // The source is named as in the tree, whichever folder the program was built in.
    EXPECT_EQ(err.rfind("common/curves/fairing/src/FairingCP(", 0), 0u) << err;
    EXPECT_EQ(fallback.x, 1.0);
    EXPECT_EQ(cp.inq_tang(1).x, 3.0);
    EXPECT_EQ(cp.inq_tang(2).y, 6.0);
    cp.select();
    cp.unlink_handles();
    // Selected is bit 1 and unlinked is bit 2, together 3. Deselecting must clear the first and
    // leave the second.
    EXPECT_EQ(cp.flags, 3);
    cp.deselect();
    EXPECT_TRUE(cp.handles_unlinked());
    EXPECT_FALSE(cp.is_selected());

    // Declared outside the block so that it outlives the curve and can still count the destroyed
    // call after the block ends.
    RecordingWatcher w;
    {
        Fairing g(4);
        g.set_watcher(&w);
        // The steps run in this order on one curve, each starting from what the last one left. A 0
        // marks an edit that changes the curve without telling the watcher, which is as much a
        // part of the contract as the 1s.
        struct Step {
            const char* what;
            std::function<void()> edit;
            int changes;
        } steps[] = {
            {"set_length", [&] { g.set_length(6); }, 1},
            {"set_step", [&] { g.set_step(2); }, 1},
            {"reset", [&] { g.reset(2); }, 0},
            {"make_linear", [&] { g.make_linear(); }, 1},
            {"insert_point", [&] { g.insert_point(0, 0.5); }, 0},
            {"make_oscillation", [&] { g.make_oscillation(3, 1, 0, true, true, false, false); }, 0},
            {"make_ease", [&] { g.make_ease(1, 1, 1); }, 1},
            {"reverse", [&] { g.reverse(); }, 1},
            {"split_at", [&] { delete g.split_at(2); }, 1},
        };
        for (const Step& s : steps) {
            const int before = w.changes;
            s.edit();
            EXPECT_EQ(w.changes - before, s.changes) << s.what;
        }
        g.set_multiple_keys(true);
        EXPECT_TRUE(g.multiple_keys());
        // A step of 0 is not kept: it reads back as 1.
        g.set_step(0);
        EXPECT_EQ(g.step(), 1);
    }
    EXPECT_EQ(w.multiple, std::vector<bool>{true});
    EXPECT_EQ(w.destroyed_calls, 1);
}

TEST(Fairing, StoredFormRoundTripsInBothCodecs) {
    Fairing f(7);
    f.set_preset(Fairing::kSlowOutFlatSlowIn);
    f.point(1)->select();
    f.point(2)->unlink_handles();
    f.set_step(3);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<Fairing>(binary, &f);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->count(), f.count());
        // For coordinates up to 1, a mantissa of 32 bits leaves an error of roughly 2e-10. The
        // tolerance of 1e-9 covers that; the default of 1e-12 would not.
        for (int i = 0; i < f.count(); ++i) {
            expect_point(back.object->point(i), f.point(i)->point, f.point(i)->in_handle, f.point(i)->out_handle,
                         "stored", 1e-9);
        }
        EXPECT_EQ(back.object->length(), 7);
        EXPECT_EQ(back.object->step(), 1);  // the key cell stores its own step
        EXPECT_EQ(back.object->point(1)->flags, 1);
        EXPECT_EQ(back.object->point(2)->flags, 2);
        // Same bytes when written again.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), roundtrip::write_object(binary, &f));
    }
}

TEST(Fairing, ControlPointRoundTrips) {
    FairingCP cp(Vector2(0.25, 0.5), Vector2(0.125, 0.5), Vector2(0.375, 0.75));
    cp.flags = 3;
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<FairingCP>(binary, &cp);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->flags, 3);
        expect_point(back.object.get(), cp.point, cp.in_handle, cp.out_handle, "control point", 1e-9);
        EXPECT_EQ(back.object->key, nullptr);
    }
}

TEST(Fairing, OlderLayouts) {
    for (bool binary : {false, true}) {
        // Version 40 holds just the two inner handles and the length. The end points are implied
        // and come back as (0, 0) and (1, 1).
        auto v40 = read_record(binary, 40, [](QOROStream& o) {
            o.store(Vector2(0.5, 0));
            o.store(Vector2(0.5, 1));
            o << 6;
        });
        ASSERT_NE(v40.object, nullptr);
        EXPECT_EQ(v40.error, 0);
        EXPECT_EQ(v40.object->length(), 6);
        ASSERT_EQ(v40.object->count(), 2);
        expect_point(v40.object->point(0), {0, 0}, {0, 0}, {0.5, 0}, "v40 start");
        expect_point(v40.object->point(1), {1, 1}, {0.5, 1}, {1, 1}, "v40 end");

        // Version 30 holds four positions and then m. An m of 1000 ends the body and means length
        // 0; with another m a further number follows, and that one is the length, 9 here and not
        // 3.
        struct Old {
            int m;
            int extra;
            int length;
        } olds[] = {{1000, -1, 0}, {3, 9, 9}};
        for (const Old& c : olds) {
            auto v30 = read_record(binary, 30, [&](QOROStream& o) {
                o.store(Vector2(0, 0));
                o.store(Vector2(0.2, 0.1));
                o.store(Vector2(0.8, 0.9));
                o.store(Vector2(1, 1));
                o << c.m;
                if (c.m != 1000) o << c.extra;
            });
            ASSERT_NE(v30.object, nullptr);
            EXPECT_EQ(v30.error, 0);
            EXPECT_EQ(v30.object->length(), c.length);
            expect_point(v30.object->point(0), {0, 0}, {0, 0}, {0.2, 0.1}, "v30 start", 1e-9);
            expect_point(v30.object->point(1), {1, 1}, {0.8, 0.9}, {1, 1}, "v30 end", 1e-9);
        }
    }
}

TEST(Fairing, DamagedStoredCurves) {
    // Writes one stored point: the number 0, then the same position three times, so both handles
    // lie on the point.
    auto point = [](QOROStream& o, double x, double y) {
        o << 0;
        o.store(Vector2(x, y));
        o.store(Vector2(x, y));
        o.store(Vector2(x, y));
    };
    // Bodies hold the length, then the count, then the points. Where fails is set, an error and no
    // object are expected; otherwise the curve must be usable and have the given length, with -1
    // read as 0.
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> body;
        bool fails;
        int length;
    } cases[] = {
        {"negative count", [](QOROStream& o) { o << 4 << -1; }, true, 0},
        {"huge count", [](QOROStream& o) { o << 4 << 2000000000; }, true, 0},
        {"count beyond the points stored", [&](QOROStream& o) { o << 4 << 3; point(o, 0, 0); }, true, 0},
        {"no points: linear", [](QOROStream& o) { o << 4 << 0; }, false, 4},
        {"one point: linear", [&](QOROStream& o) { o << 4 << 1; point(o, 0.5, 0.5); }, false, 4},
        {"length -1", [&](QOROStream& o) { o << -1 << 2; point(o, 0, 0); point(o, 1, 1); }, false, 0},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            auto back = read_record(binary, 55, c.body);
            if (c.fails) {
                EXPECT_NE(back.error, 0) << c.what;
                EXPECT_EQ(back.object, nullptr) << c.what;
                continue;
            }
            ASSERT_NE(back.object, nullptr) << c.what;
            EXPECT_EQ(back.error, 0) << c.what;
            EXPECT_EQ(back.object->length(), c.length) << c.what;
            ASSERT_GE(back.object->count(), 2) << c.what;
            // The offsets run from the key to one past the last in-between, so the values at both
            // ends of the run are covered too.
            for (int k = 0; k <= c.length + 1; ++k) {
                const double v = back.object->inq_value(k);
                EXPECT_TRUE(std::isfinite(v)) << c.what;
                EXPECT_GE(v, 0.0) << c.what;
                EXPECT_LE(v, 1.0) << c.what;
            }
        }
    }
    // A stream cut short anywhere fails without a partial curve.
    Fairing f(5);
    f.set_preset(Fairing::kLinearToSlowIn);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &f);
        // Prefixes grow by three bytes, from the empty one to at most two bytes short of the
        // whole. Adding 1 to cut, instead of subtracting it from the unsigned size, cannot wrap
        // round.
        for (size_t cut = 0; cut + 1 < bytes.size(); cut += 3) {
            auto back = roundtrip::read_object<Fairing>(bytes.substr(0, cut));
            if (back.object) {
                EXPECT_GE(back.object->count(), 2);
            }
        }
    }
}

TEST(Fairing, FlippedBytesNeverCrash) {
    Fairing f(6);
    f.set_preset(Fairing::kSlowOutFlatSlowIn);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &f);
        for (size_t i = 0; i < bytes.size(); ++i) {
            // For each byte, one low bit, one higher bit and then the whole byte are turned over.
            // The bytes are copied afresh each time, so a single byte is damaged at once.
            for (unsigned char mask : {0x01, 0x10, 0xff}) {
                std::string bad = bytes;
                bad[i] = static_cast<char>(bad[i] ^ mask);
                auto back = roundtrip::read_object<Fairing>(bad);
                if (back.object == nullptr) continue;
                EXPECT_GE(back.object->count(), 2);
                EXPECT_GE(back.object->length(), 0);
                for (int k = 0; k <= 8; ++k) {
                    const double v = back.object->inq_value(k);
                    // Infinity is let through and only NaN is not: a flipped byte can turn a
                    // coordinate into a huge number, so the 0..1 limits of the hand-written bodies
                    // do not apply.
                    EXPECT_FALSE(std::isnan(v));
                }
            }
        }
    }
}
