// Painted levels written to disk by the drawing-creation code, for the sample
// scene and the benchmarks: a colour model folder with one palette, and a level
// folder of drawings made from pictures of line coverage and paint regions,
// each drawing listing the model in its first model slot.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "QORColour.h"

// One drawing's picture, rows from the drawing's bottom: the line coverage
// (0 full ink, 255 none), coloured by the ink code, and a paint region
// number per pixel, coloured by region_codes.
struct PaintedPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> line;
    std::vector<std::uint16_t> region;
    std::vector<int> region_codes;
    int ink_code = 0;
};

// The colour code of the model's colour i (1 and up) in a drawing of the level.
constexpr int painted_code(int i) { return 0x100 + i; }

// Writes the model folder (".crm"): its template of one colour per entry,
// numbered from 1, an arrangement map, the palette "<name>.pal" holding the
// colours, and its "Name" and "Palettes" attributes. False with the reason in
// error when something cannot be written.
bool write_colour_model(const std::string& folder, const std::string& name, const std::vector<QORColour>& colours,
                        std::string& error);

// Writes the level folder named name: one drawing per frame in frames, made
// from picture(i) (asked for one at a time) as "<name>_<i + 1>.drw" inside
// it, named "<name> <frames[i]>" (the frame the drawing column exposes it
// from), placed with its bottom-left corner at (x, y) in scene units at the
// resolution; then the folder's "Name" and "Drawings".
bool write_painted_level(const std::string& folder, const std::string& name, const std::string& model_folder,
                         const std::vector<int>& frames, const std::function<PaintedPicture(int)>& picture, double dpi,
                         double x, double y, std::string& error);
