/*
 * Checks the frame number ruler from the inside out. The text function is tried alone against a
 * table, then ruler columns are built in a sheet whose length, number format, frame rate and start
 * trim change while the labels of the keys are read back. The Ruler fixture joins a sheet, its
 * cover sheet and one ruler column, and a lookup set on the track class lets the track find that
 * cover sheet. That lookup goes through static state, so one fixture at a time can be the live
 * one. The last tests cover a ruler without a sheet and streams in both codecs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseCellList.h"
#include "CoverSheet.h"
#include "FrameNumberSubColumn.h"
#include "StreamRoundTrip.h"
#include "TrimmedXSheetConverter.h"
#include "XSheet.h"

namespace {

// Starts from a marker text, so a format that writes nothing shows up as "unchanged" and not as a
// stale or blank result.
std::string text(int f, int format, int rate = 24) {
    QORString t("unchanged");
    frame_number_text(f, format, rate, t);
    return t.c_str();
}

// The notations other than plain numbers count from frame 1, so they work on f - 1. Frame 26 in
// feet: 25 / 16 = 1 foot, 25 % 16 + 1 = 10, giving "1-10"; frame 16 is still "0-16". Time code at
// 24: frame 1441 is 1440 / 24 = 60 seconds on, hence "1:00:01". Minutes and seconds keep the
// fraction: 25 / 24 is 1.04.
TEST(FrameNumberText, EveryNotation) {
    const struct {
        int frame, format, rate;
        const char* text;
    } rows[] = {
        {26, kFrameNumbers, 24, "26"},
        {1, kFeetAndFrames, 24, "0- 1"},
        {9, kFeetAndFrames, 24, "0- 9"},
        {10, kFeetAndFrames, 24, "0-10"},
        {16, kFeetAndFrames, 24, "0-16"},
        {17, kFeetAndFrames, 24, "1- 1"},
        {26, kFeetAndFrames, 24, "1-10"},
        {26, kFeetAndFramesQuote, 24, "1'10"},
        {17, kFeetAndFramesQuote, 24, "1' 1"},
        {16, kFrameInFoot, 24, "16"},
        {32, kFrameInFoot, 24, "16"},
        {17, kFrameInFoot, 24, "1"},
        {1, kTimeCode, 24, "0:00:01"},
        {25, kTimeCode, 24, "0:01:01"},
        {26, kTimeCode, 24, "0:01:02"},
        {1441, kTimeCode, 24, "1:00:01"},
        {31, kTimeCode, 30, "0:01:01"},
        {1, kMinutesSeconds, 24, "0' 0.00\""},
        {26, kMinutesSeconds, 24, "0' 1.04\""},
        {1441, kMinutesSeconds, 24, "1' 0.00\""},
        // A rate that is not positive counts as 24.
        {25, kTimeCode, 0, "0:01:01"},
        {25, kTimeCode, -5, "0:01:01"},
        // Frames at or below 0 give truncated, negative parts.
        {0, kFrameNumbers, 24, "0"},
        {-3, kFrameNumbers, 24, "-3"},
        {0, kFeetAndFrames, 24, "0- 0"},
        // Unknown formats leave the text alone.
        {5, 0, 24, "unchanged"},
        {5, 7, 24, "unchanged"},
    };
    for (const auto& r : rows) EXPECT_EQ(text(r.frame, r.format, r.rate), r.text) << r.frame << " in " << r.format;
}

// A sheet with a ruler column and the cover sheet the scene document would give it.
struct Ruler {
    explicit Ruler(int frames = 100) {
        // The lambda captures nothing and reaches the cover sheet through the static pointer. It
        // answers for this fixture's sheet alone, so a sheet read back from a stream gets no cover
        // sheet.
        FrameNumberSubColumn::set_cover_sheet_lookup([](const XSheet& s) -> const CoverSheet* {
            return current != nullptr && current->xsheet() == &s ? current : nullptr;
        });
        // Made first: a new cover sheet gives the sheet the user's default length.
        cover = std::make_unique<CoverSheet>(&sheet);
        // Set before the column joins the sheet, so a lookup made while the keys are built already
        // finds the cover sheet.
        current = cover.get();
        sheet.adopt_frame_count(frames);
        column = new FrameNumberColumn();
        column->make_header_cells();
        column->set_name("FR");
        // The column is handed over to the sheet and not deleted here; the two members pointing at
        // column and track are borrowed.
        sheet.add_column(column, nullptr);
        track = dynamic_cast<FrameNumberSubColumn*>(column->tracks().head()->object());
    }
    // This body runs before the members are destroyed, so no lookup can reach a cover sheet that
    // is on its way out.
    ~Ruler() {
        current = nullptr;
        FrameNumberSubColumn::set_cover_sheet_lookup(nullptr);
    }
    std::string label(int f) {
        BaseCell* k = track->keys().at(f);
        return k && k->stored_data() && k->stored_data()->label() ? k->stored_data()->label()->c_str() : "<none>";
    }
    // Shared by all fixtures: a second one built while the first lives would take over the lookup.
    static inline CoverSheet* current = nullptr;
    XSheet sheet;
    // Declared after the sheet it was built on, so it is destroyed first.
    std::unique_ptr<CoverSheet> cover;
    FrameNumberColumn* column;
    FrameNumberSubColumn* track;
};

TEST(FrameNumberColumn, OneKeyPerFrameOfTheSheet) {
    Ruler r;
    ASSERT_NE(r.track, nullptr);
    EXPECT_STREQ(r.track->class_name(), "FrameNumberSubColumn");
    EXPECT_EQ(r.track->type_code(), 7);
    EXPECT_EQ(r.track->keys().count(), 100);
    EXPECT_EQ(r.label(1), "1");
    EXPECT_EQ(r.label(100), "100");
    EXPECT_STREQ(r.track->keys().head()->class_name(), "FrameNumberKeyCell");
    EXPECT_STREQ(r.track->keys().head()->stored_data()->class_name(), "FrameNumberCellData");

    // Shrinking must drop the keys past frame 80, and growing must add keys that already carry
    // their labels.
    r.sheet.adopt_frame_count(80);
    EXPECT_EQ(r.track->keys().count(), 80);
    EXPECT_EQ(r.track->last_key_frame(), 80);
    r.sheet.adopt_frame_count(120);
    EXPECT_EQ(r.track->keys().count(), 120);
    EXPECT_EQ(r.label(120), "120");

    // The ruler neither lengthens the sheet nor tells frames apart, and keeps its keys.
    int first = 50, last = 60;
    r.track->widen_key_range(first, last);
    EXPECT_EQ(first, 50);
    EXPECT_EQ(last, 60);
    // Frames 1 and 2 count as the same although their labels differ, and frame 1 counts as past
    // the last key although the keys run to 120.
    EXPECT_TRUE(r.track->same_at(1, 2));
    EXPECT_TRUE(r.track->is_past_last_key(1));
    EXPECT_FALSE(r.track->is_past_last_key(0));
    EXPECT_FALSE(r.track->can_remove_key(r.track->first_key_cell()));
    // Frame 1 is labelled "1", yet the search gives 0: ruler labels are not found as text.
    EXPECT_EQ(r.track->find_text("1", 1, kSearchForward), 0);
    EXPECT_FALSE(static_cast<FrameNumberKeyCell*>(r.track->first_key_cell())->is_editable_text());
}

TEST(FrameNumberColumn, LabelsFollowTheFormatRateAndTrims) {
    Ruler r;
    r.track->set_number_format(kTimeCode);
    EXPECT_EQ(r.label(25), "0:01:01");
    // The cover sheet relabels on a change of rate or trims.
    r.cover->set_frame_rate(12);
    // Frame 25 is 24 frames on: one second at a rate of 24, two at 12, so the label moves from
    // 0:01:01 to 0:02:01.
    EXPECT_EQ(r.label(25), "0:02:01");
    r.cover->set_frame_rate(0);
    EXPECT_EQ(r.label(25), "0:01:01") << "a rate of 0 counts as 24";
    r.track->set_number_format(kFrameNumbers);
    // The trim is subtracted from the frame: 11 - 10 = 1 and 5 - 10 = -5. Frames before the
    // trimmed start keep a negative number.
    r.cover->set_trim_start(10);
    EXPECT_EQ(r.label(11), "1");
    EXPECT_EQ(r.label(5), "-5");
    // Frames added later are labelled in the trimmed range too.
    r.sheet.adopt_frame_count(105);
    EXPECT_EQ(r.label(105), "95");
}

// The format is set while there is a single key, and the 30 later frames must still take the
// format and the scene's rate: (31 - 1) / 30 = 1.00 seconds.
TEST(FrameNumberColumn, LoneKeyOfAOneFrameSheetUsesTheSceneRate) {
    Ruler r(1);
    r.cover->set_frame_rate(30);
    r.track->set_number_format(kMinutesSeconds);
    ASSERT_EQ(r.track->keys().count(), 1);
    r.sheet.adopt_frame_count(31);
    EXPECT_EQ(r.label(31), "0' 1.00\"") << "31 frames at 30 per second";
}

// Without a sheet there is no length to follow and no cover sheet to ask: adopting 50 frames makes
// no keys, the rate falls back to 24 and frames are shown untrimmed.
TEST(FrameNumberColumn, ARulerOutsideASheetHasNoKeys) {
    FrameNumberSubColumn free;
    free.make_header_cells();
    free.adopt_frame_count(50);
    EXPECT_TRUE(free.keys().is_empty());
    EXPECT_EQ(free.frame_rate(), 24);
    EXPECT_EQ(free.display_frame(7), 7);
}

TEST(FrameNumberColumn, PreferencesAndStreams) {
    FrameNumberSubColumn t;
    t.set_number_format(kFeetAndFramesQuote);
    // The caller owns what make_prefs returns.
    std::unique_ptr<SubColPrefs> p(t.make_prefs());
    FrameNumberSubColumn other;
    other.apply_prefs(*p);
    EXPECT_EQ(other.number_format(), kFeetAndFramesQuote);
    for (bool binary : {false, true}) {
        auto prefs = roundtrip::round_trip<FrameNumSubColPrefs>(binary, p.get());
        ASSERT_EQ(prefs.error, 0);
        ASSERT_NE(prefs.object, nullptr);
        EXPECT_EQ(prefs.object->number_format(), kFeetAndFramesQuote);
    }

    // The whole sheet with its ruler, written, read and written again the same.
    Ruler r(20);
    r.track->set_number_format(kFeetAndFrames);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &r.sheet);
        auto back = roundtrip::read_object<XSheet>(bytes);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        auto* column = dynamic_cast<FrameNumberColumn*>(back.object->tracks().head()->object());
        ASSERT_NE(column, nullptr);
        auto* track = dynamic_cast<FrameNumberSubColumn*>(column->tracks().head()->object());
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->number_format(), kFeetAndFrames);
        EXPECT_EQ(track->keys().count(), 20);
        // Frame 17 is the first of the second foot, so a label that ignored the format would read
        // "17" here.
        EXPECT_EQ(QORString(*track->keys().at(17)->stored_data()->label()), QORString("1- 1"));
        // Comparing the bytes also catches a field that is lost or changed on reading and that no
        // check above looks at.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);
    }
}

}  // namespace
