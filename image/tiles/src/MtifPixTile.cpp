/*
 * Keeps the levels of a mipmap as successive directories of one TIFF file, with a single ".ali"
 * side file beside it. Since a directory cannot be reopened once the file has moved on, levels
 * must be written in rising order: create_file attaches a level and describes it if its directory
 * is the current one, and prepare_flush later moves the file forward to the level before its tiles
 * go in. Reading is simpler: load_file selects the directory by level number, takes the
 * description and marks all tiles as stored.
 */
#include "MtifPixTile.h"

#include <tiffio.h>

#include <new>
#include <string>

#include "FileUtils.h"
#include "PixOpReduce.h"
#include "ProgramError.h"
#include "QORPixmap.h"
#include "TiffUtil.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/MtifPixTile";

// The suffix is added to the full name: "a.mtif" has the side file "a.mtif.ali".
QORString side_file_of(const QORString& store_file) {
    return QORString((std::string(store_file.c_str()) + ".ali").c_str());
}

// A directory of the file being written has had its fields set.
bool described(TiffHandle* handle) {
    // libtiff answers 0 for a field that has not been set, so the width tells a fresh directory
    // from a described one.
    uint32_t width = 0;
    return TIFFGetField(handle->tiff, TIFFTAG_IMAGEWIDTH, &width) != 0;
}

}  // namespace

MtifPixTile::MtifPixTile(int width, int height, uint32_t type, int tile_size, int level)
    : TtifPixTile(width, height, type, tile_size, level) {}

MtifPixTile::MtifPixTile(const QORString& store_file, int level, const PixOp* colour_conversion, int type_conversion,
                         bool dim, bool strip_white) {
    open_store(store_file, level, colour_conversion, type_conversion, dim, strip_white);
}

MtifPixTile::MtifPixTile(TileSource* source, int level, const QORPixmap& pixmap, int tile_size)
    : TtifPixTile(source, level, pixmap, tile_size) {}

MtifPixTile::MtifPixTile(TileSource* source, int level, int width, int height, uint32_t type, int tile_size)
    : TtifPixTile(source, level, width, height, type, tile_size) {}

MtifPixTile::MtifPixTile(QORPixmap* pixmap, bool owned, int tile_size, int level)
    : TtifPixTile(pixmap, owned, tile_size, level) {}

MtifPixTile::~MtifPixTile() {
    // Flushed while this store's names apply; the TtifPixTile part then
    // releases the write handle.
    if (is_valid()) flush();
    // The base destructors flush only a valid store. By then virtual calls no longer reach this
    // class, so a second flush would use the wrong tile names.
    set_valid(false);
}

QORString MtifPixTile::tiff_file_name(const QORString& store_file) {
    const QORString ext = store_file.extension();
    if (ext == ".mtif" || ext == ".tiff") return store_file;
    return QORString((std::string(store_file.c_str()) + "mtif").c_str());
}

// The level is part of the name because the tiles of all levels live in the same file.
QORString MtifPixTile::tile_file_name(const QORString& store_file, int x, int y) const {
    return tile_file_name_mtif(tiff_file_name(store_file), file_level(), x, y);
}

bool MtifPixTile::create_file(const QORString& store_file) {
    if (file_level() < 0) {
        program_error_stream(kSource, __LINE__) << "Invalid index for MtifPixTile::create_file";
        return false;
    }
    // Must come before the side file and the TIFF fields are written, since it may change the tile
    // size and with it the grid.
    if (!settle_tile_size()) return false;
    const QORString side = side_file_of(store_file);
    // Shared by all levels: the first one attached writes it, later ones leave it as it is.
    if (!file_exists(side)) {
        const std::string text = side_file_text(100);
        if (save_file_atomically(side, text.data(), text.size()) != 0) return false;
    }
    const QORString tiff = tiff_file_name(store_file);
    write_handle_ = tiff_open_write(tiff, true);
    if (write_handle_ == nullptr) {
        program_error_stream(kSource, __LINE__) << "create_file: Unable to open mtif file " << tiff.c_str() << "\n";
        return false;
    }
    const int written = tiff_write_directory(write_handle_);
    // With directory 1 current, level 0 is refused, level 1 is described now, and level 2 is only
    // attached and waits for its flush.
    if (file_level() < written) {
        // Directories already written cannot be gone back to.
        program_error_stream(kSource, __LINE__) << "create_file: Tiff directories being written out of order "
                                                << "m_index = " << file_level() << " w_index = " << written << "\n";
        release_write_handle();
        return false;
    }
    // A later level is described when its turn comes.
    if (file_level() == written && !described(write_handle_)) return describe_level(write_handle_->tiff);
    return true;
}

// Finishes directories until this level's is the current one, then describes it if create_file has
// not. Levels cannot be skipped: a directory without fields on the way ends the loop with false,
// so level 1 must have been flushed before level 2.
bool MtifPixTile::reach_level(const QORString& store_file) {
    const QORString tiff = tiff_file_name(store_file);
    int written = tiff_write_directory(write_handle_);
    while (written < file_level()) {
        // The directory before this level's is complete: its tiles went in first.
        if (!described(write_handle_) || !tiff_finish_directory(write_handle_)) {
            program_error_stream(kSource, __LINE__)
                << "MtifPixTile::create_file: Error writing tiff directory for " << tiff.c_str() << "\n";
            return false;
        }
        // Asked again after finishing, because the loop ends on the file's own count.
        written = tiff_write_directory(write_handle_);
    }
    if (written > file_level()) {
        program_error_stream(kSource, __LINE__) << "create_file: Tiff directories being written out of order "
                                                << "m_index = " << file_level() << " w_index = " << written << "\n";
        return false;
    }
    return described(write_handle_) || describe_level(write_handle_->tiff);
}

bool MtifPixTile::prepare_flush() {
    // A store being written brings its file to its own directory; one that was
    // read has no file open for writing, and its changed tiles stay unwritten.
    // Once the file is past this level, only tiles still to be written fail
    // (the writer refuses them).
    if (write_handle_ == nullptr || tiff_write_directory(write_handle_) > file_level()) return true;
    return reach_level(directory());
}

bool MtifPixTile::load_file(const QORString& store_file) {
    if (file_level() < 0) {
        program_error_stream(kSource, __LINE__) << "Invalid index for MtifPixTile::load_file";
        return false;
    }
    read_handle_ = tiff_open_read(tiff_file_name(store_file));
    if (read_handle_ == nullptr) {
        program_error_stream(kSource, __LINE__) << "Unable to open ali file in MtifPixTile::load_file";
        return false;
    }
    // The level number is the directory index, so level 0 is the first image in the file.
    if (!TIFFSetDirectory(read_handle_->tiff, tdir_t(file_level()))) {
        program_error_stream(kSource, __LINE__)
            << "MtifPixTile::load_file: Unable to set tiff directory to " << file_level() << "\n";
        tiff_release_read_keep_open(read_handle_);
        read_handle_ = nullptr;
        return false;
    }
    // A missing side file is not an error here; take_description is told, so that it knows whether
    // resolution and origin were read.
    const bool side_file = read_side_file(side_file_of(store_file));
    const bool ok = take_description(read_handle_->tiff, side_file, store_file);
    tiff_release_read_keep_open(read_handle_);
    read_handle_ = nullptr;
    if (!ok) return false;
    set_store(store_file, true);
    set_valid(true);
    // Builds new records, so the on-disk marks below can only be set after it.
    if (!make_grid(dim_, strip_white_)) return false;
    // Marked tiles are fetched through the provider when locked, instead of being made from a
    // source or started blank.
    for (int y = 0; y < rows(); ++y)
        for (int x = 0; x < columns(); ++x) const_cast<TileRecord*>(record(x, y))->on_disk = true;
    return true;
}

PixTile* MtifPixTile::reduce_by_half() { return reduce_levels(1); }

// The factory makes the reduced store of this same class. Note the argument order: the level comes
// before the size with a source, and last without one.
PixTile* MtifPixTile::reduce_levels(int n) {
    return reduce_levels_with(n, [this](TileSource* source, int level, int w, int h) -> PixTile* {
        return source != nullptr ? new (std::nothrow) MtifPixTile(source, level, w, h, pixmap_type(), tile_size())
                                 : new (std::nothrow) MtifPixTile(w, h, pixmap_type(), tile_size(), level);
    });
}
