/*
 * Checks the stored form of drawing cells, in both the text and the binary stream. Current keys
 * are written and read back, while older and damaged forms are composed by hand as records that
 * carry the cell data's descriptor, so the real reader takes them in. Where the reader must stop
 * at an exact place, a marker string follows the data and is read next from the same stream.
 * Damaged or cut input must end in a stream error or no object.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ClassDescriptor.h"
#include "DopingTestSupport.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "StreamRoundTrip.h"

using dopingtest::TestDrawingColumn;
using roundtrip::Record;

namespace {

// A stored DopingCellData of the given version: label, no owner, the flag from
// 118, the name, then the extra integers the test writes.
std::string old_data(bool binary, int version, int extra_ints) {
    QORString label("7");
    Record r(DopingCellData::descriptor(), [&](QOROStream& o) {
        o << static_cast<const QORObject*>(&label) << static_cast<const QORObject*>(nullptr);
        if (version >= 118) o << 0;
        store_string(o, QORString("7b"));
        // The sum binds tighter than the shift, so this writes 1000, then 1001.
        for (int i = 0; i < extra_ints; ++i) o << 1000 + i;
    });
    // A marker after the data shows where the reader stopped.
    QORString marker("end");
    return roundtrip::write(
        binary, [&](QOROStream& o) { o << static_cast<const QORObject*>(&r) << static_cast<const QORObject*>(&marker); },
        version);
}

}  // namespace

TEST(DopingStreams, RoundTripsNameButNotId) {
    for (bool binary : {false, true}) {
        TestDrawingColumn column;
        column.drawings = {{"12a", 5}};
        DopingKeyCell* key = column.named_key(3, "12a");
        ASSERT_EQ(key->doping_data()->drawing_id(), 5);
        key->doping_data()->set_flag(true);
        auto back = roundtrip::round_trip<DopingKeyCell>(binary, key);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        DopingCellData* d = back.object->doping_data();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->drawing_name(), "12a");
        // The id is not stored. The key read back is in no column that could look its name up, so
        // it stays at -1.
        EXPECT_EQ(d->drawing_id(), -1);
        EXPECT_EQ(d->read_version(), 135);
        EXPECT_TRUE(d->flag());
        EXPECT_EQ(*d->label(), "12a");
        // Comparing the bytes also covers stored members that have no check of their own above.
        EXPECT_EQ(back.object->frame(), 3);
        // Written again, the read key gives the same bytes.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), roundtrip::write_object(binary, key));
    }
}

// The cases sit on both sides of each change: no extra integer at 87, one from 88 to 90, two from
// 91 to 134, none again at 135. One integer too many or too few would put the reader off the
// marker.
TEST(DopingStreams, OlderVersionsSkipTheirExtraIntegers) {
    struct Case {
        int version;
        int extra;
    } cases[] = {{87, 0}, {88, 1}, {90, 1}, {91, 2}, {100, 2}, {134, 2}, {135, 0}};
    for (bool binary : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.version);
            roundtrip::Reading reading(old_data(binary, c.version, c.extra));
            std::unique_ptr<QORObject> ob(reading.in.read_object(DopingCellData::descriptor()));
            std::unique_ptr<QORObject> marker(reading.in.read_object(QORString::descriptor()));
            ASSERT_EQ(reading.in.error(), 0);
            auto* d = dynamic_cast<DopingCellData*>(ob.get());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->drawing_name(), "7b");
            EXPECT_EQ(d->read_version(), c.version);
            EXPECT_EQ(d->drawing_id(), -1);
            auto* m = dynamic_cast<QORString*>(marker.get());
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(*m, "end");
        }
    }
}

// The 0 after the two objects is the flag and the number after it the length of the name. The
// first case promises 50 characters and gives 2; the second ends before the length; the third
// gives 2000000000, which still fits a 32-bit int and so arrives as a positive length.
TEST(DopingStreams, DamagedDataGivesTheStreamError) {
    QORString label("x");
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> body;
    } cases[] = {
        {"name cut short", [&](QOROStream& o) {
             o << static_cast<const QORObject*>(&label) << static_cast<const QORObject*>(nullptr) << 0 << 50;
             o.write("ab", 2);
         }},
        {"no name at all",
         [&](QOROStream& o) { o << static_cast<const QORObject*>(&label) << static_cast<const QORObject*>(nullptr) << 0; }},
        {"huge name length", [&](QOROStream& o) {
             o << static_cast<const QORObject*>(&label) << static_cast<const QORObject*>(nullptr) << 0 << 2000000000;
         }},
    };
    for (bool binary : {false, true}) {
        for (const auto& c : cases) {
            Record r(DopingCellData::descriptor(), c.body);
            roundtrip::Reading reading(roundtrip::write_object(binary, &r));
            // Held even though an error is expected, so that an object returned along with the
            // error is freed.
            std::unique_ptr<QORObject> ob(reading.in.read_object(DopingCellData::descriptor()));
            EXPECT_NE(reading.in.error(), 0) << c.what << " binary " << binary;
        }
    }
}

TEST(DopingStreams, CutStreamsNeverCrash) {
    TestDrawingColumn column;
    DopingKeyCell* key = column.named_key(3, "12a");
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, key);
        for (size_t n = 0; n < bytes.size(); ++n) {
            roundtrip::Reading reading(bytes.substr(0, n));
            std::unique_ptr<QORObject> ob(reading.in.read_object(DopingKeyCell::descriptor()));
            // A cut that loses just the last byte may still give a whole key, so it is read but
            // not judged. At n = 0 the stream is empty.
            if (n + 1 < bytes.size()) {
                EXPECT_TRUE(reading.in.error() != 0 || ob == nullptr) << n;
            }
        }
    }
}
