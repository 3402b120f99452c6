#include <gtest/gtest.h>

#include <string>

#include "StreamRoundTrip.h"
#include "XSheet.h"

namespace {

// A sheet record whose parent reference names the sheet itself: read, it would
// hold itself among its tracks and be freed twice.
TEST(DamagedSheets, ASheetThatIsItsOwnParentIsRefused) {
    XSheet sheet;
    const std::string good = roundtrip::write_object(false, &sheet);
    const std::string::size_type at = good.find("@-1 ");
    ASSERT_NE(at, std::string::npos) << good;
    for (const char* self : {"@0 ", "@-0 "}) {
        std::string bad = good;
        bad.replace(at, 4, self);
        auto back = roundtrip::read_object<XSheet>(bad);
        EXPECT_NE(back.error, 0) << self;
        EXPECT_EQ(back.object, nullptr) << self;
    }
    // And one whose first track is the sheet itself.
    static const char kFuzzed[] =
        "@QOR-ASCII:118\n0 #XSheet{\n0 0 @-0 \n0 1 0 1 1 @0#Column{\n0 6-6 0 #Cel-ROA@S`\0Cp\0@\r\x12QOR\0\0lD@-1;\n"
        "-1 \n}\n1 @-1 \n-1 5 7 10 \n}\n";
    const std::string fuzzed(kFuzzed, sizeof kFuzzed - 1);
    ASSERT_EQ(fuzzed.size(), 120u);
    auto back = roundtrip::read_object<XSheet>(fuzzed);
    EXPECT_NE(back.error, 0);
    EXPECT_EQ(back.object, nullptr);
}

}  // namespace
