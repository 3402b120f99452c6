// Back references to objects that the reading code freed during the same read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// Many strings, then references back to some of them: the table of objects
// read grows in pieces, and a reference must find its object in any of them.
class ManyThenBack : public QORObject {
    QOR_DECLARE_CLASS(ManyThenBack)
public:
    ManyThenBack() = default;
    explicit ManyThenBack(QORIStream& in) : QORObject(in) {
        int n = 0, m = 0;
        in >> n >> m;
        for (int i = 0; i < n && in.error() == 0; ++i)
            strings.emplace_back(static_cast<QORString*>(in.read_object(QORString::descriptor())));
        for (int i = 0; i < m && in.error() == 0; ++i) back.push_back(in.read_object(QORString::descriptor()));
    }
    void storer(QOROStream& out) const override {
        out << static_cast<int>(strings.size()) << static_cast<int>(picks.size());
        for (const auto& s : strings) out << static_cast<const QORObject*>(s.get());
        for (int i : picks) out << static_cast<const QORObject*>(strings[static_cast<size_t>(i)].get());
    }
    std::vector<std::unique_ptr<QORString>> strings;
    std::vector<int> picks;
    std::vector<QORObject*> back;
};

}  // namespace

QOR_DEFINE_CLASS(FreesWhatItReads, "QORObject", -1)
QOR_DEFINE_CLASS(ManyThenBack, "QORObject", -1)

TEST(BackReferences, ReachEveryPartOfALongTable) {
    ManyThenBack written;
    for (int i = 0; i < 5000; ++i) written.strings.push_back(std::make_unique<QORString>(std::to_string(i).c_str()));
    // The record itself is entry 1, so string i is entry i + 2: these sit at
    // both ends of several pieces of the table.
    written.picks = {0, 1, 1021, 1022, 1023, 2045, 2046, 2047, 4093, 4094, 4999, 0};
    for (bool binary : {false, true}) {
        auto read = roundtrip::round_trip<ManyThenBack>(binary, &written);
        ASSERT_TRUE(read.object) << binary;
        EXPECT_EQ(read.error, 0) << binary;
        ASSERT_EQ(read.object->strings.size(), written.strings.size()) << binary;
        ASSERT_EQ(read.object->back.size(), written.picks.size()) << binary;
        for (size_t k = 0; k < written.picks.size(); ++k) {
            const size_t i = static_cast<size_t>(written.picks[k]);
            EXPECT_EQ(read.object->back[k], read.object->strings[i].get()) << binary << " pick " << i;
            EXPECT_EQ(*read.object->strings[i], *written.strings[i]) << binary;
        }
    }
}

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
