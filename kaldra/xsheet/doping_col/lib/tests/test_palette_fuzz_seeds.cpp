// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes seeds of the stream
// reader's fuzz target for the level model lists and the palette repository:
// each stored form by version, and a selection list whose count runs past
// what follows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "KaldraPaletteRepo.h"
#include "LevelModelList.h"
#include "StreamRoundTrip.h"

namespace {

// A level model list of one model stored at the version.
std::string model_list(bool binary, int version) {
    return roundtrip::write(
        binary,
        [&](QOROStream& o) {
            roundtrip::Record model(ModelPaletteList::descriptor(), [&](QOROStream& s) {
                store_string(s, "Day");
                if (version >= 148) s << 3;
                else if (version >= 129) store_string(s, "/levels/Day.crm");
                s << 2;
                store_string(s, "Noon");
                store_string(s, "Dusk");
            });
            roundtrip::Record list(LevelModelList::descriptor(),
                                   [&](QOROStream& s) { s << 1 << static_cast<const QORObject*>(&model); });
            o << &list;
        },
        version);
}

TEST(PaletteFuzzSeeds, WrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string dir = std::string(root) + "/stream_reader";
    std::filesystem::create_directories(dir);
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    };
    for (int version : {120, 130, 150}) {
        const std::string bytes = model_list(false, version);
        ASSERT_NE(roundtrip::read_object<LevelModelList>(bytes).object, nullptr) << version;
        put("level_models_v" + std::to_string(version) + "_text", bytes);
    }
    put("level_models_binary", model_list(true, -1));
    // Five models chosen for, two choices stored.
    put("palette_selection_past_models_text", roundtrip::write(false, [](QOROStream& o) {
            roundtrip::Record rec(PaletteSelectionList::descriptor(), [](QOROStream& s) { s << 5 << 1 << 0; });
            o << &rec;
        }));
    KaldraPaletteRepo repo;
    repo.add_model("/levels/Day.crm");
    repo.add_palette("/levels/Day.crm", nullptr);
    repo.retain("/levels/Day.crm", 0);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &repo);
        ASSERT_NE(roundtrip::read_object<KaldraPaletteRepo>(bytes).object, nullptr);
        put(std::string("palette_repo") + (binary ? "_binary" : "_text"), bytes);
    }
}

}  // namespace
