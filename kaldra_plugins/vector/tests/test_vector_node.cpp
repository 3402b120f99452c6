// The "Vector" node type: its column and tracks, stored form, and the frames
// its op prepares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AlertHandler.h"
#include "BuiltinPluginProvider.h"
#include "HeaderOStream.h"
#include "QORMessage.h"
#include "QORStringSet.h"
#include "VectorImportService.h"
#include "CDataVector.h"
#include "CNodeDescriptor.h"
#include "CNodeVector.h"
#include "CurveSubColumn.h"
#include "Fill.h"
#include "FrameElements.h"
#include "FrameSet.h"
#include "PaintLabelOrdering.h"
#include "PaintList.h"
#include "PaintSubColumn.h"
#include "StreamRoundTrip.h"
#include "VectorColumn.h"
#include "VectorPluginLibrary.h"
#include "VectorTestSupport.h"

namespace {

using vector_test::square_level;

// The table entry is looked up ahead of the explicit start-up call, so it must exist without this
// test having started the plugin. The descriptor checks come after that call.
TEST(VectorNode, RegisteredAsAnImageSourceOfVectorData) {
    EXPECT_NE(BuiltinPluginTable::instance().at(BuiltinPlugin::VectorLibrary), nullptr);
    vector_plugin_start_up();
    CNodeDescriptor* d = CNodeVector::node_descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->menu_name().c_str(), "Vector");
    EXPECT_EQ(d->category(), 30);
    // No inputs and one output make the node a source: it draws on its own tracks and nothing
    // upstream feeds it.
    EXPECT_EQ(d->input_count(), 0);
    EXPECT_EQ(d->output_count(), 1);
    EXPECT_EQ(d->common_type(), kDataVector);
    CDataTypeInfo* info = register_vector_data_type();
    // Registering a second time must hand back the same type object, and the lookup by id must
    // reach that object too. A second object would break comparisons made by pointer.
    EXPECT_EQ(register_vector_data_type(), info);
    EXPECT_EQ(find_data_type(kDataVector), info);
    EXPECT_STREQ(info->type_class_name(), "CDataVector");
    EXPECT_STREQ(info->display_name(), "Vector");
    // create_data builds from the type id alone, so the cast proves that the id leads to the right
    // class. The result is owned here, and it starts with no frame set until an op prepares one.
    std::unique_ptr<CData> made(create_data(kDataVector));
    auto* v = dynamic_cast<CDataVector*>(made.get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->frame_set, nullptr);
}

TEST(VectorNode, NewNodeHasCurvesThenPaintAndKeepsThemThroughStreams) {
    CNodeVector node;
    ASSERT_NE(node.column(), nullptr);
    EXPECT_NE(dynamic_cast<VectorColumn*>(node.column()), nullptr);
    EXPECT_STREQ(node.column()->name()->c_str(), "Vector");
    std::vector<SubColumn*> subs = node.column()->all_sub_columns();
    ASSERT_EQ(subs.size(), 2u);
    // Pointer equality shows that curves() and paint_track() return the column's own tracks and
    // not copies. The order matters as well: index 0 is the curves and index 1 the paint.
    EXPECT_EQ(subs[0], node.curves());
    EXPECT_EQ(subs[1], node.paint_track());
    EXPECT_STREQ(subs[0]->name()->c_str(), "Curves");
    EXPECT_STREQ(subs[1]->name()->c_str(), "Paint");

    // A copied node gets its own track objects, yet they keep the ids of the originals. The ids
    // the node stores therefore still name the right tracks in the copy.
    CNodeVector copy(node);
    EXPECT_NE(copy.curves(), node.curves());
    EXPECT_EQ(copy.curves()->id(), node.curve_track_id());
    EXPECT_EQ(copy.paint_track()->id(), node.paint_track_id());

    // Both stream forms are tried, and the trace says which one failed. Only the two track ids are
    // compared after reading back, not what the tracks hold.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        auto back = roundtrip::round_trip<CNodeVector>(binary, &node);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->curve_track_id(), node.curve_track_id());
        EXPECT_EQ(back.object->paint_track_id(), node.paint_track_id());
    }
}

// Four frames cover a key, a frame after it that still shows its drawing, a key with an empty
// drawing and a frame past the end. Paint follows the cell and curves follow the drawing, so frame
// 4 has the first without the second.
TEST(VectorNode, PreparedFramesAreFreshCopiesOrNothing) {
    auto node = square_level();
    CNodeVectorOp op(node.get());
    // One data object serves all four passes, so prepare must also clear what an earlier frame
    // left. Frame 6 comes after frame 4 has set paint and must still end with null pointers.
    CDataVector out;
    struct Case {
        int frame;
        bool curves, paint;
    };
    // Frame 4 is a key with an empty drawing; 6 is past the last cell.
    for (const Case& c : {Case{1, true, true}, Case{2, true, true}, Case{4, false, true}, Case{6, false, false}}) {
        SCOPED_TRACE(c.frame);
        op.prepare(*node, c.frame, out);
        EXPECT_EQ(out.frame_set != nullptr, c.curves);
        EXPECT_EQ(out.paint != nullptr, c.paint);
        // The ordering goes with the paint and not with the curves: frame 4 has no frame set but
        // still needs an ordering.
        EXPECT_EQ(out.ordering != nullptr, c.paint);
        if (c.curves) {
            // The prepared frame set must be another object than the stored one, or later work on
            // the output would change the level itself.
            EXPECT_NE(out.frame_set, node->curves()->frame_set_at(c.frame));
        }
        if (c.frame < 4) {
            ASSERT_NE(out.paint, nullptr);
            EXPECT_EQ(out.paint->count(), 1);
            // The copied paint must be tied to the copied curves. The list and the curve inside
            // its fill are both checked, because a fill left pointing at the stored set would mix
            // two drawings.
            EXPECT_EQ(out.paint->frame_set(), out.frame_set);
            EXPECT_EQ(out.ordering->count(), 1);
            auto* f = dynamic_cast<Fill*>(out.paint->paint_by_label(1));
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->curve(0)->set(), out.frame_set);
        } else if (c.paint) {
            // Without curves the paint is kept, naming none of another drawing's.
            ASSERT_EQ(out.paint->count(), 1);
            auto* f = dynamic_cast<Fill*>(out.paint->paint_by_label(1));
            ASSERT_NE(f, nullptr);
            // The fill survives at frame 4 but has lost its curve references, since there is no
            // prepared frame set for them to point into.
            EXPECT_EQ(f->curve_count(), 0);
        }
    }
    // The stored level is untouched by the copies' attachments.
    EXPECT_EQ(node->paint_track()->paint_at(1)->count(), 1);
    // The loose bound only asks that the stored level still has its width after the copies were
    // made and attached.
    EXPECT_GT(node->extent_at(1).width(), 9.0);
}

// Answers every alert, keeping the texts.
class RecordingAlerts : public AlertHandler {
public:
    // Only the first message is kept; the other four are ignored. One entry is added per alert, so
    // the size of texts is the number of alerts and its order is the order they were raised in.
    int show(const QORMessage* message, const QORMessage*, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        // A null message or null text is stored as an empty entry, because building a std::string
        // from a null pointer is undefined. The alert is still counted.
        texts.emplace_back(message != nullptr && message->text.c_str() != nullptr ? message->text.c_str() : "");
        return 1;
    }
    std::vector<std::string> texts;
};

// Keeps the paths it is asked to import and fails those it is told to.
class RecordingImporter : public VectorImportService {
public:
    bool choose_files(QORStringSet&) override { return false; }
    void ask_text(QORString&, QORString&, int&, int) override {}
    // The path is recorded before the failure check, so failed imports are counted too. A path
    // containing "bad" returns an error text before any curve is added; any other path adds one
    // square, whatever the file holds.
    QORString import_file(const char* path, FrameSet& curves, PaintList&) override {
        paths.emplace_back(path);
        if (std::string(path).find("bad") != std::string::npos) return QORString("cannot import");
        vector_test::polygon_curve(&curves, vector_test::square(0, 0, 5));
        return QORString("");
    }
    std::vector<std::string> paths;
};

// Gives each test its own temporary folder and puts the recording importer in place of the
// installed service. Tests build their level files with the helpers and then construct a node from
// the paths.
class LevelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer, and
        // afterwards t holds the real folder name.
        std::string t = (std::filesystem::temp_directory_path() / "vec-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir_ = t;
        // install returns the service that was in place, which is kept so that TearDown can put it
        // back.
        saved_ = VectorImportService::install(&importer_);
    }
    void TearDown() override {
        // The importer is a member of the fixture, so the old service must return before the
        // fixture is destroyed. Otherwise the installed pointer would dangle in the next test.
        VectorImportService::install(saved_);
        std::filesystem::remove_all(dir_);
    }
    // A level file of curves with the given number of knots each.
    std::string curves_file(const char* name, const std::vector<int>& knots) {
        const std::string path = dir_ + "/" + name;
        SquidgeSet set;
        for (int n : knots) {
            SetSquidge* s = set.new_set_curve();
            // Knot i lies at (i, i squared), so three knots give (0,0), (1,1) and (2,4), no two of
            // them alike. Each entry of the list makes one curve: {2, 4} stores two curves.
            for (int i = 0; i < n; ++i) s->append(s->make_knot(Vector2(i, i * i)));
            set.add_squidge(s);
        }
        BinaryOStream out(path.c_str());
        out << static_cast<const QORObject*>(&set);
        return path;
    }
    // Writes a stored object of another class, which is a different failure from plain junk: there
    // is an object to read, but it holds no curves.
    std::string other_file(const char* name) {
        const std::string path = dir_ + "/" + name;
        QORStringSet set("not curves");
        QOROFileStream out(path.c_str());
        out << static_cast<const QORObject*>(&set);
        return path;
    }
    std::string text_file(const char* name, const char* text) {
        const std::string path = dir_ + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned.
        std::ofstream(path) << text;
        return path;
    }
    // Returns -1 when the frame has no frame set at all, so that case stays distinct from 0, a
    // keyed frame whose drawing is empty.
    static int curves_at(CNodeVector& node, int frame) {
        FrameSet* s = node.curves()->frame_set_at(frame);
        return s != nullptr ? s->squidges().count() : -1;
    }

    std::string dir_;
    RecordingImporter importer_;
    VectorImportService* saved_ = nullptr;
};

// File n becomes the key at frame n. The first two are read as curves directly and the third goes
// to the importer, because the extension match is case-sensitive.
TEST_F(LevelFiles, EachFileKeysItsFrameAndOnlyLowerCaseVecIsReadAsCurves) {
    QORStringSet files;
    files.add(curves_file("a.vec", {3}).c_str());
    files.add(curves_file("b.vec", {2, 4}).c_str());
    files.add(text_file("C.VEC", "anything").c_str());
    RecordingAlerts alerts;
    // The handler has to be in place before the node is constructed, since the constructor itself
    // reads the files.
    ScopedAlertHandler scope(&alerts);
    CNodeVector node(files, QORString("Level"));
    EXPECT_STREQ(node.column()->name()->c_str(), "Level");
    for (int f = 1; f <= 3; ++f) {
        // Comparing each cell's state with that of frame 1 shows that later files get the same
        // kind of cell as the first.
        EXPECT_EQ(node.curves()->cell_state_at(f), node.curves()->cell_state_at(1)) << f;
        EXPECT_NE(node.paint_track()->paint_at(f), nullptr) << f;
    }
    // The counts follow the knot lists: {3} is one curve and {2, 4} is two.
    EXPECT_EQ(curves_at(node, 1), 1);
    EXPECT_EQ(curves_at(node, 2), 2);
    // A single recorded path proves that neither of the .vec files was passed to the importer.
    ASSERT_EQ(importer_.paths.size(), 1u);
    EXPECT_NE(importer_.paths[0].find("C.VEC"), std::string::npos);
    // This one curve is the square added by the recording importer, not something read from the
    // text in the file.
    EXPECT_EQ(curves_at(node, 3), 1);
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(LevelFiles, FilesThatFailAreReportedAndTheLevelIsStillMade) {
    // Four different failures: a file that does not exist, a stored object of the wrong class,
    // text that is no stored object, and an import that returns an error.
    const std::string cases[] = {dir_ + "/missing.vec", other_file("other.vec"), text_file("junk.vec", "junk"),
                                 text_file("bad.eps", "")};
    QORStringSet files;
    for (const std::string& c : cases) files.add(c.c_str());
    files.add(curves_file("good.vec", {2}).c_str());
    RecordingAlerts alerts;
    ScopedAlertHandler scope(&alerts);
    CNodeVector node(files, QORString("Level"));
    // One alert per failing file; the good one after them is read all the same.
    ASSERT_EQ(alerts.texts.size(), 4u);
    // Alerts arrive in file order, so index 0 belongs to the first path and has to name it.
    EXPECT_NE(alerts.texts[0].find("missing.vec"), std::string::npos) << alerts.texts[0];
    // An error text returned by the importer reaches the alert unchanged.
    EXPECT_EQ(alerts.texts[3], "cannot import");
    // The count is 0 and not -1: a failed file still keys its frame with an empty drawing. That
    // keeps later files on their own numbers, so the fifth file lands on frame 5.
    for (int f = 1; f <= 4; ++f) EXPECT_EQ(curves_at(node, f), 0) << f;
    EXPECT_EQ(curves_at(node, 5), 1);
}

}  // namespace

