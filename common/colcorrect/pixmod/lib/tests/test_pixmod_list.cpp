// Chains of modifiers: what appending keeps, the order they apply in, and who
// owns the pixmaps made on the way.
#include <gtest/gtest.h>

#include <memory>

#include "ParameterizedPixMod.h"
#include "PixModList.h"
#include "PixModPixOp.h"
#include "PixModTestSupport.h"
#include "PixOpInvert.h"

using pixmodtest::AffinePixMod;
using pixmodtest::RefusingPixMod;
using pixmodtest::rgb8;

namespace {

TEST(PixModList, AppendDropsIdentityKindsAndFlattensChains) {
    PixModList two(AffinePixMod(2, 0), AffinePixMod(1, 0.5f));
    ParameterizedPixMod bare;
    // At 0.8 this modifier does not call itself an identity, yet append drops it: the choice goes
    // by kind, since the bare class changes no pixel whatever its parameter.
    bare.set_parameter(0.8f);
    PixModPixOp op(new PixOpInvert());
    // Some cases bind the reference to a temporary. Brace initialisation of an aggregate extends
    // the life of such a temporary to that of the array; giving Case a constructor would leave the
    // references dangling.
    struct Case {
        const char* what;
        const PixMod& appended;
        int added;
    } cases[] = {
        {"empty chain", PixModList(), 0},
        {"identity", PixMod(), 0},
        {"bare parameterised", bare, 0},
        {"chain of two", two, 2},
        {"pixel operation", op, 1},
        {"other modifier", AffinePixMod(3, 0), 1},
    };
    for (const Case& c : cases) {
        // A fresh chain with one element already in it makes the expected count 1 plus what the
        // case adds, and shows that a dropped modifier does not disturb what was there.
        PixModList chain;
        chain.append(AffinePixMod(0.5f, 0));
        chain.append(c.appended);
        EXPECT_EQ(chain.count(), 1 + c.added) << c.what;
    }
    // Copies, not the appended objects, in order.
    PixModList chain;
    chain.append(two);
    ASSERT_EQ(chain.count(), 2);
    // Different addresses with equal contents: the new chain has elements of its own, so either
    // chain can be destroyed first.
    EXPECT_NE(chain.element(0), two.element(0));
    EXPECT_TRUE(chain.element(0)->inq_equal(*two.element(0)));
    EXPECT_TRUE(chain.element(1)->inq_equal(*two.element(1)));
    EXPECT_EQ(chain.element(2), nullptr);
    EXPECT_EQ(chain.element(-1), nullptr);
}

TEST(PixModList, ChainAppendedToItselfDoublesOnce) {
    PixModList chain(AffinePixMod(2, 0), AffinePixMod(1, 0.5f));
    // The source grows while it is being read. Appending has to stop at the two elements present
    // at the start; a loop that asked for the count again each time would keep finding new ones.
    chain.append(chain);
    ASSERT_EQ(chain.count(), 4);
    EXPECT_TRUE(chain.element(2)->inq_equal(*chain.element(0)));
    EXPECT_TRUE(chain.element(3)->inq_equal(*chain.element(1)));
}

TEST(PixModList, KindAndIdentityFollowTheElements) {
    PixModList chain;
    EXPECT_EQ(chain.inq_kind(), PixMod::kIdentity);
    EXPECT_TRUE(chain.inq_identity());
    // Times 1 plus 0 changes nothing, but its kind is not an identity kind, so it is kept. The
    // chain therefore stops being of the identity kind while inq_identity, which goes by what the
    // elements do, still says true.
    chain.append(AffinePixMod(1, 0));
    EXPECT_EQ(chain.inq_kind(), PixMod::kList);
    EXPECT_TRUE(chain.inq_identity());
    chain.append(AffinePixMod(1, 0.1f));
    EXPECT_FALSE(chain.inq_identity());
}

TEST(PixModList, FollowedByAppliesTheTwoInTurn) {
    AffinePixMod halve(0.5f, 0);
    AffinePixMod lift(1, 0.25f);
    // followed_by allocates a new chain that the caller owns, with the receiver first and the
    // argument second.
    std::unique_ptr<PixModList> chain(halve.followed_by(lift));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->inq_kind(), PixMod::kList);
    EXPECT_EQ(chain->count(), 2);
    const QORColour c(0.5, 0.3, 0.1);
    // Halving and then lifting red gives 0.5 x 0.5 + 0.25 = 0.5.
    EXPECT_FLOAT_EQ(chain->modify_colour(c).red(), 0.5f);
    EXPECT_EQ(chain->modify_colour(c), lift.modify_colour(halve.modify_colour(c)));
    // The other way round gives another colour: the order is kept.
    std::unique_ptr<PixModList> reversed(lift.followed_by(halve));
    // Lifting first gives (0.5 + 0.25) x 0.5 = 0.375.
    EXPECT_FLOAT_EQ(reversed->modify_colour(c).red(), 0.375f);
    // Identities are dropped on the way.
    std::unique_ptr<PixModList> only_lift(PixMod().followed_by(lift));
    EXPECT_EQ(only_lift->count(), 1);
}

TEST(PixModList, ModifyAppliesInOrderAndLeavesTheGivenPixmapAlone) {
    PixModList chain(AffinePixMod(0.5f, 0), AffinePixMod(1, 0.1f));
    auto p = rgb8(2, 2, 100);
    std::unique_ptr<QORPixmap> r(chain.modify(p.get()));
    ASSERT_NE(r, nullptr);
    // Each step makes a pixmap, and the last one is handed to the caller. The source stays the
    // caller's and unchanged.
    EXPECT_NE(r.get(), p.get());
    EXPECT_EQ(r->data()[0], 76);  // 100 x 0.5, then + 25.5
    EXPECT_EQ(p->data()[0], 100);
    // An empty chain gives a copy.
    PixModList empty;
    std::unique_ptr<QORPixmap> copy(empty.modify(p.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), p.get());
    EXPECT_EQ(copy->data()[0], 100);
}

TEST(PixModList, PixelOperationLastChangesThePreviousResultInPlace) {
    PixModList chain;
    chain.append(AffinePixMod(0.5f, 0));
    // The operation works in place, so in this position it has to be given the intermediate pixmap
    // and not the source: 100 x 0.5 = 50, then 255 - 50 = 205, with the source still at 100.
    chain.append(PixModPixOp(new PixOpInvert()));
    auto p = rgb8(1, 1, 100);
    std::unique_ptr<QORPixmap> r(chain.modify(p.get()));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r.get(), p.get());
    EXPECT_EQ(r->data()[0], 205);
    EXPECT_EQ(p->data()[0], 100);

    // Alone, the operation changes the given pixmap and gives it back.
    PixModList in_place;
    in_place.append(PixModPixOp(new PixOpInvert()));
    // No unique_ptr here: the result is p itself and already has an owner. A caller of modify has
    // to compare the two pointers before freeing the result. The value goes from 100 to 255 - 100
    // = 155.
    EXPECT_EQ(in_place.modify(p.get()), p.get());
    EXPECT_EQ(p->data()[0], 155);
}

TEST(PixModList, ChainStopsWithNoPixmapAndFreesWhatItMade) {
    // The sanitizer build shows that the intermediate pixmap is freed.
    PixModList chain;
    chain.append(AffinePixMod(0.5f, 0));
    // The first modifier has made a pixmap by the time this one gives null. The chain has to free
    // that pixmap and stop, without passing null on to the third.
    chain.append(RefusingPixMod());
    chain.append(AffinePixMod(1, 0.1f));
    auto p = rgb8(1, 1, 100);
    EXPECT_EQ(chain.modify(p.get()), nullptr);
    EXPECT_EQ(p->data()[0], 100);
    QORPixmap p4(2, 2, QORPixmap::RGBA4);
    PixModList plain(AffinePixMod(0.5f, 0), AffinePixMod(1, 0.1f));
    // Here the first element already refuses, so there is no intermediate pixmap to free.
    EXPECT_EQ(plain.modify(&p4), nullptr);
    EXPECT_EQ(plain.modify(nullptr), nullptr);
}

TEST(PixModList, CopyIsDeep) {
    auto chain = std::make_unique<PixModList>(AffinePixMod(0.5f, 0), PixModPixOp(new PixOpInvert()));
    std::unique_ptr<PixModList> copy(chain->copy());
    ASSERT_EQ(copy->count(), 2);
    EXPECT_NE(copy->element(0), chain->element(0));
    // The original goes before the copy is used, so an element shared between the two would be
    // read after it was freed. The result is again 255 - 50 = 205.
    chain.reset();
    auto p = rgb8(1, 1, 100);
    std::unique_ptr<QORPixmap> r(copy->modify(p.get()));
    EXPECT_EQ(r->data()[0], 205);
}

}  // namespace
