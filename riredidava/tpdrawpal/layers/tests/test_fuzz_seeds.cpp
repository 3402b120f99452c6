// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes the fuzz seeds of
// the drawing-layer readers from the writers and the test writers of old forms.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ClampHolder.h"
#include "ColModMap.h"
#include "DrawFillRLERunArray.h"
#include "AlignInfo.h"
#include "GrayscalePyramid.h"
#include "QORStreamErrManager.h"
#include "RegionLyrContainer.h"
#include "StreamRoundTrip.h"
#include "fill_model.h"
#include "gra_writer.h"
#include "old_layouts.h"
#include "region_writers.h"
#include "DrawBeautyFillRLERunArray.h"
#include "DrawBeautyLineRLERunArray.h"

namespace {
// Nothing is checked here; put_gra reads the file back afterwards, because GrayscalePyramid is
// given a path and not bytes.
void put_file(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

// Every seed must read as what it holds, or the fuzzer starts from noise.
template <class T>
void put(const std::string& dir, const std::string& name, const std::string& bytes) {
    // A seed that does not read back fails the test but is still written, as EXPECT lets the
    // function go on.
    auto back = roundtrip::read_object<T>(bytes);
    EXPECT_TRUE(back.object) << name;
    EXPECT_EQ(back.error, 0) << name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}
}  // namespace

TEST(FuzzSeeds, DrawingLayerSeedsWrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    // GTEST_SKIP returns from the test, so root is not null below and nothing is written in an
    // ordinary run.
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string fills = std::string(root) + "/fill_layers";
    auto l = fill_from({{0, 0, 1, -1}, {2, 1, 1, 1}, {2, 2, -1, 0}}, {0, 5, 1});
    put<DrawFillRLERunArray>(fills, "three.bin", roundtrip::write_object(true, l.get()));
    put<DrawFillRLERunArray>(fills, "three.txt", roundtrip::write_object(false, l.get()));
    // Before version 72: the map in its numbered form, read in place.
    roundtrip::Record old(DrawFillRLERunArray::descriptor(), [](QOROStream& o) {
        o.store(IntRect(2, 0, 0, 3));
        // Two regions, 0 with colour 4 and 1 with colour 6, each followed by its bounds. The rows
        // are length and region pairs for three columns: 2 0 1 1 fills row 0 and 3 1 fills row 1.
        o << 2 << 0 << 4;
        o.store(IntRect(1, 0, 0, 2));
        o << 1 << 6;
        o.store(IntRect(2, 0, 1, 3));
        o << 2 << 0 << 1 << 1 << 3 << 1;
    });
    put<DrawFillRLERunArray>(fills, "old60.txt", roundtrip::write_object(false, &old, 60));
    put<DrawFillRLERunArray>(fills, "old60.bin", roundtrip::write_object(true, &old, 60));

    // ".gra" members: each size form with a stored level and one to halve.
    const std::string gras = std::string(root) + "/grayscale_pyramid";
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    for (int y = 0; y < 6; ++y) {
        unsigned char px[8];
        // Pixels off the pattern are at most 7 * 30 + 5 = 215, so they fit a byte and cannot be
        // mistaken for the 255s, which have a run code of their own.
        for (int x = 0; x < 8; ++x) px[x] = static_cast<unsigned char>((x + y) % 3 == 0 ? 255 : x * 30 + y);
        rows.push_back(std::make_unique<RunLengthRow>(px, 8, 1));
    }
    const GrayscaleLayer l0(8, 6, std::move(rows));
    // The second level is the halved l0, 4 by 3, so it agrees with the first one in v121.gra. The
    // v70 and v100 files store one level and leave the rest to halving.
    const GrayscaleLayer l1(l0, 0);
    // The file has to be on disk before the pyramid is built from its path. Level 0 is asked for
    // at once, so a seed with a broken first level shows up as an error or as -1 for the best
    // level.
    auto put_gra = [&](const char* name, const std::string& bytes) {
        put_file(gras, name, bytes);
        QORStreamErrManager errors;
        GrayscalePyramid p(QORString((gras + "/" + name).c_str()), nullptr, nullptr, nullptr, 0, &errors, 0, 255);
        EXPECT_EQ(errors.error(), 0) << name;
        EXPECT_EQ(p.best_loaded_level(0), 0) << name;
    };
    put_gra("v121.gra", gra::file(121, gra::size(8, 6), {gra::level(l0), gra::level(l1, false)}));
    put_gra("v70.gra", gra::file(70, gra::size(8, 6), {gra::level(l0)}));
    put_gra("v100.gra", gra::file(100, [](QOROStream& o) {
        AlignInfo a;
        a.pixel_width = 8;
        a.pixel_height = 6;
        o << static_cast<const QORObject*>(&a);
    }, {gra::level(l0, false)}));

    // Anti-aliased runs in each row form, and a per-pixel fill.
    const std::string olds = std::string(root) + "/old_layers";
    auto body_at = [](int version) {
        return [version](QOROStream& o) {
            std::vector<int> ints = {2, -9, -257, 4};
            // Versions below 85 take a 0 before the 2 and before the 4; the six bytes that go with
            // the runs are the same in both forms.
            if (version < 85) ints = {0, 2, -9, -257, 0, 4};
            old_layouts::beauty_body(o, 4, 2, ints, std::string("\x01\x02\x03\x04\x05\x06", 6));
        };
    };
    put<DrawBeautyLineRLERunArray>(olds, "runs90.bin", old_layouts::beauty_object(90, body_at(90)));
    put<DrawBeautyLineRLERunArray>(olds, "runs70.txt", old_layouts::beauty_object(70, body_at(70), false));
    // In this form the bytes stand beside the run they belong to, where body_at passes them as one
    // string.
    put<DrawBeautyLineRLERunArray>(olds, "runs57.bin", old_layouts::beauty_object(57, [](QOROStream& o) {
        old_layouts::inline_body(o, 4, 2, {{{0x8002, "\x10\x20"}, {6, "\x30"}}, {{4, "\x40"}}});
    }));
    roundtrip::Record fill(DrawBeautyFillRLERunArray::descriptor(), [](QOROStream& o) {
        o.store(IntRect(2, 0, 0, 5));
        for (int v : {2, 7, 3, 9, 0, 4, 4, 5}) o << v;
    });
    put<DrawBeautyFillRLERunArray>(olds, "fill.bin", roundtrip::write_object(true, &fill));
    // ".gra" members of the older forms.
    put_gra("v58.gra", old_layouts::beauty_object(58, body_at(58)));
    // The file's version and the level's are separate: a 121 file holds level bodies of versions
    // 90 and 70 here. The size 4 by 2 has to agree with the one body_at writes, or the level does
    // not load.
    put_gra("level90.gra", gra::file(121, gra::size(4, 2), {roundtrip::write(true, body_at(90), 90)}));
    put_gra("level70.gra", gra::file(121, gra::size(4, 2), {old_layouts::beauty_object(70, body_at(70), false)}));
}

TEST(FuzzSeeds, RegionLayerClampAndModelMapSeedsWrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    using namespace region_writers;
    const std::string layers = std::string(root) + "/region_layers";
    std::unique_ptr<RegionLayer> map_holder = region_layer(1, {}, {{0, 10}, {3, 13}, {7, 17}});
    // The rows are length and region pairs: 2 of region 7 and 2 of region 3, then 4 of region 7.
    // Region 0 is in the map but covers no pixel.
    put<RegionLayer>(layers, "two_rows.bin", raw_layer(true, 4, 2, {2, 7, 2, 3, 4, 7}, map_holder->colour_map()));
    put<RegionLayer>(layers, "two_rows.txt", raw_layer(false, 4, 2, {2, 7, 2, 3, 4, 7}, map_holder->colour_map()));
    // Without a map the rows must still read. 65535 marks pixels without a region, here the last
    // two of row 0.
    put<RegionLayer>(layers, "no_map.bin", raw_layer(true, 3, 3, {1, 0, 2, 65535, 3, 0, 3, 1}, nullptr));

    const std::string containers = std::string(root) + "/region_containers";
    auto c = container_of(3);
    put<RegionLyrContainer>(containers, "three.bin", roundtrip::write_object(true, c.get()));
    put<RegionLyrContainer>(containers, "three.txt", roundtrip::write_object(false, c.get()));
    put<RegionLyrContainer>(containers, "old80.bin", old_container(80, 1, false));
    put<RegionLyrContainer>(containers, "old90.bin", old_container(90, 2, true));

    const std::string clamps = std::string(root) + "/grayscale_clamps";
    // A clamp of 0 and 0 has to read back without an error as well.
    ClampHolder valid(10, 200), zero(0, 0);
    put<ClampHolder>(clamps, "valid.bin", roundtrip::write_object(true, &valid));
    put<ClampHolder>(clamps, "valid.txt", roundtrip::write_object(false, &valid));
    put<ClampHolder>(clamps, "zero.bin", roundtrip::write_object(true, &zero));

    const std::string models = std::string(root) + "/colour_model_map";
    ColModMap m;
    m.set_slot(0, 3, 0);
    m.add_model(40, 1);
    m.set_slot(200, 9, 0);
    put<ColModMap>(models, "three.txt", roundtrip::write_object(false, &m));
    put<ColModMap>(models, "three.bin", roundtrip::write_object(true, &m));
}
