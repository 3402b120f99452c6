// Stored forms of the modifiers, and chains read from damaged streams.
#include <gtest/gtest.h>

#include <memory>

#include "ParameterizedPixMod.h"
#include "PixModList.h"
#include "PixModPixOp.h"
#include "PixModTestSupport.h"
#include "PixOpInvert.h"
#include "QORLinkedList.h"
#include "QORStream.h"
#include "QORString.h"
#include "StreamRoundTrip.h"

using pixmodtest::AffinePixMod;
using pixmodtest::rgb8;

namespace {

TEST(PixModStreams, ModifiersRoundTrip) {
    for (bool binary : {false, true}) {
        ParameterizedPixMod p;
        p.set_parameter(-0.625f);
        auto back = roundtrip::round_trip<ParameterizedPixMod>(binary, &p);
        ASSERT_NE(back.object, nullptr) << binary;
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->inq_parameter(), -0.625f);

        PixModList chain(AffinePixMod(0.5f, 0), AffinePixMod(1, 0.25f));
        auto list = roundtrip::round_trip<PixModList>(binary, &chain);
        ASSERT_NE(list.object, nullptr) << binary;
        EXPECT_EQ(list.error, 0);
        EXPECT_TRUE(list.object->inq_equal(chain));

        auto empty = roundtrip::round_trip<PixModList>(binary, std::make_unique<PixModList>().get());
        ASSERT_NE(empty.object, nullptr);
        EXPECT_EQ(empty.object->count(), 0);
    }
}

TEST(PixModStreams, WrappedOperationReadsBackAsTheIdentity) {
    PixModList chain(AffinePixMod(0.5f, 0), PixModPixOp(new PixOpInvert()));
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<PixModList>(binary, &chain);
        ASSERT_NE(back.object, nullptr) << binary;
        ASSERT_EQ(back.object->count(), 2);
        EXPECT_TRUE(back.object->element(1)->inq_identity());
        auto p = rgb8(1, 1, 100);
        std::unique_ptr<QORPixmap> r(back.object->modify(p.get()));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->data()[0], 50);
    }
}

TEST(PixModStreams, ParameterOutsideEveryRangeIsABadRead) {
    for (float x : {1.5f, -2.0f}) {
        roundtrip::Record record(ParameterizedPixMod::descriptor(), [x](QOROStream& o) { o << x; });
        auto back = roundtrip::round_trip<ParameterizedPixMod>(true, &record);
        EXPECT_NE(back.error, 0) << x;
        if (back.object) {
            EXPECT_EQ(back.object->inq_parameter(), 0.0f) << x;
        }
    }
}

// A chain record whose element list the test fills.
std::string chain_record(const QORLinkedList& elements) {
    roundtrip::Record record(PixModList::descriptor(), [&](QOROStream& o) { o.store(elements); });
    return roundtrip::write_object(true, &record);
}

TEST(PixModStreams, ChainKeepsOnlyModifiersOfItsOwn) {
    // The sanitizer build shows that nothing is freed twice or left behind.
    AffinePixMod affine(0.5f, 0);
    QORString text("not a modifier");
    QORLinkedList foreign;
    foreign.append(&affine);
    foreign.append(&text);
    QORLinkedList repeated;
    repeated.append(&affine);
    repeated.append(&affine);
    for (const QORLinkedList* elements : {&foreign, &repeated}) {
        auto back = roundtrip::read_object<PixModList>(chain_record(*elements));
        EXPECT_EQ(back.error, STREAM_BAD_READ_QOROBJECT_ERROR);
        if (back.object) {
            ASSERT_EQ(back.object->count(), 1);
            EXPECT_TRUE(back.object->element(0)->inq_equal(affine));
        }
    }
}

}  // namespace
