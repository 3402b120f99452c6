// Motion-data text into the numeric tracks of a sheet: headers, records,
// unit conversions and the refusals, one undo step. With KALDRA_FUZZ_SEEDS
// set the files of the table are written as the fuzz target's seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColourSubColumn.h"
#include "Column.h"
#include "KeyCell.h"
#include "MotionDataImport.h"
#include "NumericSubColumn.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"
#include "XSheet.h"

namespace {

// A column "Camera" of named tracks and a column "Other" with a second "Pan".
struct MotionSheet {
    // The recorder is attached only after the tracks are built, so the setup is not recorded and
    // undo in a test takes back the import alone.
    MotionSheet() {
        sheet.adopt_frame_count(30);
        camera = add_column("Camera", nullptr);
        pan = add(camera, new NumericSubColumn(2), "Pan");
        angle = add(camera, new AngleSubColumn, "Angle");
        width = add(camera, new WidthSubColumn, "Width");
        quad = add(camera, new NumericSubColumn(4), "Quad");
        add(camera, new SubColumn, "Plain");
        add(camera, new ColourSubColumn, "Tint");
        other = add_column("Other", camera);
        add(other, new NumericSubColumn(1), "Twin");
        add(camera, new NumericSubColumn(1), "Twin");
        sheet.set_recorder(&recorder);
        scoped = std::make_unique<ScopedAlertHandler>(&alerts);
    }
    // Members die in reverse order, so the recorder goes before the sheet; without this the sheet
    // would be left pointing at it.
    ~MotionSheet() { sheet.set_recorder(nullptr); }
    Column* add_column(const char* name, Column* after) {
        auto* c = new Column;
        c->make_header_cells();
        c->set_name(QORString(name));
        sheet.add_column(c, after);
        return c;
    }
    SubColumn* add(Column* c, SubColumn* t, const char* name) {
        t->make_header_cells();
        t->set_name(QORString(name));
        c->add_sub_column(t, nullptr);
        return t;
    }
    // "frame:v0,v1 " for each key of the track.
    static std::string keys(SubColumn* t) {
        std::string s;
        // A track that is not numeric gives null here, and its keys are then written as frames
        // without values.
        auto* n = dynamic_cast<NumericSubColumn*>(t);
        for (BaseCell* c = t->keys().head(); c != nullptr; c = c->next()) {
            s += std::to_string(c->frame()) + ":";
            for (int i = 0; n != nullptr && i < n->components(); ++i) {
                char b[32];
                // %g drops trailing zeros, which is why the tables say 0 and 72.3, not 0.000000
                // and 72.300000.
                std::snprintf(b, sizeof b, "%s%g", i ? "," : "", n->value(i, c->frame()));
                s += b;
            }
            s += " ";
        }
        return s;
    }

    XSheet sheet;
    Column* camera;
    Column* other;
    SubColumn *pan, *angle, *width, *quad;
    // Declared before the recorder, which is built from a reference to it.
    ChangeManager manager{10};
    ChangeRecorder recorder{manager};
    RecordingAlerts alerts;
    std::unique_ptr<ScopedAlertHandler> scoped;
};

std::string alert_text(const char* key, const char* name = nullptr) {
    // The text is copied into the returned string before the temporary message is destroyed.
    return name != nullptr ? QORMessage(key, name).text.c_str() : QORMessage(key).text.c_str();
}

}  // namespace

TEST(MotionData, BlocksLandInTheNamedTracks) {
    struct Case {
        const char* what;
        const char* file;
        const char* track;  // whose keys are compared
        const char* keys;
        std::vector<std::string> alerts;
    };
    const std::string cannot_hold = alert_text("xsheet/MotionCannotHold", "Pan");
    // The expected positions are (value - 5000) * 0.6: 5120.5 gives 120.5 * 0.6 = 72.3, 4990 gives
    // -6 and 5060 gives 36. Angles change sign, so 90 becomes -90, and widths are multiplied by
    // 60, so 1.5 becomes 90.
    const Case cases[] = {
        {"column and sub-column, positions from 5000", "Column: Camera\nSub Column: Pan\n1 5000.0 5000.0\n24 5120.5 4990.0\n",
         "Pan", "1:0,0 24:72.3,-6 ", {}},
        {"sub-column anywhere; angles turn", "Sub Column: Angle\n3 90\n", "Angle", "3:-90 ", {}},
        {"widths in sixtieths", "Sub Column:  Width  \n2 1.5\n", "Width", "2:90 ", {}},
        {"four components, a record over two lines", "Sub Column: Quad\n5 5000 5006\n 5012 5018\n", "Quad", "5:0,3.6,7.2,10.8 ", {}},
        {"frame 0 ends the block", "Sub Column: Pan\n2 5000 5000\n0 5000 5000\n4 5000 5000\n", "Pan", "2:0,0 ", {cannot_hold}},
        {"a frame past the end", "Sub Column: Pan\n31 5000 5000\n", "Pan", "", {cannot_hold}},
        {"not a number ends the block", "Sub Column: Pan\n2 5000 nan\n3 5000 5000\n", "Pan", "", {}},
        {"infinity is no number", "Sub Column: Pan\n2 inf 5000\n", "Pan", "", {}},
        {"an unknown column is reported, the next line read", "Column: Nothing\nColumn: Camera\nSub Column: Pan\n1 5000 5000\n",
         "Pan", "1:0,0 ", {alert_text("xsheet/MotionNoColumn", "Nothing")}},
        {"Column then Column: the second is never looked up", "Column: Camera\nColumn: Nowhere\nSub Column: Pan\n1 5000 5000\n",
         "Pan", "1:0,0 ", {}},
        {"one name twice in the sheet", "Sub Column: Twin\n1 5000\n", "Pan", "", {alert_text("xsheet/MotionMultipleColumns", "Twin")}},
        {"the name inside its column", "Column: Other\nSub Column: Twin\n1 5060\n", "Other/Twin", "1:36 ", {}},
        {"a track of no numbers", "Sub Column: Plain\n1 3\n", "Pan", "", {alert_text("xsheet/MotionWrongType", "Plain")}},
        {"a colour track", "Sub Column: Tint\n1 3 4 5 6\n", "Tint", "", {alert_text("xsheet/MotionWrongType", "Tint")}},
        {"no track selected for un-named data", "Un-named Data:\n1 5000 5000\n", "Pan", "",
         {alert_text("xsheet/MotionUnnamedData")}},
        {"keywords are case-sensitive", "sub column: Pan\n1 5000 5000\n", "Pan", "", {}},
        {"no header at all", "1 5000 5000\n", "Pan", "", {}},
    };
    const char* seeds = std::getenv("KALDRA_FUZZ_SEEDS");
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a fresh sheet, so keys, alerts and undo steps from one cannot hide a
        // failure in the next.
        MotionSheet s;
        // The null argument stands for no selected track, which the un-named data case relies on.
        import_motion_text(s.sheet, nullptr, c.file);
        SubColumn* track = nullptr;
        const std::string name = c.track;
        // A prefix test: "Other/Twin" looks for "Twin" in the second column, since both columns
        // have a track of that name.
        if (name.rfind("Other/", 0) == 0) s.other->find_by_name(QORString(name.substr(6).c_str()), track, true);
        else s.camera->find_by_name(QORString(c.track), track, true);
        // Stops the test here, as the checks below would follow a null pointer.
        ASSERT_NE(track, nullptr) << c.what;
        EXPECT_EQ(MotionSheet::keys(track), c.keys) << c.what;
        EXPECT_EQ(s.alerts.texts, c.alerts) << c.what;
        if (*c.keys != 0) {
            EXPECT_TRUE(s.manager.can_undo()) << c.what << ": one step";
        }
        // One undo must empty the sheet again, which shows that an import of several keys is a
        // single step. Cases that import nothing pass through here as well.
        s.manager.undo();
        EXPECT_TRUE(s.sheet.list_key_cells().empty()) << c.what;
        if (seeds != nullptr) {
            const std::string dir = std::string(seeds) + "/motion_data";
            std::filesystem::create_directories(dir);
            // Binary mode keeps the line ends exactly as they stand in the table, whatever the
            // platform.
            std::ofstream(dir + "/case" + std::to_string(n++) + ".motion", std::ios::binary) << c.file;
        }
    }
}

TEST(MotionData, AKeyIsEditedInPlaceAndAHoldGetsANewKey) {
    MotionSheet s;
    // Both keys start with values of 0, so each non-zero value seen later must come from the
    // import.
    s.pan->make_key_at(1);
    s.pan->make_key_at(10);
    KeyCell* first = s.pan->find_key(1);
    auto* pan = static_cast<NumericSubColumn*>(s.pan);
    EXPECT_EQ(pan->value(1, 3), 0.0) << "the in-between before";
    import_motion_text(s.sheet, nullptr, "Sub Column: Pan\n1 5100 5000\n5 5000 5200\n");
    // Compares addresses, not values: the import must write into the existing key, not replace it
    // with another at the same frame.
    EXPECT_EQ(s.pan->find_key(1), first) << "edited in place";
    EXPECT_EQ(MotionSheet::keys(s.pan), "1:60,0 5:0,120 10:0,0 ");
    // Read before the import, the in-between shows the new key's values, not a stale one.
    EXPECT_DOUBLE_EQ(pan->value(0, 3), 30.0);
    // Frame 3 is half way between the keys at 1 and 5. The first component runs from 60 to 0 and
    // gives 30, the second from 0 to 120 and gives 60.
    EXPECT_DOUBLE_EQ(pan->value(1, 3), 60.0);
    s.manager.undo();
    // The single undo both restores the old value at frame 1 and removes the key added at frame 5.
    EXPECT_EQ(MotionSheet::keys(s.pan), "1:0,0 10:0,0 ");
    s.manager.redo();
    EXPECT_EQ(MotionSheet::keys(s.pan), "1:60,0 5:0,120 10:0,0 ") << "the new key comes back with its value";
}

// An overlong line is split, not shortened: of 600 bytes the first call returns 511 and the next
// the remaining 89 with the line end. The last line comes back even though no line end follows it,
// and only then does next_line return false.
TEST(MotionText, LinesAreCutAt511Bytes) {
    const std::string longer = std::string(600, 'x') + "\nend";
    MotionText in(longer);
    std::string line;
    ASSERT_TRUE(in.next_line(line));
    EXPECT_EQ(line.size(), 511u);
    ASSERT_TRUE(in.next_line(line));
    EXPECT_EQ(line, std::string(89, 'x') + "\n");
    ASSERT_TRUE(in.next_line(line));
    EXPECT_EQ(line, "end");
    EXPECT_FALSE(in.next_line(line));
}

// What the import reads as a file; anything else is "xsheet/MotionCantOpen".
TEST(MotionData, OnlyReadableFilesAreRead) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "motion-files-test";
    // A folder with the right ending checks that the name alone does not make something readable.
    std::filesystem::create_directories(dir / "folder.motion");
    std::ofstream(dir / "a.motion", std::ios::binary) << "Sub Column: Pan\n1 2 3\n";
    // Opening the stream and dropping it at once leaves a file of no bytes, which must count as
    // read, unlike a missing one.
    std::ofstream(dir / "empty.motion", std::ios::binary);
    struct Case {
        std::string path;
        bool read;
        const char* text;
    };
    const Case cases[] = {
        {(dir / "a.motion").string(), true, "Sub Column: Pan\n1 2 3\n"},
        {(dir / "empty.motion").string(), true, ""},
        {(dir / "missing.motion").string(), false, ""},
        {(dir / "folder.motion").string(), false, ""},
    };
    for (const Case& c : cases) {
        // Starts out filled so that the comparison shows the text is emptied on failure too, not
        // left as it was.
        std::string text = "left over";
        EXPECT_EQ(read_motion_file(c.path.c_str(), text), c.read) << c.path;
        EXPECT_EQ(text, c.text) << c.path;
    }
    // Reached even when a check above fails, since EXPECT reports and carries on.
    std::filesystem::remove_all(dir);
}
