/*
 * Tests colour tracks: the default colour, mixing between keys in RGB, HSV and CMY, titles,
 * preferences and streams. Most tests put a track into a sheet through SheetTrack, set keys with
 * colour_key and compare channels with expect_colour. For older stored forms, subclasses override
 * storer to write the layout of a given version, which the current classes then read. The
 * interpolation setting and the colour manager are shared by the whole program, so tests that
 * change them set them back at the end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "BaseCellList.h"
#include "ColourManager.h"
#include "ColourSubColumn.h"
#include "ColumnsTestSupport.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "Settings.h"
#include "StreamRoundTrip.h"
#include "Vector.h"

namespace {

using coltest::SheetTrack;

// The channels are compared with a small tolerance, as mixing and conversion between spaces round.
void expect_colour(const QORColour& c, double r, double g, double b, double a) {
    EXPECT_NEAR(c.red(), r, 1e-6);
    EXPECT_NEAR(c.green(), g, 1e-6);
    EXPECT_NEAR(c.blue(), b, 1e-6);
    EXPECT_NEAR(c.alpha(), a, 1e-6);
}

// A key of the track at f holding the colour, in the mode.
ColourKeyCell* colour_key(ColourSubColumn& track, int f, const QORColour& c, int mode = kKeyInterpolate) {
    KeyCell* key = track.make_key_at(f);
    static_cast<ColourCellData*>(key->stored_data())->set_colour(c);
    key->set_interpolation_mode(mode);
    return static_cast<ColourKeyCell*>(key);
}

// Black, white and the three frames cannot be confused here: mid grey has no hue or saturation, so
// the title shows just its value, 0.5 as V50.
TEST(ColourColumn, NewTrackIsMidGreyEverywhere) {
    SheetTrack<ColourSubColumn> s;
    for (int f : {1, 50, 100}) expect_colour(s.track->colour_at(f), 0.5, 0.5, 0.5, 1.0);
    EXPECT_FALSE(s.track->colour_at(1).is_premultiplied());
    EXPECT_EQ(s.track->interpolation_space(), kColourHSV);
    EXPECT_EQ(s.track->title(), QORString("H0/S0/V50"));
    EXPECT_EQ(s.track->type_code(), 8);
    EXPECT_FALSE(s.track->keeps_alpha());
    // The constructor argument switches alpha on; without it a track does not keep alpha.
    EXPECT_TRUE(ColourSubColumn(true).keeps_alpha());
    // A new key starts from the track's default colour; a key without a track from nothing.
    KeyCell* k = s.track->make_key_at(10);
    expect_colour(static_cast<ColourCellData*>(k->stored_data())->colour(), 0.5, 0.5, 0.5, 1.0);
    ColourKeyCell loose;
    std::unique_ptr<CellData> d(loose.make_data());
    expect_colour(static_cast<ColourCellData*>(d.get())->colour(), 0, 0, 0, 0);
}

// Settings 1, 2 and 3 select RGB, HSV and CMY; 0 and 7 stand for values outside that range, which
// fall back to HSV.
TEST(ColourColumn, SpaceComesFromTheSetting) {
    const struct {
        int setting;
        int space;
    } rows[] = {{1, kColourRGB}, {2, kColourHSV}, {3, kColourCMY}, {0, kColourHSV}, {7, kColourHSV}};
    for (const auto& r : rows) {
        coltest::set_setting("ColorInterpolationSpace", r.setting);
        // The setting is cached, so without this call each row would see the space of the row
        // before.
        ColourSubColumn::reset_interpolation_space_setting();
        EXPECT_EQ(ColourSubColumn().interpolation_space(), r.space) << r.setting;
    }
    // Read once: a later change reaches new sub-columns only when read again.
    coltest::set_setting("ColorInterpolationSpace", 1);
    ColourSubColumn::reset_interpolation_space_setting();
    EXPECT_EQ(ColourSubColumn().interpolation_space(), kColourRGB);
    coltest::set_setting("ColorInterpolationSpace", 3);
    EXPECT_EQ(ColourSubColumn().interpolation_space(), kColourRGB) << "the setting is read once";
    // Leaves HSV behind for the tests that rely on it, such as the one on changing the space.
    coltest::set_setting("ColorInterpolationSpace", 2);
    ColourSubColumn::reset_interpolation_space_setting();
}

TEST(ColourColumn, MixesInEachSpace) {
    const QORColour red(1.0, 0.0, 0.0, 1.0, false);
    const QORColour blue(0.0, 0.0, 1.0, 0.5, false);
    // RGB: the ends are the keys, the middle the average of every channel.
    expect_colour(mix_colours(red, blue, 0.0, kColourRGB), 1, 0, 0, 1);
    expect_colour(mix_colours(red, blue, 1.0, kColourRGB), 0, 0, 1, 0.5);
    // Alpha is mixed like the other channels: halfway between 1 and 0.5 lies 0.75.
    expect_colour(mix_colours(red, blue, 0.5, kColourRGB), 0.5, 0, 0.5, 0.75);
    // CMY mixes the complements, which for straight colours is the RGB mix; the flag is cleared.
    const QORColour pre(0.4, 0.2, 0.2, 0.5, true);
    // Mixing a colour with itself leaves the premultiplied flag as the thing under test.
    const QORColour c = mix_colours(pre, pre, 0.5, kColourCMY);
    EXPECT_FALSE(c.is_premultiplied());
    EXPECT_TRUE(mix_colours(pre, pre, 0.5, kColourRGB).is_premultiplied());
    // A quarter of the way from red to blue leaves red at 0.75 and blue at 0.25, with alpha at 1 -
    // 0.25 * 0.5 = 0.875.
    expect_colour(mix_colours(red, blue, 0.25, kColourCMY), 0.75, 0, 0.25, 0.875);
    // An unknown space gives nothing.
    expect_colour(mix_colours(red, blue, 0.5, 9), 0, 0, 0, 0);

    // HSV takes the short way round the hue circle, in both directions.
    const struct {
        // From 350 to 10 the short way is 20 degrees, so halfway is 360, read as 0. From 20 to 340
        // it is 40 degrees down, and a quarter of that gives 10.
        double ha, hb, t, h;
    } hues[] = {{350, 10, 0.5, 0}, {10, 350, 0.5, 0}, {340, 20, 0.25, 350}, {20, 340, 0.25, 10}, {0, 120, 0.5, 60}};
    for (const auto& r : hues) {
        QORColour a, b;
        a.set_hsv(r.ha, 1.0, 1.0);
        b.set_hsv(r.hb, 1.0, 1.0);
        // The start values match no expected result, so a get_hsv that wrote nothing would fail.
        double h = -1, s = 0, v = 0;
        mix_colours(a, b, r.t, kColourHSV).get_hsv(&h, &s, &v);
        EXPECT_NEAR(h, r.h, 1e-3) << r.ha << " to " << r.hb;
        EXPECT_NEAR(s, 1.0, 1e-6);
        EXPECT_NEAR(v, 1.0, 1e-6);
    }
}

// Uses RGB, where black and white mix to plain averages.
TEST(ColourColumn, InbetweenFramesMixTheKeys) {
    coltest::set_setting("ColorInterpolationSpace", 1);
    ColourSubColumn::reset_interpolation_space_setting();
    SheetTrack<ColourSubColumn> s;
    colour_key(*s.track, 1, QORColour(0.0, 0.0, 0.0, 1.0, false));
    colour_key(*s.track, 5, QORColour(1.0, 1.0, 1.0, 1.0, false));
    expect_colour(s.track->colour_at(1), 0, 0, 0, 1);
    expect_colour(s.track->colour_at(5), 1, 1, 1, 1);
    // Frame 3 is (3 - 1) / (5 - 1) = 0.5 of the way between the keys.
    expect_colour(s.track->colour_at(3), 0.5, 0.5, 0.5, 1);
    // The title shows the first key's colour, and the dots mark that the track has further ones.
    EXPECT_EQ(s.track->title(), QORString("R0/G0/B0..."));
    // Held keys show their own colour.
    colour_key(*s.track, 20, QORColour(0.2, 0.4, 0.6, 1.0, false), kKeyHold);
    // Frame 30 lies after the held key at 20, so nothing is mixed in.
    expect_colour(s.track->colour_at(30), 0.2, 0.4, 0.6, 1);
    coltest::set_setting("ColorInterpolationSpace", 2);
    ColourSubColumn::reset_interpolation_space_setting();
}

// Colour keys can be mixed or held; the mode that notes keys start in is not open to them.
TEST(ColourColumn, KeysRefuseTheOwnFrameMode) {
    ColourKeyCell k;
    EXPECT_TRUE(k.allows_interpolation(kKeyInterpolate));
    EXPECT_TRUE(k.allows_interpolation(kKeyHold));
    EXPECT_FALSE(k.allows_interpolation(kKeyOwnFrame));
    EXPECT_EQ(k.type_code(), 8);
}

// Red 0.2 is 51 of 255 in RGB, and its complement 0.8 is 204 in CMY. In HSV the hue is 240 - 30 =
// 210, saturation 0.4 / 0.6 rounds to 67 percent and the value is 60 percent. Space 5 is unknown
// and gives an empty title.
TEST(ColourColumn, SummaryInEachSpace) {
    const struct {
        int space;
        const char* text;
    } rows[] = {{kColourRGB, "R51/G102/B153"}, {kColourHSV, "H210/S67/V60"}, {kColourCMY, "C204/M153/Y102"}, {5, ""}};
    for (const auto& r : rows) {
        SheetTrack<ColourSubColumn> s;
        s.track->set_default_colour(QORColour(0.2, 0.4, 0.6, 1.0, false));
        s.track->set_interpolation_space(r.space);
        EXPECT_EQ(s.track->title(), QORString(r.text)) << r.space;
    }
}

TEST(ColourColumn, ChangingTheSpaceFlushesOnlyWhenItDiffers) {
    SheetTrack<ColourSubColumn> s;
    colour_key(*s.track, 1, QORColour(1.0, 0.0, 0.0, 1.0, false));
    colour_key(*s.track, 5, QORColour(0.0, 0.0, 1.0, 1.0, false));
    auto* first = static_cast<KeyCell*>(s.track->keys().head());
    // Asking for a frame between the keys builds the in-between cells that the rest of the test
    // watches.
    s.track->colour_at(3);
    ASSERT_NE(first->inbetweens()->head(), nullptr);
    // Clears what setting up the keys has marked, so that the next check sees the effect of
    // set_interpolation_space alone.
    s.track->clear_modified();

    s.track->set_interpolation_space(kColourHSV);
    EXPECT_NE(first->inbetweens()->head(), nullptr) << "the same space keeps the in-betweens";
    EXPECT_TRUE(s.track->is_modified()) << "but refreshes the track";

    s.track->set_interpolation_space(kColourRGB);
    EXPECT_EQ(first->inbetweens()->head(), nullptr);
    // The cells are rebuilt in the new space: RGB gives 0.5, 0, 0.5 halfway from red to blue,
    // where HSV would pass through full magenta.
    expect_colour(s.track->colour_at(3), 0.5, 0, 0.5, 1);
}

// The space has to survive both the way from track to track and the way through a stream.
TEST(ColourColumn, PreferencesCarryTheSpace) {
    ColourSubColumn t;
    t.set_interpolation_space(kColourCMY);
    std::unique_ptr<SubColPrefs> p(t.make_prefs());
    ColourSubColumn other;
    other.apply_prefs(*p);
    EXPECT_EQ(other.interpolation_space(), kColourCMY);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<ColourSubColPrefs>(binary, p.get());
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->interpolation_space(), kColourCMY);
    }
}

TEST(ColourColumn, RoundTripsInBothCodecs) {
    ColourManager::instance()->set_current_colour_space("");
    // Made with alpha kept, so that the alphas 0.4 and 0.6 below can be expected back.
    ColourSubColumn track(true);
    track.make_header_cells();
    track.set_interpolation_space(kColourCMY);
    track.set_default_colour(QORColour(0.1, 0.2, 0.3, 0.4, false));
    colour_key(track, 2, QORColour(0.9, 0.8, 0.7, 0.6, false));
    colour_key(track, 6, QORColour(0.1, 0.8, 0.1, 1.0, false));
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &track);
        auto back = roundtrip::read_object<ColourSubColumn>(bytes);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        ColourSubColumn& t = *back.object;
        EXPECT_TRUE(t.keeps_alpha());
        EXPECT_EQ(t.interpolation_space(), kColourCMY);
        expect_colour(t.default_colour(), 0.1, 0.2, 0.3, 0.4);
        // Exactly the two keys set above, so reading neither loses nor adds one.
        ASSERT_EQ(t.keys().count(), 2);
        expect_colour(static_cast<ColourCellData*>(t.keys().head()->stored_data())->colour(), 0.9, 0.8, 0.7, 0.6);
        EXPECT_STREQ(t.keys().head()->class_name(), "ColourKeyCell");
        EXPECT_EQ(roundtrip::write_object(binary, &t), bytes) << "written again the same";
    }
}

// Writers of the older stored forms.
class OldColourData : public ColourCellData {
public:
    using ColourCellData::ColourCellData;
    // Calls the storer of CellData, not of ColourCellData, to leave out the current layout. Three
    // components carry no alpha, which is why such colours come back with alpha 1.
    void storer(QOROStream& out) const override {
        CellData::storer(out);
        out.store(Vector3(colour().red(), colour().green(), colour().blue()));
    }
};

class OldColourKey : public ColourKeyCell {
public:
    using ColourKeyCell::ColourKeyCell;
    // Versions above 124 store one more object after the key, which the reader has to get past.
    void storer(QOROStream& out) const override {
        KeyCell::storer(out);
        if (version > 124) out << static_cast<const QORObject*>(&extra);
    }
    int version = 150;
    Vector extra{2, 1.0, 2.0};
};

// Writes the track's fields as each version laid them out, with the ranges in storer deciding what
// is present. Version 112 has all the optional records, 120 lacks the count and null pair, 150
// also lacks the first dropped record, and 107 has neither a default colour nor a profile. The
// version set here must equal the one given to round_trip, or reader and writer disagree on the
// layout.
class OldColourTrack : public ColourSubColumn {
public:
    explicit OldColourTrack(int v) : version(v) {}
    void storer(QOROStream& out) const override {
        SubColumn::storer(out);
        out.store(Vector(2, 0.0, 1.0));
        out.store(Vector(2, 5.0, 6.0));
        out << 3 << 0 << 2;
        if (version > 81 && version < 127) out << 1 << static_cast<const QORObject*>(&junk);
        if (version >= 108) out.store(Vector(3, 0.25, 0.5, 0.75));
        // With shared_junk the same object is written a second time, which the stream stores as a
        // reference back.
        if (version > 109) out << static_cast<const QORObject*>(shared_junk ? &junk : &junk2);
        if (version > 109 && version < 117) out << 4 << static_cast<const QORObject*>(nullptr);
        out << interpolation_space();
        if (version > 107) out.store(QORString(old_profile));
    }
    int version;
    const char* old_profile = "";
    Vector junk{1, 9.0};
    Vector junk2{1, 8.0};
    // A damaged file: the second dropped record refers back to the first.
    bool shared_junk = false;
};

// The versions sit on both sides of the layout's limits. From 108 on the stored colour is read;
// 107 and 100 have none and give opaque black.
TEST(ColourLegacy, OlderTracksReadTheirDefaultColour) {
    const struct {
        int version;
        double r, g, b;
    } rows[] = {{150, 0.25, 0.5, 0.75}, {120, 0.25, 0.5, 0.75}, {112, 0.25, 0.5, 0.75},
                {108, 0.25, 0.5, 0.75}, {107, 0, 0, 0},          {100, 0, 0, 0}};
    for (const auto& r : rows) {
        OldColourTrack old(r.version);
        old.set_interpolation_space(kColourRGB);
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<ColourSubColumn>(binary, &old, r.version);
            ASSERT_EQ(back.error, 0) << r.version << " " << binary;
            ASSERT_NE(back.object, nullptr);
            expect_colour(back.object->default_colour(), r.r, r.g, r.b, 1.0);
            EXPECT_FALSE(back.object->keeps_alpha());
            EXPECT_EQ(back.object->interpolation_space(), kColourRGB);
        }
    }
}

TEST(ColourLegacy, AReferenceToADroppedRecordReadsAsNothing) {
    // Version 120 is in the range that writes both dropped records, which the reference back
    // needs.
    OldColourTrack old(120);
    old.shared_junk = true;
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<ColourSubColumn>(binary, &old, 120);
        // The text codec reads the reference as null, the binary one fails; neither reaches the dropped record.
        EXPECT_EQ(back.error == 0, !binary) << back.error;
    }
}

// Versions 150 and 125 carry the extra object and 124 and 118 do not, so both sides of the limit
// are read. The alpha of 0.5 is not stored and comes back as 1.
TEST(ColourLegacy, OlderKeysAndDataRead) {
    for (int version : {150, 125, 124, 118}) {
        OldColourKey key(nullptr, 3, 0);
        key.version = version;
        key.set_data(new OldColourData(&key, QORColour(0.1, 0.2, 0.3, 0.5, false)));
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<ColourKeyCell>(binary, &key, version);
            ASSERT_EQ(back.error, 0) << version << " " << binary;
            ASSERT_NE(back.object, nullptr);
            auto* data = dynamic_cast<ColourCellData*>(back.object->stored_data());
            ASSERT_NE(data, nullptr);
            expect_colour(data->colour(), 0.1, 0.2, 0.3, 1.0);
        }
    }
}

// Turns every colour into its complement.
class Complement : public ColourConverter {
public:
    // Far enough from the input to show whether it ran: red 0.2 becomes 0.8, while alpha is passed
    // through.
    QORColour convert(const QORColour& c) const override {
        return QORColour(1.0 - c.red(), 1.0 - c.green(), 1.0 - c.blue(), c.alpha(), false);
    }
};

// A colour is converted, and its profile name replaced by the current one, when a converter is
// registered for the stored profile. With the unregistered name both stay as they were.
TEST(ColourLegacy, ColoursOfAKnownProfileAreConverted) {
    ColourManager* m = ColourManager::instance();
    m->register_converter("Studio", std::make_shared<Complement>());
    m->set_current_colour_space("Display");
    const struct {
        const char* profile;
        const char* after;
        double red;
    } rows[] = {{"Studio", "Display", 0.8}, {"Unknown", "Unknown", 0.2}, {"", "", 0.2}};
    for (const auto& r : rows) {
        OldColourTrack old(150);
        old.old_profile = r.profile;
        // Built by hand, since OldColourTrack overrides only storer and make_key_at would not give
        // an OldColourKey.
        auto* k = new OldColourKey(&old, -1, 0);
        k->set_data(new OldColourData(k, QORColour(0.2, 0.2, 0.2, 1.0, false)));
        old.insert_key_cell(k, 1);
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<ColourSubColumn>(binary, &old, 150);
            ASSERT_EQ(back.error, 0);
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(back.object->profile_name(), QORString(r.after)) << r.profile;
            auto* data = static_cast<ColourCellData*>(back.object->keys().head()->stored_data());
            EXPECT_NEAR(data->colour().red(), r.red, 1e-6) << r.profile;
        }
    }
    // The manager is a single shared instance, so the converter and the current space must not
    // reach later tests.
    m->register_converter("Studio", nullptr);
    m->set_current_colour_space("");
}

// Cuts the written track at many lengths; each cut must end in an error or in no object, never in
// a track that seems complete.
TEST(ColourLegacy, DamagedStreamsFailCleanly) {
    ColourSubColumn track;
    colour_key(track, 2, QORColour(0.9, 0.8, 0.7, 0.6, false));
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &track);
        // A binary stream may lack its closing braces.
        const size_t end = binary ? bytes.find_last_not_of('}') + 1 : bytes.size() - 1;
        // Steps of 7 bytes sample cuts all along the stream without reading it once for every
        // byte.
        for (size_t cut = 1; cut < end; cut += 7) {
            auto back = roundtrip::read_object<ColourSubColumn>(bytes.substr(0, cut));
            EXPECT_TRUE(back.error != 0 || back.object == nullptr) << cut;
        }
    }
}

}  // namespace
