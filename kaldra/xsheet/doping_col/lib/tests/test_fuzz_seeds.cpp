// With KALDRA_FUZZ_SEEDS set to the corpus folder, writes the scene-section
// seeds holding drawing and palette tracks, from the writers: the current
// form, and keys choosing for more models than the track has.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Column.h"
#include "DopingSubColumn.h"
#include "LevelModelList.h"
#include "PaletteSubColumn.h"
#include "QORColour.h"
#include "QOROStream.h"
#include "QORStringList.h"
#include "StreamRoundTrip.h"
#include "XSheet.h"

namespace {

void put(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

// A sheet with one level column: a drawing track of three keys and a palette
// track of two keys choosing for two models; with models, a list of none.
std::string level_sheet(bool binary, bool models) {
    XSheet sheet;
    auto* column = new Column();
    column->make_header_cells();
    sheet.add_column(column, nullptr);
    auto* drawings = new DopingSubColumn(true);
    auto* palettes = new PaletteSubColumn();
    column->add_sub_column(drawings, nullptr);
    column->add_sub_column(palettes, drawings);
    QORStringList names;
    for (const char* n : {"1", "3b", "7"}) names.add(QORString(n));
    drawings->import_drawings(StringListNames(names, false));
    drawings->set_prefix(QORString("A"));
    for (int f : {1, 6}) {
        KeyCell* key = palettes->make_key_at(f);
        auto* s = new PaletteSelectionList(2);
        s->set_selection(1, f);
        static_cast<PaletteKeyCell*>(key)->palette_data()->set_selection(s);
    }
    palettes->first_key_cell()->set_interpolation_mode(kKeyInterpolate);
    palettes->set_hsv(true);
    if (models) palettes->set_models(new LevelModelList(nullptr, nullptr, nullptr));
    return roundtrip::write_object(binary, &sheet);
}

}  // namespace

TEST(FuzzSeeds, LevelTrackSeedsWrittenByTheWriters) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string dir = std::string(root) + "/xsheet_section";
    for (bool binary : {false, true}) {
        const std::string suffix = binary ? "_binary" : "_text";
        const std::string sound = level_sheet(binary, false);
        auto back = roundtrip::read_object<XSheet>(sound);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        put(dir, "level_tracks" + suffix, sound);
        const std::string past = level_sheet(binary, true);
        EXPECT_EQ(roundtrip::read_object<XSheet>(past).object, nullptr);
        put(dir, "palette_choices_past_models" + suffix, past);
    }
}

TEST(FuzzSeeds, OldDrawingTrackSeedsForTheStreamReader) {
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    if (!root) GTEST_SKIP() << "KALDRA_FUZZ_SEEDS not set";
    const std::string dir = std::string(root) + "/stream_reader";
    // Versions 80 (no orientation or asset), 100 (an extra integer after the
    // asset) and 133 (a colour, no relink).
    for (int version : {80, 100, 133}) {
        SubColumn empty;
        QORColour red(1.0, 0.0, 0.0, 1.0, false);
        roundtrip::Record r(DopingSubColumn::descriptor(), [&](QOROStream& o) {
            empty.storer(o);
            store_string(o, QORString("P"));
            o << 1;
            if (version >= 83) o << 2;
            if (version >= 90) o << 7L;
            if (version >= 91) o << 4242;
            if (version >= 123) o << 0 << 3;
            if (version >= 133) o << static_cast<const QORObject*>(&red);
        });
        for (bool binary : {false, true}) {
            const std::string bytes = roundtrip::write_object(binary, &r, version);
            ASSERT_NE(roundtrip::read_object<DopingSubColumn>(bytes).object, nullptr);
            put(dir, "drawing_track_v" + std::to_string(version) + (binary ? "_binary" : "_text"), bytes);
        }
    }
}
