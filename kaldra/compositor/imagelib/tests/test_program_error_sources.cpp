// The source name that starts each program-error report: one case per
// reporting source of the image layers, the scene graph and the foundation,
// each with the report it writes first, compared with the text expected of it.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "CapturedStderr.h"
#include "AffineTestSupport.h"
#include "BitmapProvider.h"
#include "CData.h"
#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "CNodeChannel.h"
#include "CNodeDescriptor.h"
#include "CNodeRasterImage.h"
#include "ChangeUnion.h"
#include "ColourManager.h"
#include "DAG.h"
#include "ImageDataTestNodes.h"
#include "ImageNodeLibrary.h"
#include "MtifPixTile.h"
#include "MtifReader.h"
#include "MtifWriter.h"
#include "PixOpDim.h"
#include "PixTile.h"
#include "PixelRows.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "QORPixmapServer.h"
#include "RasterSeqSubColumn.h"
#include "Settings.h"
#include "StandInCNode.h"
#include "TempFolder.h"
#include "TiffReader.h"
#include "TiffUtil.h"
#include "TileProvider.h"
#include "TtifPixTile.h"
#include "TtifReader.h"
#include "TtifWriter.h"

namespace {

QORString q(const std::string& s) { return QORString(s.c_str()); }


// The text from the first program-error report on ("<source>(<line>): ",
// after whatever else was written before it), its line read as "#" unless
// fixed_line; the whole text when it holds no report.
std::string first_report(const std::string& text, bool fixed_line) {
    // The source part may hold neither a newline nor "(", so text on earlier lines is skipped,
    // while text ahead of it on the same line becomes part of the source. From "x\nsrc/B(12): bad"
    // the groups are "src/B" and "12".
    static const std::regex prefix(R"(([^\n(]*)\((\d+)\): )");
    std::smatch m;
    if (!std::regex_search(text, m, prefix)) return text;
    // The suffix is everything after the prefix, later output included, so the result can run on
    // past the report. Unless fixed_line is set, "B(12): bad" comes back as "B(#): bad".
    return m.str(1) + "(" + (fixed_line ? m.str(2) : "#") + "): " + m.suffix().str();
}

// A data type that implements nothing of its own.
class BareData : public CData {
public:
    CDataTypeInfo* type_info() const override { return nullptr; }
    // The CData case passes the same 999 to its OpInput.
    int type() const override { return 999; }
    int frame() const override { return 0; }
};

// A level of a multi-level store, written whole.
void write_mtif(const std::string& file) {
    // Declared before the store that is given its address, so it is destroyed after the store.
    QORPixmap p(20, 10, QORPixmap::RGB8);
    MtifPixTile store(&p, false, 16, 0);
    store.attach_level(q(file), 1, 0.0f, 0);
    store.flush();
    // Other cases open this file by name, so the tiles are flushed and the write handle given up
    // before the function returns.
    store.release_write_handle();
}

// A tiled TIFF whose samples lie in separate planes.
void write_planar_tiles(const std::string& file) {
    TIFF* t = TIFFOpen(file.c_str(), "w");
    if (t == nullptr) return;
    // TIFFSetField is variadic, so a value must have the type the library reads for its tag:
    // unsigned for the 32-bit sizes, a plain int for the 16-bit counts.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // TIFF tile sizes are multiples of 16, so this is the smallest tile, and one tile covers the
    // whole 16 x 16 image in each plane.
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
    // One tile of one plane at 8 bits per sample is 16 * 16 = 256 bytes; the same buffer serves
    // all three planes.
    std::vector<unsigned char> plane(16 * 16, 9);
    // With separate planes the last argument picks the plane, so s = 0, 1, 2 writes one tile each
    // for red, green and blue.
    for (tsample_t s = 0; s < 3; ++s) TIFFWriteTile(t, plane.data(), 0, 0, 0, s);
    // Closing is what writes the TIFF directory; until then the file cannot be read back.
    TIFFClose(t);
}

// Builds the pixel rows and files first, then runs each case's call with stderr captured and
// compares the start of its first report. The lambdas hold these locals by reference, so they may
// run only while this body is active.
TEST(ProgramErrorSources, EveryReportNamesItsSource) {
    TempFolder dir;
    // Four pixels each: 4 x 1 bytes of grey and 4 x 4 bytes of RGBA. The buffers are declared
    // ahead of the rows built on them and so are destroyed after them.
    std::vector<uint8_t> grey(4, 0), rgba(16, 0);
    std::unique_ptr<QORPixelRow> g(new_pixelrow(1, 1, 4, grey.data()));
    std::unique_ptr<QORPixelRow> r(new_pixelrow(1, 4, 4, rgba.data()));
    // The premultiply and composite cases dereference both rows, so the test stops here if either
    // is missing.
    ASSERT_TRUE(g && r);
    RGBAPixelRow16 wide(4);
    const std::string mtif = dir.file("levels.mtif");
    write_mtif(mtif);
    const std::string planar = dir.file("planar.tiff");
    write_planar_tiles(planar);
    const std::string planar_level = dir.file("planar.ttif");
    // A ttif level is a folder of tile files; 0.tiff is the one the TtifReader case reaches
    // through tile_file_name_ttif with indices 0, 0, 0.
    std::filesystem::create_directory(planar_level);
    write_planar_tiles(planar_level + "/0.tiff");
    image_nodes_start_up();

    struct Case {
        std::string expected;  // "(#)" where the line is the code's own position
        // std::function lets lambdas with and without captures share one array.
        std::function<void()> call;
    };
    // Several calls delete what they get back, which does nothing when the reporting function
    // returned null.
    const Case cases[] = {
        // The pixmap layer.
        {"image/pixmap/src/QORPixmap(#): Program error, tried to make unsupported pixmap type.\n",
         [] { QORPixmap p(4, 2, 2u, 4, nullptr, false); }},
        {"image/pixmap/src/QORPixelRow(#): Program error.\n", [&] { g->premultiply(); }},
        {"image/pixmap/src/RGBAPixelRow8(#): Program error.\n", [&] { r->composite(0, 4, *g); }},
        {"image/pixmap/src/new_pixelrow(#): Program error.\n", [] { delete new_pixelrow(1, 5, 4, nullptr); }},
        {"image/pixmap/src/PixOpDim(#): Unsupported image type.\n",
         [] {
             QORPixmap packed(2, 2, QORPixmap::RGBA4);
             PixOpDim().apply_in_place(&packed);
         }},
        {"image/pixmap/src/QORPixmap_image(#): Program error.\n",
         [&] { QORPixmap(2, 2, QORPixmap::RGBA8).render_line(&wide, Vector2(0, 1), Vector2(0.5, 0), 0); }},
        {"image/pixmap/src/NullPixmapServer(#): Program error.\n", [] { delete NullPixmapServer().clone(); }},
        {"image/pixmap/src/FramePixmapServer(#): Program error.\n", [] { FramePixmapServer().action_a_at(1); }},
        // Tile stores and their files.
        {"image/pixmap/src/PixTile(#): Unknown Pixmap type.\n", [] { PixTile(4, 4, 99u, 16); }},
        {"image/pixmap/src/PixTile(#): Program error.\n",
         [&] {
             // Nothing here deletes the new pixmap; true is passed beside it, where write_mtif
             // passes false for a pixmap on its own stack.
             PixTile store(new QORPixmap(4, 4, QORPixmap::RGBA8), true, 16);
             // The store holds RGBA8 while the row has 16-bit samples, a pairing the store reports
             // instead of drawing.
             store.render_line(&wide, Vector2(0, 1), Vector2(0.25, 0), 0);
         }},
        {"image/pixmap/src/TtifPixTile(#): Invalid index for TtifPixTile::create_file",
         [&] { TtifPixTile(4, 4, QORPixmap::RGBA8, 16, 0).attach_level(q(dir.path), 1, 0.0f, -1); }},
        {"image/pixmap/src/MtifPixTile(#): Invalid index for MtifPixTile::load_file",
         [&] { MtifPixTile(q(mtif), -1, nullptr, 0, false, false); }},
        {"image/pixmap/src/TileProvider(#): TileProvider called new QORPixmap(" + dir.file("none.tiff") + ") ",
         [&] {
             // none.tiff is never created, so the load that pixmap(h) sets off fails. The unlock
             // and the release then undo pixmap and acquire in reverse order, leaving the shared
             // provider without this handle.
             TileProvider* tiles = TileProvider::instance(8, false, false);
             const int h = tiles->acquire(q(dir.file("none.tiff")));
             tiles->pixmap(h);
             tiles->unlock_object(h);
             tiles->release(h);
         }},
        {"image/pixmap/src/TiffUtil(#): Too many open tiff read files\n",
         [&] {
             // With a limit of 0 the very first open is already one too many. The setting ends
             // with the lambda, so later cases can open their TIFFs.
             ScopedDefault none(QORString("*.MaxOpenTiffs"), QORString("0"));
             tiff_release_read(tiff_open_read(q(planar)));
         }},
        {"image/pixmap/src/BitmapProvider(#): BitmapProvider already set.\n",
         [] {
             // Makes sure this variant has its provider, so the install below finds the place
             // taken. Both must use the same three arguments.
             BitmapProvider::for_variant(8, true, false);
             auto* second = new BitmapProvider(8, true, false);
             // A refused provider still belongs to the caller and is deleted here; an accepted one
             // is not.
             if (!BitmapProvider::install(8, true, false, second)) delete second;
         }},
        // Image files.
        {"image/imageformats/lib/src/QORPixmapReaderDescriptor(#): Can not make new pixmap reader (null function): "
         "NoSuchReader.\n",
         [] { delete QORPixmapReaderDescriptor("NoSuchReader", {"zzz"}, nullptr).make_reader("x.zzz"); }},
        {"image/imageformats/tiff/src/TiffReader(#): Unsupported tiff type.\n",
         [&] {
             QORPixmap p(1, 1, QORPixmap::RGB8);
             // planar.tiff is a well-formed TIFF, so the reader gets past opening it and reports
             // on the layout of its samples.
             TiffReader(q(planar)).read(&p, false);
         }},
        {"image/imageformats/ttif/src/TtifReader(#): Unsupported tiff type for tiled image.\n",
         [&] {
             QORPixmap p(1, 1, QORPixmap::RGB8);
             TtifReader(tile_file_name_ttif(q(planar_level), 0, 0, 0)).read(&p, false);
         }},
        {"image/imageformats/mtif/src/MtifReader(#): Unable to set tiff directory to index 5\n",
         [&] {
             QORPixmap p(1, 1, QORPixmap::RGB8);
             // write_mtif attached one level, at index 0, so there is no directory 5 to move to.
             MtifReader(tile_file_name_mtif(q(mtif), 5, 0, 0)).read(&p, false);
         }},
        {"image/imageformats/ttif/src/TtifWriter(#): TtifWriter: File is not a tiled TIFF file",
         [&] {
             const std::string level = dir.file("bare.ttif");
             std::filesystem::create_directory(level);
             // No tile size is set on this handle, so the file the writer meets under that name is
             // not tiled. The handle is released only after the write.
             TiffHandle* open = tiff_open_write(q(level + "/0.tiff"), false);
             QORPixmap tile(4, 4, QORPixmap::RGB8);
             TtifWriter().write(tile_file_name_ttif(q(level), 0, 0, 0), &tile);
             tiff_release_write(open);
         }},
        {"image/imageformats/mtif/src/MtifWriter(#): write_image_file: Could not set tiff directory to index 1\n",
         [&] {
             const std::string file = dir.file("open.mtif");
             QORPixmap level0(20, 10, QORPixmap::RGB8);
             MtifPixTile store(&level0, false, 16, 0);
             store.attach_level(q(file), 1, 0.0f, 0);
             QORPixmap tile(4, 4, QORPixmap::RGB8);
             // The open store has attached index 0 alone, so a tile meant for directory 1 has
             // nowhere to go. The store is flushed and its handle released after the report, once
             // the tile has been refused.
             MtifWriter().write(tile_file_name_mtif(q(file), 1, 0, 0), &tile);
             store.flush();
             store.release_write_handle();
         }},
        {"\\image\\cms\\src\\ColourManager(236): Program error.\n",
         [] { ColourManager::instance()->set_gamma(0.005); }},
        // The scene graph.
        {"kaldra/compositor/lib/src/CData(172): Program error.\n",
         [] {
             BareData d;
             OpInput input(nullptr, 0, 999, false);
             IntBuffer order;
             // BareData has no merge_requests of its own, so the call reaches the inherited one,
             // which reports.
             d.merge_requests(input, nullptr, order);
         }},
        {"kaldra/compositor/lib/src/typeid(52): Warning: cdata type 'ReportSourceProbe'already registered.\n",
         [] {
             cdata_type_id("ReportSourceProbe");
             // The second registration draws the warning. If the test is repeated in one process
             // the first call warns too, with the same text, so the case still holds.
             cdata_type_id("ReportSourceProbe");
         }},
        {"kaldra/compositor/lib/src/CNodeDescriptor(246): Can not make new node (null function): NoSuchNode.\n",
         [] {
             CNodeDescriptor none("NoSuchNode", "CNode", nullptr, -1, nullptr, "None", 20, false, 0, 1, 100, nullptr);
             unsigned char result = 0;
             // The descriptor was built with null functions, so there is nothing to call and the
             // report is written instead.
             delete none.make_node(nullptr, &result);
         }},
        {"kaldra/compositor/lib/src/CNodeChannel(188): Program error.\n",
         [] {
             CNodeGraph graph;
             CNodeConnection stranger;
             // The connection was never attached to this channel, so there is nothing to remove.
             imagetest::add_node<imagetest::FlatSource>(graph)->output_channel(0)->remove_connection(&stranger);
         }},
        {"kaldra/compositor/lib/src/DAGOpChannel(163): Program error.\n",
         [] {
             CNodeGraph graph;
             graph.stop_type_checking();
             auto* a = imagetest::add_node<imagetest::FlatSource>(graph);
             auto* b = imagetest::add_node<imagetest::Layers>(graph);
             // Joins two real channels but is built directly, not through the graph, so the DAG
             // made from that graph does not know it.
             CNodeConnection stranger(a->output_channel(0), b->input_channel(0));
             DAG(graph).remove_connection(stranger);
         }},
        {"kaldra/compositor/lib/src/StandInCNode(99): Program error.\n",
         [] { delete StandInCNode(imagetest::FlatSource::node_descriptor()).make_op(0); }},
        {"kaldra/compositor/affine/lib/src/CNodeCamera(240): Minimum camera width reached.\n",
         [] {
             CNodeCamera zero;
             // The lower limit goes down to 0 before the key of 0 is set; transform_at then meets
             // a zero width at frame 1. The upper limit stays as it was.
             zero.size_track()->set_limits(Vector(1, 0.0), zero.size_track()->maximum());
             key(zero.size_track(), 1, 0);
             zero.transform_at(1);
         }},
        {"kaldra/compositor/imagelib/lib/src/CNodeRasterImage(413): This version of Kaldra can't load PR1 scenes\n",
         [] {
             CNodeRasterImage n;
             n.add_sub_column(1, new RasterSeqSubColumn, "BG/OL");
             n.set_legacy_path("/old/bg.pic");
             // The copy is what reports: it starts from a node that has both a sequence column and
             // a legacy path.
             CNodeRasterImage copied(n);
         }},
        // The foundation.
        {"\\qorlib\\misc\\src\\QORMessage(48): Tried to load unknown message 'no/SuchReportKey'\n",
         [] { QORMessage("base/OK").load("no/SuchReportKey"); }},
        {"\\qorlib\\changeman\\src\\ChangeUnion(49): ChangeUnion::do_set_union (const ChangeUnion&) called\n",
         [] {
             ChangeUnion a, b;
             // Called on plain ChangeUnion objects, so the class's own version answers, not that
             // of a derived class.
             a.do_set_union(b);
         }},
    };
    for (const Case& c : cases) {
        // A text with "(#)" accepts any line number. One without it, such as "CData(172): ", must
        // match the number as well.
        const bool fixed_line = c.expected.find("(#)") == std::string::npos;
        // What follows the report (a message of its own without a line end,
        // or a reader's error) is not the report's.
        const std::string report = first_report(stderr_of(c.call), fixed_line);
        // Only as many characters as the expected text has are compared. Taking a prefix from
        // position 0 is valid even for an empty report, which then fails the comparison and is
        // printed.
        EXPECT_EQ(report.substr(0, c.expected.size()), c.expected) << report;
    }
}

}  // namespace
