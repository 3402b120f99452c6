/*
 * Checks a 2D transform that scales, then translates, then rotates, with flag bits saying which of
 * the three are in use. Points go through it and back, or through two transforms in turn, and the
 * results are compared within 1e-9. Mapping a point may build and keep a matrix, so the tests work
 * on copies that are not const, and a changed parameter has to drop what was kept. Stream tests
 * check which parameters are written and that a stored scale of 0 is read as 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TransformOb.h"
#include "fake_streams.h"
#include "support/StreamRoundTrip.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Evaluates p once, since mapping a point can fill the caches, and prints its source text when a
// coordinate is off.
#define EXPECT_POINT(p, ex, ey)             \
    do {                                    \
        const Vector2 q_ = (p);             \
        EXPECT_NEAR(q_.x, (ex), 1e-9) << #p; \
        EXPECT_NEAR(q_.y, (ey), 1e-9) << #p; \
    } while (0)

// The flag bits are 1 for translation, 2 for rotation and 4 for scale, so 7 uses all three.
// Callers pass neutral values for parameters whose bit is not set.
TransformOb make(int flags, Vector2 t, double angle, double scale) {
    TransformOb x;
    x.set(flags, t, angle, scale);
    return x;
}

const std::vector<Vector2> kProbes = {{0, 0}, {1, 0}, {0, 1}, {-3.5, 2.25}, {100, -40}};

}  // namespace

TEST(TransformOb, TranslationAndScaleTakeTheShortPath) {
    TransformOb t;
    t.set_translation(Vector2(2, 3));
    EXPECT_POINT(t.transform_point(Vector2(1, 1)), 3, 4);
    EXPECT_POINT(t.inverse_transform_point(Vector2(3, 4)), 1, 1);
    EXPECT_EQ(t.cache_flags(), 0) << "no matrix was built";

    TransformOb s = make(TransformOb::kScale, Vector2(), 0, 2.5);
    EXPECT_POINT(s.transform_point(Vector2(2, -4)), 5, -10);
    EXPECT_POINT(s.inverse_transform_point(Vector2(5, -10)), 2, -4);
    EXPECT_EQ(s.cache_flags(), 0);

    TransformOb none;
    EXPECT_POINT(none.transform_point(Vector2(7, 8)), 7, 8);
    EXPECT_POINT(none.inverse_transform_point(Vector2(7, 8)), 7, 8);
}

TEST(TransformOb, ScaleThenTranslateThenRotate) {
    // (1, 0) scaled by 2 is (2, 0), moved by (1, 0) is (3, 0), and a quarter turn makes it (0, 3).
    // Rotating before moving would give (1, 2) instead.
    TransformOb x = make(7, Vector2(1, 0), kPi / 2, 2);
    EXPECT_POINT(x.transform_point(Vector2(1, 0)), 0, 3);
    EXPECT_EQ(x.cache_flags() & TransformOb::kForwardValid, TransformOb::kForwardValid);
    EXPECT_POINT(x.inverse_transform_point(Vector2(0, 3)), 1, 0);
    EXPECT_EQ(x.cache_flags(), TransformOb::kForwardValid | TransformOb::kInverseValid);
    x.set_translation(Vector2(1, 1));
    EXPECT_EQ(x.cache_flags(), 0) << "a change clears the caches";
}

TEST(TransformOb, InvertUndoesTheTransform) {
    const TransformOb cases[] = {
            make(1, Vector2(2, -1), 0, 1),        make(2, Vector2(), 0.7, 1),
            make(4, Vector2(), 0, 0.25),          make(3, Vector2(2, -1), -1.2, 1),
            make(5, Vector2(-4, 3), 0, 3),        make(6, Vector2(), 2.0, 0.5),
            make(7, Vector2(1, 0), kPi / 2, 2),   make(7, Vector2(-2.5, 6), 0.3, 0.125),
    };
    for (const TransformOb& c : cases) {
        TransformOb forward(c);
        TransformOb inverse(c);
        inverse.invert();
        // The inverse fits the same scale, move, rotate order, so no flag changes. For scale 2,
        // offset (1, 0) and a quarter turn it has scale 0.5, offset (0, -0.5) and the opposite
        // turn: (0, 3) becomes (0, 1.5), (0, 1), then (1, 0).
        EXPECT_EQ(inverse.flags(), c.flags());
        for (const Vector2& p : kProbes) {
            const Vector2 q = forward.transform_point(p);
            EXPECT_POINT(inverse.transform_point(q), p.x, p.y);
            EXPECT_POINT(forward.inverse_transform_point(q), p.x, p.y);
        }
    }
}

TEST(TransformOb, ComposeAppliesThisFirstAndPrecomposeOtherFirst) {
    const TransformOb a = make(7, Vector2(1, 2), 0.4, 1.5);
    const TransformOb b = make(7, Vector2(-3, 0.5), -1.1, 0.8);
    TransformOb ab(a), ba(a);
    ab.compose(b);
    ba.precompose(b);
    EXPECT_EQ(ab.flags(), 7);
    for (const Vector2& p : kProbes) {
        TransformOb ta(a), tb(b);
        const Vector2 then_b = tb.transform_point(ta.transform_point(p));
        EXPECT_POINT(ab.transform_point(p), then_b.x, then_b.y);
        const Vector2 then_a = ta.transform_point(tb.transform_point(p));
        EXPECT_POINT(ba.transform_point(p), then_a.x, then_a.y);
    }

    TransformOb identity;
    identity.compose(b);
    EXPECT_EQ(identity.flags(), b.flags()) << "composing onto nothing copies";
    EXPECT_DOUBLE_EQ(identity.angle(), b.angle());
    TransformOb unchanged(a);
    unchanged.compose(TransformOb());
    EXPECT_DOUBLE_EQ(unchanged.scale(), 1.5);
    EXPECT_EQ(unchanged.flags(), 7);
}

TEST(TransformOb, ComposingWithTheInverseGivesTheIdentity) {
    const TransformOb a = make(7, Vector2(1, 2), 0.4, 1.5);
    TransformOb inverse(a);
    inverse.invert();
    // Starts with other values so that the assignment below has something to overwrite.
    TransformOb both = make(3, Vector2(5, 5), 0.1, 1);
    both = a;
    both.compose(inverse);
    // The flags stay set though the combined parameters have become neutral.
    EXPECT_EQ(both.flags(), 7);
    EXPECT_NEAR(both.angle(), 0, 1e-12);
    EXPECT_NEAR(both.scale(), 1, 1e-12);
    EXPECT_NEAR(both.offset().x, 0, 1e-12);
    EXPECT_NEAR(both.offset().y, 0, 1e-12);
}

TEST(TransformOb, ZeroScale) {
    // A singular forward matrix leaves the inverse equal to it.
    TransformOb flat = make(7, Vector2(1, 1), 0.5, 0);
    // Keeps anything written about the singular matrix out of the test output; the text itself is
    // not checked.
    testing::internal::CaptureStderr();
    const Vector2 back = flat.inverse_transform_point(Vector2(3, 4));
    testing::internal::GetCapturedStderr();
    const Vector2 forward = flat.transform_point(Vector2(3, 4));
    EXPECT_POINT(back, forward.x, forward.y);
    EXPECT_TRUE(flat.inverse_matrix().equals_within(flat.forward_matrix(), 0));

    TransformOb inverted = make(4, Vector2(), 0, 0);
    inverted.invert();
    EXPECT_EQ(inverted.scale(), 1.0);

    // Assignment turns a zero scale into 1 and drops matrices made with it.
    TransformOb copy;
    // flat has its matrices built by now, so a copy that took them over would still map points
    // with scale 0.
    copy = flat;
    EXPECT_EQ(copy.scale(), 1.0);
    EXPECT_EQ(copy.cache_flags(), 0);
    const Vector2 p = copy.transform_point(Vector2(3, 4));
    TransformOb fresh = make(7, Vector2(1, 1), 0.5, 1);
    const Vector2 expected = fresh.transform_point(Vector2(3, 4));
    EXPECT_POINT(p, expected.x, expected.y);
}

TEST(TransformOb, StreamLayoutHoldsOnlyTheParametersInUse) {
    fake::OStream out;
    make(4, Vector2(), 0, 0.5).storer(out);
    // Just the flags and the scale are written here; with flags 7 the order is flags, offset x and
    // y, angle, scale.
    EXPECT_EQ(out.tokens, (std::vector<fake::Token>{4, 0.5}));

    fake::OStream full;
    make(7, Vector2(2, 3), 0.25, 2).storer(full);
    EXPECT_EQ(full.stored_in_place, 1) << "the offset is stored in place";
    EXPECT_EQ(full.tokens, (std::vector<fake::Token>{7, 2.0, 3.0, 0.25, 2.0}));

    fake::IStream scale_only({4, 0.5});
    // Reading takes the same two tokens and leaves the angle and the offset at 0.
    TransformOb read(scale_only);
    EXPECT_EQ(scale_only.left(), 0u);
    EXPECT_EQ(read.flags(), 4);
    EXPECT_DOUBLE_EQ(read.scale(), 0.5);
    EXPECT_DOUBLE_EQ(read.angle(), 0);
    EXPECT_DOUBLE_EQ(read.offset().x, 0);
    EXPECT_DOUBLE_EQ(read.offset().y, 0);

    fake::IStream zero({4, 0.0});
    EXPECT_EQ(TransformOb(zero).scale(), 1.0);
}

TEST(TransformOb, StreamRoundTripInBothCodecs) {
    const TransformOb cases[] = {make(0, Vector2(), 0, 1), make(1, Vector2(-2, 3.5), 0, 1), make(4, Vector2(), 0, 0.5),
                                 make(7, Vector2(1, 0), 1.25, 2)};
    for (const TransformOb& c : cases) {
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<TransformOb>(binary, &c);
            EXPECT_EQ(back.error, 0);
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(back.object->flags(), c.flags());
            // Text streams keep six decimals; binary ones 32 mantissa bits.
            EXPECT_NEAR(back.object->offset().x, c.offset().x, 1e-6);
            EXPECT_NEAR(back.object->offset().y, c.offset().y, 1e-6);
            EXPECT_NEAR(back.object->angle(), c.angle(), 1e-6);
            EXPECT_NEAR(back.object->scale(), c.scale(), 1e-6);
            // The matrices are not part of the stream, so the object read back starts without
            // them.
            EXPECT_EQ(back.object->cache_flags(), 0);
        }
    }
    TransformOb stored_zero = make(4, Vector2(), 0, 0);
    auto back = roundtrip::round_trip<TransformOb>(false, &stored_zero);
    ASSERT_NE(back.object, nullptr);
    EXPECT_EQ(back.object->scale(), 1.0);
}
