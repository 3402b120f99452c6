// The image sources: raster image nodes made through a stub chooser over real
// TIFF files in a scene, drawn through the graph; colour cards filling with
// their track's colour.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "AffineTestSupport.h"
#include "CDataImage.h"
#include "CNodeAffineNodes.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeRasterImage.h"
#include "CNodeScreen.h"
#include "ColourSubColumn.h"
#include "Column.h"
#include "ImageDataTestNodes.h"
#include "ImageLibTestSupport.h"
#include "ImageNodeLibrary.h"
#include "KeyCell.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "QORScene.h"
#include "QORStringSet.h"
#include "RasterImageChooser.h"
#include "RasterSeqSubColumn.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "TiledPixmapMipmap.h"
#include "XSheet.h"

namespace {

// Answers the node factory's questions without a dialog: a test sets files, makes a node, then
// reads back what was asked. offer_lengthen records its arguments and leaves the sheet alone, so
// the scene keeps its length.
class StubChooser : public RasterImageChooser {
public:
    std::vector<QORString> choose_files(const QORStringSet& extensions, bool several) override {
        offered = extensions;
        asked_for_several = several;
        return files;
    }
    void offer_lengthen(XSheet& sheet, int last_frame, int beyond) override {
        lengthen_sheet = &sheet;
        lengthen_last = last_frame;
        lengthen_beyond = beyond;
    }
    std::vector<QORString> files;
    QORStringSet offered;
    bool asked_for_several = false;
    XSheet* lengthen_sheet = nullptr;
    int lengthen_last = 0;
    // The number of chosen files past the scene's end, not of frames: in a ten-frame scene a
    // single file numbered 30 gives 1, and files 1 to 12 give 2.
    int lengthen_beyond = 0;
};

// Members are destroyed in reverse order, so the scene and its nodes go before the chooser, and
// the folder with the image files goes last.
class RasterImageTest : public testing::Test {
protected:
    void SetUp() override {
        image_nodes_start_up();
        RasterImageChooser::install(&chooser);
        scene.graph()->stop_type_checking();
        // Ten frames is the length that the lengthening cases are measured against.
        scene.xsheet()->adopt_frame_count(10);
    }
    // The installed pointer is shared by the whole process and points into this fixture, so it is
    // cleared before the chooser member is destroyed.
    void TearDown() override { RasterImageChooser::install(nullptr); }

    // A w x h RGBA TIFF whose pixel (x, y) is (base + x, base + 10 y, 7, 255).
    std::string write_image(const std::string& leaf, int w, int h, int base) {
        QORPixmap p(w, h, QORPixmap::RGBA8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* q = p.pixel_address(x, y);
                // The cast would wrap past 255. The largest values used come from base 200 in a 4
                // x 2 image: 203 across and 210 down.
                q[0] = static_cast<unsigned char>(base + x);
                q[1] = static_cast<unsigned char>(base + 10 * y);
                q[2] = 7;
                q[3] = 255;
            }
        const std::string path = folder.file(leaf);
        // An ASSERT would not compile here, because the function returns a value; a failed write
        // is recorded and the path is still returned.
        EXPECT_TRUE(p.write_file(path.c_str(), 0, 0.0, 0));
        return path;
    }
    // Made through the menu's factory with the chooser's files, in the scene.
    CNodeRasterImage* make_node(std::vector<QORString> files, std::vector<int>* placed = nullptr) {
        // Must be set before make_node, which asks the installed chooser for the files while it
        // runs.
        chooser.files = std::move(files);
        unsigned char result = 1;
        auto* n = static_cast<CNodeRasterImage*>(CNodeRasterImage::node_descriptor()->make_node(scene.graph(), &result));
        // An empty choice makes no node, so callers that expect one must check for null.
        if (n == nullptr) return nullptr;
        // The keys are read before the node joins the graph, so they show what the factory placed.
        if (placed != nullptr) *placed = key_frames(*n);
        n->add_to_graph(scene.graph());
        return n;
    }
    // Follows the key links from the first key, so frames come out in the track's own order. The
    // node must have a sequence, which a copied old-layout node does not.
    std::vector<int> key_frames(CNodeRasterImage& n) {
        std::vector<int> frames;
        for (KeyCell* k = n.sequence()->first_key_cell(); k != nullptr; k = k->next_key()) frames.push_back(k->frame());
        return frames;
    }

    TempFolder folder;
    StubChooser chooser;
    QORScene scene;
};

// The node's result for the region under the matrix at the frame.
std::unique_ptr<QORPixmap> render(CNode* node, int frame, const Matrix44& m, const IntRect& region) {
    CNodeEvaluation e(kDataImage, node, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return nullptr;
    // The frame, matrix and region make up the request and have to be set before prepare; generate
    // then draws for that request.
    d->set_transform(frame, false, false, 0, m, BoundIntRect(region));
    e.prepare();
    e.generate(nullptr);
    // The image is taken out of the result data while the evaluation still exists, and the caller
    // owns it from then on. When nothing was drawn the pointer is null, which the tests check for.
    return std::unique_ptr<QORPixmap>(d->take_image());
}

// Widens the samples to int so a failed comparison prints numbers, not characters. It reads one
// byte per sample, so it suits 8-bit pixmaps only.
std::vector<int> at(const QORPixmap& p, int x, int y) {
    const unsigned char* q = p.pixel_address(x, y);
    return std::vector<int>(q, q + p.samples_per_pixel());
}

// The offsets sit in the last column of a row-by-row matrix: translation(10, 0) takes (1, 1) to
// (11, 1).
Matrix44 translation(double x, double y) { return Matrix44(Matrix33(1, 0, x, 0, 1, y, 0, 0, 1)); }

}  // namespace

// Looks each class up by name and expects the very descriptor object the class hands out, then
// checks the values the menu and the graph get from it.
TEST(RasterImageRegistration, RegistersTheSourcesInTheImageCategory) {
    image_nodes_start_up();
    struct Row {
        CNodeDescriptor* d;
        const char* name;
        const char* base;
        int version;
        const char* menu;
    } rows[] = {
        {CNodeRasterImage::node_descriptor(), "CNodeRasterImage", "DWNode", 156, "BG/OL"},
        {CNodeScreen::node_descriptor(), "CNodeScreen", "CNodeScreenBase", -1, "Color Card"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // An ASSERT, since the lines below dereference the descriptor; it ends the whole test, not
        // just this row.
        ASSERT_NE(r.d, nullptr);
        EXPECT_EQ(ClassManager::instance()->inq_descriptor(r.name), r.d);
        EXPECT_EQ(r.d->base_name(), QORString(r.base));
        // The -1 in the colour card's row means that its version is not compared.
        if (r.version > 0) {
            EXPECT_EQ(r.d->version(), r.version);
        }
        EXPECT_EQ(r.d->menu_name(), QORString(r.menu));
        EXPECT_EQ(r.d->category(), 30);
        EXPECT_FALSE(r.d->hidden());
        EXPECT_EQ(r.d->input_count(), 0);
        EXPECT_EQ(r.d->output_count(), 1);
        EXPECT_EQ(r.d->common_type(), kDataImage);
    }
    // The base class has no row of its own; looking it up by name completes the chain CNodeScreen,
    // CNodeScreenBase, DWNode.
    ClassDescriptor* base = ClassManager::instance()->inq_descriptor("CNodeScreenBase");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->base_name(), QORString("DWNode"));
    EXPECT_TRUE(CNodeScreen().is_a("CNodeScreenBase"));

    // The colour card comes with its colour track.
    unsigned char result = 1;
    // Made without a graph, so the unique_ptr is the card's owner.
    std::unique_ptr<CNode> card(CNodeScreen::node_descriptor()->make_node(nullptr, &result));
    auto* screen = dynamic_cast<CNodeScreen*>(card.get());
    ASSERT_NE(screen, nullptr);
    auto* track = dynamic_cast<ColourSubColumn*>(screen->first_sub_column());
    ASSERT_NE(track, nullptr);
    EXPECT_STREQ(track->name()->c_str(), "Color");
}

// Digits at the very end win, so "a12b0003" gives 3 and not 12. Failing that, a word, spaces and a
// number with an optional sign are read, so "take -3x" gives -3. Anything else gives 0.
TEST(RasterImageFrameNumber, ReadsTheTrailingDigitsElseTheNumberAfterAWord) {
    struct Case {
        const char* leaf;
        int number;
    } cases[] = {
        {"shot_0007", 7}, {"a12b0003", 3}, {"0042", 42}, {"take 12x", 12}, {"take  +5x", 5},
        {"take -3x", -3}, {"plain", 0}, {"", 0}, {"word ", 0},
        // Longer than an int: no number rather than an overflow.
        {"shot_99999999999999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CNodeRasterImage::frame_number_of(c.leaf), c.number) << c.leaf;
    // A long name is read safely.
    const std::string long_word(100000, 'x');
    // The trailing "y" rules out the digits-at-the-end reading, so the search has to pass the
    // whole 100000-letter word to reach the 9.
    EXPECT_EQ(CNodeRasterImage::frame_number_of(long_word + " 9y"), 9);
}

TEST_F(RasterImageTest, OffersTheReadersAndTileStoreExtensionsAndSeqOnce) {
    EXPECT_EQ(make_node({}), nullptr);  // a cancelled choice makes nothing
    // The chooser has been asked even though nothing was chosen, so its record of the offered
    // extensions is filled in.
    EXPECT_TRUE(chooser.asked_for_several);
    const QORStringSet& offered = chooser.offered;
    for (const char* ext : readable_extensions()) EXPECT_TRUE(offered.contains(ext)) << ext;
    const QORStringSet& tiles = TiledPixmapMipmap::tile_store_extensions();
    for (int i = 0; i < tiles.count(); ++i) EXPECT_TRUE(offered.contains(tiles.at(i))) << tiles.at(i);
    EXPECT_TRUE(offered.contains("seq"));
    // Compares each pair once; an extension known to both a reader and the tile stores would fail
    // here if it were listed twice.
    for (int i = 0; i < offered.count(); ++i)
        for (int j = i + 1; j < offered.count(); ++j) EXPECT_STRNE(offered.at(i), offered.at(j));

    RasterImageChooser::install(nullptr);
    // A file is set so that the null result can only come from the missing chooser, not from an
    // empty choice.
    chooser.files = {"/x/a0001.tif"};
    unsigned char result = 1;
    EXPECT_EQ(CNodeRasterImage::node_descriptor()->make_node(scene.graph(), &result), nullptr) << "no chooser";
}

// A lone file goes to frame 1 whatever its number. Several go to their own numbers as long as
// these move forward: for 3, 1, 2 the first takes frame 3, and 1 and 2, which would step back,
// take 4 and 5. Files without numbers follow on from frame 1.
TEST_F(RasterImageTest, NamesTheColumnAndPlacesTheChosenFiles) {
    struct Case {
        const char* what;
        std::vector<QORString> files;
        const char* column;
        std::vector<int> frames;
        // Both 0 when no lengthening is offered. The first is the highest file number past the
        // end: 30 for the lone file, although its cell is at frame 1.
        int lengthen_last, lengthen_beyond;
    };
    std::vector<QORString> twelve;
    // Dropping the leading 1 pads the number to four digits: 10000 + 12 gives "10012", then
    // "0012".
    for (int i = 1; i <= 12; ++i) twelve.emplace_back(("/shots/reel/b" + std::to_string(10000 + i).substr(1) + ".tif").c_str());
    const Case cases[] = {
        {"one numbered file", {"/shots/shot_0007.tif"}, "shot_0007", {1}, 0, 0},
        {"one file beyond the end", {"/shots/shot_0030.tif"}, "shot_0030", {1}, 30, 1},
        {"forward only", {"/shots/reel/a0003.tif", "/shots/reel/a0001.tif", "/shots/reel/a0002.tif"}, "reel",
         {3, 4, 5}, 0, 0},
        {"beyond the scene", twelve, "reel", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, 2},
        {"no numbers", {"/shots/pan.one/bg.tif", "/shots/pan.one/sky.tif"}, "pan", {1, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The chooser outlives each case, so an offer left over from the one before would be taken
        // for this one's.
        chooser.lengthen_sheet = nullptr;
        chooser.lengthen_last = chooser.lengthen_beyond = 0;
        std::vector<int> placed;
        CNodeRasterImage* n = make_node(c.files, &placed);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(placed, c.frames);
        // One file names the column after itself without its extension; several name it after
        // their folder, cut at the first dot, so "pan.one" becomes "pan".
        EXPECT_STREQ(n->column()->name()->c_str(), c.column);
        ASSERT_NE(n->sequence(), nullptr);
        EXPECT_EQ(n->first_sub_column(), n->sequence());
        EXPECT_STREQ(n->sequence()->name()->c_str(), "BG/OL");
        // The sheet is expected only when files lie past the end; otherwise the pointer must still
        // be the null set above.
        EXPECT_EQ(chooser.lengthen_sheet, c.lengthen_beyond > 0 ? scene.xsheet() : nullptr);
        EXPECT_EQ(chooser.lengthen_last, c.lengthen_last);
        EXPECT_EQ(chooser.lengthen_beyond, c.lengthen_beyond);
        // The file chosen first, not the one with the lowest number: a0003.tif in the forward-only
        // case.
        EXPECT_EQ(n->source_description(), c.files.front());
        EXPECT_EQ(n->image_name_at(c.frames.front()), c.files.front());
        EXPECT_EQ(scene.xsheet()->frame_count(), 10) << "the stub never lengthens";
    }
}

TEST_F(RasterImageTest, DrawsTheImageOfEachFrameThroughTheRequestsMatrix) {
    // The numbers in the names put the images at frames 1 and 2, and the bases 100 and 200 tell
    // the two apart by their pixels.
    const QORString first = write_image("a0001.tif", 4, 2, 100).c_str();
    const QORString second = write_image("a0002.tif", 4, 2, 200).c_str();
    CNodeRasterImage* n = make_node({first, second});
    ASSERT_NE(n, nullptr);
    scene.graph()->set_output_node(n);
    EXPECT_EQ(n->image_name_at(1), first);
    EXPECT_EQ(n->image_name_at(2), second);
    // Frame 0 lies before the first key, so there is no image to name, and the handle below is -1
    // for the same reason.
    EXPECT_EQ(n->image_name_at(0), QORString("None"));
    ASSERT_GE(n->handle_for(1, 8, false, false), 0);
    EXPECT_EQ(n->handle_for(0, 8, false, false), -1);
    EXPECT_GE(n->handle_for(1, 16, true, true), 0);

    const BoundRect extent = n->scene_extent(1);
    ASSERT_FALSE(extent.is_empty());
    EXPECT_DOUBLE_EQ(extent.rect().width(), 4.0);
    EXPECT_DOUBLE_EQ(extent.rect().height(), 2.0);

    // The placement maps the pixels onto the image's scene extent; under the
    // identity that extent comes back as the image's own pixels.
    const Vector2 low = project_point(n->transform_at(1), Vector2(0, 0));
    const Vector2 high = project_point(n->transform_at(1), Vector2(4, 2));
    EXPECT_DOUBLE_EQ(high.x - low.x, 4.0);
    EXPECT_DOUBLE_EQ(high.y - low.y, 2.0);
    // The same extent as whole pixels; as a request under the identity matrix it should return the
    // image unscaled.
    const IntRect whole = IntRect::enclosing(QORRectangle(low, high));
    for (int frame : {1, 2}) {
        SCOPED_TRACE(frame);
        const int base = frame == 1 ? 100 : 200;
        std::unique_ptr<QORPixmap> p = render(n, frame, Matrix44(), whole);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->width(), 4);
        ASSERT_EQ(p->height(), 2);
        // Follows the formula of write_image: at frame 2 the pixel (3, 1) is {203, 110 + 100, 7,
        // 255}, that is {203, 210, 7, 255}.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(at(*p, x, y), (std::vector<int>{base + x, base + 10 * y, 7, 255}));
    }

    // Moved 10 units right into a wider region: the request shrinks to what
    // the image covers, and the pixels are the same.
    const IntRect wide(IntVector2(-20, -20), 60, 60);
    std::unique_ptr<QORPixmap> moved = render(n, 1, translation(10, 0), wide);
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(moved->width(), 4);
    ASSERT_EQ(moved->height(), 2);
    EXPECT_EQ(at(*moved, 0, 0), (std::vector<int>{100, 100, 7, 255}));
    EXPECT_EQ(at(*moved, 3, 1), (std::vector<int>{103, 110, 7, 255}));

    // Under a move node keyed 10 units right, the same pixels 10 units on.
    unsigned char result = 1;
    auto* move = static_cast<CNodeTranslate*>(
        dynamic_cast<CNodeDescriptor*>(CNodeTranslate::descriptor())->make_node(nullptr, &result));
    ASSERT_NE(move, nullptr);
    move->add_to_graph(scene.graph());
    // Keyed at frame 1, the frame rendered below, with 10 across and 0 up.
    key(move->move_track(), 1, 10, 0);
    scene.graph()->connect(n->output_channel(0), move->input_channel(0), false);
    scene.graph()->set_output_node(move);
    // The region moves by the same 10 units as the node, so each pixel should match the one at the
    // same place in the direct render.
    const IntRect shifted(IntVector2(whole.inq_min().x + 10, whole.inq_min().y), 4, 2);
    std::unique_ptr<QORPixmap> through = render(move, 1, Matrix44(), shifted);
    std::unique_ptr<QORPixmap> direct = render(n, 1, Matrix44(), whole);
    ASSERT_NE(through, nullptr);
    ASSERT_NE(direct, nullptr);
    ASSERT_EQ(through->width(), 4);
    ASSERT_EQ(through->height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(*through, x, y), at(*direct, x, y));

    // No cell at frame 0, and a region the image misses: nothing.
    EXPECT_EQ(render(n, 0, Matrix44(), whole), nullptr);
    EXPECT_EQ(render(n, 1, Matrix44(), IntRect(IntVector2(50, 50), 4, 4)), nullptr);
}

// The node is still made, because its key needs only the path; the unreadable file shows up later,
// as an empty extent and no image.
TEST_F(RasterImageTest, DrawsNothingForAFileThatCannotBeRead) {
    const std::string bad = folder.write("c0001.tif", "not an image");
    CNodeRasterImage* n = make_node({bad.c_str()});
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->scene_extent(1).is_empty());
    EXPECT_EQ(render(n, 1, Matrix44(), IntRect(IntVector2(0, 0), 4, 4)), nullptr);
}

// A copy keeps both flags. A stored record does not: ReadsEachStoredLayout shows that dim is lost
// there.
TEST(RasterImageNode, DescribesItsFlagsAndStoresStripWhiteOnly) {
    image_nodes_start_up();
    struct Case {
        bool dim, strip;
        const char* description;
    } cases[] = {{true, true, "(dim, strip)"}, {true, false, "(dim)"}, {false, true, "(strip)"}, {false, false, ""}};
    for (const Case& c : cases) {
        CNodeRasterImage n;
        n.set_dim(c.dim);
        n.set_strip_white(c.strip);
        EXPECT_EQ(n.description(), QORString(c.description));
        CNodeRasterImage copied(n);
        EXPECT_EQ(copied.description(), QORString(c.description));
    }
}

TEST(RasterImageNode, AnOldLayoutNodeReportsAndShowsNoImage) {
    image_nodes_start_up();
    CNodeRasterImage n;
    n.add_sub_column(1, new RasterSeqSubColumn, "BG/OL");
    n.set_legacy_path("/old/bg.pic");
    // Capture starts after the node is set up, so what is printed comes from the copy alone.
    testing::internal::CaptureStderr();
    CNodeRasterImage copied(n);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("This version of Kaldra can't load PR1 scenes\n"), std::string::npos) << printed;
    // The copy drops the sequence, and the queries below fall back to their answers for no image:
    // -1, "None" and an empty string.
    EXPECT_EQ(copied.sequence(), nullptr);
    EXPECT_EQ(copied.handle_for(1, 8, false, false), -1);
    EXPECT_EQ(copied.image_name_at(1), QORString("None"));
    EXPECT_EQ(copied.source_description(), QORString(""));
}

TEST(ColourCard, FillsTheRequestWithItsTracksColourAndIsOpaque) {
    image_nodes_start_up();
    CNodeGraph g;
    g.stop_type_checking();
    unsigned char result = 1;
    CNode* card = CNodeScreen::node_descriptor()->make_node(&g, &result);
    ASSERT_NE(card, nullptr);
    g.add_node(card);
    g.set_output_node(card);
    auto* track = dynamic_cast<ColourSubColumn*>(static_cast<CNodeScreen*>(card)->first_sub_column());
    ASSERT_NE(track, nullptr);
    KeyCell* key = track->new_key();
    // The cell data is built with the key it belongs to, then the key goes into the track at frame
    // 1, the frame rendered below.
    key->set_data(new ColourCellData(key, QORColour(1.0, 0.0, 0.0)));
    track->insert_key_cell(key, 1);
    EXPECT_EQ(static_cast<CNodeScreen*>(card)->colour_at(1).red(), 1.0);

    std::unique_ptr<QORPixmap> p = render(card, 1, Matrix44(), IntRect(IntVector2(0, 0), 3, 2));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width(), 3);
    EXPECT_EQ(p->height(), 2);
    // Red 1.0 becomes 255, and alpha is 255 although the colour was given as three values, so the
    // card covers what lies under it.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(at(*p, x, y), (std::vector<int>{255, 0, 0, 255}));

    // An empty request produces nothing.
    CNodeEvaluation e(kDataImage, card, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    ASSERT_NE(d, nullptr);
    d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect());
    e.prepare();
    e.generate(nullptr);
    EXPECT_EQ(d->take_image(), nullptr);
}

TEST(RasterImageNode, ReadsEachStoredLayout) {
    image_nodes_start_up();
    struct Case {
        const char* what;
        int version;
        int extra_ints;  // the dropped ints that follow the path
    } cases[] = {{"two dropped ints", 94, 2}, {"two dropped ints", 93, 2}, {"one dropped int", 92, 1},
                 {"no strip flag", 95, 0}, {"no strip flag", 101, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Builds a record as the given version laid it out: an empty path, then the ints that
        // version still had. Versions 95 and 101 have none.
        const std::string bytes = old_record("CNodeRasterImage", c.version, 0, [&](QOROStream& s) {
            store_string(s, "");
            for (int i = 0; i < c.extra_ints; ++i) s << 1;
        });
        auto [node, next] = read_then_sentinel(bytes, "CNodeRasterImage");
        auto* raster = dynamic_cast<CNodeRasterImage*>(node.get());
        ASSERT_NE(raster, nullptr) << c.what;
        // The sentinel comes straight after the record, so it is read correctly only if the node
        // took exactly the ints of its version. One too many or too few would shift it.
        EXPECT_EQ(next, kSentinel) << c.what;
        // These layouts hold neither flag, so both must keep their default of false.
        EXPECT_FALSE(raster->strip_white());
        EXPECT_FALSE(raster->dim());
    }

    // Written now: strip white and the path come back, dim does not.
    CNodeRasterImage n;
    n.set_dim(true);
    n.set_strip_white(true);
    n.set_legacy_path("/old/bg.pic");
    // Runs the same checks on the text form and the binary form.
    for (bool binary : {false, true}) {
        testing::internal::CaptureStderr();
        roundtrip::ReadBack<CNodeRasterImage> back = roundtrip::round_trip<CNodeRasterImage>(binary, &n);
        // Ends the capture and drops the text; without this call the next CaptureStderr would
        // fail, since only one capture can be active.
        testing::internal::GetCapturedStderr();
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_TRUE(back.object->strip_white());
        // dim was true on the node written, so false here shows that it is not part of the record.
        EXPECT_FALSE(back.object->dim());
        EXPECT_EQ(back.object->legacy_path(), QORString("/old/bg.pic"));
        EXPECT_EQ(back.object->description(), QORString("(strip)"));
    }
    // Without the flag the record is one int shorter than the newest layout.
    n.set_strip_white(false);
    roundtrip::ReadBack<CNodeRasterImage> plain = roundtrip::round_trip<CNodeRasterImage>(false, &n);
    ASSERT_NE(plain.object, nullptr);
    EXPECT_FALSE(plain.object->strip_white());
}

TEST(ColourCard, AsTheTopLayerPrunesEverythingBelow) {
    image_nodes_start_up();
    CNodeGraph g;
    g.stop_type_checking();
    unsigned char result = 1;
    CNode* card = CNodeScreen::node_descriptor()->make_node(&g, &result);
    ASSERT_NE(card, nullptr);
    g.add_node(card);
    auto* below = imagetest::add_node<imagetest::FlatSource>(g);
    auto* layers = imagetest::add_node<imagetest::Layers>(g);
    // The order of the connections sets the layers: the first one connected is the top, so
    // swapping these two lines would put the card underneath.
    imagetest::connect(g, card, layers);  // on top
    imagetest::connect(g, below, layers);
    g.set_output_node(layers);
    auto* track = static_cast<ColourSubColumn*>(static_cast<CNodeScreen*>(card)->first_sub_column());
    KeyCell* key = track->new_key();
    key->set_data(new ColourCellData(key, QORColour(0.0, 1.0, 0.0)));
    track->insert_key_cell(key, 1);

    std::unique_ptr<QORPixmap> p = render(layers, 1, Matrix44(), IntRect(IntVector2(0, 0), 10, 10));
    ASSERT_NE(p, nullptr);
    // The card is opaque over the whole request, so the source below should not be asked to draw,
    // not merely be painted over.
    EXPECT_EQ(below->drawings, 0);
    // Green 1.0 with full alpha, read from the middle of the 10 x 10 result.
    EXPECT_EQ(at(*p, 5, 5), (std::vector<int>{0, 255, 0, 255}));
}
