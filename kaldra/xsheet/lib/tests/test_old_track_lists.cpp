// Track lists of columns in streams up to version 104: the chain of links
// from a head link to a tail link, written here by a test-only writer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseCellList.h"
#include "Column.h"
#include "QORLinkedList.h"
#include "QORString.h"
#include "StreamRoundTrip.h"

namespace {

using roundtrip::Record;

// Default version for everything OldColumn writes; the counted form further down is written as
// 105.
constexpr int kOldVersion = 104;

// The track part every column and track stores first.
void write_track_part(QOROStream& o, const QORObject* parent, long id) {
    // The track part opens with two empty cell lists, so the parent reference and the id come only
    // after them.
    BaseCellList keys;
    BaseCellList headers;
    o.store(keys);
    o.store(headers);
    o << parent << id << 1L << 0;
}

// A column of the old form around the chain's ends, and its tracks.
struct OldColumn {
    // The record bodies capture this, so an OldColumn must stay where it was built. Each track
    // copies its id (1, 2, 3) but looks up track_parent through this when it is written, so a
    // later change to that field still reaches the stream.
    OldColumn() {
        for (long id = 1; id <= 3; ++id)
            tracks.push_back(std::make_unique<Record>(
                SubColumn::descriptor(), [this, id](QOROStream& o) { write_track_part(o, track_parent, id); }));
        for (auto& t : tracks) chain.append(t.get());
    }
    std::string bytes(bool binary, int version = kOldVersion) const {
        return roundtrip::write_object(binary, &column, version);
    }
    // Kept as a replaceable member because list_body calls it by name at write time: a test can
    // assign another function after construction and change the two ends without touching the
    // chain itself.
    std::function<void(QOROStream&)> ends = [this](QOROStream& o) {
        o << static_cast<const QORObject*>(chain.head()) << static_cast<const QORObject*>(chain.tail());
    };
    // The embedded list: the ownership flag and the chain's ends.
    Record list_body{QORLinkedList::descriptor(), [this](QOROStream& o) {
                         // This flag is a literal in the stream and does not follow the chain
                         // member, which is built with false.
                         o << 1;
                         ends(o);
                     }};
    Record column{Column::descriptor(), [this](QOROStream& o) {
                      write_track_part(o, nullptr, 7);
                      o.store(list_body);
                      // The closing 4 is what the reading test expects back as category().
                      o << 1L << static_cast<const QORObject*>(nullptr) << 4;
                  }};
    // Tracks point back at the column that contains them, so the reader meets this reference while
    // the column is still being read.
    const QORObject* track_parent = &column;
    // Owns the track records; the chain gets raw pointers to them. Declared before the chain, so
    // it is destroyed after it.
    std::vector<std::unique_ptr<Record>> tracks;
    QORLinkedList chain{false};
    std::unique_ptr<Record> link;  // a hand-made link, when a case needs one
};

}  // namespace

TEST(OldTrackLists, ChainOfLinksReadsAsTheColumnsTracks) {
    for (bool binary : {false, true}) {
        OldColumn old;
        auto back = roundtrip::read_object<Column>(old.bytes(binary));
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        Column& c = *back.object;
        EXPECT_EQ(c.id(), 7);
        EXPECT_EQ(c.category(), 4);
        ASSERT_EQ(c.track_count(), 3);
        // Ids were written as 1 to 3 in append order, so counting along next() checks the order as
        // well as the contents.
        int id = 1;
        for (const QORLinkOb* l = c.tracks().head(); l; l = l->next(), ++id) {
            auto* t = static_cast<SubColumn*>(l->object());
            EXPECT_EQ(t->id(), id) << binary;
            EXPECT_EQ(t->parent(), &c) << binary;
        }
        // The forward walk never uses prev(), so this checks the backward link at the tail. With
        // three tracks the tail has a predecessor.
        EXPECT_EQ(c.tracks().tail()->prev()->next(), c.tracks().tail());
        // Stored again, the column takes the counted form.
        auto again = roundtrip::round_trip<Column>(binary, &c);
        ASSERT_EQ(again.error, 0) << binary;
        EXPECT_EQ(again.object->track_count(), 3);
    }
}

TEST(OldTrackLists, BrokenChainsFailTheReadCleanly) {
    // Declared before the cases and the columns because a chain keeps a raw pointer to it.
    QORString stranger("not a track");
    struct Case {
        const char* name;
        std::function<void(OldColumn&)> damage;
    };
    const Case cases[] = {
        {"tail is not the chain's end",
         [](OldColumn& c) {
             // The chain runs through tracks 1, 2 and 3, but the stream names the link of track 1
             // as both head and tail.
             c.ends = [&c](QOROStream& o) {
                 o << static_cast<const QORObject*>(c.chain.head()) << static_cast<const QORObject*>(c.chain.head());
             };
         }},
        {"no tail", [](OldColumn& c) {
             c.ends = [&c](QOROStream& o) {
                 o << static_cast<const QORObject*>(c.chain.head()) << static_cast<const QORObject*>(nullptr);
             };
         }},
        {"a link holds no track", [&stranger](OldColumn& c) { c.chain.append(&stranger); }},
        {"a track of no column", [](OldColumn& c) { c.track_parent = nullptr; }},
        {"one track in two links", [](OldColumn& c) { c.chain.append(c.tracks[0].get()); }},
        {"the column in its own chain", [](OldColumn& c) { c.chain.append(&c.column); }},
        {"a link whose next loops back to it",
         [](OldColumn& c) {
             // A hand-made head link naming itself as its successor.
             c.link = std::make_unique<Record>(QORLinkOb::descriptor(), [&c](QOROStream& o) {
                 // The body runs only at write time, when c.link is already assigned, so get()
                 // yields the link's own address here.
                 o << static_cast<const QORObject*>(c.link.get()) << static_cast<const QORObject*>(nullptr)
                   << static_cast<const QORObject*>(c.tracks[0].get());
             });
             // Head and tail are the same link, so the two ends agree with each other; only
             // following next shows that the chain never ends.
             c.ends = [&c](QOROStream& o) {
                 o << static_cast<const QORObject*>(c.link.get()) << static_cast<const QORObject*>(c.link.get());
             };
         }},
    };
    for (const Case& k : cases) {
        for (bool binary : {false, true}) {
            // Damage stays in the object, so each case and each mode starts from a new column.
            OldColumn old;
            k.damage(old);
            auto back = roundtrip::read_object<Column>(old.bytes(binary));
            EXPECT_NE(back.error, 0) << k.name << " " << binary;
            EXPECT_EQ(back.object, nullptr) << k.name << " " << binary;
        }
    }
}

TEST(OldTrackLists, CutShortAndHostileCountsFailCleanly) {
    for (bool binary : {false, true}) {
        OldColumn old;
        const std::string bytes = old.bytes(binary);
        // Tries each prefix from empty up to two bytes short of the whole: a 100-byte stream is
        // cut at 0 to 98. Adding to n rather than subtracting from size() avoids unsigned
        // wrap-around.
        for (size_t n = 0; n + 1 < bytes.size(); ++n) {
            auto back = roundtrip::read_object<Column>(bytes.substr(0, n));
            EXPECT_TRUE(back.error != 0 || back.object == nullptr) << binary << " at " << n;
        }
    }
    // The counted form of later streams, with counts no data backs.
    for (int count : {-1, 1 << 30, 3}) {
        const Record counted(Column::descriptor(), [count](QOROStream& o) {
            write_track_part(o, nullptr, 7);
            o << 1 << count;
        });
        for (bool binary : {false, true}) {
            auto back = roundtrip::read_object<Column>(roundtrip::write_object(binary, &counted, 105));
            EXPECT_NE(back.error, 0) << count << " " << binary;
        }
    }
}
