/*
 * Checks the default transform as an identity, how transforms are compared, and how curves and
 * knots treat state that is not their shape. A Squidge keeps a copy of the shared curve stamp,
 * which these tests advance by hand to see when it is taken again. The last test checks what a
 * cloned knot leaves behind.
 */
#include <memory>

#include "CurveTestSupport.h"

using namespace curvetest;

namespace {
// Lets a test choose kind and key freely. Transforms count as the same only if both agree, so (3,
// 9) matches another (3, 9) but not (3, 8).
class KeyedTransform : public ViewTransform {
public:
    KeyedTransform(int kind, int key) : kind_(kind), key_(key) {}
    int inq_kind() const override { return kind_; }
    int inq_key() const override { return key_; }

private:
    int kind_, key_;
};
}  // namespace

TEST(ViewTransform, IdentityAndSameness) {
    ViewTransform a, b;
    expect_near(a.apply(Vector2(3, 4)), Vector2(3, 4), 0);
    expect_near(a.unapply(Vector2(3, 4)), Vector2(3, 4), 0);
    EXPECT_EQ(a.scale(), 1.0);
    EXPECT_FALSE(a.changed());
    EXPECT_EQ(a.inq_kind(), -1);
    // Starts as a doubling so that an as_matrix that wrote nothing would give (10, 12) instead of
    // (5, 6).
    Matrix33 m(2, 0, 0, 0, 2, 0, 0, 0, 1);
    a.as_matrix(m);
    const Vector2 p = transform_point(m, Vector2(5, 6));
    expect_near(p, Vector2(5, 6), 0);
    EXPECT_TRUE(a.is_same_transform(&b));
    EXPECT_FALSE(a.is_same_transform(nullptr));
    KeyedTransform k1(3, 9), k2(3, 9), k3(3, 8);
    EXPECT_TRUE(k1.is_same_transform(&k2));
    EXPECT_FALSE(k1.is_same_transform(&k3));
    EXPECT_FALSE(k1.is_same_transform(&a));
}

TEST(ViewTransform, SquidgesCopyTheCurveStamp) {
    EXPECT_EQ(curve_stamp().value, 0);
    curve_stamp().value = 41;
    Squidge s;
    EXPECT_EQ(s.stamp(), 41);
    curve_stamp().value = 42;
    ScaleShift tr;
    s.append_point(Vector2(1, 1));
    s.set_transform(&tr);
    EXPECT_EQ(s.stamp(), 42);
    expect_near(s.head()->point(), Vector2(1, 1), 1e-12);
    curve_stamp().value = 43;
    // Without a change in the transform the old stamp stays, although the shared one has moved on.
    EXPECT_FALSE(s.check_transform());
    EXPECT_EQ(s.stamp(), 42);
    tr.moved(2.0);
    EXPECT_TRUE(s.check_transform());
    EXPECT_EQ(s.stamp(), 43);
    expect_near(s.head()->point(), Vector2(3, 1), 1e-12);
    // The stamp is shared, and this test itself expects 0 at its start.
    curve_stamp().value = 0;
}

TEST(Knot, CloneCopiesShapeNotPlace) {
    std::unique_ptr<Squidge> s(wave());
    Knot* k = nth(*s, 1);
    k->break_tangent();
    k->select(false);
    k->add_bead_at(0.3);
    std::unique_ptr<Knot> c(k->clone());
    expect_near(c->local_point(), k->local_point(), 0);
    expect_near(c->local_in(), k->local_in(), 0);
    EXPECT_TRUE(c->tangent_broken());
    EXPECT_FALSE(c->is_selected());
    EXPECT_EQ(c->prev(), nullptr);
    EXPECT_EQ(c->next(), nullptr);
    EXPECT_EQ(c->squidge(), nullptr);
    ASSERT_NE(c->beads(), nullptr);
    // The beads are copies, so they must point to the clone and not to k.
    EXPECT_EQ(c->beads()->head()->knot(), c.get());
    EXPECT_FALSE(c->world_valid());
}
