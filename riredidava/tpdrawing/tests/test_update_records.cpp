/*
 * Checks that the palette index and the path map survive a write and a read in both text and
 * binary form, and that records of earlier class versions still load. Old records are written by
 * hand, field by field, under the class's own descriptor and a chosen version. Fields that a
 * version lacks must come back with their defaults.
 */
#include <string>

#include <gtest/gtest.h>

#include "ColModUpdateRecords.h"
#include "StreamRoundTrip.h"

TEST(ColModUpdateRecords, PaletteIndexByClassVersion) {
    ColModPaletteIndex index;
    EXPECT_TRUE(index.add({QORString("red"), QORString("r2"), QORString("r3"), false}));
    EXPECT_FALSE(index.add({QORString("red"), QORString("other"), QORString(""), true})) << "the first entry stays";
    index.add({QORString("\xe9t\xe9"), QORString(""), QORString(""), true});
    EXPECT_EQ(ColModPaletteIndex::bucket_of(QORString("")), 0);
    // The byte 0xff counts as -1 rather than 255, and the bucket must still come out in range.
    EXPECT_EQ(ColModPaletteIndex::bucket_of(QORString("\xff")), 199) << "signed bytes";
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<ColModPaletteIndex>(binary, &index);
        ASSERT_TRUE(back.object);
        ASSERT_EQ(back.object->entries().size(), 2u);
        EXPECT_EQ(back.object->find(QORString("red"))->second, "r2");
        EXPECT_FALSE(back.object->find(QORString("red"))->flag);
    }
    struct Case {
        int version;
        bool third;
        bool flag;
    };
    // Version 51 stores two strings, so the third falls back to the key "k"; version 100 adds the
    // third string and version 112 the flag.
    for (const Case& c : {Case{51, false, false}, Case{100, true, false}, Case{112, true, true}}) {
        roundtrip::Record old(ColModPaletteIndex::descriptor(), [&](QOROStream& o) {
            o << 1;
            o.store(QORString("k"));
            o.store(QORString("s"));
            if (c.third) o.store(QORString("t"));
            // Writes 0 because a missing flag reads as true; a stored true could not be told from
            // the default.
            if (c.flag) o << 0;
        });
        for (bool binary : {false, true}) {
            auto back = roundtrip::read_object<ColModPaletteIndex>(roundtrip::write_object(binary, &old, c.version));
            ASSERT_TRUE(back.object) << c.version;
            const auto* e = back.object->find(QORString("k"));
            ASSERT_TRUE(e);
            EXPECT_EQ(e->third, c.third ? "t" : "k") << c.version;
            EXPECT_EQ(e->flag, !c.flag) << c.version;
        }
    }
}

TEST(ColModUpdateRecords, PathMapByClassVersion) {
    ColModPathMap map;
    map.add({3, QORString("/m/a.crm"), 7});
    // 130 lies above 127, so a key byte read back as signed would turn negative and the lookup
    // would miss it.
    map.add({130, QORString("/m/b.crm"), -1});
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<ColModPathMap>(binary, &map);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.object->count(), 2);
        EXPECT_EQ(back.object->find(3)->path, "/m/a.crm");
        EXPECT_EQ(back.object->find(3)->number, 7);
        EXPECT_EQ(back.object->find(130)->path, "/m/b.crm");
    }
    struct Case {
        int version;
        bool dropped_text;
        bool number;
    };
    // Version 60 has an extra string that the reader must consume and drop, version 100 has the
    // path alone, and version 124 adds the number, which is otherwise -1.
    for (const Case& c : {Case{60, true, false}, Case{100, false, false}, Case{124, false, true}}) {
        roundtrip::Record old(ColModPathMap::descriptor(), [&](QOROStream& o) {
            o << 1;
            o.put(static_cast<char>(9));
            o.store(QORString("/p"));
            if (c.dropped_text) o.store(QORString("gone"));
            if (c.number) o << 5;
        });
        for (bool binary : {false, true}) {
            auto back = roundtrip::read_object<ColModPathMap>(roundtrip::write_object(binary, &old, c.version));
            ASSERT_TRUE(back.object) << c.version;
            ASSERT_TRUE(back.object->find(9)) << c.version;
            EXPECT_EQ(back.object->find(9)->path, "/p");
            EXPECT_EQ(back.object->find(9)->number, c.number ? 5 : -1) << c.version;
        }
    }
    // A negative entry count must make the whole read fail with a null object, not yield an empty
    // map.
    roundtrip::Record bad(ColModPathMap::descriptor(), [](QOROStream& o) { o << -4; });
    auto back = roundtrip::read_object<ColModPathMap>(roundtrip::write_object(true, &bad));
    EXPECT_FALSE(back.object);
}
