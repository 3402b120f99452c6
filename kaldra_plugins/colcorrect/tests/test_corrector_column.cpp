// The colour-corrector track: readers, labels, interpolation and stored forms.
#include <gtest/gtest.h>

#include <memory>

#include "CCorrectorCellData.h"
#include "CCorrectorKeyCell.h"
#include "CCorrectorSubColumn.h"
#include "ColCorrectLibrary.h"
#include "Settings.h"
#include "StreamRoundTrip.h"

namespace {

// Gives each test a fresh ten-frame track, with the corrector types registered before any key is
// made.
class CorrectorColumn : public testing::Test {
protected:
    void SetUp() override {
        colcorrect_plugin_start_up();
        track.adopt_frame_count(10);
    }
    // Returns null if no key was made or its data has another type, so callers that use the
    // pointer assert it first. The pointer refers to the key's own data, and later writes through
    // it change the track.
    CCorrectorCellData* key(int frame, double factor, int selector) {
        auto* k = track.make_key_at(frame);
        auto* d = k != nullptr ? dynamic_cast<CCorrectorCellData*>(k->data()) : nullptr;
        if (d == nullptr) return nullptr;
        d->factor = factor;
        d->rgb_selector = selector;
        // The fields are written directly, so the change is announced once both are set.
        d->changed();
        return d;
    }
    CCorrectorSubColumn track;
};

// Without a key the readers fall back to values that correct nothing: factor 0.0, black tint, no
// saturation change.
TEST_F(CorrectorColumn, ReadersWithoutKeysGiveNeutralValues) {
    EXPECT_EQ(track.mode(), CCorrectorSubColumn::kGraph);
    EXPECT_EQ(track.factor_at(1), 0.0);
    EXPECT_EQ(track.rgb_contrast_at(1), 0);
    // Selector 6 stands for red, green and blue together, which the label test shows as "W".
    EXPECT_EQ(track.rgb_selector_at(1), 6);
    EXPECT_EQ(track.hsv_contrast_at(1), 0);
    EXPECT_EQ(track.hsv_selector_at(1), 0);
    EXPECT_EQ(track.tint_colour_at(1), QORColour(0.0, 0.0, 0.0, 1.0, false));
    EXPECT_TRUE(track.preserve_contrast_at(1));
    EXPECT_EQ(track.saturation_change_at(1), 0.0);
    // Unlike the other readers, curve_at() has no neutral value and gives null, so its callers
    // must test the pointer.
    EXPECT_EQ(track.curve_at(1, CCorrectorCellData::kRed), nullptr);
    EXPECT_EQ(track.type_code(), 3001);
}

TEST_F(CorrectorColumn, Labels) {
    // The contrast flag picks the first part of the label: "bri" or "con" in mode 0, "gam" or
    // "con" in mode 1. The factor is shown as a rounded percentage with its sign, so -0.254
    // becomes -25 and 0.255 becomes +26. The same key at frame 3 instead of 1 adds three dots.
    // Modes 2 and 3 ignore the amount, and mode 9 gives an empty label.
    struct Case {
        int mode;
        int key_frame;  // 0: no key
        double factor;
        int contrast, selector;
        const char* label;
    } cases[] = {
        {0, 1, -0.254, 0, 4, "bri.M-25"},
        {0, 3, -0.254, 0, 4, "bri.M-25..."},
        {0, 1, 0.0, 0, 6, "bri.W+0"},
        {0, 1, 0.5, 1, 0, "con.R+50"},
        {1, 0, 0.0, 0, 0, "gam.S+0"},
        {1, 1, 0.255, 1, 1, "con.V+26"},
        {2, 1, 0.3, 0, 0, "Tint"},
        {3, 1, 0.3, 0, 0, "Graph"},
        {9, 1, 0.3, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // A new track for each row, so that no key of an earlier row can affect the label.
        CCorrectorSubColumn t;
        t.adopt_frame_count(10);
        t.set_mode(c.mode);
        if (c.key_frame > 0) {
            auto* d = dynamic_cast<CCorrectorCellData*>(t.make_key_at(c.key_frame)->data());
            ASSERT_NE(d, nullptr);
            d->factor = c.factor;
            // Both pairs get the same values, so a row works whichever pair its mode reads.
            d->rgb_contrast = d->hsv_contrast = c.contrast;
            d->rgb_selector = d->hsv_selector = c.selector;
        }
        EXPECT_EQ(std::string(t.title().c_str()), c.label) << c.label;
    }
}

// Frame 2 lies half way between the keys: the factor is 0.2 + 0.5 * (0.6 - 0.2) = 0.4, red goes
// from 1 to 0 and gives 0.5, and saturation goes from -50 to 50 and gives 0. A selector can't be
// mixed, so frame 2 keeps the 0 of the earlier key until frame 3 brings its 2.
TEST_F(CorrectorColumn, InbetweensMixAmountsAndKeepChoices) {
    CCorrectorCellData* a = key(1, 0.2, 0);
    CCorrectorCellData* b = key(3, 0.6, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->tint_colour = QORColour(1.0, 0.0, 0.0, 1.0, false);
    b->tint_colour = QORColour(0.0, 0.0, 1.0, 1.0, false);
    a->saturation_change = -50;
    b->saturation_change = 50;
    ColourGraph half;
    half.set_straight_line(0.5);
    b->set_curve(CCorrectorCellData::kGreen, half);
    // Tint, saturation and curve were set after key() had called changed(), so in-betweens made
    // from older values must go before frame 2 is read.
    track.flush_all_inbetweens();
    EXPECT_NEAR(track.factor_at(2), 0.4, 1e-9);
    EXPECT_EQ(track.rgb_selector_at(2), 0);
    EXPECT_NEAR(track.tint_colour_at(2).red(), 0.5, 1e-6);
    EXPECT_NEAR(track.saturation_change_at(2), 0.0, 1e-9);
    const ColourGraph* g = track.curve_at(2, CCorrectorCellData::kGreen);
    ASSERT_NE(g, nullptr);
    // Key a still has its default curve, which gives 1.0 here; half way to the 0.5 of key b is
    // 0.75.
    EXPECT_NEAR(g->value(1.0), 0.75, 1e-9);
    EXPECT_EQ(track.rgb_selector_at(3), 2);
}

TEST_F(CorrectorColumn, ContrastSettingChoosesTheDefaultFlags) {
    // The entry is read when cell data is constructed, so it must be set before "on" and removed
    // before "off". Removing it also keeps it out of later tests.
    defaults_set_entry("*.ColCorrContrast", "true");
    CCorrectorCellData on;
    defaults_remove_entry("*.ColCorrContrast");
    CCorrectorCellData off;
    EXPECT_EQ(on.rgb_contrast, 1);
    EXPECT_EQ(on.hsv_contrast, 1);
    EXPECT_EQ(off.rgb_contrast, 0);
    EXPECT_EQ(off.hsv_contrast, 0);
}

TEST_F(CorrectorColumn, CellDataStreams) {
    CCorrectorCellData d;
    d.factor = -0.5;
    d.rgb_selector = 3;
    d.hsv_contrast = 1;
    d.tint_colour = QORColour(0.25, 0.5, 0.75, 1.0, false);
    d.preserve_contrast = false;
    d.saturation_change = 40;
    ColourGraph c;
    c.set_straight_line(0.25);
    d.set_curve(CCorrectorCellData::kBlue, c);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<CCorrectorCellData>(binary, &d);
        ASSERT_NE(back.object, nullptr) << binary;
        EXPECT_EQ(back.error, 0);
        EXPECT_NEAR(back.object->factor, -0.5, 1e-9);
        EXPECT_EQ(back.object->rgb_selector, 3);
        EXPECT_EQ(back.object->hsv_contrast, 1);
        EXPECT_FALSE(back.object->preserve_contrast);
        EXPECT_NEAR(back.object->tint_colour.blue(), 0.75, 1e-6);
        EXPECT_NEAR(back.object->saturation_change, 40, 1e-9);
        EXPECT_NEAR(back.object->curve(CCorrectorCellData::kBlue)->value(1.0), 0.25, 1e-6);
    }
    // Before the graph settings: no saturation change and default curves.
    auto old = roundtrip::round_trip<CCorrectorCellData>(true, &d, 129);
    // d holds 40 and a line to 0.25, so the 0.0 and 1.0 below can't come from the stream; they are
    // what the reader leaves for settings that the older form lacks. The factor is in both forms.
    ASSERT_NE(old.object, nullptr);
    EXPECT_EQ(old.object->saturation_change, 0.0);
    EXPECT_NEAR(old.object->curve(CCorrectorCellData::kBlue)->value(1.0), 1.0, 1e-12);
    EXPECT_NEAR(old.object->factor, -0.5, 1e-9);
}

TEST_F(CorrectorColumn, TrackStreamsWithItsMode) {
    track.set_mode(CCorrectorSubColumn::kTint);
    // The result needs no check: without the key, factor_at(2) would give the neutral 0.0 and fail
    // the comparison with 0.75.
    key(2, 0.75, 1);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<CCorrectorSubColumn>(binary, &track);
        ASSERT_NE(back.object, nullptr) << binary;
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->mode(), CCorrectorSubColumn::kTint);
        EXPECT_NEAR(back.object->factor_at(2), 0.75, 1e-9);
    }
}

}  // namespace
