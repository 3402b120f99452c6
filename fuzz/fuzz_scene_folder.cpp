// Loads a scene folder one of whose files is arbitrary bytes: the first byte
// of the input chooses the file ("XSheet", "CoverSheet", "Graph", the side
// data "kvd", or an "Assets" section in place of the side data), the rest is
// its contents; the other files are those of a small sound scene. Loading
// must give a whole scene or none, never a crash, a hang or a leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Column.h"
#include "FileUtils.h"
#include "InkPaintPlugin.h"
#include "KeyCell.h"
#include "LostFileCheck.h"
#include "ProcessEnv.h"
#include "QORAssetManager.h"
#include "QORScene.h"
#include "SubColumn.h"
#include "XSheet.h"

namespace {

const char* const kFiles[] = {"XSheet", "CoverSheet", "Graph", "kvd", "Assets"};
std::string folder;
std::string good[4];

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_file(const std::string& name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_scene_folder", nullptr};
    set_cmdline_args(1, argv);
    // Sections may hold the plug-in's level nodes.
    ink_paint_plugin_start_up();
    std::string pattern = std::string(temp_directory()) + "/fuzz-scene-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern + "/a.scene";
    static const std::string made = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    });
    QORScene scene;
    auto* column = new Column();
    column->make_header_cells();
    auto* track = new SubColumn();
    track->make_header_cells();
    for (int f : {1, 4}) track->insert_key_cell(track->new_key(), f);
    column->add_sub_column(track, nullptr);
    scene.xsheet()->add_column(column, nullptr);
    scene.assets()->add("/shows/a.drw", kLevelAssets);
    scene.assets()->add("/shows/bg.tif", kImageAssets);
    if (!scene.store(folder.c_str())) std::abort();
    for (int i = 0; i < 4; ++i) good[i] = read_file(kFiles[i]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const int chosen = data[0] % 5;
    for (int i = 0; i < 4; ++i) write_file(kFiles[i], good[i]);
    if (chosen == 4) ::unlink((folder + "/kvd").c_str());
    ::unlink((folder + "/Assets").c_str());
    write_file(kFiles[chosen], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::unique_ptr<QORScene> scene(QORScene::load(false, folder.c_str(), new LostFileCheck, 1));
    // A scene loaded whole answers for every part.
    if (scene && (scene->xsheet() == nullptr || scene->graph() == nullptr || scene->cover_sheet() == nullptr ||
                  scene->assets() == nullptr))
        __builtin_trap();
    return 0;
}
