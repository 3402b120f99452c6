/*
 * Checks the small members kept with a drawing: the colour-model map, the grayscale clamps with
 * the coverage tables made from them, and the string list. Helpers store bodies of chosen integers
 * under the real class descriptor, so the readers can also be given entries that must be refused.
 * The clamps tests work on a drawing "A" in a temporary folder, whose clamps lie in
 * A.drw/draw.lut, and rewrite or delete that file between steps.
 */
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClampHolder.h"
#include "ColModMap.h"
#include "DrawStringList.h"
#include "HeaderOStream.h"
#include "QORString.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "UCharLookUpTable.h"

namespace {

// The integers of a colour-model map body, read back from a text stream.
std::vector<int> stored_ints(const ColModMap& map) {
    // Calling storer directly writes the body alone, without an object header, so the integers can
    // be read from the first one on.
    const std::string body = roundtrip::write(false, [&](QOROStream& o) { map.storer(o); });
    roundtrip::Reading r(body);
    std::vector<int> out;
    for (;;) {
        int v = 0;
        r.in >> v;
        // Running off the end of the stream sets the error, which is what ends the loop. The
        // closing -1 is an ordinary integer here and stays in the result.
        if (r.in.error() != 0) break;
        out.push_back(v);
    }
    return out;
}

// A map body of the given integers.
std::string raw_map(bool binary, const std::vector<int>& ints) {
    roundtrip::Record rec(ColModMap::descriptor(), [&](QOROStream& o) {
        for (int v : ints) o << v;
    });
    return roundtrip::write_object(binary, &rec);
}

// Redirects std::cerr into a string for the lifetime of the object. The destructor puts the old
// buffer back before text is destroyed, so the stream never points at a dead buffer.
struct StderrCapture {
    StderrCapture() : old(std::cerr.rdbuf(text.rdbuf())) {}
    ~StderrCapture() { std::cerr.rdbuf(old); }
    // Must stay declared before old: members are initialised in declaration order, and the
    // initialiser of old already uses the buffer of text.
    std::ostringstream text;
    std::streambuf* old;
};

void write_holder(const std::string& path, unsigned char low, unsigned char high) {
    BinaryOStream out(path.c_str());
    ClampHolder h(low, high);
    out << static_cast<const QORObject*>(&h);
    out.close();
}

}  // namespace

TEST(ColModMap, AssignsSlotsAndStoresUsedOnesInOrderEndingWithMinusOne) {
    ColModMap map;
    EXPECT_EQ(stored_ints(map), (std::vector<int>{-1}));
    // Slots are handed out from 1 upwards; slot 0 is filled only by an explicit set_slot.
    EXPECT_EQ(map.add_model(40, 0), 1);
    EXPECT_TRUE(map.is_dirty());
    map.set_slot(256 + 9, 77, 1);  // slot 9
    map.set_slot(0, 12, 0);
    EXPECT_EQ(map.add_model(41, 0), 2);
    std::vector<int> order;
    for (ColModMap::Iterator it(map); it.valid(); it.next()) order.push_back(it.slot());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 9}));
    // Each used slot is stored as model, slot, flag, in slot order; 77, 9, 1 is model 77 in slot 9
    // with flag 1. The final -1 stands where the next model would be.
    EXPECT_EQ(stored_ints(map), (std::vector<int>{12, 0, 0, 40, 1, 0, 41, 2, 0, 77, 9, 1, -1}));

    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<ColModMap>(binary, &map);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        EXPECT_FALSE(back.object->is_dirty());
        for (int s : {0, 1, 2, 9}) {
            EXPECT_EQ(back.object->model(s), map.model(s)) << s;
            EXPECT_EQ(back.object->flag(s), map.flag(s)) << s;
        }
        EXPECT_EQ(back.object->model(3), ColModMap::kFree);
    }
}

TEST(ColModMap, AFullMapAnswers255AndChangesNothing) {
    ColModMap map;
    // Slots 1 to 254 are the ones add_model can give out. The answer 255 means that none is left,
    // and slots 0 and 255 are still free afterwards.
    for (int i = 1; i <= 254; ++i) ASSERT_EQ(map.add_model(1000 + i, 0), i);
    EXPECT_EQ(map.add_model(5, 0), 255);
    EXPECT_EQ(map.model(255), ColModMap::kFree);
    EXPECT_EQ(map.model(0), ColModMap::kFree);
    int used = 0;
    for (ColModMap::Iterator it(map); it.valid(); it.next()) ++used;
    EXPECT_EQ(used, 254);
}

// The -1 ends the list only in the place of a model. In 30, -1, 0, -1 the first one is read as a
// slot number and makes the read fail. A bad slot also discards the entries before it: the slot
// 256 case yields no object although its first entry is valid.
TEST(ColModMap, ReadsEntriesUntilMinusOneAndRejectsSlotsOutsideTheMap) {
    struct Case {
        const char* name;
        std::vector<int> ints;
        bool fails;
        std::vector<std::pair<int, int>> slots;  // slot, model
    } cases[] = {
        {"entries", {30, 4, 7, 31, 0, 0, -1}, false, {{4, 30}, {0, 31}}},
        {"slot 255 is kept but never listed", {30, 255, 0, -1}, false, {}},
        {"slot 256", {30, 4, 0, 31, 256, 0, -1}, true, {}},
        {"negative slot", {30, -1, 0, -1}, true, {}},
    };
    for (bool binary : {false, true}) {
        for (const auto& c : cases) {
            auto back = roundtrip::read_object<ColModMap>(raw_map(binary, c.ints));
            EXPECT_EQ(back.error != 0, c.fails) << c.name;
            if (c.fails) {
                EXPECT_FALSE(back.object) << c.name;
                continue;
            }
            ASSERT_TRUE(back.object) << c.name;
            std::vector<std::pair<int, int>> got;
            for (ColModMap::Iterator it(*back.object); it.valid(); it.next())
                got.emplace_back(it.slot(), back.object->model(it.slot()));
            // Both sides are sorted, so this test does not depend on the order of iteration; the
            // first ColModMap test covers that.
            std::sort(got.begin(), got.end());
            auto want = c.slots;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want) << c.name;
        }
    }
    // A stored flag is reduced to 0 or 1: the 7 reads back as 1.
    auto flagged = roundtrip::read_object<ColModMap>(raw_map(true, {30, 4, 7, -1}));
    ASSERT_TRUE(flagged.object);
    EXPECT_EQ(flagged.object->flag(4), 1);
}

TEST(ClampHolder, StoresTheTwoBytesLowFirst) {
    ClampHolder h(10, 200);
    for (bool binary : {false, true}) {
        roundtrip::Reading r(roundtrip::write(binary, [&](QOROStream& o) { h.storer(o); }));
        // One byte more than the body holds, so the third get must fail and prove that just two
        // bytes were written.
        char c[3] = {};
        for (char& b : c) r.in.get(b);
        EXPECT_EQ(static_cast<unsigned char>(c[0]), 10);
        EXPECT_EQ(static_cast<unsigned char>(c[1]), 200);
        EXPECT_NE(r.in.error(), 0);  // nothing follows
        auto back = roundtrip::round_trip<ClampHolder>(binary, &h);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.object->low(), 10);
        EXPECT_EQ(back.object->high(), 200);
    }
}

// A drawing may be named with or without .drw, and a path to a member has its last part replaced
// by draw.lut. The separators of the given path are kept, and a bare member name gives a bare
// draw.lut.
TEST(GrayscaleClamps, TheMemberLiesInTheDrawingOrBesideADrawingMember) {
    EXPECT_STREQ(grayscale_clamps_path("scene/lev/A").c_str(), "scene/lev/A.drw/draw.lut");
    EXPECT_STREQ(grayscale_clamps_path("scene/lev/A.drw").c_str(), "scene/lev/A.drw/draw.lut");
    EXPECT_STREQ(grayscale_clamps_path("other/B.drw/drawx3.gra").c_str(), "other/B.drw/draw.lut");
    EXPECT_STREQ(grayscale_clamps_path("C:\\lev\\A.drw\\draw.gra").c_str(), "C:\\lev\\A.drw\\draw.lut");
    EXPECT_STREQ(grayscale_clamps_path("draw.gra").c_str(), "draw.lut");
}

TEST(GrayscaleClamps, MissingDamagedAndValidMembers) {
    TempFolder dir;
    const std::string drawing = dir.file("A");
    std::filesystem::create_directory(dir.file("A.drw"));
    const std::string lut = dir.file("A.drw/draw.lut");
    // Starting from 9 shows that the failing call itself sets the defaults 0 and 255, rather than
    // leaving the arguments alone.
    unsigned char low = 9, high = 9;
    {
        StderrCapture err;
        EXPECT_FALSE(read_grayscale_clamps(drawing.c_str(), &low, &high));
        // A missing file is a normal state and prints nothing, unlike a damaged one.
        EXPECT_EQ(err.text.str(), "");
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);

    write_holder(lut, 30, 220);
    EXPECT_TRUE(read_grayscale_clamps(drawing.c_str(), &low, &high));
    EXPECT_EQ(low, 30);
    EXPECT_EQ(high, 220);

    const std::string damaged = "The grayscale clamps file " + lut + " was found to be damaged and was ignored.\n";
    for (int kind = 0; kind < 2; ++kind) {
        // Two kinds of damage: a well-formed holder whose clamps are both 0, and a file that
        // breaks off after the stream prefix. Both must reset the 30 and 220 read before to the
        // defaults.
        if (kind == 0) write_holder(lut, 0, 0);
        else dir.write("A.drw/draw.lut", "@QOR-BIN:");
        StderrCapture err;
        EXPECT_FALSE(read_grayscale_clamps(drawing.c_str(), &low, &high)) << kind;
        EXPECT_EQ(err.text.str(), damaged) << kind;
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 255);
        // Reported, never removed.
        EXPECT_TRUE(std::filesystem::exists(lut)) << kind;
    }
}

TEST(GrayscaleClamps, CoverageTablesFromClampsDefaultsAndIdentity) {
    TempFolder dir;
    std::filesystem::create_directory(dir.file("A.drw"));
    const std::string drawing = dir.file("A");
    struct Case {
        int low, high;
        std::vector<std::pair<int, int>> grey_to_cover;
    } cases[] = {
        {0, 255, {{0, 255}, {1, 254}, {100, 155}, {255, 0}}},
        {100, 100, {{0, 255}, {100, 255}, {101, 0}, {255, 0}}},
        {255, 255, {{253, 255}, {254, 255}, {255, 0}}},
        {50, 150, {{50, 255}, {100, 127}, {149, 3}, {150, 0}}},
    };
    for (const auto& c : cases) {
        write_holder(dir.file("A.drw/draw.lut"), static_cast<unsigned char>(c.low), static_cast<unsigned char>(c.high));
        const UCharLookUpTable t = grey_coverage_table(drawing.c_str(), nullptr);
        for (auto [grey, cover] : c.grey_to_cover) EXPECT_EQ(t[grey], cover) << c.low << "," << c.high << " at " << grey;
    }

    std::filesystem::remove(dir.file("A.drw/draw.lut"));
    // With neither a file nor a default table the result is the plain inverse of the grey; with a
    // default, it is the inverse of that table.
    const UCharLookUpTable identity = grey_coverage_table(drawing.c_str(), nullptr);
    UCharLookUpTable ramp(20, 40);
    const UCharLookUpTable from_default = grey_coverage_table(drawing.c_str(), &ramp);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(identity[i], 255 - i);
        EXPECT_EQ(from_default[i], 255 - ramp[i]);
    }
    // A damaged member falls back to the default too.
    write_holder(dir.file("A.drw/draw.lut"), 0, 0);
    // Keeps the damage message out of the test output.
    StderrCapture err;
    EXPECT_EQ(grey_coverage_table(drawing.c_str(), &ramp)[30], 255 - ramp[30]);
}

TEST(DrawStringList, ReadsItsListAndStoresItBack) {
    auto* list = new QORLinkedList(true);
    list->append(new QORString("one"));
    list->append(new QORString("two"));
    // The list is written afresh from the pointer in each pass of the loop, so it can be deleted
    // only after the loop.
    roundtrip::Record rec(DrawStringList::descriptor(), [&](QOROStream& o) { o << static_cast<const QORObject*>(list); });
    for (bool binary : {false, true}) {
        auto back = roundtrip::read_object<DrawStringList>(roundtrip::write_object(binary, &rec));
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->strings().count(), 2);
        EXPECT_STREQ(static_cast<QORString*>(back.object->strings().nth(1))->c_str(), "two");
        // The first stream was written by hand, so only this second trip exercises the storer of
        // DrawStringList itself.
        auto again = roundtrip::round_trip<DrawStringList>(binary, back.object.get());
        ASSERT_TRUE(again.object);
        EXPECT_EQ(again.object->strings().count(), 2);
    }
    delete list;
}
