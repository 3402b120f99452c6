/*
 * Checks that both breakdown classes are registered and survive streaming, and that the engine
 * refuses every request. The engine goes through the binary and the text form; the descriptor is
 * read from text made out of a plain ClassDescriptor, then stored and copied to show which of the
 * two keeps its int.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ClassManager.h"
#include "PhoneticBreakdownEngine.h"
#include "StreamRoundTrip.h"

TEST(PhoneticBreakdownEngine, IsMadeByNameFromAStreamAndAnswersNoResult) {
    ClassDescriptor* d = ClassManager::instance()->inq_descriptor(QORString("PhoneticBreakdownEngine"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->base_name(), QORString("QORObject"));
    EXPECT_EQ(d->version(), 55);

    PhoneticBreakdownEngine engine;
    for (bool binary : {true, false}) {
        auto back = roundtrip::round_trip<PhoneticBreakdownEngine>(binary, &engine);
        EXPECT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        PhoneticBreakdownEngine& e = *back.object;
        EXPECT_FALSE(e.is_available());
        EXPECT_FALSE(e.open_sound(QORString("voice.wav")));
        EXPECT_FALSE(e.start_breakdown());
        EXPECT_FALSE(e.breakdown_range(0.0, 2.5));
        EXPECT_FALSE(e.has_result());
        e.cancel();
        e.close();
        // Asked again, since cancel and close must leave the answer unchanged.
        EXPECT_FALSE(e.has_result());
    }
}

TEST(PhoneticBreakdownEngineDescriptor, ReadsAsAClassDescriptorResetsItsIntAndCopiesIt) {
    ClassDescriptor* d = ClassManager::instance()->inq_descriptor(QORString("PhoneticBreakdownEngineDescriptor"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->base_name(), QORString("ClassDescriptor"));

    // Source of the stream text: the derived descriptor must read back this name, base and version
    // 61.
    ClassDescriptor plain("SomeEngine", "PhoneticBreakdownEngine", nullptr, 61, nullptr);
    std::string text = roundtrip::write_object(false, &plain);
    const std::string tag = "ClassDescriptor{";
    const auto at = text.find(tag);
    ASSERT_NE(at, std::string::npos) << text;
    // Only the class tag changes, so the reader makes the derived class from fields that a
    // ClassDescriptor wrote; the brace in the tag ties the match to an object's opening.
    text.replace(at, tag.size(), "PhoneticBreakdownEngineDescriptor{");
    auto back = roundtrip::read_object<PhoneticBreakdownEngineDescriptor>(text);
    EXPECT_EQ(back.error, 0);
    ASSERT_NE(back.object, nullptr);
    EXPECT_EQ(back.object->name(), QORString("SomeEngine"));
    EXPECT_EQ(back.object->version(), 61);
    EXPECT_EQ(back.object->engine_data(), 0);

    // Storing writes only the descriptor part: the int comes back as 0.
    back.object->set_engine_data(9);
    auto again = roundtrip::round_trip<PhoneticBreakdownEngineDescriptor>(true, back.object.get());
    ASSERT_NE(again.object, nullptr);
    EXPECT_EQ(again.object->name(), QORString("SomeEngine"));
    EXPECT_EQ(again.object->engine_data(), 0);

    std::unique_ptr<QORObject> copy(back.object->copy());
    auto* copied = dynamic_cast<PhoneticBreakdownEngineDescriptor*>(copy.get());
    ASSERT_NE(copied, nullptr);
    // The copy constructor takes the int along, so 9 survives here although the stream gave 0.
    EXPECT_EQ(copied->engine_data(), 9);
    EXPECT_EQ(copied->base_name(), QORString("PhoneticBreakdownEngine"));
}
