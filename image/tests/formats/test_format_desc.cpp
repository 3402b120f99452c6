// Descriptions of the image format to write, as settings store them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ImageFileFormat.h"
#include "FakeTypedStreams.h"
#include "StreamRoundTrip.h"

namespace {

// The bytes of v as they lie in memory, which is the form the fake stream is expected to record.
// The type of the argument matters: raw(5) is an int and raw(1.5) a double, so a field stored with
// another width fails the comparison.
template <class T>
std::string raw(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Pins the stored layout, since settings already saved depend on it: the format code comes first,
// then the fields of the derived class. For the Cinesite format the code is 8, which its
// constructor is not given.
TEST(ImageFileFormat, StoredFieldsInOrder) {
    FakeOStream plain;
    ImageFileFormat(5).storer(plain);
    EXPECT_EQ(plain.bytes(), raw(5));

    FakeOStream cinesite;
    CinesiteFileFormat(3, 4, 1.5).storer(cinesite);
    EXPECT_EQ(cinesite.bytes(), raw(8) + raw(3) + raw(4) + raw(1.5));
}

// Both stream forms must bring back the same values. The object is asserted before it is used, as
// a failed read leaves it null. 1.5 has an exact binary form, so comparing for equality is sound.
TEST(ImageFileFormat, RoundTripAndClone) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const CinesiteFileFormat c(3, 4, 1.5);
        auto back = roundtrip::round_trip<CinesiteFileFormat>(binary, &c);
        ASSERT_EQ(back.error, 0);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.object->format_code(), 8);
        EXPECT_EQ(back.object->first(), 3);
        EXPECT_EQ(back.object->second(), 4);
        EXPECT_EQ(back.object->value(), 1.5);

        const ImageFileFormat plain(5);
        auto plain_back = roundtrip::round_trip<ImageFileFormat>(binary, &plain);
        ASSERT_TRUE(plain_back.object);
        EXPECT_EQ(plain_back.object->format_code(), 5);
        EXPECT_STREQ(plain_back.object->class_name(), "ImageFileFormat");
    }
    std::unique_ptr<ImageFileFormat> plain(ImageFileFormat(5).clone());
    EXPECT_STREQ(plain->class_name(), "ImageFileFormat");
    EXPECT_EQ(plain->format_code(), 5);
    const CinesiteFileFormat original(3, 4, 1.5);
    std::unique_ptr<ImageFileFormat> copy(original.clone());
    // The clone is made and held through the base type; the cast proves that the derived class,
    // and not just its base part, was copied.
    auto* c = dynamic_cast<CinesiteFileFormat*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, &original);
    EXPECT_EQ(c->format_code(), 8);
    EXPECT_EQ(c->first(), 3);
    EXPECT_EQ(c->second(), 4);
    EXPECT_EQ(c->value(), 1.5);
}

// The class has a descriptor but no read function, so the name can be looked up while reading one
// back yields no object.
TEST(ImageFileFormat, ImageSequenceIsKnownByNameOnly) {
    ClassDescriptor* d = ClassManager::instance()->inq_descriptor("ImageSequence");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->base_name().c_str(), "QORObject");
    EXPECT_EQ(d->read_fn(), nullptr);
    // A stored one cannot be read back.
    const ImageSequence sequence;
    auto back = roundtrip::round_trip<ImageSequence>(false, &sequence);
    EXPECT_FALSE(back.object);
}

}  // namespace
