// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes the fuzz seeds of
// the drawing-layer readers from the writers and the test writers of old forms.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "DrawFillRLERunArray.h"
#include "StreamRoundTrip.h"
#include "fill_model.h"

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
