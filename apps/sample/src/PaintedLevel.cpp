/*
 * Writes colour models and painted levels to disk as folders of files. For a level, each picture
 * is asked for, checked, turned into run-length rows of line coverage and two region layers, made
 * into a drawing, linked to the colour model and saved before the next is asked for. The two
 * writers meet in the colour numbers: model entries count from 1, and painted_code(3), 0x103,
 * means entry 3 of the model in slot 1. Both store the folder's name and list of contents after
 * the files themselves, and stop at the first failure with the reason in error.
 */
#include "PaintedLevel.h"

#include <filesystem>
#include <memory>

#include "BitmapAlignment.h"
#include "ColModMap.h"
#include "Drawing.h"
#include "DrawingKind.h"
#include "DrawRegionLColourMap.h"
#include "GrayscaleLayer.h"
#include "LevelAttributes.h"
#include "PalArrangeMap.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "QORFileReference.h"
#include "RegionLayer.h"
#include "RunLengthRow.h"
#include "SlotInfo.h"
#include "VisualAttribute.h"

namespace {

// Success is judged by whether the folder is there afterwards, not by what create_directories
// reports, so an existing folder is fine. Missing parents are made too, and the error_code
// overloads report failures without throwing.
bool made_folder(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (std::filesystem::is_directory(folder, ec)) return true;
    error = "cannot make the folder " + folder;
    return false;
}

// The list under the key, walked in the order of the paths (records are
// added at the head), stored on the owner at once.
bool stored_list(const std::string& owner, const char* key, const std::vector<std::string>& paths) {
    QORFileReference ref(QORString(owner.c_str()), 0, false);
    QORFileReferenceList list;
    // For paths a, b, c the records are added as c, b, a, which leaves a at the head.
    for (auto p = paths.rbegin(); p != paths.rend(); ++p)
        list.add(FileReferenceRecord(ref, QORFileReference(QORString(p->c_str()), 0, false), QORString(key)));
    return store_list_attribute(ref, QORString(key), &list) == 0;
}

// A region layer of the picture's rows: runs of equal region numbers.
std::unique_ptr<RegionLayer> paint_layer(const PaintedPicture& p) {
    std::vector<std::unique_ptr<RegionRow>> rows;
    std::vector<RegionRun> runs;
    for (int y = 0; y < p.height; ++y) {
        runs.clear();
        // Widened before multiplying, so the offset of a row in a large picture does not overflow
        // int.
        const std::uint16_t* r = p.region.data() + static_cast<std::size_t>(y) * p.width;
        for (int x = 0; x < p.width;) {
            // A row of regions 0 0 1 1 1 0 becomes the runs (2, 0), (3, 1), (1, 0). The length
            // fits its 16 bits because valid() limits the width to 65535.
            int end = x + 1;
            while (end < p.width && r[end] == r[x]) ++end;
            runs.push_back(RegionRun{static_cast<std::uint16_t>(end - x), r[x]});
            x = end;
        }
        // The array has one entry more than there are runs; the count handed to the row leaves it
        // out.
        std::unique_ptr<RegionRun[]> owned(new RegionRun[runs.size() + 1]);
        std::copy(runs.begin(), runs.end(), owned.get());
        rows.push_back(std::make_unique<RegionRow>(p.width, std::move(owned), static_cast<int>(runs.size())));
    }
    auto* map = new DrawRegionLColourMap(0);
    // Each code is entered under its index, the number the runs carry: with codes {SysTransparent,
    // 0x101, 0x102}, a pixel of region 2 is coloured 0x102.
    for (std::size_t n = 0; n < p.region_codes.size(); ++n) map->add_numbered(static_cast<int>(n), IntRect(), p.region_codes[n]);
    return std::make_unique<RegionLayer>(p.width, std::move(rows), map, true);
}

// The ink layer: one region the width of every row, coloured by the ink.
std::unique_ptr<RegionLayer> ink_layer(const PaintedPicture& p) {
    // The layer needs no shape of its own: where ink shows, and how strongly, comes from the line
    // coverage.
    std::vector<std::unique_ptr<RegionRow>> rows;
    for (int y = 0; y < p.height; ++y) {
        std::unique_ptr<RegionRun[]> run(new RegionRun[2]);
        run[0] = RegionRun{static_cast<std::uint16_t>(p.width), 0};
        rows.push_back(std::make_unique<RegionRow>(p.width, std::move(run), 1));
    }
    auto* map = new DrawRegionLColourMap(0);
    map->add_numbered(0, IntRect(), p.ink_code);
    return std::make_unique<RegionLayer>(p.width, std::move(rows), map, true);
}

// Must pass before the layers are built, since they index the picture's arrays by its size without
// further checks.
bool valid(const PaintedPicture& p) {
    const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    if (p.width <= 0 || p.height <= 0 || p.width > 65535 || p.line.size() != n || p.region.size() != n) return false;
    // Each region number used needs a code, or its runs would refer to an entry missing from the
    // colour map.
    for (std::uint16_t r : p.region)
        if (r >= p.region_codes.size()) return false;
    return true;
}

}  // namespace

bool write_colour_model(const std::string& folder, const std::string& name, const std::vector<QORColour>& colours,
                        std::string& error) {
    if (!made_folder(folder, error)) return false;
    PalTemplate model;
    PalPalette palette(nullptr, nullptr);
    // Each slot has its place in the grid, four to a row: a slot the map does
    // not place is not carried by copies, drops or imports of the palette.
    constexpr int kColumns = 4;
    PalArrangeMap grid(kColumns);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // The number ties together the template entry, the palette colour and the grid place, and
        // is the i of painted_code(i).
        const int n = static_cast<int>(i) + 1;
        model.put_info(n, PalLColInfo(QORString(("Colour " + std::to_string(n)).c_str()), VisAttAbility(true, true)));
        palette.add_attribute_raw(n, VisualAttribute(colours[i]));
        // The sixth colour, i = 5, lands in column 1 of row 1.
        grid.put_position(n, IntVector2(static_cast<int>(i) % kColumns, static_cast<int>(i) / kColumns));
    }
    const std::string palette_file = folder + "/" + name + ".pal";
    QORFileReference ref(QORString(folder.c_str()), 0, false);
    // The save and store calls return 0 for success, while stored_list returns true. The chain
    // ends at the first failure, leaving what was already written on disk; the palette is listed
    // only once its file is saved.
    if (save_template(model, QORString((folder + "/ref_mod.nam").c_str())) != 0 ||
        save_arrange_map(grid, QORString((folder + "/palmap.arr").c_str())) != 0 ||
        save_palette(palette, QORString(palette_file.c_str())) != 0 ||
        store_text_attribute(ref, name_key(), QORString(name.c_str())) != 0 ||
        !stored_list(folder, "Palettes", {palette_file})) {
        error = "cannot write the colour model " + folder;
        return false;
    }
    return true;
}

bool write_painted_level(const std::string& folder, const std::string& name, const std::string& model_folder,
                         const std::vector<int>& frames, const std::function<PaintedPicture(int)>& picture, double dpi,
                         double x, double y, std::string& error) {
    if (!made_folder(folder, error)) return false;
    // One alignment serves the whole level, so all its drawings share corner and resolution.
    const BitmapAlignment alignment(dpi, Vector2(x, y), "sample", 0, 0, 0);
    const QORFileReference model(QORString(model_folder.c_str()), 0, false);
    std::vector<std::string> drawings;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Files are numbered by position and drawings named by frame: for frames 1, 5, 9 the
        // second is Ball_2.drw, named "Ball 5".
        const std::string path = folder + "/" + name + "_" + std::to_string(i + 1) + ".drw";
        const PaintedPicture p = picture(static_cast<int>(i));
        if (!valid(p)) {
            error = "the picture of " + path + " does not match its size";
            return false;
        }
        std::vector<std::unique_ptr<RunLengthRow>> grey;
        for (int row = 0; row < p.height; ++row)
            grey.push_back(std::make_unique<RunLengthRow>(p.line.data() + static_cast<std::size_t>(row) * p.width,
                                                          p.width, 1));
        // Both layers stay owned here and are lent to the drawing as plain pointers; declared
        // before d, they outlive it.
        const std::unique_ptr<RegionLayer> paint = paint_layer(p), ink = ink_layer(p);
        std::unique_ptr<Drawing> d(create_drawing(new QORFileReference(QORString(path.c_str())), alignment,
                                                  GrayscaleLayer(p.width, p.height, std::move(grey)),
                                                  {paint.get(), ink.get()}));
        // The drawing's path is itself a folder, and it has to exist before the side data and the
        // drawing are saved.
        bool ok = d != nullptr && made_folder(path, error);
        if (ok) {
            // The drawing's side data lists the model; its map puts it in slot 1,
            // the slot of the picture's codes.
            QORFileReference& ref = d->file_reference();
            // Adding the model to the side data yields the number by which the map refers to it,
            // so this comes before set_slot.
            const int number = ref.add_referrer(models_key(), model);
            d->set_name(QORString((name + " " + std::to_string(frames[i])).c_str()));
            auto map = std::make_unique<ColModMap>();
            map->set_slot(1, number, 1);
            map->set_dirty(true);
            d->set_colour_model_map(std::move(map));
            // The drawing is saved only after its side data was written; the first call signals
            // success with 0, the second with true.
            ok = ref.save_side_data() == 0 && d->save();
        }
        if (!ok) {
            error = "cannot write the drawing " + path;
            return false;
        }
        drawings.push_back(path);
    }
    // Reached only when every drawing was saved. After a failure the folders of earlier drawings
    // remain, but this run stores no list of them.
    QORFileReference level(QORString(folder.c_str()), 0, false);
    if (store_text_attribute(level, name_key(), QORString(name.c_str())) != 0 ||
        !stored_list(folder, "Drawings", drawings)) {
        error = "cannot write the level " + folder;
        return false;
    }
    return true;
}
