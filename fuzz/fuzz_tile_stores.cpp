// Tile stores from outside, opened as the mipmaps open them: a directory
// store's contents file, a .ttif level (its TIFF file and side file) or a
// .mtif level. The first byte chooses the kind and the level, the next two a
// tile; the rest is the file. A store either loads and hands out whole tiles of
// its own size, or is the invalid placeholder; nothing stays open afterwards.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "MtifPixTile.h"
#include "PixTile.h"
#include "QORPixmap.h"
#include "TiffUtil.h"
#include "TtifPixTile.h"
#include "fuzz_file_input.h"
#include "fuzz_scratch_folder.h"

namespace {

// The process's own folder of stores, removed at exit.
const std::string& folder() {
    static const fuzz_scratch::Folder dir("stores");
    return dir.path;
}

void put(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > (1u << 16)) return 0;
    const int kind = data[0] % 3;
    const int level = (data[0] / 3) & 3;
    const int x = data[1] & 7, y = data[2] & 7;
    // A fresh name for every input: the cache keeps files open by name.
    static unsigned serial = 0;
    const std::string dir = folder() + "/store" + std::to_string(serial++);
    std::error_code ec;
    std::filesystem::create_directory(dir, ec);
    std::unique_ptr<PixTile> store;
    if (kind == 0) {
        put(dir + "/contents", data + 3, size - 3);
        store = std::make_unique<PixTile>(QORString(dir.c_str()), nullptr, 0, false, false);
    } else if (kind == 1) {
        put(dir + "/" + std::to_string(level) + ".tiff", data + 3, size - 3);
        store = std::make_unique<TtifPixTile>(QORString(dir.c_str()), level, nullptr, 0, false, false);
    } else {
        put(dir + "/s.mtif", data + 3, size - 3);
        store = std::make_unique<MtifPixTile>(QORString((dir + "/s.mtif").c_str()), level, nullptr, 0, false, false);
    }
    if (store->is_valid()) {
        QORPixmap* tile = store->lock_tile(x % std::max(1, store->columns()), y % std::max(1, store->rows()));
        if (tile != nullptr && tile->ensure_loaded()) {
            if (tile->width() > store->tile_size() || tile->height() > store->tile_size()) __builtin_trap();
            fuzz_input::check_pixels(*tile);
        }
        store->release_tile(x % std::max(1, store->columns()), y % std::max(1, store->rows()));
    }
    store.reset();
    // Levels stay open in the cache, idle, within its cap.
    if (tiff_open_read_count() > tiff_max_open()) __builtin_trap();
    std::filesystem::remove_all(dir, ec);
    return 0;
}
