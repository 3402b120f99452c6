/*
 * Writes drawings to scratch folders through Drawing::save() or byte by byte, then opens the same
 * path in a second Drawing and checks what it answers, so that the files carry the result rather
 * than the first object. full_drawing() supplies a small 4 x 3 drawing whose colours, spans and
 * grey values the tests know by heart; member_file(), bytes_of(), put_file() and put_member()
 * reach the files behind it. Later tests damage, block, move, erase or link those files, or walk
 * the loaded layers with recording callbacks. Alert recorders and stderr capture are installed
 * before the first query, because members are read on demand and a report can come from any of
 * them.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "../../tpdrawpal/layers/tests/region_writers.h"
#include "AlertHandler.h"
#include "BitmapAlignment.h"
#include "ChangeManager.h"
#include "ColModMap.h"
#include "ColourIndexSet.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawRegInfo.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "DrawingKind.h"
#include "DrawingMemberPath.h"
#include "DrawingNotes.h"
#include "DrawingObjectProvider.h"
#include "FillLayerView.h"
#include "GrayscaleHandle.h"
#include "GrayscaleLayer.h"
#include "HeaderOStream.h"
#include "Matrix.h"
#include "PalTemplate.h"
#include "RegInfoArray.h"
#include "RegionLyrContainer.h"
#include "RunLengthRow.h"
#include "Settings.h"
#include "SpanScaler.h"
#include "drawing_dir.h"
#include "RecordingAlerts.h"

namespace {
using Gray = std::vector<std::vector<int>>;

// Takes the width from the first row, so g must have at least one row and no row may be shorter
// than the first. Values are narrowed to unsigned char and therefore have to lie in 0 to 255.
GrayscaleLayer grey_of(const Gray& g) {
    const int h = static_cast<int>(g.size()), w = static_cast<int>(g[0].size());
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    for (const auto& r : g) {
        std::vector<unsigned char> bytes(r.begin(), r.end());
        rows.push_back(std::make_unique<RunLengthRow>(bytes.data(), w, 1));
    }
    return GrayscaleLayer(w, h, std::move(rows));
}

// The reverse of grey_of(): decodes row by row into plain ints, so that a layer can be compared
// with kGrey by == and a mismatch is printed as numbers.
Gray gray_of(const GrayscaleLayer& l) {
    Gray out;
    for (int y = 0; y < l.height(); ++y) {
        const auto r = l.decoded_row(y);
        out.emplace_back(r.begin(), r.end());
    }
    return out;
}

// Four wide and three high, with 255 as the blank value. Row 1 holds two equal neighbours (30, 30)
// and row 2 a lone value between blanks, which gives the grey walk runs of different lengths to
// report.
const Gray kGrey = {{10, 20, 255, 255}, {255, 30, 30, 40}, {50, 255, 60, 70}};

// Fill layers over a 4 x 3 drawing: the primary layer's regions 0 (left
// half) and 1 (right half) coloured as given, and one extra layer coloured 3.
std::unique_ptr<RegionLyrContainer> fills(int left, int right) {
    using region_writers::region_layer;
    // Each pair is a run length and a region number, so {2, 0}, {2, 1} fills x 0 to 1 with region
    // 0 and x 2 to 3 with region 1. The last argument gives each region its colour.
    auto primary = region_layer(4, {{{2, 0}, {2, 1}}, {{2, 0}, {2, 1}}, {{2, 0}, {2, 1}}}, {{0, left}, {1, right}});
    auto extra = region_layer(4, {{{4, 0}}, {{4, 0}}, {{4, 0}}}, {{0, 3}});
    // The two layers are destroyed when this function returns while the container lives on, so the
    // bare pointers are good only during the constructor call.
    return std::make_unique<RegionLyrContainer>(std::vector<RegionLayer*>{primary.get(), extra.get()});
}

// A drawing made in memory with every member, as a new drawing is.
std::unique_ptr<Drawing> full_drawing(const QORString& path, ChangeManager& history, int left = 0x905,
                                      int right = 0x107) {
    // The default colours are chosen for their upper byte, which is the model slot: 0x905 is in
    // slot 9 and 0x107 in slot 1. The extra layer's colour 3 adds slot 0.
    auto d = std::make_unique<Drawing>(new QORFileReference(path, 0, false), &history);
    d->set_own_grayscale(std::make_unique<GrayscaleHandle>(grey_of(kGrey), nullptr));
    BitmapAlignment a(120, Vector2(3, 4), "scan", 0, 0, 0);
    auto info = std::make_unique<DrawingInfo>(&a, 128, 128, 4, 4, 3);
    // Information and fill layers are marked as changed by hand, since save() is expected to write
    // what counts as changed.
    info->set_dirty(true);
    d->set_info(std::move(info));
    d->set_fill_layers(fills(left, right));
    d->fill_layers()->set_dirty(true);
    auto line = std::make_unique<DrawOneBitRLERunArray>(4, 3, 0);
    // Sets x 1 to 2 of row 1, both ends included; line_spans() later gives the same pair {1, 2}
    // back.
    line->line_row(1)->paint_span(1, 2, 1, &rle_replace);
    d->set_line_layer(std::move(line));
    auto map = std::make_unique<ColModMap>();
    // Model 42 goes into slot 1, the slot of the right half's default colour 0x107.
    map->add_model(42, 1);
    d->set_colour_model_map(std::move(map));
    d->inq_notes_creating()->add_note(new Note(Vector2(1, 1), QORString("fix the ear")));
    d->set_dirty(true);
    return d;
}

// With a null ext the result is still a path inside the drawing's folder. The damage test uses
// that to find the folder, by cutting the path at its last slash.
std::string member_file(const QORString& drawing, const char* ext) {
    return drawing_member_path(drawing, ext).c_str();
}

// A file that cannot be opened reads as an empty string, so a test that needs the file to exist
// has to check for emptiness itself.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a member with the stream version given, its body by f.
void put_member(const QORString& drawing, const char* ext, int version, const std::function<void(QOROStream&)>& f) {
    BinaryOStream out(member_file(drawing, ext).c_str(), 1, version);
    f(out);
    // Closing comes before the error is read, so that a failure while finishing the file counts
    // too. The ASSERT leaves only this helper: the calling test is marked as failed but runs on.
    out.close();
    ASSERT_EQ(out.error(), 0);
}
}  // namespace

// Full round trip: six members are saved, then read by a Drawing that shares only the path and the
// history with the one that wrote them. Every value compared below was set in full_drawing().
TEST(PaintedDrawing, SavedMembersReadBackInAFreshDrawing) {
    test_dirs::Drawing dir("A");
    ChangeManager history(4);
    auto made = full_drawing(dir.path, history);
    ASSERT_TRUE(made->has_changes());
    ASSERT_TRUE(made->save());
    EXPECT_FALSE(made->has_changes()) << "a saved drawing has nothing left to write";
    for (const char* ext : {".inf", ".fil", ".lin", ".gra", ".cmm", ".mkp"})
        EXPECT_TRUE(std::filesystem::exists(member_file(dir.path, ext))) << ext;

    Drawing back(new QORFileReference(dir.path, 0, false), &history);
    EXPECT_EQ(back.load_status(), 2) << "every region is painted";
    EXPECT_EQ(back.inq_width(), 4);
    EXPECT_EQ(back.inq_height(), 3);
    ASSERT_TRUE(back.inq_alignment());
    EXPECT_EQ(back.inq_alignment()->dpi(), 120);
    EXPECT_EQ(back.alignment_origin().x, 3);
    // Line and fill layers are asked for without a load call of their own, so the queries above
    // must already have brought them in. The colour map and the grey layer get explicit load
    // calls.
    ASSERT_TRUE(back.line_layer());
    EXPECT_EQ(back.line_layer()->line_row(1)->line_spans(), (std::vector<std::pair<int, int>>{{1, 2}}));
    ASSERT_TRUE(back.has_fill_layer(1));
    EXPECT_EQ(back.fill_layer(0)->colour_of(1), 0x107);
    EXPECT_EQ(back.fill_layer(1)->colour_of(0), 3);
    ASSERT_TRUE(back.load_colour_model_map());
    EXPECT_EQ(back.load_colour_model_map()->model(1), 42);
    ASSERT_TRUE(back.inq_notes());
    EXPECT_EQ(back.inq_notes()->notes().count(), 1);
    ASSERT_TRUE(back.load_grayscale(0, 0));
    EXPECT_EQ(gray_of(*back.grayscale(0)->level(0)), kGrey);
    // Loading must not count as changing; otherwise a drawing that was merely looked at would be
    // written again.
    EXPECT_FALSE(back.has_changes());
}

// Builds a folder for each combination of grey and fill member and checks the status that follows:
// -1 for no member, 0 for grey alone, 1 for a fill that is not fully painted and 2 for a painted
// one.
TEST(PaintedDrawing, StatusAndPaintedStateFromTheMembers) {
    ChangeManager history(1);
    // One region, two pixels wide and one high, is enough here: its colour alone decides whether
    // the layer is painted. Colour 0 stands for unpainted.
    auto primary_only = [](int colour) {
        using region_writers::region_layer;
        auto l = region_layer(2, {{{2, 0}}}, {{0, colour}});
        return std::make_unique<RegionLyrContainer>(std::vector<RegionLayer*>{l.get()});
    };
    struct Case {
        const char* name;
        bool gra;
        // Versions above 99 get the painted flag and slot bytes before the layers; version 99 gets
        // the layers alone. The two sides of that boundary are what the reader has to tell apart.
        int fil_version;  // 0: no ".fil"
        int painted;      // the header's painted int (version 100 on)
        int status;
        bool painted_answer;
    } cases[] = {
        {"grey only", true, 0, 0, 0, false},
        {"nothing", false, 0, 0, -1, false},
        {"headerless fill", true, 99, 0, 1, false},
        {"header says painted", true, 161, 1, 2, true},
        {"header says unpainted", true, 161, 0, 1, false},
    };
    for (const Case& c : cases) {
        test_dirs::Drawing dir("S");
        if (c.gra) {
            // This drawing is given nothing but a grey layer, so its save leaves no alignment
            // information behind. The warning expected for "grey only" depends on that.
            Drawing maker(new QORFileReference(dir.path, 0, false), &history);
            maker.set_own_grayscale(std::make_unique<GrayscaleHandle>(grey_of(kGrey), nullptr));
            ASSERT_TRUE(maker.save()) << c.name;
        }
        if (c.fil_version) {
            auto layers = primary_only(c.painted ? 7 : 0);
            put_member(dir.path, ".fil", c.fil_version, [&](QOROStream& o) {
                if (c.fil_version > 99) {
                    o << c.painted;
                    // 32 values of eight bits cover the 256 model slots, and 0xff marks all eight
                    // slots of a byte as used. The values are ints, so this is the integer form of
                    // the header.
                    for (int i = 0; i < 32; ++i) o << 0xff;
                }
                o << static_cast<const QORObject*>(layers.get());
            });
        }
        // Capturing starts before the drawing exists, to catch warnings from the first read on.
        // Only EXPECTs stand between here and the end of the capture: an ASSERT would leave the
        // test with stderr still captured, and googletest allows one capture at a time.
        testing::internal::CaptureStderr();
        Drawing d(new QORFileReference(dir.path, 0, false), &history);
        EXPECT_EQ(d.load_status(), c.status) << c.name;
        EXPECT_EQ(d.inq_painted(), c.painted_answer) << c.name;
        if (c.fil_version == 0) {
            EXPECT_FALSE(d.load_line_layer()) << c.name << ": no fill, so no line is read";
        }
        if (c.fil_version == 99) {
            bool any = false;
            for (int slot = 0; slot < 256; ++slot) any = any || d.model_slot_used(slot);
            EXPECT_FALSE(any) << "a fill without header names no slot";
        }
        // Asks for the size while stderr is still captured, so that a complaint about missing
        // information ends up in err. The answer itself does not matter.
        d.inq_width();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.status == -1) {
            EXPECT_EQ(err, "") << "nothing to show, so nothing is missing";
        }
        if (std::string(c.name) == "grey only") {
            EXPECT_NE(err.find("Warning: Missing alignment information for drawing "), std::string::npos) << err;
        }
    }
    {
        // With the checks skipped, a path that has no files answers 1, where the "nothing" case
        // above answers -1. The block limits the setting to this one drawing.
        ScopedDefault skip("*.SkipLoadChecks", "1");
        Drawing nowhere(new QORFileReference(QORString("/nonexistent/N"), 0, false), &history);
        EXPECT_EQ(nowhere.load_status(), 1);
    }
}

// Which slots are in use can be answered in two states, before and after the fill layers are
// loaded, and both must agree. A colour's slot is its value shifted right by eight bits: 0x905
// gives 9, 0x107 gives 1 and 3 gives 0.
TEST(PaintedDrawing, ModelSlotsFromTheFillHeader) {
    test_dirs::Drawing dir("M");
    ChangeManager history(1);
    ASSERT_TRUE(full_drawing(dir.path, history, 0x905, 0x107)->save());
    // Kept to show that 256 queries leave the file as it was, byte for byte.
    const std::string fil = bytes_of(member_file(dir.path, ".fil"));
    Drawing d(new QORFileReference(dir.path, 0, false), &history);
    std::vector<int> used;
    for (int slot = 0; slot < 256; ++slot)
        if (d.model_slot_used(slot)) used.push_back(slot);
    // Slots 9 and 1 from the primary layer, 0 from the extra layer's colour 3.
    EXPECT_EQ(used, (std::vector<int>{0, 1, 9}));
    EXPECT_EQ(bytes_of(member_file(dir.path, ".fil")), fil) << "asking reads only";
    ASSERT_TRUE(d.load_fill_layers());
    // Slots are packed eight to a byte with the lowest slot in the highest bit. Slot 9 falls in
    // byte 9 / 8 = 1 at position 9 % 8 = 1, and 0x80 shifted right by 1 is 64.
    EXPECT_EQ(d.used_model_slots()[1], 64) << "slot 9 is bit value 64 of byte 1";
    EXPECT_TRUE(d.model_slot_used(9));
    // Slot 8 shares byte 1 with slot 9, so this fails if the whole byte is tested instead of the
    // one bit.
    EXPECT_FALSE(d.model_slot_used(8));
}

namespace {
// Member files laid out byte by byte: the stream header ("@QOR-BIN:" with the
// version and the class count, then the empty index table; or "@QOR-ASCII:"),
// the member's own header fields, then the layer's record.
std::string s(const char* bytes, std::size_t n) { return std::string(bytes, n); }

// A 4 x 3 line layer whose row 1 is set at x 1 and 2: its bounds (0, 0, 4, 3)
// and the runs of each row, alternating off and on.
const std::string kLineBodyBinary = s("\x80\x80\x88\x86\x88\x82\x84\x82\x88", 9);
// After the four bounds come the runs: 4 for row 0, then 1 2 1 for row 1, then 4 for row 2. Every
// row starts with an off run and adds up to the width of 4. The closing brace ends the record that
// kLinText opens.
const std::string kLineBodyText = "0 0 4 3 4 1 2 1 4 \n}\n";

// Header bytes 7 and 200: a byte that the binary codec writes as it is and one
// that it writes behind the escape 0xFF.
const std::string kLinBinary = s("@QOR-BIN:100\n1\n\x80", 16) + s("\x07\xff\xc8", 3) + "#" +
                               s("\x80\xab\x02", 3) + "DrawOneBitRLERunArray" + kLineBodyBinary + "}";
// The text form holds the same two header bytes with no escape before the 200, so a reader that
// expects the binary escape here would lose its place.
const std::string kLinText = "@QOR-ASCII:100\n0 " + s("\x07\xc8", 2) + "#DrawOneBitRLERunArray{\n" + kLineBodyText;

// Painted flag 1, slots 0 and 9 used (bytes 0x80 and 0x40, then 30 zeros), and
// a container with one 2 x 1 region layer: one run of 2 pixels of region 0,
// coloured 7, with no linked regions.
const std::string kFilBinary = s("@QOR-BIN:100\n3\n\x80", 16) + "\x82" + s("\xff\x80\x40", 3) + std::string(30, '\0') +
                               "#" + s("\x80\xa5\x02", 3) + "RegionLyrContainer" + "#" + s("\x82\xb6", 2) +
                               "RegionLayer" + s("\x84\x82\x80\x84\xf4\x02\x00", 7) + "#" + s("\x84\xa9\x02", 3) +
                               "DrawRegionLColourMap" + s("\x80\x82\xf2\x07\x80\x80\xf0", 7) + "}}" +
                               s("\x80", 1) + "}";

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the bytes can be read back as soon as this returns. The folder must already exist,
// and a failed write is not reported.
void put_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}


// Gives the text an alert about this drawing is expected to carry. It is built from the drawing's
// key, not from the path as passed, so alerts can be counted by comparing whole texts.
std::string missing_drawing_text(const QORString& path) {
    return QORMessage("drawpal/MissingDrawing", MessageText(QORString(drawing_key_for_path(path).bytes()))).text.c_str();
}
}  // namespace

// Reads files that no writer in this program produced, so an error shared by writer and reader
// cannot hide. The binary and text line members must give identical answers.
TEST(PaintedDrawing, HeaderBytesOfHandLaidMembersRead) {
    ChangeManager history(1);
    for (const auto& [name, lin] : {std::pair{"binary", kLinBinary}, std::pair{"text", kLinText}}) {
        test_dirs::Drawing dir("H");
        put_file(member_file(dir.path, ".lin"), lin);
        Drawing d(new QORFileReference(dir.path, 0, false), &history);
        ASSERT_TRUE(d.load_line_layer()) << name;
        EXPECT_EQ(d.line_header()[0], 7) << name;
        EXPECT_EQ(d.line_header()[1], 200) << name;
        EXPECT_EQ(d.line_layer()->line_row(1)->line_spans(), (std::vector<std::pair<int, int>>{{1, 2}})) << name;
    }
    test_dirs::Drawing dir("H");
    put_file(member_file(dir.path, ".fil"), kFilBinary);
    Drawing d(new QORFileReference(dir.path, 0, false), &history);
    std::vector<int> used;
    for (int slot = 0; slot < 256; ++slot)
        if (d.model_slot_used(slot)) used.push_back(slot);
    // Slot 9 can only come from the header: the single region has colour 7, which belongs to slot
    // 0. An answer worked out from the layers would list slot 0 alone.
    EXPECT_EQ(used, (std::vector<int>{0, 9})) << "from the header, before the layers are read";
    EXPECT_TRUE(d.inq_painted());
    ASSERT_TRUE(d.load_fill_layers());
    // The header's bytes are still there after loading. Recomputing them from the colour 7 would
    // have cleared the second one.
    EXPECT_EQ(d.used_model_slots()[0], 0x80);
    EXPECT_EQ(d.used_model_slots()[1], 0x40);
    ASSERT_TRUE(d.has_fill_layer(0));
    EXPECT_EQ(d.fill_layer(0)->colour_of(0), 7);
}

// Checks both forms of the header: saving must write single bytes, and a file whose header holds
// integers must still be read correctly and without an alert.
TEST(PaintedDrawing, HeaderBytesAreStoredAsBytesAndEarlierIntegerHeadersStillRead) {
    test_dirs::Drawing dir("B");
    ChangeManager history(1);
    ASSERT_TRUE(full_drawing(dir.path, history)->save());
    // The default line header 180, 254 and the slots 0, 1 and 9 (bytes 0xc0, 0x40).
    EXPECT_NE(bytes_of(member_file(dir.path, ".lin")).find(s("\xff\xb4\xff\xfe#", 5)), std::string::npos);
    // Slots 0 and 1 make 0x80 + 0x40 = 0xc0, which is written behind the escape, while slot 9
    // makes 0x40, which is written plain. The remaining 30 bytes are zero.
    EXPECT_NE(bytes_of(member_file(dir.path, ".fil")).find(s("\xff\xc0\x40", 3) + std::string(30, '\0') + "#"),
              std::string::npos);

    // Our earlier writer stored the same fields as integers.
    test_dirs::Drawing old("O");
    auto line = std::make_unique<DrawOneBitRLERunArray>(4, 3, 0);
    line->line_row(1)->paint_span(1, 2, 1, &rle_replace);
    put_member(old.path, ".lin", 161, [&](QOROStream& o) {
        o << 180 << 254;
        o << static_cast<const QORObject*>(line.get());
    });
    const auto layers = fills(0x905, 0x107);
    put_member(old.path, ".fil", 161, [&](QOROStream& o) {
        o << 1;
        // Names slot 9 only, although the layers written below also use slots 1 and 0. The
        // mismatch is deliberate: model_slot_used(1) must be false, which shows that the header
        // answers and not the colours.
        for (int i = 0; i < 32; ++i) o << (i == 1 ? 0x40 : 0);
        o << static_cast<const QORObject*>(layers.get());
    });
    RecordingAlerts alerts;
    // Declared after alerts and so destroyed before it, which keeps the installed handler from
    // outliving the object it points to.
    ScopedAlertHandler scope(&alerts);
    Drawing d(new QORFileReference(old.path, 0, false), &history);
    EXPECT_TRUE(d.model_slot_used(9));
    EXPECT_FALSE(d.model_slot_used(1));
    EXPECT_TRUE(d.inq_painted());
    ASSERT_TRUE(d.load_line_layer());
    EXPECT_EQ(d.line_header()[0], 180);
    EXPECT_EQ(d.line_header()[1], 254);
    ASSERT_TRUE(d.load_fill_layers());
    EXPECT_EQ(d.fill_layer(0)->colour_of(1), 0x107);
    EXPECT_TRUE(alerts.texts.empty());
}

// Tries seven queries against five kinds of damage, 35 cases in all, each on its own copy of one
// good drawing. The rule under test: a member that is absent is no error, one that is present but
// unreadable is reported exactly once.
TEST(PaintedDrawing, MembersThatCannotBeReadAreReported) {
    ChangeManager history(1);
    struct Member {
        const char* ext;
        bool header_only;  // the query reads no more than the member's first fields
        std::function<bool(Drawing&)> query;  // false when the member did not load
    };
    // The .inf query compares the resolution with 120 instead of testing for null only, so an
    // alignment with other contents does not pass as loaded. The .fil member appears three times
    // because its header can be read without its layers.
    const std::vector<Member> members = {
        {".lin", false, [](Drawing& d) { return d.load_line_layer(); }},
        {".fil", false, [](Drawing& d) { return d.load_fill_layers(); }},
        {".fil", true, [](Drawing& d) { return d.model_slot_used(9); }},
        {".fil", true, [](Drawing& d) { return d.inq_painted(); }},
        {".gra", false, [](Drawing& d) { return d.level_image(0, 0) != nullptr; }},
        {".inf", false, [](Drawing& d) { return d.inq_alignment() && d.inq_alignment()->dpi() == 120; }},
        {".cmm", false, [](Drawing& d) { return d.load_colour_model_map() != nullptr; }},
    };
    // Saved once and used only as the source of copies, so damage done in one case cannot reach
    // the next.
    test_dirs::Drawing sound("S");
    ASSERT_TRUE(full_drawing(sound.path, history)->save());
    const std::string sound_dir = member_file(sound.path, nullptr);
    enum Damage { kDeleted, kEmpty, kOneByte, kHalf, kOtherObject };
    for (const Member& m : members) {
        for (Damage damage : {kDeleted, kEmpty, kOneByte, kHalf, kOtherObject}) {
            test_dirs::Drawing dir("D");
            const std::string stem = member_file(dir.path, nullptr);
            // Both paths are cut at the last slash to get the folders. Existing files are
            // overwritten so that the copy also works when the target folder is already there.
            std::filesystem::copy(sound_dir.substr(0, sound_dir.rfind('/')), stem.substr(0, stem.rfind('/')),
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
            const std::string file = member_file(dir.path, m.ext);
            const std::string whole = bytes_of(file);
            // Guards the cases below: cutting a missing or empty member to one byte or to half
            // would damage nothing, and the case would test something else.
            ASSERT_FALSE(whole.empty()) << m.ext;
            if (damage == kDeleted) std::filesystem::remove(file);
            if (damage == kEmpty) put_file(file, "");
            if (damage == kOneByte) put_file(file, whole.substr(0, 1));
            if (damage == kHalf) put_file(file, whole.substr(0, whole.size() / 2));
            // A well-formed stream holding an object of the wrong class. A colour map serves for
            // every member but .cmm, where it would be the right class, so a line layer takes its
            // place. No header fields are written before it.
            if (damage == kOtherObject) {
                const ColModMap other;
                const auto line = std::make_unique<DrawOneBitRLERunArray>(2, 2, 0);
                const QORObject* ob = std::string(m.ext) == ".cmm" ? static_cast<const QORObject*>(line.get()) : &other;
                put_member(dir.path, m.ext, 161, [&](QOROStream& o) { o << ob; });
            }
            const std::string what = std::string(m.ext) + " damage " + std::to_string(damage);
            RecordingAlerts alerts;
            ScopedAlertHandler scope(&alerts);
            testing::internal::CaptureStderr();
            Drawing d(new QORFileReference(dir.path, 0, false), &history);
            const bool loaded = m.query(d);
            // The second query on the same drawing is what checks that the failure is remembered:
            // without that memory the count below would be 2.
            m.query(d);
            // The text is dropped; the capture only keeps expected warnings out of the test log.
            // It has to end here, before the continue, or the next round could not start its own.
            testing::internal::GetCapturedStderr();
            const int reports = alerts.count(missing_drawing_text(dir.path));
            // Half a .fil file still contains the complete header, so queries that stop there
            // succeed and their result is not checked for failure. For a deleted member only the
            // absence of a report matters.
            if (damage == kDeleted || (damage == kHalf && m.header_only)) {
                EXPECT_EQ(reports, 0) << what << ": an absent member, or one whose damage lies beyond what is read";
                continue;
            }
            EXPECT_FALSE(loaded) << what;
            EXPECT_EQ(reports, 1) << what << ": reported once however often it is asked for";
        }
    }
}

// One member is blocked while two have changes. The save must report failure, write the one it
// can, and leave the other marked so that a plain second save() completes the work.
TEST(PaintedDrawing, FailedSaveKeepsTheFileAndTheChange) {
    test_dirs::Drawing dir("F");
    ChangeManager history(1);
    auto d = full_drawing(dir.path, history);
    ASSERT_TRUE(d->save());
    const std::string inf = bytes_of(member_file(dir.path, ".inf"));
    // A member that cannot be replaced: its name is taken by a directory.
    const std::string fil = member_file(dir.path, ".fil");
    std::filesystem::remove(fil);
    std::filesystem::create_directory(fil);
    d->fill_layers()->set_dirty(true);
    // Gives the information a change of its own, so that its file must differ after the failed
    // save if save() goes on past the blocked member.
    d->inq_info()->set_size(5, 3);
    EXPECT_FALSE(d->save());
    EXPECT_TRUE(d->fill_layers()->is_dirty()) << "what was not written stays to be written";
    EXPECT_TRUE(d->has_changes());
    EXPECT_NE(bytes_of(member_file(dir.path, ".inf")), inf) << "the other members are still written";
    std::filesystem::remove(fil);
    // Nothing is marked as changed again before this call. It can write the fill only because the
    // failed attempt left its mark in place.
    EXPECT_TRUE(d->save());
    Drawing back(new QORFileReference(dir.path, 0, false), &history);
    EXPECT_EQ(back.inq_width(), 5);
    EXPECT_TRUE(back.load_fill_layers());
}

// Unloading may drop only what can be read back from disk. Three states are tried: clean members,
// a changed fill, and a grey layer that was not saved anywhere.
TEST(PaintedDrawing, UnloadKeepsWhatIsChanged) {
    test_dirs::Drawing dir("U");
    ChangeManager history(1);
    ASSERT_TRUE(full_drawing(dir.path, history)->save());
    Drawing d(new QORFileReference(dir.path, 0, false), &history);
    d.load_all();
    ASSERT_TRUE(d.load_grayscale(0, 0));
    EXPECT_TRUE(d.inq_unloadable());
    d.unload();
    EXPECT_EQ(d.best_level(0, 0), -1) << "clean grey levels go";
    // The fill layers are gone at this point, so the answer cannot come from layers in memory.
    EXPECT_TRUE(d.inq_painted()) << "the painted state is remembered";
    EXPECT_FALSE(d.fill_layers());

    ASSERT_TRUE(d.load_fill_layers());
    d.fill_layers()->set_dirty(true);
    // Even the stronger unload has to keep the changed fill, while the grey layers beside it are
    // clean and go.
    d.unload_all();
    EXPECT_TRUE(d.fill_layers()) << "a dirty fill stays";
    EXPECT_EQ(d.grayscale_count(), 0);

    // A drawing made in memory keeps its grey layer: it exists nowhere else.
    auto fresh = full_drawing(QORString((dir.folder.dir + "/new").c_str()), history);
    fresh->unload_all();
    ASSERT_EQ(fresh->grayscale_count(), 1);
    EXPECT_EQ(gray_of(*fresh->grayscale(0)->level(0)), kGrey);
}

// A view can be had for a layer that does not exist. The folder holds a grey layer and nothing
// else, so both views have to fall back on defaults.
TEST(PaintedDrawing, ViewsOfMissingLayersAnswerTheirDefaults) {
    test_dirs::Drawing dir("V");
    ChangeManager history(1);
    {
        Drawing maker(new QORFileReference(dir.path, 0, false), &history);
        maker.set_own_grayscale(std::make_unique<GrayscaleHandle>(grey_of(kGrey), nullptr));
        ASSERT_TRUE(maker.save());
    }
    testing::internal::CaptureStderr();
    Drawing d(new QORFileReference(dir.path, 0, false), &history);
    const auto paint = d.layer_view(0);
    const auto ink = d.layer_view(1);
    testing::internal::GetCapturedStderr();
    // With neither fill nor information on disk, 4 x 3 can only come from the grey layer.
    EXPECT_EQ(paint->width(), 4);
    EXPECT_EQ(paint->height(), 3);
    // The defaults differ: an absent fill answers slot 0 and an absent line layer slot 255.
    EXPECT_EQ(paint->attribute_at(IntVector2(0, 0)).slot(), 0);
    EXPECT_EQ(ink->attribute_at(IntVector2(0, 0)).slot(), 255);

    auto full = full_drawing(dir.path, history);
    const auto view = full->layer_view(0);
    EXPECT_TRUE(view->colour_rect(nullptr, 5).is_empty()) << "no models, no colour rectangle";
    // x 3 lies in the right half, which is region 1 in every row.
    EXPECT_EQ(view->region_at(IntVector2(3, 1)), 1);
}

// The drawing is moved before the test has asked it for any member, so everything found at the new
// path must have been fetched from the old one on the way.
TEST(PaintedDrawing, RelocatedDrawingIsWrittenWholeAtItsNewPath) {
    test_dirs::Drawing dir("R");
    ChangeManager history(1);
    ASSERT_TRUE(full_drawing(dir.path, history)->save());
    Drawing d(new QORFileReference(dir.path, 0, false), &history);
    d.relocate(dir.path);
    EXPECT_FALSE(d.has_changes()) << "its own path changes nothing";
    // The folder "moved" does not exist yet, so saving has to create it.
    const QORString moved((dir.folder.dir + "/moved/B").c_str());
    d.relocate(moved);
    EXPECT_TRUE(d.has_changes());
    ASSERT_TRUE(d.save());
    // bytes_of() gives an empty string for a missing file, so this one check covers both absent
    // and empty members.
    for (const char* ext : {".inf", ".fil", ".lin", ".gra", ".cmm", ".mkp"})
        EXPECT_EQ(bytes_of(member_file(moved, ext)).empty(), false) << ext;
    Drawing back(new QORFileReference(moved, 0, false), &history);
    ASSERT_TRUE(back.load_grayscale(0, 0));
    EXPECT_EQ(gray_of(*back.grayscale(0)->level(0)), kGrey);
    EXPECT_EQ(back.inq_notes()->notes().count(), 1);
}

// Erases in two steps: first line and fill alone, then the rest that the drawing owns. After each
// step the test looks both for what must be gone and for what must remain.
TEST(PaintedDrawing, ErasingRemovesOnlyItsMembers) {
    test_dirs::Drawing dir("E");
    ChangeManager history(1);
    ASSERT_TRUE(full_drawing(dir.path, history)->save());
    Drawing d(new QORFileReference(dir.path, 0, false), &history);
    EXPECT_TRUE(d.clear_line_and_fill());
    EXPECT_FALSE(std::filesystem::exists(member_file(dir.path, ".fil")));
    EXPECT_FALSE(std::filesystem::exists(member_file(dir.path, ".lin")));
    EXPECT_TRUE(std::filesystem::exists(member_file(dir.path, ".gra")));
    EXPECT_FALSE(d.inq_fill_exists());
    EXPECT_TRUE(d.erase());
    for (const char* ext : {".gra", ".inf"}) EXPECT_FALSE(std::filesystem::exists(member_file(dir.path, ext))) << ext;
    EXPECT_TRUE(std::filesystem::exists(member_file(dir.path, ".cmm"))) << "members it does not own stay";
}

namespace {
// Collects the runs a layer walk hands out, in order. The callbacks are static because the scalers
// take plain function pointers; they find their Runs through s.renderer, where the test has put
// its address. The casts must mirror those made when the scaler is built.
struct Runs {
    std::vector<std::tuple<int, int, int, int>> seen;  // row, x0, x1, code
    static void flat(FlatSpanScaler& s, int x0, int x1, int row, int code) {
        static_cast<Runs*>(static_cast<void*>(s.renderer))->seen.emplace_back(row, x0, x1, code);
    }
    // Packs two values into one number: code 3 with grey 10 gives 3010. Grey stays below 1000, so
    // both parts can be read back.
    static void constant(GreySpanScaler& s, int x0, int x1, int row, int grey, int code) {
        static_cast<Runs*>(static_cast<void*>(s.renderer))->seen.emplace_back(row, x0, x1, code * 1000 + grey);
    }
    // A run of differing greys is recorded by its first value only. The 10 and 20 of row 0 appear
    // as the single entry 3010 for x 0 to 1.
    static void literal(GreySpanScaler& s, int x0, int x1, int row, const std::uint8_t* g, int code) {
        static_cast<Runs*>(static_cast<void*>(s.renderer))->seen.emplace_back(row, x0, x1, code * 1000 + g[0]);
    }
};
}  // namespace

// Walks fill, line and grey layers without scaling, so the recorded x values are the drawing's own
// pixels. Both ends of a run are included.
TEST(PaintedDrawing, RendererWalksTheRealLayers) {
    test_dirs::Drawing dir("W");
    ChangeManager history(1);
    auto d = full_drawing(dir.path, history, 6, 0x107);
    const IntRect all(3, 0, 0, 4);
    Runs fill;
    FlatSpanScaler fs(RatioTransform(), all, IntVector2(4, 3), false, &Runs::flat,
                      static_cast<DrawingRenderer*>(static_cast<void*>(&fill)));
    d->walk_fill(0, fs);
    // Two runs per row, one for each half, carrying the region colours 6 and 0x107 as their codes.
    EXPECT_EQ(fill.seen, (std::vector<std::tuple<int, int, int, int>>{
                             {0, 0, 1, 6}, {0, 2, 3, 0x107}, {1, 0, 1, 6}, {1, 2, 3, 0x107}, {2, 0, 1, 6}, {2, 2, 3, 0x107}}));
    Runs matte;
    FlatSpanScaler ms(RatioTransform(), all, IntVector2(4, 3), false, &Runs::flat,
                      static_cast<DrawingRenderer*>(static_cast<void*>(&matte)));
    d->walk_matte(0, ms);
    // Only row 1 has line pixels, so rows 0 and 2 produce no call at all.
    EXPECT_EQ(matte.seen, (std::vector<std::tuple<int, int, int, int>>{{1, 1, 2, 0}}));

    // Grey layer 0 through fill layer 1 (colour 3 everywhere); white is no ink.
    Runs grey;
    GreySpanScaler gs(RatioTransform(), all, IntVector2(4, 3), false, &Runs::constant, &Runs::literal,
                      static_cast<DrawingRenderer*>(static_cast<void*>(&grey)), 0, 0, nullptr);
    d->render_grey(0, gs, 0, nullptr, false);
    // The blanks split the runs: row 1 starts at x 1 after its 255 and runs through 30, 30, 40,
    // recorded by its first value 30. Row 2 breaks at x 1 into 50 alone and 60, 70.
    EXPECT_EQ(grey.seen, (std::vector<std::tuple<int, int, int, int>>{
                             {0, 0, 1, 3010}, {1, 1, 3, 3030}, {2, 0, 0, 3050}, {2, 2, 3, 3060}}));
    EXPECT_EQ(d->grey_layer_count(), 1);
    EXPECT_EQ(d->fill_layer_count(), 2);
    const auto used = d->used_colours();
    EXPECT_TRUE(used->contains(6));
    EXPECT_TRUE(used->contains(3));
}

// Goes the way of the program's own callers: path to id, id to locked drawing, then unlock and
// release in the reverse order. An absent drawing must give -1 and one alert.
TEST(PaintedDrawing, ProviderOpensRealDrawings) {
    test_dirs::Drawing dir("P");
    ChangeManager history(1);
    // Clears a maker that another test may have set; the dynamic_cast below then proves that the
    // provider made a real Drawing.
    set_drawing_maker(nullptr);
    ASSERT_TRUE(full_drawing(dir.path, history)->save());
    const int id = drawing_id_for_path(dir.path, 0);
    ASSERT_GE(id, 0);
    auto* d = dynamic_cast<Drawing*>(lock_drawing(id));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width(), 4);
    EXPECT_EQ(d->alignment_resolution(), 120);
    unlock_drawing(id);
    release_drawing_path(dir.path);

    struct Quiet : AlertHandler {
        int shown = 0;
        int show(const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*,
                 const QORMessage*) override {
            return ++shown;
        }
    } alerts;
    ScopedAlertHandler scope(&alerts);
    const QORString absent((dir.folder.dir + "/absent").c_str());
    EXPECT_EQ(drawing_id_for_path(absent, 0), -1);
    EXPECT_EQ(alerts.shown, 1);
    release_drawing_path(absent);
}

// An old registration member has no transform, so the reader has to compute one from the
// alignments of both drawings. B is therefore saved with a different resolution and origin than A:
// with equal ones a mistake in the order or direction could go unnoticed.
TEST(PaintedDrawing, OldRegistrationTransformsComeFromTheAlignments) {
    test_dirs::Drawing dir("A");
    ChangeManager history(1);
    ASSERT_TRUE(full_drawing(dir.path, history)->save());
    const QORString other((dir.folder.dir + "/B").c_str());
    {
        auto b = full_drawing(other, history);
        b->set_alignment(BitmapAlignment(60, Vector2(10, 20), "b", 0, 0, 0));
        ASSERT_TRUE(b->save());
    }
    // A member of version 114: no transform of its own, and a path whose
    // extension the reader turns into ".gra".
    const Vector2 offset(3, 4);
    const QORString old_path((dir.folder.dir + "/B.tlc").c_str());
    roundtrip::Record elem(DrawRegInfoElem::descriptor(), [&](QOROStream& o) {
        o << static_cast<const QORObject*>(&old_path) << 1 << static_cast<const QORObject*>(&offset);
    });
    // The outer record writes elem by address while its own body runs, so elem, old_path and
    // offset must stay alive until write_object() below is done.
    roundtrip::Record reg(DrawRegInfo::descriptor(), [&](QOROStream& o) {
        o << 1 << 1 << 1 << static_cast<const QORObject*>(&elem);
        o << 1 << 0;
    });
    std::ofstream(member_file(dir.path, ".reg"), std::ios::binary) << roundtrip::write_object(true, &reg, 114);

    Drawing d(new QORFileReference(dir.path, 0, false), &history);
    DrawRegInfo* info = d.inq_reg_info();
    ASSERT_TRUE(info);
    ASSERT_EQ(info->count(), 1);
    EXPECT_EQ(info->path_at(0), QORString((dir.folder.dir + "/B.gra").c_str()));
    EXPECT_EQ(info->path_at(1), QORString("")) << "no index out of range names a file";
    // The first matrix belongs to this drawing and the second to the linked one, each in the
    // opposite direction. Their order matters, as matrix products do not commute.
    Matrix33 expected = multiply(BitmapAlignment(120, Vector2(3, 4), "scan", 0, 0, 0).matrix(true),
                                 BitmapAlignment(60, Vector2(10, 20), "b", 0, 0, 0).matrix(false));
    // Half a pixel is added to both shift terms, the third column of the first two rows.
    expected.elem(0, 2) += 0.5;
    expected.elem(1, 2) += 0.5;
    EXPECT_TRUE(info->element_at(0)->transform().equals_within(expected, 1e-9));
    // Rules out a transform left at its default, which would mean that nothing was computed.
    EXPECT_FALSE(info->element_at(0)->transform().equals_within(Matrix33(), 1e-9));
    // The computed transform alone makes the drawing count as changed, so that save() writes it
    // and the next reader finds it ready.
    EXPECT_TRUE(d.has_changes());
    ASSERT_TRUE(d.save());
    Drawing back(new QORFileReference(dir.path, 0, false), &history);
    ASSERT_TRUE(back.inq_reg_info());
    EXPECT_TRUE(back.inq_reg_info()->element_at(0)->transform().equals_within(expected, 1e-9))
        << "recomputed transforms are saved in the newest form";
}

// Links one drawing to another in two placements. The link counts as a grey layer in both, but its
// pixels are found only for the unturned one, since no file was made for the quarter turn.
TEST(PaintedDrawing, RegistrationLinksBringTheLinkedGreyLayers) {
    set_drawing_maker(nullptr);
    test_dirs::Drawing dir("A");
    ChangeManager history(1);
    const QORString other((dir.folder.dir + "/B").c_str());
    ASSERT_TRUE(full_drawing(other, history)->save());
    struct Case {
        const char* name;
        Matrix33 placement;
        bool found;
    } cases[] = {
        {"as drawn: the linked drawing's own grey layer", Matrix33(), true},
        {"turned, with no member made for the turn", Matrix33(0, -1, 0, 1, 0, 0, 0, 0, 1), false},
    };
    for (const Case& c : cases) {
        auto d = full_drawing(dir.path, history);
        // The array is given the address of the drawing's own file reference, so the drawing has
        // to exist first. It is then handed to that same drawing.
        auto links = std::make_unique<RegInfoArray>(&d->file_reference());
        ASSERT_TRUE(links->add_entry(QORFileReference(QORString((dir.folder.dir + "/B.drw").c_str())), false,
                                     c.placement, nullptr, -1));
        // Starts before the links are handed over, because the search for the linked file may
        // happen there or in the count that follows.
        testing::internal::CaptureStderr();
        d->set_reg_array(std::move(links));
        EXPECT_EQ(d->grey_layer_count(), 2) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d->grayscale(1) != nullptr, c.found) << c.name;
        // The whole line is compared, file name included. It must appear for the turned placement
        // and must be absent for the other.
        const std::string warning = "Warning: The reg-to file '" + dir.folder.dir +
                                    "/B.drw/drawx1.gra' is referenced but could not be found.\n";
        EXPECT_EQ(err.find(warning) != std::string::npos, !c.found) << c.name << ": " << err;
        ASSERT_TRUE(d->save());
        EXPECT_TRUE(std::filesystem::exists(member_file(dir.path, ".rgi"))) << c.name;
    }
}

// The damage sits in the linked drawing, not in the one being opened. The alert has to name the
// linked one, or the user would look for the fault in the wrong place.
TEST(PaintedDrawing, ADamagedLinkedGreyLayerIsReportedAsItsDrawing) {
    test_dirs::Drawing dir("A");
    ChangeManager history(1);
    const QORString other((dir.folder.dir + "/B").c_str());
    ASSERT_TRUE(full_drawing(other, history)->save());
    put_file(member_file(other, ".gra"), "@");
    auto d = full_drawing(dir.path, history);
    auto links = std::make_unique<RegInfoArray>(&d->file_reference());
    ASSERT_TRUE(links->add_entry(QORFileReference(QORString((dir.folder.dir + "/B.drw").c_str())), false, Matrix33(),
                                 nullptr, -1));
    RecordingAlerts alerts;
    ScopedAlertHandler scope(&alerts);
    d->set_reg_array(std::move(links));
    // The damaged link is still counted; only its image is missing.
    EXPECT_EQ(d->grey_layer_count(), 2);
    EXPECT_EQ(d->level_image(0, 1), nullptr);
    // Each drawing that reads B reports it: the linking one, and B itself when
    // its size is taken for the placement.
    ASSERT_FALSE(alerts.texts.empty());
    for (const std::string& t : alerts.texts) EXPECT_EQ(t, missing_drawing_text(other));
}
