/*
 * Checks that cells, keys and tracks survive storing and reading in the text and binary codecs,
 * and that damaged input ends in a stream error. One sample track with several key modes is
 * written through the round trip helpers, read back, and compared both byte by byte and field by
 * field. For the damage tests, records with hand-written bodies, spoilt tracks, cut streams and
 * flipped bits go through the same readers. What counts there is the stream's error code, or the
 * soundness of a track that was read without one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "StreamRoundTrip.h"
#include "BaseCellList.h"
#include "CellData.h"
#include "ClassDescriptor.h"
#include "Fairing.h"
#include "KeyCell.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "XSheetTestSupport.h"

namespace {

using xstest::add_keys;
using xstest::TestTrack;

// A track holding keys of every mode, with timing curves and header cells.
TestTrack* sample_track() {
    // The caller owns the track. Its four keys stand at 1, 9, 20 and 30, and the tests below rely
    // on that count and those frames.
    auto* t = new TestTrack(100);
    t->make_header_cells();
    t->set_name("Arm");
    add_keys(*t, {1, 9}, kKeyInterpolate);
    add_keys(*t, {20}, kKeyOwnFrame);
    add_keys(*t, {30});
    // The three parts add up to the key's length: 2 + 3 + 2 = 7, the frames 2 to 8 before the next
    // key.
    static_cast<KeyCell*>(t->keys().at(1))->fairing()->make_ease(2, 3, 2);
    static_cast<KeyCell*>(t->keys().at(1))->set_step(2);
    static_cast<KeyCell*>(t->keys().at(9))->set_hold_length(4);
    // Without this limit the last key would run to the end of the 100 frames, a length of 70
    // instead of 10.
    static_cast<KeyCell*>(t->keys().at(30))->set_hold_length(10);
    t->keys().at(30)->stored_data()->set_flag(true);
    return t;
}

TEST(CellStreams, TrackRoundTripsByteIdenticallyInBothCodecs) {
    std::unique_ptr<TestTrack> t(sample_track());
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, t.get());
        auto back = roundtrip::read_object<SubColumn>(bytes);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        // Writing the copy again also catches differences in stored fields that no getter below
        // looks at.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes) << binary;

        SubColumn& r = *back.object;
        ASSERT_NE(r.name(), nullptr);
        EXPECT_STREQ(r.name()->c_str(), "Arm");
        EXPECT_EQ(r.keys().count(), 4);
        EXPECT_EQ(r.modified_flags(), 0);
        for (BaseCell* c = r.keys().head(); c; c = c->next()) {
            auto* k = static_cast<KeyCell*>(c);
            // Back references have to lead to the objects just read, not to the originals that
            // were written.
            EXPECT_EQ(k->subcolumn(), &r);
            EXPECT_EQ(k->stored_data()->owner(), k);
            auto* o = static_cast<KeyCell*>(t->keys().at(k->frame()));
            EXPECT_EQ(k->mode(), o->mode());
            EXPECT_EQ(k->step(), o->step());
            EXPECT_EQ(k->hold_length(), o->hold_length());
            // As stored: a free track's length is not worked out again.
            EXPECT_EQ(k->length(), o->length());
            EXPECT_EQ(k->fairing() != nullptr, o->fairing() != nullptr);
            if (k->fairing()) {
                // Stored reals keep less precision than the curve in memory.
                for (int i = 0; i <= k->length() + 1; ++i)
                    EXPECT_NEAR(k->fairing()->inq_value(i), o->fairing()->inq_value(i), 1e-6) << i;
            }
        }
        EXPECT_EQ(static_cast<KeyCell*>(r.keys().at(30))->length(), 10);
        EXPECT_TRUE(r.keys().at(30)->stored_data()->flag());
        // The step reaches the timing curve read back.
        EXPECT_EQ(static_cast<KeyCell*>(r.keys().at(1))->fairing()->step(), 2);
    }
}

TEST(CellStreams, StoringClearsTheModifiedBit) {
    BaseCell cell(3, 7);
    cell.set_data(cell.make_data());
    cell.stored_data()->set_label("x");
    // Bit 1 of the flags marks a modified cell; it is asserted first, so that the later zero
    // proves storing cleared it.
    ASSERT_EQ(cell.flags() & 1, 1);
    roundtrip::write_object(false, &cell);
    EXPECT_EQ(cell.flags() & 1, 0);
    auto back = roundtrip::read_object<BaseCell>(roundtrip::write_object(true, &cell));
    ASSERT_NE(back.object, nullptr);
    EXPECT_EQ(back.object->id(), 7);
    EXPECT_EQ(back.object->frame(), 3);
    // A cell read on its own comes back with the modified bit set and no other flag.
    EXPECT_EQ(back.object->flags(), 1);
    ColumnHeaderCell header(-6, 0);
    // The reader asks for a BaseCell, yet the object made is of the class named in the stream.
    auto h = roundtrip::read_object<BaseCell>(roundtrip::write_object(false, &header));
    ASSERT_NE(h.object, nullptr);
    EXPECT_STREQ(h.object->class_name(), "ColumnHeaderCell");
    EXPECT_EQ(h.object->stored_data(), nullptr);
}

using roundtrip::Record;

TEST(CellStreams, DamagedRecordsGiveTheStreamError) {
    QORString label("a");
    BaseCell stranger(2, 0);
    // A key body: cell part without data, then timing.
    auto key = [](int frame, int length, int hold, int mode, int step) {
        // The values are captured by copy, because the body runs only when the record is written,
        // after key() has returned.
        return [=](QOROStream& o) { o << 0L << frame << 1 << length << hold << mode << step
                                      << static_cast<const QORObject*>(nullptr); };
    };
    struct Case {
        const char* what;
        ClassDescriptor* cls;
        std::function<void(QOROStream&)> body;
    };
    const Case cases[] = {
        {"mode 7", KeyCell::descriptor(), key(1, 0, -1, 7, 1)},
        {"negative length", KeyCell::descriptor(), key(1, -5, -1, 1, 1)},
        {"hold below -1", KeyCell::descriptor(), key(1, 0, -9, 1, 1)},
        {"length past any sheet", KeyCell::descriptor(), key(1, 2000000000, -1, 1, 1)},
        {"frame past any sheet", KeyCell::descriptor(), key(2000000000, 5, -1, 1, 1)},
        {"timing curve of the wrong class", KeyCell::descriptor(),
         [&](QOROStream& o) { o << 0L << 1 << 1 << 0 << -1 << 1 << 1 << static_cast<const QORObject*>(&label); }},
        {"data owned by another cell", BaseCell::descriptor(),
         [&](QOROStream& o) {
             o << 0L << 1 << 0;
             // A second record poses as CellData, so that its owner reference can be written by
             // hand.
             Record data(CellData::descriptor(), [&](QOROStream& d) {
                 d << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(&stranger) << 0;
             });
             o << static_cast<const QORObject*>(&data);
         }},
        {"negative cell count", BaseCellList::descriptor(), [](QOROStream& o) { o << -1; }},
        {"huge cell count", BaseCellList::descriptor(), [](QOROStream& o) { o << 2000000000; }},
        {"more cells claimed than stored", BaseCellList::descriptor(),
         [&](QOROStream& o) { o << 2 << static_cast<const QORObject*>(&stranger); }},
        {"a null cell", BaseCellList::descriptor(),
         [](QOROStream& o) { o << 1 << static_cast<const QORObject*>(nullptr); }},
        {"one cell twice", BaseCellList::descriptor(),
         [&](QOROStream& o) { o << 2 << static_cast<const QORObject*>(&stranger) << static_cast<const QORObject*>(&stranger); }},
        {"a string for a cell", BaseCellList::descriptor(),
         [&](QOROStream& o) { o << 1 << static_cast<const QORObject*>(&label); }},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            Record r(c.cls, c.body);
            roundtrip::Reading reading(roundtrip::write_object(binary, &r));
            // Only the error is checked; an object returned in spite of it is still owned here and
            // freed.
            std::unique_ptr<QORObject> ob(reading.in.read_object(c.cls));
            EXPECT_NE(reading.in.error(), 0) << c.what << " binary " << binary;
        }
    }
}

TEST(CellStreams, TracksWithKeysOutOfPlaceAreRefused) {
    std::unique_ptr<TestTrack> t(sample_track());
    // Swap the frames of two keys after building: the stored order is then wrong.
    struct Case {
        const char* what;
        std::function<void(TestTrack&)> damage;
    };
    // With keys at 1, 9, 20 and 30, moving the head to 50 breaks the order, and moving the second
    // key to 1 makes a duplicate.
    const Case cases[] = {
        {"keys out of order", [](TestTrack& s) { s.keys().head()->set_frame(50); }},
        {"two keys on one frame", [](TestTrack& s) { s.keys().head()->next()->set_frame(1); }},
        {"a key before frame 1", [](TestTrack& s) { s.keys().head()->set_frame(0); }},
        {"a header cell among the keys", [](TestTrack& s) {
             // The header cell leaves its own list before it joins the keys, so two lists do not
             // hold it at once. Frame 60 lies behind the last key, which leaves the order intact
             // and only the kind of cell wrong.
             BaseCell* h = s.headers().remove(s.headers().head());
             h->set_frame(60);
             s.keys().insert(h);
         }},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            // Damage changes the track for good, so each case starts from a new one.
            std::unique_ptr<TestTrack> d(sample_track());
            c.damage(*d);
            auto back = roundtrip::read_object<SubColumn>(roundtrip::write_object(binary, d.get()));
            EXPECT_NE(back.error, 0) << c.what;
        }
    }
}

TEST(CellStreams, CutAndFlippedStreamsNeverCrash) {
    std::unique_ptr<TestTrack> t(sample_track());
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, t.get());
        for (size_t cut = 0; cut + 1 < bytes.size(); ++cut) {
            auto back = roundtrip::read_object<SubColumn>(bytes.substr(0, cut));
            // A cut stream may still give a track without an error, but not one with more than the
            // four keys that were written.
            EXPECT_TRUE(back.error != 0 || back.object == nullptr || back.object->keys().count() <= 4) << cut;
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Three single bits and then the whole byte are flipped, each time on a fresh copy, so
            // damages do not add up.
            for (unsigned char mask : {0x01, 0x08, 0x40, 0xff}) {
                std::string damaged = bytes;
                damaged[i] = static_cast<char>(damaged[i] ^ mask);
                auto back = roundtrip::read_object<SubColumn>(damaged);
                if (back.error == 0 && back.object) {
                    // Whatever reads without error is a sound track.
                    int last = 0;
                    for (BaseCell* c = back.object->keys().head(); c; c = c->next()) {
                        // As last starts at 0, this asks for a first key at frame 1 or later and
                        // for strictly rising frames after it.
                        EXPECT_GT(c->frame(), last);
                        last = c->frame();
                    }
                }
            }
        }
    }
}

}  // namespace
