/*
 * Exercises cover sheets and their defaults: settings, index limits, stream round trips, older
 * stream versions, malformed streams and the defaults file. Before main runs, the preferences
 * folder is moved to a temporary one, so the user's own defaults play no part. The defaults object
 * and the measure aspect are shared by the whole process; tests that save the file therefore
 * remove it, and the one that changes the shared defaults puts the built-in values back. Streams
 * are made in text and binary form with the roundtrip helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "ClassDescriptor.h"
#include "CoverSheet.h"
#include "CoverSheetDefaults.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "MeasureUnits.h"
#include "ProcessEnv.h"
#include "QOROStream.h"
#include "StreamRoundTrip.h"
#include "SubColumn.h"
#include "TempFolder.h"
#include "TrimmedXSheetConverter.h"
#include "XSheet.h"

namespace {

// Every test of this binary sees an empty preferences folder of its own, set
// before anything looks for the defaults file.
const TempFolder& prefs_folder() {
    // A function-local static is made on first use, so it is ready when the initializer of
    // prefs_moved asks for its path before main.
    static TempFolder folder;
    return folder;
}
[[maybe_unused]] const bool prefs_moved = [] {
    setenv("XDG_CONFIG_HOME", prefs_folder().path.c_str(), 1);
    return true;
}();

// Counts relabel calls, as a frame-number track would receive them.
class FrameNumberTrack : public SubColumn {
public:
    // The cover sheet looks tracks up by this code, so relabel() would not be reached with another
    // one.
    int type_code() const override { return 7; }
    void relabel() override { ++relabels; }
    int relabels = 0;
};

TEST(CoverSheetDefaults, NewSheetWithoutAFileTakesTheBuiltInValues) {
    // The expectations hold only without a defaults file, so a leftover one stops the test here.
    ASSERT_FALSE(file_exists(CoverSheetDefaults::file_path(false)));
    XSheet sheet;
    ASSERT_EQ(sheet.frame_count(), 100);
    CoverSheet cover(&sheet);
    EXPECT_EQ(cover.frame_rate(), 24);
    EXPECT_EQ(cover.camera_type(), 2);
    EXPECT_DOUBLE_EQ(cover.camera_ratio(), 1.3333333333333333);
    EXPECT_EQ(cover.field_chart_type(), 1);
    EXPECT_DOUBLE_EQ(cover.field_chart_ratio(), 1.3714285714285714);
    EXPECT_EQ(cover.field_size(), 12);
    EXPECT_EQ(cover.chart_units(), 0);
    EXPECT_EQ(cover.length_unit(), 1);
    EXPECT_DOUBLE_EQ(cover.apeg_offset(), 5000.0);
    EXPECT_DOUBLE_EQ(MeasureUnits::instance().aspect(), 1.3714285714285714);
    // An empty sheet takes the default length.
    EXPECT_EQ(sheet.frame_count(), 50);
    EXPECT_EQ(cover.frame_count(), 50);
    EXPECT_TRUE(cover.is_modified());
    EXPECT_FALSE(cover.read_only());
    ASSERT_NE(cover.trimmed_sheet(), nullptr);
    EXPECT_EQ(cover.trimmed_sheet()->xsheet(), &sheet);
    for (int i = 0; i < CoverSheet::kTextCount; ++i) EXPECT_STREQ(cover.text(i).c_str(), "") << i;
    for (int i = 0; i < CoverSheet::kApprovalCount; ++i) EXPECT_FALSE(cover.approval(i)) << i;

    // Without an exposure sheet the count is a fixed 100 and no trim converter is made, so setting
    // a trim has no effect.
    CoverSheet alone;
    EXPECT_EQ(alone.frame_count(), 100);
    EXPECT_EQ(alone.trimmed_sheet(), nullptr);
    EXPECT_EQ(alone.trim_start(), 0);
    alone.set_trim_start(4);
    EXPECT_EQ(alone.trim_start(), 0);
}

TEST(CoverSheetSettings, ChartUnitsConvertTheFieldSize) {
    CoverSheet cover;
    struct Case {
        int units;
        int size;
    };
    // Into the millimetre chart and back, then through the other inch charts.
    for (const Case& c : {Case{2, 140}, Case{0, 12}, Case{1, 12}, Case{2, 140}, Case{2, 140}, Case{1, 12}})
    {
        // One cover sheet runs through the list, so a case starts from the size the last one left:
        // 12, 140, 12, 12, 140, 140, 12. The repeated 2 finds the units unchanged and converts
        // nothing.
        cover.set_chart_units(c.units);
        EXPECT_EQ(cover.field_size(), c.size) << c.units;
    }

    struct Size {
        int asked;
        int kept;
    };
    // 1 and 1000 lie just outside the accepted range, 2 and 999 just inside; a refused size leaves
    // the 12 from the loop above.
    for (const Size& s : {Size{1, 12}, Size{1000, 12}, Size{0, 12}, Size{-5, 12}, Size{2, 2}, Size{999, 999}})
    {
        cover.set_field_size(s.asked);
        EXPECT_EQ(cover.field_size(), s.kept) << s.asked;
    }
}

TEST(CoverSheetSettings, CameraAndChartTypesSetTheirRatios) {
    CoverSheet cover;
    cover.set_camera_type(3);
    EXPECT_EQ(cover.camera_type(), 3);
    EXPECT_DOUBLE_EQ(cover.camera_ratio(), 16.0 / 9.0);
    cover.set_camera_ratio(2.0);
    EXPECT_EQ(cover.camera_type(), 0);
    EXPECT_DOUBLE_EQ(cover.camera_ratio(), 2.0);
    // The user-defined type keeps the ratio by hand.
    cover.set_camera_type(0);
    EXPECT_DOUBLE_EQ(cover.camera_ratio(), 2.0);

    cover.set_field_chart_type(3);
    EXPECT_DOUBLE_EQ(cover.field_chart_ratio(), 16.0 / 9.0);
    cover.set_field_chart_ratio(1.5);
    EXPECT_EQ(cover.field_chart_type(), 0);
    EXPECT_DOUBLE_EQ(MeasureUnits::instance().aspect(), 1.5);
}

TEST(CoverSheetSettings, TextsAndApprovalsIgnoreIndicesOutOfRange) {
    CoverSheet cover;
    // Valid text indices end at 17, so 18 is the first one past the end; setting it changes
    // nothing and reading it gives an empty text.
    for (int i : {-1, 18, 100}) {
        cover.set_text("x", i);
        EXPECT_STREQ(cover.text(i).c_str(), "") << i;
    }
    cover.set_text("Scene 12", 3);
    cover.set_text("Notes", 17);
    EXPECT_STREQ(cover.text(3).c_str(), "Scene 12");
    EXPECT_STREQ(cover.text(17).c_str(), "Notes");

    // Nine approvals end at index 8; past it the record is null, which approval() turns into
    // false.
    for (int i : {-1, 9}) {
        cover.set_approval(true, i);
        EXPECT_FALSE(cover.approval(i));
        EXPECT_EQ(cover.approval_record(i), nullptr);
    }
    cover.set_approval(true, 8);
    ASSERT_TRUE(cover.approval(8));
    const Approval* a = cover.approval_record(8);
    EXPECT_STREQ(a->user.c_str(), user_name().c_str());
    // A default-made QORDate stands for today here, so matching years show that the date was
    // stamped.
    EXPECT_EQ(a->date.year, QORDate().year);
    // Taking the approval back keeps who gave it and when.
    cover.set_approval(false, 8);
    EXPECT_FALSE(cover.approval(8));
    EXPECT_STREQ(a->user.c_str(), user_name().c_str());
    EXPECT_NE(a->date.year, 0);
}

TEST(CoverSheetSettings, FrameRateAndTrimsRelabelFrameNumberTracks) {
    XSheet sheet;
    auto* column = new Column();
    sheet.add_column(column, nullptr);
    auto* numbers = new FrameNumberTrack();
    column->add_sub_column(numbers, nullptr);
    CoverSheet cover(&sheet);
    // Rate, trim start and trim end relabel once each, which makes 3; the constructor sets the
    // rate field directly and adds nothing.
    cover.set_frame_rate(25);
    cover.set_trim_start(2);
    cover.set_trim_end(3);
    EXPECT_EQ(numbers->relabels, 3);
    EXPECT_EQ(cover.frame_rate(), 25);
    EXPECT_EQ(cover.trim_start(), 2);
    EXPECT_EQ(cover.trim_end(), 3);
    cover.set_length_unit(2);
    EXPECT_EQ(numbers->relabels, 3);
}

TEST(CoverSheetSettings, AttachingGivesTheTrimsTheSheet) {
    XSheet sheet;
    CoverSheet cover;
    cover.attach_scene(&sheet);
    ASSERT_NE(cover.trimmed_sheet(), nullptr);
    EXPECT_EQ(cover.trimmed_sheet()->xsheet(), &sheet);
    EXPECT_EQ(cover.xsheet(), &sheet);
    XSheet other;
    cover.attach_scene(&other);
    EXPECT_EQ(cover.trimmed_sheet()->xsheet(), &sheet);
}

// The A-peg offset and the trims are left out here; the caller compares them on its own.
void expect_same(const CoverSheet& a, const CoverSheet& b) {
    for (int i = 0; i < CoverSheet::kTextCount; ++i) EXPECT_STREQ(a.text(i).c_str(), b.text(i).c_str()) << i;
    for (int i = 0; i < CoverSheet::kApprovalCount; ++i) {
        EXPECT_EQ(a.approval(i), b.approval(i)) << i;
        EXPECT_STREQ(a.approval_record(i)->user.c_str(), b.approval_record(i)->user.c_str()) << i;
        EXPECT_EQ(a.approval_record(i)->date.day, b.approval_record(i)->date.day) << i;
    }
    EXPECT_EQ(a.camera_type(), b.camera_type());
    EXPECT_EQ(a.frame_rate(), b.frame_rate());
    EXPECT_EQ(a.field_size(), b.field_size());
    // The text codec keeps doubles to a few places.
    EXPECT_NEAR(a.camera_ratio(), b.camera_ratio(), 1e-6);
    EXPECT_EQ(a.length_unit(), b.length_unit());
    EXPECT_EQ(a.field_chart_type(), b.field_chart_type());
    EXPECT_NEAR(a.field_chart_ratio(), b.field_chart_ratio(), 1e-6);
    EXPECT_EQ(a.chart_units(), b.chart_units());
    EXPECT_STREQ(a.modified_by().c_str(), b.modified_by().c_str());
    EXPECT_EQ(a.created().date.year, b.created().date.year);
    EXPECT_EQ(a.modified().time.seconds, b.modified().time.seconds);
}

TEST(CoverSheetStreams, RoundTripKeepsEveryValueAndClearsModified) {
    XSheet sheet;
    CoverSheet cover(&sheet);
    // The values differ from the defaults, so a field that was skipped or read out of order would
    // show.
    cover.set_text("Studio", 0);
    cover.set_text("Special", 16);
    cover.set_approval(true, 4);
    cover.set_camera_type(3);
    cover.set_field_chart_ratio(1.25);
    cover.set_chart_units(2);
    cover.set_length_unit(0);
    cover.set_apeg_offset(4000.5);
    cover.set_frame_rate(30);
    cover.set_trim_start(6);
    cover.set_trim_end(7);
    ASSERT_TRUE(cover.is_modified());
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<CoverSheet>(binary, &cover);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        expect_same(cover, *back.object);
        EXPECT_DOUBLE_EQ(back.object->apeg_offset(), 4000.5);
        EXPECT_EQ(back.object->trim_start(), 6);
        EXPECT_EQ(back.object->trim_end(), 7);
        // The exposure sheet is not part of the stream, while the trim converter with its values
        // is.
        EXPECT_EQ(back.object->xsheet(), nullptr);
        EXPECT_FALSE(back.object->is_modified());
        EXPECT_DOUBLE_EQ(MeasureUnits::instance().aspect(), 1.25);
        // Stored again, the bytes are the same.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), roundtrip::write_object(binary, &cover));
    }
    EXPECT_FALSE(cover.is_modified());
}

// Older stored forms of the cover sheet, written field by field.
class OldCoverSheet : public roundtrip::Record {
public:
    // The given descriptor makes the record pass for a stored cover sheet, while body decides
    // which fields follow.
    explicit OldCoverSheet(std::function<void(QOROStream&)> body, ClassDescriptor* as = CoverSheet::descriptor())
        : Record(as, std::move(body)) {}
};

// The fields up to the chart units, with texts named by their index.
void write_header(QOROStream& o) {
    static const QORDateAndTime made, changed;
    static const QORString maker("maker"), editor("editor");
    o.store(made);
    o.store(maker);
    o.store(changed);
    o.store(editor);
}

void write_common(QOROStream& o, const QORString* texts, const Approval* approvals) {
    write_header(o);
    for (int i = 0; i < 18; ++i) o << static_cast<const QORObject*>(&texts[i]);
    for (int i = 0; i < 9; ++i) o << static_cast<const QORObject*>(&approvals[i]);
    // In order: camera type, frame rate, field size, camera ratio, length unit, field chart type,
    // field chart ratio, chart units. This must match the reading constructor, which tells the
    // fields apart by position.
    o << 3 << 25 << 16 << 1.75 << 2 << 0 << 1.5 << 1;
}

TEST(CoverSheetStreams, OlderFormsLackTheAPegOffsetAndTheTrims) {
    QORString texts[18];
    // A text holds its own index as digits, so text 17 reading "17" shows that none was lost or
    // shifted.
    for (int i = 0; i < 18; ++i) texts[i] = QORString(i, 0);
    Approval approvals[9];
    TrimmedXSheetConverter trims;
    trims.set_trim_start(4);
    struct Case {
        int version;
        bool apeg;
        bool trimmed;
    };
    // The reader wants the offset above version 130 and the trims above 141, so 130 is the last
    // version without the offset, 141 the last without the trims, and 161 has both.
    for (const Case& c : {Case{130, false, false}, Case{141, true, false}, Case{161, true, true}}) {
        for (bool binary : {false, true}) {
            OldCoverSheet old([&](QOROStream& o) {
                write_common(o, texts, approvals);
                if (c.apeg) o << 4500.0;
                if (c.trimmed) o << static_cast<const QORObject*>(&trims);
            });
            auto back = roundtrip::read_object<CoverSheet>(roundtrip::write_object(binary, &old, c.version));
            ASSERT_EQ(back.error, 0) << c.version;
            ASSERT_NE(back.object, nullptr) << c.version;
            // Fields missing from the stream keep their initial member values: offset 5000 and no
            // trim converter, for which trim_start() gives 0.
            EXPECT_DOUBLE_EQ(back.object->apeg_offset(), c.apeg ? 4500.0 : 5000.0) << c.version;
            EXPECT_EQ(back.object->trimmed_sheet() != nullptr, c.trimmed) << c.version;
            EXPECT_EQ(back.object->trim_start(), c.trimmed ? 4 : 0) << c.version;
            EXPECT_EQ(back.object->field_size(), 16);
            EXPECT_DOUBLE_EQ(back.object->camera_ratio(), 1.75);
            EXPECT_EQ(back.object->chart_units(), 1);
            EXPECT_STREQ(back.object->text(17).c_str(), "17");
            EXPECT_STREQ(back.object->created_by().c_str(), "maker");
        }
    }
}

TEST(CoverSheetStreams, WrongOrSharedObjectsAreRefused) {
    QORString texts[18];
    Approval approvals[9];
    QORString not_trims("x");
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> body;
    };
    const Case cases[] = {
        {"a text that is an approval", [&](QOROStream& o) {
             write_header(o);
             o << static_cast<const QORObject*>(&approvals[0]);
         }},
        {"a text used twice", [&](QOROStream& o) {
             write_header(o);
             // The second entry is a back reference to the first, and one text cannot be owned by
             // two slots.
             o << static_cast<const QORObject*>(&texts[0]) << static_cast<const QORObject*>(&texts[0]);
         }},
        {"trims that are a text", [&](QOROStream& o) {
             write_common(o, texts, approvals);
             // The offset has to come first, or the text would be read in its place instead of as
             // the trims.
             o << 5000.0 << static_cast<const QORObject*>(&not_trims);
         }},
        {"cut short", [&](QOROStream& o) {
             static const QORDateAndTime when;
             o.store(when);
         }},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            OldCoverSheet bad(c.body);
            // Version 142 is the lowest at which the trims are read, so the case with wrong trims
            // is reached.
            auto back = roundtrip::read_object<CoverSheet>(roundtrip::write_object(binary, &bad, 142));
            EXPECT_NE(back.error, 0) << c.what;
        }
    }
}

TEST(CoverSheetStreams, ApprovalsOfVersionZeroAreEmpty) {
    Approval given;
    given.approved = true;
    given.user = "ann";
    given.date = QORDate(3, 4, 1999, 0);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<Approval>(binary, &given);
        ASSERT_NE(back.object, nullptr);
        EXPECT_TRUE(back.object->approved);
        EXPECT_STREQ(back.object->user.c_str(), "ann");
        EXPECT_EQ(back.object->date.year, 1999);
        EXPECT_EQ(back.object->date.month, 4);
    }
    roundtrip::Reading r(roundtrip::write_object(false, &given));
    // The bytes hold a full approval; setting version 0 after opening makes the constructor return
    // before it reads flag, user or date.
    r.in.set_version(0);
    Approval old(r.in);
    EXPECT_FALSE(old.approved);
    EXPECT_STREQ(old.user.c_str(), "");
}

TEST(CoverSheetDefaults, FileReaderTakesOnlyAWholeRecentDefaultsObject) {
    CoverSheetDefaults d;
    d.texts[0] = "Company";
    d.frame_count = 80;
    d.apeg_offset = 100.0;
    QORString other("x");
    struct Case {
        const char* what;
        std::string bytes;
        bool taken;
    };
    // Kept apart because the cut case shortens it: without its last 6 bytes the object is
    // incomplete and must be refused.
    const std::string good = roundtrip::write_object(true, &d);
    const Case cases[] = {
        {"text", roundtrip::write_object(false, &d), true},
        {"binary", good, true},
        {"too old", roundtrip::write_object(false, &d, 62), false},
        {"another class", roundtrip::write_object(false, &other), false},
        {"cut short", good.substr(0, good.size() - 6), false},
        {"empty", "", false},
        {"garbage", "@QOR-BIN:161 nonsense", false},
    };
    // Version 62 is the newest that read_root refuses, since it asks for more than 62.
    for (const Case& c : cases) {
        roundtrip::Reading r(c.bytes);
        std::unique_ptr<CoverSheetDefaults> read(CoverSheetDefaults::read_root(r.in));
        EXPECT_EQ(read != nullptr, c.taken) << c.what;
        if (!read) continue;
        EXPECT_STREQ(read->texts[0].c_str(), "Company");
        EXPECT_EQ(read->frame_count, 80);
        EXPECT_DOUBLE_EQ(read->apeg_offset, 100.0);
    }

    // Before the A-peg offset was kept, it reads as 5000.
    OldCoverSheet old(
        [&](QOROStream& o) {
            static const QORString texts[12];
            for (const QORString& t : texts) o.store(t);
            // Frame count, length unit, frame rate, camera type, camera ratio, chart type, chart
            // units, chart ratio and field size; the record stops where the offset would follow.
            o << 60 << 1 << 25 << 3 << 1.5 << 1 << 0 << 1.25 << 10;
        },
        CoverSheetDefaults::descriptor());
    for (bool binary : {false, true}) {
        roundtrip::Reading r(roundtrip::write_object(binary, &old, 130));
        std::unique_ptr<CoverSheetDefaults> read(CoverSheetDefaults::read_root(r.in));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->frame_count, 60);
        EXPECT_EQ(read->field_size, 10);
        EXPECT_DOUBLE_EQ(read->field_chart_ratio, 1.25);
        EXPECT_DOUBLE_EQ(read->apeg_offset, 5000.0);
    }
}

TEST(CoverSheetDefaults, SavedDefaultsGoToNewSheets) {
    const std::string expected = prefs_folder().path + "/kaldra/Kaldra/Default.covsht";
    XSheet first_sheet;
    CoverSheet first(&first_sheet);
    // Numbered texts show where an index ends up once the defaults have packed 12 of them.
    for (int i = 0; i < CoverSheet::kTextCount; ++i) first.set_text(QORString(i, 0), i);
    first.set_frame_rate(30);
    first.set_camera_type(3);
    // This also turns the field size 12 into 140, and the new sheet below must get 140 without a
    // second conversion.
    first.set_chart_units(2);
    first.set_apeg_offset(1234.0);
    first_sheet.adopt_frame_count(72);
    ASSERT_TRUE(first.save_as_defaults());
    EXPECT_STREQ(CoverSheetDefaults::file_path(false).c_str(), expected.c_str());
    ASSERT_TRUE(file_exists(expected.c_str()));

    // What is on disk is what new sheets get.
    HeaderIStream in(expected.c_str());
    // Read afresh from the file, because instance() would show the values in memory whether or not
    // they were written.
    std::unique_ptr<CoverSheetDefaults> on_disk(CoverSheetDefaults::read_root(in));
    ASSERT_NE(on_disk, nullptr);
    EXPECT_EQ(on_disk->frame_count, 72);
    EXPECT_EQ(on_disk->frame_rate, 30);
    EXPECT_DOUBLE_EQ(on_disk->apeg_offset, 1234.0);
    EXPECT_STREQ(on_disk->texts[11].c_str(), "15");

    XSheet sheet;
    CoverSheet next(&sheet);
    for (int i : {0, 1, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15})
        EXPECT_STREQ(next.text(i).c_str(), QORString(i, 0).c_str()) << i;
    // These six indices are not in kTextIndices, so their texts stay with the first sheet.
    for (int i : {2, 3, 4, 9, 16, 17}) EXPECT_STREQ(next.text(i).c_str(), "") << i;
    EXPECT_EQ(next.frame_rate(), 30);
    EXPECT_EQ(next.camera_type(), 3);
    EXPECT_EQ(next.chart_units(), 2);
    EXPECT_EQ(next.field_size(), 140);
    // The new exposure sheet has no keys, so its 100 frames give way to the saved 72.
    EXPECT_EQ(sheet.frame_count(), 72);

    // Later tests of this process start from the built-in values again.
    CoverSheetDefaults::instance() = CoverSheetDefaults();
    // With the file gone, the check for a missing file in the first test also holds when the tests
    // are repeated.
    std::remove(expected.c_str());
}

TEST(CoverSheetDefaults, AFailedSaveKeepsTheOldFile) {
    CoverSheetDefaults d;
    d.frame_count = 33;
    ASSERT_TRUE(d.save());
    const std::string path = CoverSheetDefaults::file_path(false).c_str();
    const std::string before = TempFolder::contents(path);
    const std::string folder = prefs_folder().path + "/kaldra/Kaldra";
    // Without write permission on the folder an ordinary user can create no new file in it, so the
    // save cannot complete.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    d.frame_count = 44;
    const bool saved = d.save();
    chmod(folder.c_str(), 0755);
    // Root is not held back by the permission bits, so failure is demanded of other users only.
    if (geteuid() != 0) {
        EXPECT_FALSE(saved);
    }
    // A save that went through has replaced the file with one of 44 frames, so the comparison
    // applies only to a failed one.
    if (!saved) {
        EXPECT_EQ(TempFolder::contents(path), before);
    }
    std::remove(path.c_str());
}

}  // namespace
