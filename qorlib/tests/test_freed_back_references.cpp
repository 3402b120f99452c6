// Back references to objects that the reading code freed during the same read.
#include <gtest/gtest.h>

#include <string>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORString.h"
#include "StreamRoundTrip.h"

namespace {

// Stores one string twice; reading frees the first copy read and then meets
// the reference back to it.
class FreesWhatItReads : public QORObject {
    QOR_DECLARE_CLASS(FreesWhatItReads)
public:
    FreesWhatItReads() = default;
    explicit FreesWhatItReads(QORIStream& in) : QORObject(in) {
        delete in.read_object(QORString::descriptor());
        again = in.read_object(QORString::descriptor());
    }
    void storer(QOROStream& out) const override {
        out << static_cast<const QORObject*>(&text) << static_cast<const QORObject*>(&text);
    }
    QORString text{"read and let go"};
    QORObject* again = nullptr;
};

}  // namespace

QOR_DEFINE_CLASS(FreesWhatItReads, "QORObject", -1)

TEST(FreedBackReferences, FindNoObject) {
    const FreesWhatItReads written;
    for (bool binary : {false, true}) {
        // The text codec reads on with a null reference; the binary one stops.
        auto back = roundtrip::round_trip<FreesWhatItReads>(binary, &written);
        if (back.object) {
            EXPECT_EQ(back.object->again, nullptr) << binary;
        } else {
            EXPECT_NE(back.error, 0) << binary;
        }
    }
}
