/*
 * Checks the two phoneme tables against each other, then the user's renaming of phonemes and the
 * text map from phoneme groups to key names. The tables are fixed data read by index or symbol,
 * and the other two types build on their grouping: a user phoneme may be shared only inside one
 * group, and a key map holds one name per group. Both also go through streams, to pin what current
 * and older stream versions give back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CapturedStderr.h"
#include "PhoneToKeyMap.h"
#include "PhonemeConfig.h"
#include "PhonemeTables.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"

TEST(PhonemeTables, BothTablesSplitTheSameSymbolsIntoTheSameGroups) {
    // Lip-sync groups by lip-sync index: the first index of each group.
    const int starts[phonemes::kGroups + 1] = {0, 6, 8, 12, 17, 18, 19, 22, 25, 27, 31, 34, 38, 39, 41, 44, 49, 54, 59};
    std::set<std::string> config_symbols, lipsync_symbols;
    // Group g covers indices starts[g] to starts[g + 1] - 1, so group 1 is 6 and 7, and the
    // closing 59 ends the last group without a special case.
    for (int g = 0; g < phonemes::kGroups; ++g)
        for (int i = starts[g]; i < starts[g + 1]; ++i) EXPECT_EQ(phonemes::lipsync_entry(i).group, g) << i;
    // Each configuration group is one lip-sync group, and every symbol is in both tables.
    int lipsync_of_config[phonemes::kGroups];
    // -1 marks a configuration group whose lip-sync group is not known yet.
    std::fill(std::begin(lipsync_of_config), std::end(lipsync_of_config), -1);
    for (int i = 0; i < phonemes::kCount; ++i) {
        const phonemes::Entry& e = phonemes::config_entry(i);
        config_symbols.insert(e.symbol);
        lipsync_symbols.insert(phonemes::lipsync_entry(i).symbol);
        const int lg = phonemes::lipsync_group(e.symbol);
        ASSERT_GE(lg, 0) << e.symbol;
        // The first symbol of a configuration group fixes its lip-sync group and each later one
        // must agree, so the tables may number their groups in different orders.
        if (lipsync_of_config[e.group] < 0) lipsync_of_config[e.group] = lg;
        EXPECT_EQ(lipsync_of_config[e.group], lg) << e.symbol;
    }
    EXPECT_EQ(config_symbols.size(), 59u);
    EXPECT_EQ(config_symbols, lipsync_symbols);
    // Eighteen distinct values mean that no two configuration groups fell into the same lip-sync
    // group.
    EXPECT_EQ(std::set<int>(std::begin(lipsync_of_config), std::end(lipsync_of_config)).size(), 18u);
    EXPECT_EQ(phonemes::lipsync_index("AA"), 43);
    EXPECT_EQ(phonemes::lipsync_index("aa"), -1);  // letter case counts
    EXPECT_EQ(phonemes::lipsync_group("+BREATH+"), 9);
    // 59 is one past the last index; the entry that comes back has group -1.
    EXPECT_EQ(phonemes::config_entry(59).group, -1);
}

TEST(PhonemeConfig, UserPhonemesAreSharedOnlyWithinAGroup) {
    PhonemeConfig c;
    // Before any change a user phoneme is the symbol itself. An unknown symbol gives empty text,
    // an index out of range gives "0".
    EXPECT_EQ(c.user_phoneme_of("AA"), QORString("AA"));
    EXPECT_EQ(c.user_phoneme_of("XX"), QORString(""));
    EXPECT_EQ(c.user_phoneme_at(59), QORString("0"));
    EXPECT_EQ(c.user_phoneme_at(-1), QORString("0"));
    struct Case {
        int index;
        const char* text;
        int result;
        const char* error;
    };
    const int n = 11, ng = 10;  // "N" and "NG", configuration group 2; "S" is in group 3
    const Case cases[] = {
        {n, "NG", 0, ""},
        {n, "S", 1, "\\common\\sound\\lib\\src\\PhonemeConfig(239): new user phoneme S exists in another group\n"},
        {59, "x", 1, "\\common\\sound\\lib\\src\\PhonemeConfig(231): index 59 out of range\n"},
        {-1, "x", 1, "\\common\\sound\\lib\\src\\PhonemeConfig(231): index -1 out of range\n"},
        {ng, "mm", 0, ""},
        {n, "mm", 0, ""},
    };
    // The cases run in order on one object. N may take the text NG because both symbols share a
    // group, while S is refused; the last case repeats the "mm" that NG was given just before.
    for (const Case& k : cases) {
        // A refused change must leave the old text; for 59 and -1 that is "0" both times.
        const QORString before = c.user_phoneme_at(k.index);
        int r = -1;
        const std::string err = stderr_of([&] { r = c.set_user_phoneme(k.index, QORString(k.text)); });
        EXPECT_EQ(r, k.result) << k.index << " " << k.text;
        EXPECT_EQ(err, k.error);
        EXPECT_EQ(c.user_phoneme_at(k.index), k.result == 0 ? QORString(k.text) : before);
    }
    EXPECT_EQ(c.phoneme_of("mm"), QORString("NG"));  // the first entry with it
    EXPECT_EQ(c.phoneme_of("none"), QORString(""));
}

TEST(PhonemeConfig, TheFileRoundTripsAndBadFilesGiveNothing) {
    TempFolder dir;
    PhonemeConfig c;
    ASSERT_EQ(c.set_user_phoneme(35, QORString("ah")), 0);
    const QORString path(dir.file("Phonemes.cfg").c_str());
    ASSERT_TRUE(c.save_to(path));
    EXPECT_EQ(TempFolder::contents(path.c_str()).rfind("@QOR-ASCII:", 0), 0u);
    std::unique_ptr<PhonemeConfig> back(PhonemeConfig::read(path));
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < phonemes::kCount; ++i) {
        EXPECT_EQ(back->symbol_at(i), c.symbol_at(i));
        EXPECT_EQ(back->user_phoneme_at(i), c.user_phoneme_at(i));
    }
    EXPECT_EQ(PhonemeConfig::read(QORString(dir.file("absent.cfg").c_str())), nullptr);
    EXPECT_EQ(PhonemeConfig::read(QORString(dir.write("junk.cfg", "not a stream").c_str())), nullptr);
    const std::string whole = TempFolder::contents(path.c_str());
    // Half the file still opens with the right header, so here the failure comes from the body
    // running out.
    EXPECT_EQ(PhonemeConfig::read(QORString(dir.write("cut.cfg", whole.substr(0, whole.size() / 2)).c_str())), nullptr);
    // The program's configuration always exists.
    ASSERT_NE(phoneme_config(), nullptr);
}

TEST(PhonemeConfig, OldStreamsAreRefused) {
    PhonemeConfig c;
    const std::string bytes = roundtrip::write_object(false, &c, 3);
    roundtrip::ReadBack<PhonemeConfig> back;
    const std::string err = stderr_of([&] { back = roundtrip::read_object<PhonemeConfig>(bytes); });
    EXPECT_NE(err.find("Cant read old file.\n"), std::string::npos);
    // The reader may hand back an object or none; if one comes back, its first user phoneme is
    // empty, not the default.
    if (back.object != nullptr) {
        EXPECT_TRUE(back.object->user_phoneme_at(0).is_empty());
    }
}

TEST(PhoneToKeyMap, MappingTextsGiveTheNamesBeforeEachCaret) {
    struct Case {
        const char* text;
        std::vector<std::string> first;  // groups 0.. as listed, the rest ""
        const char* rest;
    };
    // Each caret ends a name, so "A^B" gives only A and drops the B, and a doubled caret gives an
    // empty name. Names past the eighteenth are ignored. The empty text is a case of its own:
    // every group gets "1".
    const Case cases[] = {
        {"", {}, "1"},
        {"A^B", {"A"}, ""},
        {"A^^C^", {"A", "", "C"}, ""},
        {"0^1^2^3^4^5^6^7^8^9^10^11^12^13^14^15^16^17^18^19^",
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17"}, ""},
        {"no caret", {}, ""},
    };
    for (const Case& c : cases) {
        PhoneToKeyMap map{QORString(c.text)};
        for (int g = 0; g < phonemes::kGroups; ++g) {
            const std::string want = g < static_cast<int>(c.first.size()) ? c.first[g] : c.rest;
            EXPECT_EQ(map.key_name(g), QORString(want.c_str())) << c.text << " " << g;
        }
        EXPECT_EQ(map.key_name(18), QORString(""));
    }
}

TEST(PhoneToKeyMap, StreamsHoldNamesFrom156AndNumbersBefore) {
    PhoneToKeyMap map{QORString("mouth A^b^")};
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<PhoneToKeyMap>(binary, &map);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->key_name(0), QORString("mouth A"));
        EXPECT_EQ(back.object->key_name(1), QORString("b"));
        EXPECT_EQ(back.object->key_name(17), QORString(""));

        // Plays an old map: written under the map's descriptor as version 155, it holds one
        // integer per group, from -5 for group 0 to 165 for group 17, which must come back as
        // decimal text.
        roundtrip::Record old(PhoneToKeyMap::descriptor(), [](QOROStream& o) {
            for (int g = 0; g < phonemes::kGroups; ++g) o << (g * 10 - 5);
        });
        auto numbers = roundtrip::read_object<PhoneToKeyMap>(roundtrip::write_object(binary, &old, 155));
        ASSERT_EQ(numbers.error, 0);
        ASSERT_NE(numbers.object, nullptr);
        EXPECT_EQ(numbers.object->key_name(0), QORString("-5"));
        EXPECT_EQ(numbers.object->key_name(17), QORString("165"));
    }
}
