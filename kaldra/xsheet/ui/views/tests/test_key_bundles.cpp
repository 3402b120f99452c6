// Key bundles: what a collection takes, and their object-stream form in both
// codecs, sound and damaged. With KALDRA_FUZZ_SEEDS set to the corpus folder
// the sound streams are written as the key-bundle fuzz target's seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Column.h"
#include "KeyBundle.h"
#include "KeyCell.h"
#include "LevelDropPayload.h"
#include "QOROStream.h"
#include "StreamRoundTrip.h"
#include "XSheet.h"

namespace {

// A track type whose key the collection leaves out. BundleSheet adds one to its first column, so
// the expected shapes can show that nothing of it was taken.
class FrameTrack : public SubColumn {
public:
    SubColumn* clone() const override { return new FrameTrack(*this); }
    int type_code() const override { return 7; }
};

// Two columns of two tracks of three keys each (frames 2, 5, 9 shifted by the
// track's place), and a frame-number track with keys in the first column.
struct BundleSheet {
    BundleSheet() {
        sheet.adopt_frame_count(60);
        Column* after = nullptr;
        // Each insertion names the column or track added before it, null for the first, so the
        // numbers 1 and 2 in a shape follow the order of creation.
        for (int c = 0; c < 2; ++c) {
            auto* column = new Column;
            column->make_header_cells();
            sheet.add_column(column, after);
            after = column;
            SubColumn* last = nullptr;
            for (int t = 0; t < 2; ++t) {
                auto* track = new SubColumn;
                column->add_sub_column(track, last);
                last = track;
                // The highest key is 9 + 10 + 1 = 20, well inside the 60 frames. The twelve frames
                // all differ, so a key that lands in the wrong track changes the shape.
                for (int f : {2, 5, 9}) track->make_key_at(f + 10 * c + t);
            }
            if (c == 0) {
                auto* frames = new FrameTrack;
                column->add_sub_column(frames, last);
                // Frame 1 lies before every other key. If it were collected, the total would be 13
                // and the range would start at 1.
                frames->make_key_at(1);
            }
        }
    }
    XSheet sheet;
};

// Accepts every key, so whatever is absent from the bundle was left out by the collection itself.
bool all(const KeyCell&) { return true; }

std::vector<int> frames_of(const SubColKeyBundle& b) {
    std::vector<int> out;
    for (QORLinkOb* l = b.cells().head(); l != nullptr; l = l->next()) out.push_back(static_cast<KeyCell*>(l->object())->frame());
    return out;
}

// Number, count, range and cells of every node, depth first.
std::string shape(const SubColKeyBundle& b) {
    // A node prints as its number, count and range, then its own cells, then its children in
    // nested brackets. A column in the fixture prints no frames of its own, because its keys sit
    // in its tracks.
    std::string s = "[" + std::to_string(b.number()) + " " + std::to_string(b.count()) + " " +
                    std::to_string(b.first_frame()) + "-" + std::to_string(b.last_frame());
    for (int f : frames_of(b)) s += " " + std::to_string(f);
    if (const auto* c = dynamic_cast<const ColumnKeyBundle*>(&b))
        for (QORLinkOb* l = c->children().head(); l != nullptr; l = l->next())
            s += shape(*static_cast<const SubColKeyBundle*>(l->object()));
    return s + "]";
}

}  // namespace

TEST(KeyBundles, CollectionTakesPickedKeysAndLeavesFrameNumbersBehind) {
    BundleSheet s;
    XSheetKeyBundle whole(&s.sheet, all);
    EXPECT_EQ(shape(whole), "[0 12 2-20[1 6 2-10[1 3 2-9 2 5 9][2 3 3-10 3 6 10]][2 6 12-20[1 3 12-19 12 15 19][2 3 13-20 13 16 20]]]");
    // Only keys from frame 9 on: the first track of column 2 keeps one key.
    XSheetKeyBundle late(&s.sheet, [](const KeyCell& k) { return k.frame() >= 19; });
    // Of the twelve keys just 19 and 20 pass the test. The first column ends at frame 10 and gets
    // no node at all, while the remaining column still carries number 2: numbers give the place in
    // the sheet, not among the nodes kept.
    EXPECT_EQ(shape(late), "[0 2 19-20[2 2 19-20[1 1 19-19 19][2 1 20-20 20]]]");
    XSheetKeyBundle none(&s.sheet, [](const KeyCell&) { return false; });
    EXPECT_EQ(none.children().count(), 0);
    EXPECT_EQ(none.count(), 0);
}

TEST(KeyBundles, StreamFormRoundTripsInBothCodecs) {
    BundleSheet s;
    XSheetKeyBundle bundle(&s.sheet, all);
    const char* seeds = std::getenv("KALDRA_FUZZ_SEEDS");
    for (bool binary : {true, false}) {
        const std::string bytes = roundtrip::write_object(binary, &bundle);
        auto back = roundtrip::read_object<XSheetKeyBundle>(bytes);
        ASSERT_EQ(back.error, 0) << binary;
        // Must stop the test on failure, since the next check dereferences the object.
        ASSERT_NE(back.object, nullptr) << binary;
        EXPECT_EQ(shape(*back.object), shape(bundle)) << binary;
        // Writing the object read back has to give the same bytes, which also covers stored data
        // that the shape does not print.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes) << binary;
        if (seeds != nullptr) {
            const std::string dir = std::string(seeds) + "/key_bundle";
            std::filesystem::create_directories(dir);
            // The fuzz target's first byte picks the class: 0 the whole bundle.
            std::ofstream(dir + (binary ? "/bundle.bin" : "/bundle.txt"), std::ios::binary) << '\0' << bytes;
        }
    }
}

// Stored values that disagree with the cells are refused, not trusted.
TEST(KeyBundles, DamagedStreamsAreRefused) {
    struct Case {
        const char* what;
        int count, first, last;
        std::vector<int> frames;
    };
    // The first row is the control. The last two keep count and cells in agreement, with frame 3
    // inside the stated range, so that the range limit is what has to refuse them.
    const Case cases[] = {
        {"sound", 2, 3, 8, {3, 8}},
        {"count above the cells", 3, 3, 8, {3, 8}},
        {"count below the cells", 1, 3, 8, {3, 8}},
        {"negative count", -1, 3, 8, {}},
        {"a cell before the range", 2, 4, 8, {3, 8}},
        {"a cell after the range", 2, 3, 7, {3, 8}},
        {"first frame 0", 1, 0, 3, {3}},
        {"range past the sheet's most frames", 1, 3, kMaxSheetFrames + 1, {3}},
    };
    for (const Case& c : cases) {
        for (bool binary : {true, false}) {
            QORLinkedList cells;
            // The list is filled with raw pointers while this vector owns the cells, so it has to
            // live until the record has been written.
            std::vector<std::unique_ptr<KeyCell>> keep;
            for (int f : c.frames) {
                keep.push_back(std::make_unique<KeyCell>(nullptr, f));
                cells.append(keep.back().get());
            }
            // Writes a hand-made body under the bundle's own descriptor, so the reader takes it
            // for a real bundle. The order and the types, a long and then three ints, must match
            // what the bundle reads.
            roundtrip::Record record(SubColKeyBundle::descriptor(), [&](QOROStream& out) {
                out.store(cells);
                out << 1L << c.count << c.first << c.last;
            });
            auto back = roundtrip::read_object<SubColKeyBundle>(roundtrip::write_object(binary, &record));
            // The label doubles as the expected result, so renaming that row turns its check
            // around. Its acceptance also shows that the hand-made layout is right and the other
            // rows are not refused merely for a bad layout.
            const bool sound = std::string(c.what) == "sound";
            EXPECT_EQ(back.error == 0, sound) << c.what << " " << binary;
            if (sound) {
                ASSERT_NE(back.object, nullptr);
                EXPECT_EQ(frames_of(*back.object), c.frames);
            }
        }
    }
}

// A child's count must add up in its parent, and children must be of the
// level's class.
TEST(KeyBundles, ChildrenThatDoNotAddUpAreRefused) {
    BundleSheet s;
    XSheetKeyBundle bundle(&s.sheet, all);
    // The first column: 6 keys, frames 2 to 10, in two tracks of three. It still belongs to the
    // bundle, which must outlive its use here.
    auto* column = static_cast<ColumnKeyBundle*>(bundle.children().head()->object());
    struct Case {
        const char* what;
        int count;
        bool wrong_class;
    };
    const Case cases[] = {{"sound", 6, false}, {"count off by one", 7, false}, {"a column child in a column", 6, true}};
    for (const Case& c : cases) {
        for (bool binary : {true, false}) {
            // The cells stay empty because a column's keys are in its children. With the two
            // tracks as children the sum is 3 + 3 = 6, so a stored 7 is one too many.
            QORLinkedList cells, children;
            if (c.wrong_class) children.append(column);
            else
                for (QORLinkOb* l = column->children().head(); l != nullptr; l = l->next()) children.append(l->object());
            // The column put in as its own child brings its own count and range, so the totals
            // agree and the class is all that is wrong.
            const int count = c.wrong_class ? column->count() : c.count;
            roundtrip::Record record(ColumnKeyBundle::descriptor(), [&](QOROStream& out) {
                out.store(cells);
                out << 1L << count << column->first_frame() << column->last_frame();
                out.store(children);
            });
            auto back = roundtrip::read_object<ColumnKeyBundle>(roundtrip::write_object(binary, &record));
            EXPECT_EQ(back.error == 0, std::string(c.what) == "sound") << c.what << " " << binary;
        }
    }
}

TEST(LevelDropPayload, OnlyShortNulEndedUtf8NamesAreRead) {
    using Bytes = std::vector<unsigned char>;
    // Strings with a NUL inside are built with an explicit length, as the plain constructor would
    // stop at the first NUL and drop the end of the payload.
    auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    struct Case {
        const char* what;
        Bytes payload;
        const char* name;  // null: refused
    };
    // The refused UTF-8 rows all end in a proper NUL, so the encoding alone decides: C0 AF spends
    // two bytes on a slash, E2 82 lacks its third byte, and ED A0 80 would be U+D800.
    const Case cases[] = {
        {"a name", bytes(std::string("Bob\0", 4)), "Bob"},
        {"empty name", Bytes{0}, ""},
        {"UTF-8 name", bytes(std::string("Caf\xC3\xA9\0", 6)), "Caf\xC3\xA9"},
        {"no NUL", bytes("Bob"), nullptr},
        {"bytes after the NUL", bytes(std::string("Bob\0x", 5)), nullptr},
        {"nothing", Bytes{}, nullptr},
        {"overlong form", bytes(std::string("\xC0\xAF\0", 3)), nullptr},
        {"cut sequence", bytes(std::string("a\xE2\x82\0", 4)), nullptr},
        {"surrogate", bytes(std::string("\xED\xA0\x80\0", 4)), nullptr},
        {"4 KiB without a NUL", Bytes(kLevelDropMaxBytes, 'a'), nullptr},
    };
    for (const Case& c : cases) {
        const auto got = level_drop_name(c.payload);
        EXPECT_EQ(got.has_value(), c.name != nullptr) << c.what;
        // A wrong result is already reported above; this keeps it from dereferencing an empty
        // optional or comparing with null.
        if (got && c.name) {
            EXPECT_EQ(*got, c.name) << c.what;
        }
    }
    Bytes longest(kLevelDropMaxBytes - 1, 'a');
    longest.push_back(0);
    EXPECT_TRUE(level_drop_name(longest).has_value()) << "4 KiB, the NUL included";
    // The extra byte goes in at the front so that the NUL stays last and the length is the one
    // thing that changes.
    longest.insert(longest.begin(), 'a');
    EXPECT_FALSE(level_drop_name(longest).has_value()) << "one byte more";
    EXPECT_EQ(level_drop_payload("Bob"), bytes(std::string("Bob\0", 4)));
}
