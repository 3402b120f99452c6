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
    // Each form is written and read in both text and binary, since the two encodings can fail
    // separately.
    for (bool binary : {false, true}) {
        ParameterizedPixMod p;
        // -0.625 is -5/8, exact in binary and short in decimal, so the value can be compared
        // without a tolerance in both encodings.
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

        // The temporary unique_ptr lives until the end of this full expression, so the raw pointer
        // is valid throughout the call.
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
        // The element keeps its place in the chain, unlike an identity given to append, but the
        // operation itself does not come back.
        ASSERT_EQ(back.object->count(), 2);
        EXPECT_TRUE(back.object->element(1)->inq_identity());
        auto p = rgb8(1, 1, 100);
        std::unique_ptr<QORPixmap> r(back.object->modify(p.get()));
        ASSERT_NE(r, nullptr);
        // Just the halving is left: 100 x 0.5 = 50. With the inversion it would have been 205.
        EXPECT_EQ(r->data()[0], 50);
    }
}

TEST(PixModStreams, ParameterOutsideEveryRangeIsABadRead) {
    for (float x : {1.5f, -2.0f}) {
        // The record writes a bare float under the modifier's own descriptor. That is how a value
        // set_parameter would refuse gets into the stream at all.
        roundtrip::Record record(ParameterizedPixMod::descriptor(), [x](QOROStream& o) { o << x; });
        auto back = roundtrip::round_trip<ParameterizedPixMod>(true, &record);
        EXPECT_NE(back.error, 0) << x;
        // Whether an object comes back beside the error is left open. If one does, the value from
        // the stream must not be in it.
        if (back.object) {
            EXPECT_EQ(back.object->inq_parameter(), 0.0f) << x;
        }
    }
}

// A chain record whose element list the test fills.
std::string chain_record(const QORLinkedList& elements) {
    // The record is stored as a PixModList but takes its elements from any list, so it can hold
    // what append would not let in. The lambda keeps a reference to elements, which is enough
    // because writing is finished before the function returns.
    roundtrip::Record record(PixModList::descriptor(), [&](QOROStream& o) { o.store(elements); });
    return roundtrip::write_object(true, &record);
}

TEST(PixModStreams, ChainKeepsOnlyModifiersOfItsOwn) {
    // The sanitizer build shows that nothing is freed twice or left behind.
    AffinePixMod affine(0.5f, 0);
    // A storable object that is not a modifier, placed after a good one to show that the good one
    // survives.
    QORString text("not a modifier");
    QORLinkedList foreign;
    foreign.append(&affine);
    foreign.append(&text);
    QORLinkedList repeated;
    // The same pointer twice. A chain owns its elements, so if both entries read back as one
    // object, keeping both would free it twice.
    repeated.append(&affine);
    repeated.append(&affine);
    for (const QORLinkedList* elements : {&foreign, &repeated}) {
        auto back = roundtrip::read_object<PixModList>(chain_record(*elements));
        // Both lists lead to the same result: the error is set, and a chain that comes back holds
        // the first entry alone. A caller that looks at the object without the error would take it
        // for a complete chain.
        EXPECT_EQ(back.error, STREAM_BAD_READ_QOROBJECT_ERROR);
        if (back.object) {
            ASSERT_EQ(back.object->count(), 1);
            EXPECT_TRUE(back.object->element(0)->inq_equal(affine));
        }
    }
}

}  // namespace

#include "PixModHSVBlackWhite.h"
#include "PixModRGBBlackWhite.h"
#include "PixModSVRGBAGraph.h"
#include "PixModTint.h"

namespace {

TEST(PixModStreams, CorrectionsRoundTrip) {
    for (bool binary : {false, true}) {
        PixModRGBBlackWhite rgb;
        // A flag and a parameter away from their defaults, so that a field lost in the stream
        // shows up in the comparison.
        rgb.set_point_flag(1, PixModRGBBlackWhite::kWhite, true);
        rgb.set_parameter(-0.25f);
        auto rb = roundtrip::round_trip<PixModRGBBlackWhite>(binary, &rgb);
        ASSERT_NE(rb.object, nullptr) << binary;
        EXPECT_TRUE(rb.object->inq_equal(rgb));

        PixModHSVBlackWhite hsv;
        hsv.set_point_flag(PixModHSVBlackWhite::kValue, PixModHSVBlackWhite::kGamma, true);
        hsv.set_parameter(0.5f);
        auto hb = roundtrip::round_trip<PixModHSVBlackWhite>(binary, &hsv);
        ASSERT_NE(hb.object, nullptr);
        EXPECT_TRUE(hb.object->inq_equal(hsv));
        // The exponent is asked for beside equality, as a value the modifier gives out after
        // reading with its gamma flag set.
        EXPECT_FLOAT_EQ(hb.object->inq_exponent(PixModHSVBlackWhite::kValue), 0.5f);

        PixModTint tint;
        tint.set_tint(QORColour(0.25, 0.5, 0.75, 1.0, false));
        tint.set_preserve_contrast(false);
        tint.set_parameter(0.5f);
        auto tb = roundtrip::round_trip<PixModTint>(binary, &tint);
        ASSERT_NE(tb.object, nullptr);
        EXPECT_TRUE(tb.object->inq_equal(tint));

        PixModSVRGBAGraph graph;
        graph.set_parameter(0.5f);
        graph.set_saturation_change(-30);
        ColourGraph c;
        c.set_straight_line(0.5);
        graph.set_green_curve(c);
        auto gb = roundtrip::round_trip<PixModSVRGBAGraph>(binary, &graph);
        ASSERT_NE(gb.object, nullptr);
        EXPECT_EQ(gb.error, 0);
        // The fields are compared one by one because inq_equal on this class leaves the parameter
        // out. The stream does keep the parameter, whereas copy() does not.
        EXPECT_EQ(gb.object->inq_parameter(), 0.5f);
        EXPECT_EQ(gb.object->saturation_change(), -30);
        // The straight line set to 0.5 ends at that height, so its value at 1.0 is 0.5; the
        // tolerance allows for the curve being rebuilt from stored points.
        EXPECT_NEAR(gb.object->green_curve().value(1.0), 0.5, 1e-6);

        // Elements of two different classes, so each has to be read back as its own class for the
        // chains to be equal.
        PixModList chain(rgb, tint);
        auto lb = roundtrip::round_trip<PixModList>(binary, &chain);
        ASSERT_NE(lb.object, nullptr);
        EXPECT_TRUE(lb.object->inq_equal(chain));
    }
}

TEST(PixModStreams, TintBeforeTheContrastFlagPreservesContrast) {
    // The record ends after the parameter and the colour. The reader has to supply the flag itself
    // instead of reading on past what was stored.
    roundtrip::Record record(PixModTint::descriptor(), [](QOROStream& o) {
        o << 0.5f;
        o.store(QORColour(1.0, 0.0, 0.0, 1.0, false));
    });
    auto back = roundtrip::round_trip<PixModTint>(true, &record, 100);
    ASSERT_NE(back.object, nullptr);
    // The absent flag counts as a valid form, not a damaged one, so no error is left behind; the
    // colour check shows that the fields before it were still read in the right order.
    EXPECT_EQ(back.error, 0);
    EXPECT_TRUE(back.object->preserve_contrast());
    EXPECT_FLOAT_EQ(back.object->tint().red(), 1.0f);
}

}  // namespace
