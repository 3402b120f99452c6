// TIFF output format descriptions: stream round trips in both codecs, clones,
// and choosing a description from a code and an option.
#include <gtest/gtest.h>

#include <memory>

#include "TiffFileFormat.h"
#include "StreamRoundTrip.h"

namespace {

TEST(TiffFileFormat, StreamsAndClonesKeepClassCodeAndOption) {
    // The argument is the option; different values for the two classes would expose a mix-up.
    const TiffFileFormat eight(1);
    const Tiff16FileFormat sixteen(3);
    for (bool binary : {false, true}) {
        auto a = roundtrip::round_trip<TiffFileFormat>(binary, &eight);
        ASSERT_TRUE(a.object);
        EXPECT_EQ(a.error, 0);
        // The code isn't passed in but comes with the class: 0 here and 10 for the 16-bit one.
        EXPECT_EQ(a.object->format_code(), 0);
        EXPECT_EQ(a.object->option(), 1);
        auto b = roundtrip::round_trip<Tiff16FileFormat>(binary, &sixteen);
        ASSERT_TRUE(b.object);
        EXPECT_EQ(b.error, 0);
        EXPECT_STREQ(b.object->class_name(), "Tiff16FileFormat");
        EXPECT_EQ(b.object->format_code(), 10);
        EXPECT_EQ(b.object->option(), 3);
    }
    // clone() returns a base pointer that the caller owns. The casts below show that the derived
    // class and its option survive.
    std::unique_ptr<ImageFileFormat> copy(eight.clone());
    ASSERT_NE(copy.get(), &eight);
    auto* tiff = dynamic_cast<TiffFileFormat*>(copy.get());
    ASSERT_NE(tiff, nullptr);
    EXPECT_EQ(tiff->option(), 1);
    std::unique_ptr<ImageFileFormat> copy16(sixteen.clone());
    // Checked first, because the static_cast on the next line is valid only for this class.
    ASSERT_NE(dynamic_cast<Tiff16FileFormat*>(copy16.get()), nullptr);
    EXPECT_EQ(static_cast<Tiff16FileFormat*>(copy16.get())->option(), 3);
    EXPECT_TRUE(eight.is_a("ImageFileFormat"));
}

TEST(TiffFileFormat, ChosenByCode) {
    struct Case {
        int32_t code, option;
        const char* class_name;
        // Codes 5 and 8 yield a plain ImageFileFormat, which keeps the code but drops the option.
        int32_t option_kept;  // -1: no option
    } cases[] = {{0, 4, "TiffFileFormat", 4}, {10, 2, "Tiff16FileFormat", 2}, {5, 2, "ImageFileFormat", -1},
                 {8, 1, "ImageFileFormat", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<ImageFileFormat> f(choose_image_file_format(c.code, c.option));
        ASSERT_TRUE(f);
        EXPECT_STREQ(f->class_name(), c.class_name);
        EXPECT_EQ(f->format_code(), c.code);
        // Stays -1 unless one of the casts succeeds, as option() is reached through the TIFF
        // classes and not the base.
        int32_t option = -1;
        if (auto* t = dynamic_cast<TiffFileFormat*>(f.get())) option = t->option();
        if (auto* t = dynamic_cast<Tiff16FileFormat*>(f.get())) option = t->option();
        EXPECT_EQ(option, c.option_kept);
    }
}

}  // namespace
