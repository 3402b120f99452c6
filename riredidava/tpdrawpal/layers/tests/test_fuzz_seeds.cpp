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
#include "RegionLyrContainer.h"
#include "StreamRoundTrip.h"
#include "fill_model.h"
#include "region_writers.h"

namespace {
// Every seed must read as what it holds, or the fuzzer starts from noise.
template <class T>
void put(const std::string& dir, const std::string& name, const std::string& bytes) {
    auto back = roundtrip::read_object<T>(bytes);
    EXPECT_TRUE(back.object) << name;
    EXPECT_EQ(back.error, 0) << name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}
}  // namespace

TEST(FuzzSeeds, DrawingLayerSeedsWrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string fills = std::string(root) + "/fill_layers";
    auto l = fill_from({{0, 0, 1, -1}, {2, 1, 1, 1}, {2, 2, -1, 0}}, {0, 5, 1});
    put<DrawFillRLERunArray>(fills, "three.bin", roundtrip::write_object(true, l.get()));
    put<DrawFillRLERunArray>(fills, "three.txt", roundtrip::write_object(false, l.get()));
    // Before version 72: the map in its numbered form, read in place.
    roundtrip::Record old(DrawFillRLERunArray::descriptor(), [](QOROStream& o) {
        o.store(IntRect(2, 0, 0, 3));
        o << 2 << 0 << 4;
        o.store(IntRect(1, 0, 0, 2));
        o << 1 << 6;
        o.store(IntRect(2, 0, 1, 3));
        o << 2 << 0 << 1 << 1 << 3 << 1;
    });
    put<DrawFillRLERunArray>(fills, "old60.txt", roundtrip::write_object(false, &old, 60));
    put<DrawFillRLERunArray>(fills, "old60.bin", roundtrip::write_object(true, &old, 60));
}

TEST(FuzzSeeds, RegionLayerClampAndModelMapSeedsWrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    using namespace region_writers;
    const std::string layers = std::string(root) + "/region_layers";
    std::unique_ptr<RegionLayer> map_holder = region_layer(1, {}, {{0, 10}, {3, 13}, {7, 17}});
    put<RegionLayer>(layers, "two_rows.bin", raw_layer(true, 4, 2, {2, 7, 2, 3, 4, 7}, map_holder->colour_map()));
    put<RegionLayer>(layers, "two_rows.txt", raw_layer(false, 4, 2, {2, 7, 2, 3, 4, 7}, map_holder->colour_map()));
    put<RegionLayer>(layers, "no_map.bin", raw_layer(true, 3, 3, {1, 0, 2, 65535, 3, 0, 3, 1}, nullptr));

    const std::string containers = std::string(root) + "/region_containers";
    auto c = container_of(3);
    put<RegionLyrContainer>(containers, "three.bin", roundtrip::write_object(true, c.get()));
    put<RegionLyrContainer>(containers, "three.txt", roundtrip::write_object(false, c.get()));
    put<RegionLyrContainer>(containers, "old80.bin", old_container(80, 1, false));
    put<RegionLyrContainer>(containers, "old90.bin", old_container(90, 2, true));

    const std::string clamps = std::string(root) + "/grayscale_clamps";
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
