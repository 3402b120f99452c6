// Reading the tiles of tiled TIFF stores: every tile of three 2048x2048 RGBA8
// MTIF files (256 x 256 tiles, LZW), read in turn through the tile readers and
// the open-file cache with its default cap of two open files, beside a bare
// libtiff loop that opens each file once and reads its tiles. Files live in
// /dev/shm where there is one, so that the disk does not decide the figures.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "MtifPixTile.h"
#include "MtifReader.h"
#include "QORPixmap.h"
#include "TempFolder.h"
#include "TiffUtil.h"

namespace {

constexpr int kSide = 2048;
constexpr int kTile = 256;
constexpr int kFiles = 3;

const std::vector<std::string>& stores() {
    static const TempFolder folder(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
    static const std::vector<std::string> files = [] {
        std::vector<std::string> made;
        for (int f = 0; f < kFiles; ++f) {
            auto picture = std::make_unique<QORPixmap>(kSide, kSide, QORPixmap::RGBA8);
            for (int y = 0; y < kSide; ++y)
                for (int i = 0; i < 4 * kSide; ++i) picture->row(y)[i] = uint8_t(i / 16 + y / 8 + f * 40);
            const std::string path = folder.file("s" + std::to_string(f) + ".mtif");
            MtifPixTile store(picture.get(), false, kTile, 0);
            if (store.attach_level(QORString(path.c_str()), 1, 0.0f, 0)) store.flush();
            made.push_back(path);
        }
        return made;
    }();
    return files;
}

void tile_readers(benchmark::State& state) {
    const auto& files = stores();
    const int tiles = kSide / kTile;
    for (auto _ : state) {
        for (int y = 0; y < tiles; ++y)
            for (int x = 0; x < tiles; ++x)
                for (const std::string& f : files) {
                    MtifReader reader(tile_file_name_mtif(QORString(f.c_str()), 0, x, y));
                    QORPixmap tile(1, 1, QORPixmap::GREY8);
                    if (!reader.load(&tile, false, 0, false, false)) state.SkipWithError("read failed");
                    benchmark::DoNotOptimize(tile.data());
                }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kSide * kSide * 4);
}

void libtiff_tiles(benchmark::State& state) {
    const auto& files = stores();
    std::vector<unsigned char> buffer(size_t(kTile) * kTile * 4);
    for (auto _ : state) {
        for (const std::string& f : files) {
            TIFF* tif = TIFFOpen(f.c_str(), "r");
            if (tif == nullptr) {
                state.SkipWithError("open failed");
                break;
            }
            for (uint32_t y = 0; y < uint32_t(kSide); y += kTile)
                for (uint32_t x = 0; x < uint32_t(kSide); x += kTile)
                    if (TIFFReadTile(tif, buffer.data(), x, y, 0, 0) < 0) state.SkipWithError("read failed");
            TIFFClose(tif);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kSide * kSide * 4);
}

}  // namespace

BENCHMARK(tile_readers)->Name("TileStore/Read/MtifRoundRobin3")->Unit(benchmark::kMillisecond);
BENCHMARK(libtiff_tiles)->Name("TileStore/LibtiffRead/Mtif3")->Unit(benchmark::kMillisecond);
