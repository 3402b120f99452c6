/*
 * Cuts an image into a grid of square tiles and hands them out one at a time. A tile's record
 * holds pixels in memory, or a handle to a file reached through the TileProvider, or nothing yet,
 * in which case a lock makes the tile from the source or starts it blank. Users lock a tile, work
 * on it and release it at the same coordinates. To save, attach_dir writes the description and
 * makes the store file backed, then flush hands over the remaining tiles. A stored tile that
 * cannot be read makes the whole store invalid, which the loops here check as they go.
 */
#include "PixTile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "FileUtils.h"
#include "IntRect.h"
#include "PixOp.h"
#include "PixOpImageOps.h"
#include "PixOpReduce.h"
#include "PixmapMipmap.h"
#include "ProgramError.h"
#include "QORPixmap.h"
#include "QORPixmapReader.h"
#include "TileProvider.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixTile";
// Bounds of a store described by a file: every count stays far from overflow.
constexpr int kMaxSide = 1 << 20;
constexpr int kMaxTileSize = 1 << 16;
// Allows 2048 x 2048 tiles: the largest image with tiles of 512 just fits, with tiles of 256 it
// would need four times as many and is refused.
constexpr int64_t kMaxTiles = int64_t(1) << 22;

void append_int(std::string& out, long long v) {
    // A 64-bit number takes at most 20 characters with its sign, so the conversion cannot run out
    // of room and its error code is not looked at.
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

// printf's "%f", whatever the process locale.
void append_fixed(std::string& out, double v) {
    // The largest double has 309 digits before the point; sign, point and six decimals still fit.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    out.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
}

// Whitespace-separated numbers of a contents file, read in the "C" form.
class Numbers {
public:
    // Keeps pointers into the text, which must outlive this object unchanged.
    explicit Numbers(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}
    template <class T>
    bool next(T& value) {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
        // std::from_chars refuses a leading plus, so it is stepped over here.
        if (p_ < end_ && *p_ == '+') ++p_;
        const auto r = std::from_chars(p_, end_, value);
        // On failure, which includes a number too large for the type, neither the value nor the
        // position changes. A number ends where its type does: "12.5" read as int gives 12 and
        // leaves ".5" for the next call.
        if (r.ec != std::errc()) return false;
        p_ = r.ptr;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

QORString joined(const QORString& directory, const std::string& leaf) {
    QORString name(directory);
    name.add_path_component(QORString(leaf.c_str()));
    return name;
}

// Pixels in memory belong to the record and are deleted; otherwise the locks still held go back
// before the handle does. The provider pointer survives, so the record can be used again.
void release_record(TileRecord& r) {
    if (r.pixmap != nullptr) {
        delete r.pixmap;
    } else if (r.provider != nullptr) {
        for (int i = 0; i < r.locks; ++i) r.provider->unlock_object(r.handle);
        if (r.handle != -1) r.provider->release(r.handle);
    }
    r = TileRecord{r.provider};
}

}  // namespace

TileSource::~TileSource() = default;

void TileSource::set_generating(bool) {}

// ---- construction ----

PixTile::PixTile() { make_placeholder(); }

PixTile::PixTile(int width, int height, uint32_t type, int tile_size) { init(width, height, type, tile_size, false, false); }

PixTile::PixTile(const QORString& directory, const PixOp* colour_conversion, int type_conversion, bool dim,
                 bool strip_white) {
    // Set before load_file, which already needs the type conversion to work out the store's type.
    colour_conversion_ = colour_conversion;
    type_conversion_ = type_conversion;
    dim_ = dim;
    strip_white_ = strip_white;
    if (!load_file(directory) || !make_grid(dim, strip_white)) {
        make_placeholder();
        // The placeholder still names the directory it was meant for, though it has no tiles.
        set_store(directory, true);
        return;
    }
    // No tile file is looked at here. One that is missing or unfit shows up when it is first
    // locked.
    for (TileRecord& r : tiles_) r.on_disk = true;
}

PixTile::PixTile(const QORString& prefix, int width, int height, int tile_size, uint32_t type,
                 const PixOp* colour_conversion, int type_conversion, bool dim, bool strip_white) {
    colour_conversion_ = colour_conversion;
    type_conversion_ = type_conversion;
    // The converted type is stored because lock compares it with the type of the pixmap the
    // provider delivers.
    init(width, height, converted_type(type, type_conversion), tile_size, dim, strip_white);
    if (!valid_) return;
    set_store(prefix.dir_name(), true);
    for (int y = 0; y < rows_; ++y) {
        for (int x = 0; x < columns_; ++x) {
            // The prefix is text, never a format.
            std::string name = prefix.c_str();
            // Row before column: the tile at x = 2, y = 1 ends in "_1_2.tiff".
            name += "_" + std::to_string(y) + "_" + std::to_string(x) + ".tiff";
            TileRecord& r = *record_at(x, y);
            // Acquired now, not on first lock, because lock would ask for the name from
            // tile_file_name, which knows nothing of the prefix.
            r.handle = r.provider != nullptr ? r.provider->acquire(QORString(name.c_str())) : -1;
            r.on_disk = true;
        }
    }
}

// Copies the whole pixmap into tiles held in memory, so the original is not needed afterwards. An
// owned pixmap is deleted on both paths, also when it cannot be loaded.
PixTile::PixTile(QORPixmap* pixmap, bool owned, int tile_size) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) {
        make_placeholder();
        if (owned) delete pixmap;
        return;
    }
    init(pixmap->width(), pixmap->height(), pixmap->type(), tile_size, false, false);
    set_geometry(pixmap->dpi(), pixmap->pixel_aspect_ratio(), pixmap->origin());
    for (int y = 0; y < rows_ && valid_; ++y) {
        for (int x = 0; x < columns_; ++x) {
            QORPixmap* tile = new_tile_pixmap(x, y);
            if (tile == nullptr || !PixOpImageOps::copy_rect(tile, pixmap, x * tile_size_, y * tile_size_, 0, 0,
                                                             tile->width(), tile->height())) {
                delete tile;
                // Also ends the outer loop, whose condition tests it. Tiles already cut stay in
                // their records until these are destroyed.
                valid_ = false;
                break;
            }
            record_at(x, y)->pixmap = tile;
        }
    }
    if (owned) delete pixmap;
}

// Takes only size, type and geometry from the pixmap. No pixels are copied; the source makes the
// tiles when they are locked or flushed.
PixTile::PixTile(TileSource* source, int level, const QORPixmap& pixmap, int tile_size) {
    init(pixmap.width(), pixmap.height(), pixmap.type(), tile_size, false, false);
    set_geometry(pixmap.dpi(), pixmap.pixel_aspect_ratio(), pixmap.origin());
    // After init, which clears the source and the level.
    set_source(source, level);
}

PixTile::PixTile(TileSource* source, int level, int width, int height, uint32_t type, int tile_size) {
    init(width, height, type, tile_size, false, false);
    set_source(source, level);
}

PixTile::~PixTile() {
    // At this point virtual calls reach PixTile's own versions, so a derived class with its own
    // names or preparation has to flush in its own destructor.
    if (valid_) flush();
    destroy_records();
}

void PixTile::destroy_records() {
    for (TileRecord& r : tiles_) release_record(r);
    tiles_.clear();
}

void PixTile::set_type(uint32_t type) {
    type_ = type;
    uint32_t samples = 1;
    int bits = 8;
    if (!QORPixmap::layout_of(type, &samples, &bits)) {
        program_error_stream(kSource, __LINE__) << "Unknown Pixmap type.\n";
        // An unknown type is treated as one 8-bit sample, whatever layout_of may have left in the
        // two variables; type_ keeps the number given.
        samples = 1;
        bits = 8;
    }
    samples_per_pixel_ = samples;
    bits_per_sample_ = bits;
}

void PixTile::init(int width, int height, uint32_t type, int tile_size, bool dim, bool strip_white) {
    dim_ = dim;
    strip_white_ = strip_white;
    dpi_ = 60.0;
    pixel_aspect_ratio_ = 1.0;
    set_type(type);
    width_ = width;
    height_ = height;
    tile_size_ = tile_size;
    // Centres the image on the origin. At 60 dpi a pixel is one unit, so 600 x 400 pixels start at
    // (-300, -200).
    origin_ = Vector2(-width / dpi_ * 60.0 / 2.0, -height / (dpi_ * pixel_aspect_ratio_) * 60.0 / 2.0);
    file_backed_ = false;
    compression_ = 0;
    quality_ = 0.0f;
    source_ = nullptr;
    level_ = -1;
    valid_ = true;
    if (!make_grid(dim, strip_white)) {
        make_placeholder();
        return;
    }
}

// Starts the grid afresh: old records are released first, so handles and on-disk marks are lost
// and callers set them again afterwards. On false the store has no records.
bool PixTile::make_grid(bool dim, bool strip_white) {
    destroy_records();
    if (width_ < 1 || height_ < 1 || tile_size_ < 1 || width_ > kMaxSide || height_ > kMaxSide ||
        tile_size_ > kMaxTileSize) {
        return false;
    }
    // Rounds up without a tile too many: with tiles of 256, a width of 600 gives 599 / 256 + 1 = 3
    // columns and 512 gives 511 / 256 + 1 = 2.
    columns_ = (width_ - 1) / tile_size_ + 1;
    rows_ = (height_ - 1) / tile_size_ + 1;
    // Multiplied in 64 bits, since two sides of 1 << 20 with tiles of one pixel would overflow an
    // int.
    if (int64_t(columns_) * rows_ > kMaxTiles) return false;
    TileProvider* provider = TileProvider::instance(bits_per_sample_ == 16 ? 16 : 8, dim, strip_white);
    tiles_.assign(size_t(columns_) * size_t(rows_), TileRecord{provider});
    return true;
}

// Leaves the object harmless to call: with no columns or rows record_at finds nothing, and the
// tile size of 1 keeps divisions defined.
void PixTile::make_placeholder() {
    destroy_records();
    width_ = height_ = tile_size_ = 1;
    set_type(QORPixmap::RGBA8);
    columns_ = rows_ = 0;
    compression_ = 0;
    quality_ = 1.0f;
    dpi_ = 72.0;
    pixel_aspect_ratio_ = 1.0;
    origin_ = Vector2(0.0, 0.0);
    valid_ = false;
}

// An 8-bit type and its 16-bit counterpart are 8 apart in number. Conversion 1 goes down to 8
// bits, 2 goes up to 16, and a type outside the matching range is returned unchanged.
uint32_t PixTile::converted_type(uint32_t type, int type_conversion) {
    if (type_conversion == 1 && type >= QORPixmap::RGBA16 && type <= QORPixmap::GREY_ALPHA16) return type - 8;
    if (type_conversion == 2 && type <= QORPixmap::GREY_ALPHA8) return type + 8;
    return type;
}

// ---- files ----

QORString PixTile::tile_file_name(const QORString& directory, int x, int y) const {
    return joined(directory, std::to_string(y) + "_" + std::to_string(x) + ".tiff");
}

// The order is the one load_file reads: version 0, width, height, tile size, type, compression,
// quality, dpi, aspect ratio, origin x and y. A field moved here must move there too, and real
// numbers keep six decimals.
std::string PixTile::contents_line() const {
    std::string line;
    append_int(line, 0);
    line += ' ';
    for (long long v : {(long long)width_, (long long)height_, (long long)tile_size_, (long long)type_}) {
        append_int(line, v);
        line += ' ';
    }
    append_int(line, compression_);
    line += ' ';
    append_fixed(line, quality_);
    line += ' ';
    for (double v : {dpi_, pixel_aspect_ratio_, origin_.x, origin_.y}) {
        append_fixed(line, v);
        line += ' ';
    }
    line += '\n';
    return line;
}

// An existing directory is reused and its contents file replaced. Tiles are not written here; they
// follow with flush.
bool PixTile::create_file(const QORString& directory) {
    if (!file_exists(directory) && make_directory(directory, 0755) != 0) return false;
    const std::string line = contents_line();
    return save_file_atomically(joined(directory, "contents"), line.data(), line.size()) == 0;
}

bool PixTile::load_file(const QORString& directory) {
    std::FILE* f = std::fopen(joined(directory, "contents").c_str(), "rb");
    if (f == nullptr) return false;
    std::string text;
    char buffer[512];
    // Reading stops once 4096 characters are gathered, far more than a contents line needs, so a
    // huge file of that name is not read whole.
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 4096) text.append(buffer, n);
    std::fclose(f);
    Numbers in(text);
    int version = -1, width = 0, height = 0, tile = 0, compression = 0;
    // Read wider than it is stored, so that a negative or oversized number is caught by the range
    // check below and not wrapped by the cast.
    long long type = -1;
    float quality = 0.0f;
    double dpi = 0, aspect = 0, ox = 0, oy = 0;
    if (!in.next(version) || version != 0) return false;
    if (!in.next(width) || !in.next(height) || !in.next(tile) || !in.next(type) || !in.next(compression) ||
        !in.next(quality) || !in.next(dpi) || !in.next(aspect) || !in.next(ox) || !in.next(oy)) {
        return false;
    }
    // Sizes and the type drive the grid and every tile's buffer: only what a
    // store can hold is taken.
    uint32_t samples = 0;
    int bits = 0;
    // The range test on the type precedes its cast, and dpi and aspect ratio must be positive
    // because sizes are divided by them.
    const bool ok = width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && tile >= 1 &&
                    tile <= kMaxTileSize && type >= 0 && type <= 13 &&
                    QORPixmap::layout_of(uint32_t(type), &samples, &bits) && (bits == 8 || bits == 16) &&
                    std::isfinite(quality) && std::isfinite(dpi) && std::isfinite(aspect) && std::isfinite(ox) &&
                    std::isfinite(oy) && dpi > 0 && aspect > 0;
    if (!ok) return false;
    // Members change only from here on, so a rejected file leaves the store as it was.
    width_ = width;
    height_ = height;
    tile_size_ = tile;
    compression_ = compression;
    quality_ = quality;
    set_geometry(dpi, aspect, Vector2(ox, oy));
    set_type(converted_type(uint32_t(type), type_conversion_));
    set_store(directory, true);
    // Only the counts are set here. The records do not exist until the caller runs make_grid, and
    // no tile may be touched before that.
    columns_ = (width_ - 1) / tile_size_ + 1;
    rows_ = (height_ - 1) / tile_size_ + 1;
    return true;
}

bool PixTile::attach_dir(const QORString& directory, int compression, float quality) {
    if (!valid_ || file_backed_) return false;
    compression_ = compression;
    quality_ = quality;
    // The store becomes file backed only once its description is written; after a failure it goes
    // on working from memory.
    if (!create_file(directory)) return false;
    set_store(directory, true);
    return true;
}

// Passes the pixmap to the provider under the tile's file name. After success the provider holds
// one lock on it for the caller, who must give it back or keep it for a holder.
bool PixTile::store_tile(TileRecord& r, QORPixmap* pixmap, int x, int y) {
    if (r.provider == nullptr || pixmap == nullptr) return false;
    if (r.handle != -1) {
        // A name registered before (an entry without pixels): the new ones take its place.
        for (int i = 0; i < r.locks; ++i) r.provider->unlock_object(r.handle);
        r.provider->release(r.handle);
    }
    r.handle = r.provider->store(pixmap, tile_file_name(directory_, x, y), compression_, quality_);
    r.on_disk = true;
    return r.handle >= 0;
}

// Works in two passes: tiles not yet stored are handed to the provider, then the provider is asked
// to flush those with a handle. A tile that fails makes the result false, but the others are still
// tried.
bool PixTile::flush() {
    if (!valid_ || !file_backed_ || !prepare_flush()) return false;
    bool ok = true;
    for (int x = 0; x < columns_; ++x) {
        for (int y = 0; y < rows_; ++y) {
            TileRecord& r = *record_at(x, y);
            if (r.on_disk) continue;
            if (r.provider == nullptr) {
                ok = false;  // no cache for this depth: nothing can be written
                continue;
            }
            if (r.pixmap != nullptr) {
                // Pixels held in memory belong in the file store too.
                QORPixmap* pixmap = r.pixmap;
                // Cleared before the hand-over, as release_record would otherwise delete pixels
                // that now belong to the provider.
                r.pixmap = nullptr;
                const int locks = r.locks;
                // These locks were counted on pixels in memory, and the provider never saw them.
                // Left in place, store_tile would give them back on an old handle.
                r.locks = 0;
                if (!store_tile(r, pixmap, x, y)) {
                    ok = false;
                    continue;
                }
                // The store's own lock stands in for those the holders still have.
                r.locks = locks;
                // With no holder the lock from storing is returned at once. With one holder it
                // stays, and that holder's release_tile returns it later.
                if (locks == 0) r.provider->unlock_object(r.handle);
                continue;
            }
            // A tile nobody has drawn on, in a store without a source, stays unwritten and does
            // not count as a failure.
            if (source_ == nullptr) continue;
            QORPixmap* made = source_->make_tile(this, x, y);
            if (made == nullptr || !store_tile(r, made, x, y)) {
                ok = false;
                continue;
            }
            // Made only to be written, so the lock from storing is not needed any longer.
            r.provider->unlock_object(r.handle);
        }
    }
    // Covers all tiles with a handle, including those that were on disk before and may have been
    // changed since.
    for (TileRecord& r : tiles_) {
        if (r.handle != -1 && r.provider != nullptr && !r.provider->flush(r.handle)) ok = false;
    }
    return ok;
}

// A store just opened from a directory also answers true, since its handles are acquired on first
// lock.
bool PixTile::holds_no_tiles() const {
    for (const TileRecord& r : tiles_)
        if (r.pixmap != nullptr || r.handle != -1) return false;
    return true;
}

// ---- tiles ----

TileRecord* PixTile::record_at(int x, int y) {
    if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return nullptr;
    // Row by row: with 3 columns, x = 2 and y = 1 is record 5.
    return &tiles_[size_t(x) + size_t(y) * size_t(columns_)];
}

const TileRecord* PixTile::record(int x, int y) const { return const_cast<PixTile*>(this)->record_at(x, y); }

// The last column takes what is left: for a width of 600 and tiles of 256, column 2 is 600 - 512 =
// 88 wide. An exact multiple leaves a full tile.
int PixTile::tile_width(int x) const { return x == columns_ - 1 ? width_ - x * tile_size_ : tile_size_; }

int PixTile::tile_height(int y) const { return y == rows_ - 1 ? height_ - y * tile_size_ : tile_size_; }

QORPixmap* PixTile::new_tile_pixmap(int x, int y) const {
    auto* p = new (std::nothrow) QORPixmap(tile_width(x), tile_height(y), type_);
    if (p == nullptr) return nullptr;
    if (p->data() == nullptr) {
        delete p;
        return nullptr;
    }
    // Zeroed because the tile may be handed out as it is, as a blank one to draw on.
    std::memset(p->data(), 0, p->data_size());
    p->set_dpi_and_aspect(dpi_, pixel_aspect_ratio_);
    return p;
}

// Finds the tile's pixels in this order: those in memory, a blank tile or one made by the source
// if none is stored, else the provider's. Null means an invalid store, coordinates outside the
// grid, or a tile that could not be had.
QORPixmap* PixTile::lock(int x, int y, bool for_write) {
    if (!valid_) return nullptr;
    TileRecord* rec = record_at(x, y);
    if (rec == nullptr) return nullptr;
    TileRecord& r = *rec;
    // Counted before the outcome is known: the callers here release the tile even when they got
    // null.
    ++r.locks;
    if (!r.on_disk) {
        if (r.pixmap != nullptr) return r.pixmap;
        if (source_ == nullptr) {
            r.pixmap = new_tile_pixmap(x, y);
            return r.pixmap;
        }
        QORPixmap* made = source_->make_tile(this, x, y);
        if (made == nullptr) return nullptr;
        // Without files the record keeps the new tile. With files it goes to the provider at once,
        // and the count is set aside as in flush.
        if (!file_backed_) {
            r.pixmap = made;
            return made;
        }
        const int locks = r.locks;
        r.locks = 0;
        if (!store_tile(r, made, x, y)) return nullptr;
        r.locks = locks;
        return made;
    }
    if (r.provider == nullptr) return nullptr;
    // Acquired on first use, so opening a store with thousands of tiles costs no lookup for those
    // never drawn.
    if (r.handle == -1) r.handle = r.provider->acquire(tile_file_name(directory_, x, y));
    QORPixmap* p = for_write ? r.provider->pixmap_for_write(r.handle) : r.provider->pixmap(r.handle);
    if (p != nullptr && colour_conversion_ != nullptr) {
        auto* reader = dynamic_cast<QORPixmapReader*>(p->loader());
        // Attached once per reader, as a copy, so a reader that already has an operation keeps it.
        // Pixmaps with another kind of loader are left alone.
        if (reader != nullptr && reader->post_read_operation() == nullptr)
            reader->set_post_read_operation(colour_conversion_->copy());
    }
    // A tile file that does not hold this tile's pixels is no tile: using it
    // would read past its buffer.
    const bool fits = p != nullptr && p->is_loaded() && p->width() == tile_width(x) &&
                      p->height() == tile_height(y) && p->type() == type_;
    if (!fits) {
        const QORString name = tile_file_name(directory_, x, y);
        program_error_stream(kSource, __LINE__) << "invalid pixmap for tile " << name.c_str() << " at " << x << ","
                                                << y << "\n";
        if (p != nullptr) {
            program_error_stream(kSource, __LINE__) << "QORPixmap: " << p->width() << "x" << p->height();
            program_error_stream(kSource, __LINE__) << " type " << p->type() << "\n";
        }
        // One unfit tile ends the use of the whole store: later locks return null, and make_pixmap
        // sees the flag and gives up its result.
        valid_ = false;
        return nullptr;
    }
    return p;
}

QORPixmap* PixTile::lock_tile(int x, int y) { return lock(x, y, false); }

QORPixmap* PixTile::lock_tile_for_write(int x, int y) { return lock(x, y, true); }

// Does not ask whether the store is valid, so a lock taken before a bad tile was found can still
// be returned.
void PixTile::release_tile(int x, int y) {
    TileRecord* r = record_at(x, y);
    if (r == nullptr) return;
    if (r->locks > 0) --r->locks;
    // Only stored tiles have a lock at the provider; for tiles in memory the count is all there
    // is.
    if (file_backed_ && r->provider != nullptr && r->on_disk) r->provider->unlock_object(r->handle);
}

// Puts new pixels in a tile's place and returns the old ones, which the caller then owns. A tile
// in memory that has no pixels yet is not replaced: the answer is null and the new pixmap stays
// with the caller.
QORPixmap* PixTile::replace_tile(int x, int y, QORPixmap* pixmap) {
    if (!valid_) return nullptr;
    TileRecord* r = record_at(x, y);
    if (r == nullptr) return nullptr;
    if (!r->on_disk) {
        if (r->pixmap == nullptr) return nullptr;
        QORPixmap* old = r->pixmap;
        r->pixmap = pixmap;
        return old;
    }
    if (r->provider == nullptr) return nullptr;
    if (r->handle == -1) r->handle = r->provider->acquire(tile_file_name(directory_, x, y));
    return r->provider->replace(r->handle, pixmap);
}

// Assembles the full image, holding one tile at a time, and the caller owns the result.
QORPixmap* PixTile::make_pixmap() {
    if (!valid_) return nullptr;
    auto* result = new (std::nothrow) QORPixmap(width_, height_, type_);
    if (result == nullptr || result->data() == nullptr) {
        delete result;
        return nullptr;
    }
    std::memset(result->data(), 0, result->data_size());
    result->set_dpi_and_aspect(dpi_, pixel_aspect_ratio_);
    result->set_origin(origin_);
    for (int y = 0; y < rows_ && valid_; ++y) {
        for (int x = 0; x < columns_ && valid_; ++x) {
            QORPixmap* tile = lock_tile(x, y);
            if (tile != nullptr && tile->ensure_loaded())
                PixOpImageOps::copy_rect(result, tile, 0, 0, x * tile_size_, y * tile_size_, tile->width(),
                                         tile->height());
            release_tile(x, y);
        }
    }
    if (!valid_) {
        // A tile could not be read: no picture with a hole in it.
        delete result;
        return nullptr;
    }
    return result;
}

// The rectangle counts y upwards from the bottom edge while tile rows run from the top. The result
// is widened to whole tiles, so it is usually larger than the rectangle asked for.
QORPixmap* PixTile::make_region_pixmap(const IntRect& rect) {
    if (!valid_) return nullptr;
    const int x0 = rect.inq_min().x, y0 = rect.inq_min().y;
    const int x1 = rect.inq_max().x, y1 = rect.inq_max().y;
    const int c0 = std::clamp(x0 / tile_size_, 0, columns_);
    const int c1 = std::clamp((x1 + tile_size_ - 1) / tile_size_, 0, columns_);
    // With height 600, tiles of 256 and y from 0 to 100, r0 = 500 / 256 = 1 and r1 = 855 / 256 =
    // 3, so rows 1 and 2 are taken.
    const int r0 = std::clamp((height_ - y1) / tile_size_, 0, rows_);
    const int r1 = std::clamp((height_ - y0 + tile_size_ - 1) / tile_size_, 0, rows_);
    // An empty rectangle, or one wholly outside the image, may leave no tile to copy.
    if (c1 <= c0 || r1 <= r0) return nullptr;
    const int w = std::min(c1 * tile_size_, width_) - c0 * tile_size_;
    // The last row may be short: rows 1 and 2 of a height of 600 give 600 - 256 = 344, not 512.
    const int h = std::min(r1 * tile_size_, height_) - r0 * tile_size_;
    auto* result = new (std::nothrow) QORPixmap(w, h, type_);
    if (result == nullptr || result->data() == nullptr) {
        delete result;
        return nullptr;
    }
    std::memset(result->data(), 0, result->data_size());
    result->set_dpi_and_aspect(dpi_, pixel_aspect_ratio_);
    // The lower left corner of the area in the store's pixels, measured from the bottom, not the
    // store's own origin. If the area ends with row 1 of a height of 600, its y is 600 - 512 = 88.
    result->set_origin(Vector2(double(c0 * tile_size_), double(height_ - std::min(r1 * tile_size_, height_))));
    for (int y = r0; y < r1 && valid_; ++y) {
        for (int x = c0; x < c1 && valid_; ++x) {
            QORPixmap* tile = lock_tile(x, y);
            if (tile != nullptr && tile->ensure_loaded())
                PixOpImageOps::copy_rect(result, tile, 0, 0, (x - c0) * tile_size_, (y - r0) * tile_size_,
                                         tile->width(), tile->height());
            release_tile(x, y);
        }
    }
    if (!valid_) {
        delete result;
        return nullptr;
    }
    return result;
}

void PixTile::apply_to_tiles(LevelOperation& operation) {
    for (int y = 0; y < rows_ && valid_; ++y) {
        for (int x = 0; x < columns_ && valid_; ++x) {
            QORPixmap* tile = lock_tile_for_write(x, y);
            // A null from the operation leaves the tile as it is.
            QORPixmap* made = tile != nullptr && tile->ensure_loaded() ? operation.transform(tile) : nullptr;
            // Released before the replacement, so the old pixmap is no longer held when it is
            // swapped out; it must not be used through this pointer afterwards.
            release_tile(x, y);
            if (made == nullptr) continue;
            const TileRecord* r = record(x, y);
            QORPixmap* old = replace_tile(x, y, made);
            // A tile that kept nothing leaves the new pixels with us.
            if (old == nullptr && !r->on_disk && r->pixmap != made) delete made;
            delete old;
        }
    }
}

QORRectangle PixTile::extent() const {
    // Sizes are in sixtieths of an inch: 600 pixels at 300 dpi are 120 units. The aspect ratio
    // affects the height alone.
    return QORRectangle(origin_, width_ / dpi_ * 60.0, height_ / (dpi_ * pixel_aspect_ratio_) * 60.0);
}

// The origin is not recomputed, so a store centred by init no longer is if its resolution changes
// here.
void PixTile::set_dpi_and_aspect(double dpi, double aspect) {
    dpi_ = dpi;
    pixel_aspect_ratio_ = aspect;
}

// ---- reduction ----

PixTile* PixTile::reduce_by_half() { return reduce_levels(1); }

PixTile* PixTile::reduce_levels(int n) {
    // The factory keeps the reduced store of this class, with the same type and tile size. With a
    // source its tiles are made on demand; without one they start blank.
    return reduce_levels_with(n, [this](TileSource* source, int level, int w, int h) -> PixTile* {
        return source != nullptr ? new (std::nothrow) PixTile(source, level, w, h, type_, tile_size_)
                                 : new (std::nothrow) PixTile(w, h, type_, tile_size_);
    });
}

// Each target tile is put together from factor x factor tiles of this store, so n = 1 takes blocks
// of 2 x 2 and n = 0 copies tile for tile.
void PixTile::fill_reduced(PixTile* reduced, int n) {
    const int factor = 1 << n;
    for (int j = 0; j < reduced->rows(); ++j) {
        for (int i = 0; i < reduced->columns(); ++i) {
            QORPixmap* target = reduced->lock_tile_for_write(i, j);
            for (int v = 0; v < factor && target != nullptr; ++v) {
                for (int u = 0; u < factor; ++u) {
                    const int x = i * factor + u, y = j * factor + v;
                    // Blocks at the right and lower edge may be incomplete: with 3 columns, target
                    // column 1 asks for columns 2 and 3, and 3 does not exist.
                    if (x >= columns_ || y >= rows_) continue;
                    QORPixmap* tile = lock_tile(x, y);
                    if (tile != nullptr && tile->ensure_loaded()) {
                        std::unique_ptr<QORPixmap> small(n == 0 ? nullptr : PixOpReduce(n).apply(tile));
                        // The full tile is used directly for n = 0; otherwise the reduced copy,
                        // which is freed at the end of this block. With tiles of 256 and n = 1,
                        // the piece for u = 1 lands at 256 * 1 / 2 = 128.
                        QORPixmap* from = n == 0 ? tile : small.get();
                        if (from != nullptr)
                            PixOpImageOps::copy_rect(target, from, 0, 0, tile_size_ * u / factor,
                                                     tile_size_ * v / factor, from->width(), from->height());
                    }
                    release_tile(x, y);
                }
            }
            reduced->release_tile(i, j);
        }
    }
}
