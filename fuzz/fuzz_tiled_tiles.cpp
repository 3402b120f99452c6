// Containers of the tiled TIFF stores from outside, read tile by tile through
// the MTIF and TTIF tile readers: the first bytes choose the reader and the
// tile, the rest is the container. Every read ends with a tile or an error
// code, and no container stays open in the cache afterwards.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "MtifReader.h"
#include "TiffUtil.h"
#include "TtifReader.h"
#include "fuzz_file_input.h"
#include "fuzz_scratch_folder.h"

namespace {

// The process's own folder of containers, removed at exit.
const std::string& folder() {
    static const fuzz_scratch::Folder dir("tiled");
    return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > (1u << 16)) return 0;
    const bool mtif = (data[0] & 1) != 0;
    const int level = (data[0] >> 1) & 3;
    const int row = data[1] & 7;
    const int column = data[2] & 7;
    const bool second_reader = (data[3] & 1) != 0;
    const std::string container = folder() + (mtif ? "/s.mtif" : "/" + std::to_string(level) + ".tiff");
    {
        std::ofstream out(container, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 4), std::streamsize(size - 4));
    }
    const QORString dir(folder().c_str());
    const QORString name = mtif ? tile_file_name_mtif(QORString(container.c_str()), level, column, row)
                                : tile_file_name_ttif(dir, level, column, row);
    {
        std::unique_ptr<QORPixmapReader> reader(mtif ? static_cast<QORPixmapReader*>(new MtifReader(name))
                                                     : new TtifReader(name));
        // A second reader of another level shares the container's handle.
        std::unique_ptr<QORPixmapReader> other;
        if (second_reader && mtif) other.reset(new MtifReader(tile_file_name_mtif(QORString(container.c_str()), 0, 0, 0)));
        for (bool header_only : {true, false, false}) {
            QORPixmap pixmap(1, 1, QORPixmap::GREY8);
            if (reader->load(&pixmap, header_only, 0, false, false) && !header_only) fuzz_input::check_pixels(pixmap);
            if (other) {
                QORPixmap p2(1, 1, QORPixmap::GREY8);
                if (other->load(&p2, false, 0, false, false)) fuzz_input::check_pixels(p2);
            }
        }
    }
    if (tiff_open_read_count() != 0) __builtin_trap();
    ::unlink(container.c_str());
    return 0;
}
