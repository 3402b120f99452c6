// The identity modifier, the parameterised base, the wrapped pixel operation,
// and how modifiers of every kind compare and merge.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ParameterizedPixMod.h"
#include "PixModList.h"
#include "PixModPixOp.h"
#include "PixModTestSupport.h"
#include "PixOpInvert.h"

using pixmodtest::AffinePixMod;
using pixmodtest::rgb8;

namespace {

// A value that set_parameter refuses leaves the new modifier with the parameter it was constructed
// with; the helper does not report that.
std::unique_ptr<ParameterizedPixMod> parameterized(float x) {
    auto m = std::make_unique<ParameterizedPixMod>();
    m->set_parameter(x);
    return m;
}

TEST(PixMod, IdentityCopiesEightAndSixteenBitPixmapsAndRefusesOtherDepths) {
    PixMod m;
    auto p8 = rgb8(2, 2, 77);
    // The result is a new pixmap that belongs to the caller, so it goes straight into a unique_ptr
    // while p8 keeps its own.
    std::unique_ptr<QORPixmap> r8(m.modify(p8.get()));
    ASSERT_NE(r8, nullptr);
    EXPECT_NE(r8.get(), p8.get());
    EXPECT_EQ(r8->data()[3], 77);
    QORPixmap p16(2, 1, QORPixmap::RGBA16);
    // Filling by bytes makes each 16-bit sample 0x1212, so the check of byte 5 below does not
    // depend on byte order.
    std::fill(p16.data(), p16.data() + p16.data_size(), 0x12);
    std::unique_ptr<QORPixmap> r16(m.modify(&p16));
    ASSERT_NE(r16, nullptr);
    EXPECT_EQ(r16->bits_per_sample(), 16);
    EXPECT_EQ(r16->data()[5], 0x12);
    QORPixmap p4(2, 2, QORPixmap::RGBA4);
    // A refused depth and a null pixmap both give null, so a caller has to test the result before
    // using it.
    EXPECT_EQ(m.modify(&p4), nullptr);
    EXPECT_EQ(m.modify(nullptr), nullptr);
    const QORColour c(0.25, 0.5, 0.75, 0.5, true);
    const QORColour out = m.modify_colour(c);
    EXPECT_EQ(out, c);
    EXPECT_TRUE(out.is_premultiplied());
}

TEST(ParameterizedPixMod, StoresOnlyParametersInItsRange) {
    struct Case {
        float x;
        float kept;
    } cases[] = {{1.5f, 0.25f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {-1.01f, 0.25f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.25f}};
    for (const Case& c : cases) {
        // Starting from 0.25 tells refusal from storing: 1.5, -1.01 and NaN leave 0.25 in place,
        // while the two ends of the range, 1 and -1, are stored. A refused value is not clamped to
        // the nearer end.
        auto m = parameterized(0.25f);
        m->set_parameter(c.x);
        EXPECT_EQ(m->inq_parameter(), c.kept) << c.x;
    }
}

TEST(ParameterizedPixMod, IsTheIdentityBelowItsTolerance) {
    EXPECT_TRUE(ParameterizedPixMod().inq_identity());
    // These four values put the tolerance between 0.002 and 0.003 and show that the sign does not
    // matter.
    EXPECT_TRUE(parameterized(0.002f)->inq_identity());
    EXPECT_TRUE(parameterized(-0.002f)->inq_identity());
    EXPECT_FALSE(parameterized(0.003f)->inq_identity());
    EXPECT_FALSE(parameterized(-0.5f)->inq_identity());
    // Whatever its parameter, a bare one changes no pixel.
    auto p = rgb8(1, 1, 40);
    std::unique_ptr<QORPixmap> r(parameterized(0.9f)->modify(p.get()));
    EXPECT_EQ(r->data()[0], 40);
}

TEST(PixModPixOp, ChangesThePixmapItIsGivenAndOwnsACopyOfItsOperation) {
    // The modifier takes over the operation allocated here and frees it; the test keeps no pointer
    // of its own to delete.
    PixModPixOp m(new PixOpInvert());
    auto p = rgb8(2, 1, 10);
    // The same pointer comes back, so it must not be put into a second owner: p would then be
    // freed twice. Inverting 10 gives 255 - 10 = 245.
    EXPECT_EQ(m.modify(p.get()), p.get());
    EXPECT_EQ(p->data()[0], 245);
    std::unique_ptr<PixModPixOp> c(m.copy());
    ASSERT_NE(c->operation(), nullptr);
    // Both modifiers are destroyed at the end of the test, and a shared operation would be freed
    // by each of them. The copy's inversion then takes 245 back to 10.
    EXPECT_NE(c->operation(), m.operation());
    EXPECT_EQ(c->modify(p.get()), p.get());
    EXPECT_EQ(p->data()[0], 10);
    EXPECT_FALSE(m.inq_identity());
    // Colours pass unchanged.
    EXPECT_EQ(m.modify_colour(QORColour(0.2, 0.4, 0.6)), QORColour(0.2, 0.4, 0.6));
}

TEST(PixModPixOp, WithoutAnOperationChangesNothing) {
    // A null operation is a valid state: modify gives back the pixmap unchanged, the modifier
    // counts as an identity, and a copy has no operation either.
    PixModPixOp m(nullptr);
    auto p = rgb8(1, 1, 10);
    EXPECT_EQ(m.modify(p.get()), p.get());
    EXPECT_EQ(p->data()[0], 10);
    EXPECT_TRUE(m.inq_identity());
    std::unique_ptr<PixModPixOp> c(m.copy());
    EXPECT_EQ(c->operation(), nullptr);
}

TEST(PixMod, EqualityByKindAndParameters) {
    PixMod identity;
    PixModList empty;
    PixModList other_empty;
    auto half = parameterized(0.5f);
    auto also_half = parameterized(0.5f);
    auto quarter = parameterized(0.25f);
    PixModList chain(AffinePixMod(2, 0), AffinePixMod(1, 0.25f));
    PixModList same_chain(AffinePixMod(2, 0), AffinePixMod(1, 0.25f));
    PixModList other_chain(AffinePixMod(2, 0), AffinePixMod(1, 0.5f));
    // The plain PixMod is dropped on the way in, which leaves a chain of one element to set
    // against the chain of two.
    PixModList shorter_chain(AffinePixMod(2, 0), PixMod());
    PixModPixOp op(new PixOpInvert());
    // The cases hold references, so the modifiers above have to outlive the array. Two results are
    // easy to get wrong: an empty chain equals a plain identity although the classes differ, and a
    // pixel operation is not equal even to itself, so inq_equal cannot serve as an identity test
    // for that kind.
    struct Case {
        const char* what;
        const PixMod& a;
        const PixMod& b;
        bool equal;
    } cases[] = {
        {"two empty chains", empty, other_empty, true},
        {"empty chain and identity", empty, identity, true},
        {"identity and parameterised", identity, *half, false},
        {"equal parameters", *half, *also_half, true},
        {"different parameters", *half, *quarter, false},
        {"equal chains", chain, same_chain, true},
        {"chains differing in one element", chain, other_chain, false},
        {"chains of different lengths", chain, shorter_chain, false},
        {"chain and empty chain", chain, empty, false},
        {"pixel operation and itself", op, op, false},
    };
    for (const Case& c : cases) {
        // Both questions are asked for each pair because they have to stay exact opposites, also
        // for the pixel operation, which is "different" from itself.
        EXPECT_EQ(c.a.inq_equal(c.b), c.equal) << c.what;
        EXPECT_EQ(c.a.inq_different(c.b), !c.equal) << c.what;
    }
}

TEST(PixMod, MergingGivesOneModifierOnlyWhereItCan) {
    PixMod identity;
    AffinePixMod affine(0.5f, 0);
    // Merging with an identity gives a modifier equal to the other one but separately allocated.
    // Handing back &affine would make the unique_ptr delete an object on the stack.
    std::unique_ptr<PixMod> m(identity.merged_with(affine));
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m.get(), &affine);
    EXPECT_TRUE(m->inq_equal(affine));

    // The pixel operation merges with nothing.
    PixModPixOp op(new PixOpInvert());
    // The two answers go together: where inq_can_merge says no, merged_with gives null, and the
    // caller has to keep both modifiers.
    EXPECT_FALSE(op.inq_can_merge(identity));
    EXPECT_EQ(op.merged_with(identity), nullptr);

    // A chain that changes colours would be lost if merging gave the other
    // modifier alone; an empty one is the identity.
    PixModList chain(affine, AffinePixMod(1, 0.25f));
    EXPECT_FALSE(chain.inq_can_merge(identity));
    EXPECT_EQ(chain.merged_with(affine), nullptr);
    PixModList empty;
    // With no elements there is nothing to lose, so the chain takes the identity's path and gives
    // a fresh copy of the other modifier.
    std::unique_ptr<PixMod> from_empty(empty.merged_with(affine));
    ASSERT_NE(from_empty, nullptr);
    EXPECT_TRUE(from_empty->inq_equal(affine));
}

}  // namespace
