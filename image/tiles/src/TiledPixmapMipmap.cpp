/*
 * Keeps an image as a chain of levels, each half the size of the one before, and hands out any
 * level as a whole pixmap or as a store of tiles. The constructor opens the stores that a path
 * provides, or reads the whole image into level 0. After that, level() and level_tiles() fill two
 * parallel tables on demand, each deriving a missing level from a finer one in either table.
 * Drawing picks a level by scale, and uses its tiles unless a whole pixmap of that level already
 * exists. Saving drops the old stores, builds new ones whose tiles come from LevelTileSource,
 * attaches them to the target and flushes them. The size must be known before the tile size is
 * set, because the number of tiled levels and the slots for stores follow from both.
 */
#include "TiledPixmapMipmap.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "FileUtils.h"
#include "IntRect.h"
#include "MtifPixTile.h"
#include "PixOp.h"
#include "PixOpImageOps.h"
#include "PixOpReduce.h"
#include "QORPixmap.h"
#include "QORStringSet.h"
#include "Settings.h"
#include "TiffUtil.h"
#include "TtifPixTile.h"

namespace {

QORString joined(const QORString& directory, const std::string& leaf) {
    QORString name(directory);
    name.add_path_component(QORString(leaf.c_str()));
    return name;
}

// Rounds up, so 5 gives 3 and 1 stays 1: a positive size never shrinks to zero.
int halved(int v) { return (v + 1) / 2; }

// Layout A of a ".tiled" directory: a contents file of version, size, tile
// size and type, and from version 1 on the extent.
struct LayoutA {
    int width = 0, height = 0, tile = 0, type = 0;
    QORRectangle extent;
};

// The next number of the text, read in the "C" form whatever the locale.
template <class T>
bool next_number(const char*& p, const char* end, T& value) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    // std::from_chars accepts a minus sign but no leading plus, so a plus is stepped over here.
    if (p < end && *p == '+') ++p;
    const auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc()) return false;
    p = r.ptr;
    return true;
}

// False means that the contents file is absent or unusable, and the constructor then looks for one
// file per level instead. Only the first 1024 bytes are read. On failure some fields of out may
// already be filled, so the caller must not use them.
bool read_layout_a(const QORString& directory, LayoutA& out) {
    std::FILE* f = std::fopen(joined(directory, "contents").c_str(), "rb");
    if (f == nullptr) return false;
    char buffer[1024];
    const size_t got = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    const char* p = buffer;
    const char* end = buffer + got;
    int version = 0;
    bool ok = next_number(p, end, version) && next_number(p, end, out.width) && next_number(p, end, out.height) &&
              next_number(p, end, out.tile) && next_number(p, end, out.type);
    double x = 0, y = 0, w = 0, h = 0;
    if (ok && version >= 1)
        ok = next_number(p, end, x) && next_number(p, end, y) && next_number(p, end, w) && next_number(p, end, h);
    uint32_t samples = 0;
    int bits = 0;
    // The number parser also accepts "inf" and "nan" for doubles, hence the isfinite tests.
    // layout_of must run before bits is compared, since it is what fills it in.
    ok = ok && out.width >= 1 && out.height >= 1 && out.width <= (1 << 20) &&
         out.height <= (1 << 20) && out.tile >= 1 && out.tile <= (1 << 16) && out.type >= 0 && out.type <= 13 &&
         QORPixmap::layout_of(uint32_t(out.type), &samples, &bits) && (bits == 8 || bits == 16) &&
         std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
    if (!ok) return false;
    out.extent = version >= 1 ? QORRectangle(Vector2(x, y), w, h)
                              : QORRectangle(Vector2(0.0, 0.0), double(out.width), double(out.height));
    return true;
}

}  // namespace

// ---- the tile source of saving

QORPixmap* LevelTileSource::make_tile(PixTile* store, int x, int y) {
    // The caller owns the tile returned, and the failure paths delete it before giving null. Level
    // 0 tiles are cut out of the whole pixmap; a coarser tile is put together from up to four
    // tiles of the next finer store, each halved.
    QORPixmap* tile = store->new_tile_pixmap(x, y);
    if (tile == nullptr) return nullptr;
    const int t = store->tile_size();
    if (store->level() <= 0) {
        // With tiles of 128 pixels, tile (2, 1) is copied from position (256, 128) of the base
        // pixmap.
        QORPixmap* base = mipmap_.level(0);
        if (base == nullptr || !base->ensure_loaded() ||
            !PixOpImageOps::copy_rect(tile, base, x * t, y * t, 0, 0, tile->width(), tile->height())) {
            delete tile;
            return nullptr;
        }
        return tile;
    }
    // The finer store is only looked up, not made, so stores must be created from level 0 upwards.
    // save_levels does so.
    PixTile* finer = mipmap_.existing_level_tiles(store->level() - 1);
    if (finer == nullptr) {
        delete tile;
        return nullptr;
    }
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k selects the right child and bit 1 the lower one: tile (1, 0) with k = 3 takes
        // child (3, 1), which goes to the lower right quarter, at (64, 64) when t is 128.
        const int cx = 2 * x + (k & 1), cy = 2 * y + (k >> 1);
        // An odd number of finer columns or rows leaves edge tiles with fewer children. With 3
        // finer columns, tile column 1 has child column 2 but no column 3.
        if (cx >= finer->columns() || cy >= finer->rows()) continue;
        QORPixmap* child = finer->lock_tile(cx, cy);
        if (child != nullptr && child->ensure_loaded()) {
            std::unique_ptr<QORPixmap> small(PixOpReduce(1).apply(child));
            if (small)
                PixOpImageOps::copy_rect(tile, small.get(), 0, 0, (k & 1) * t / 2, (k >> 1) * t / 2, small->width(),
                                         small->height());
        }
        // Pairs with lock_tile on every pass, also when the child was null or did not load.
        finer->release_tile(cx, cy);
    }
    return tile;
}

// ---- kinds and extensions

int TiledPixmapMipmap::tile_store_kind(const QORString& path) {
    // The number decides which store class the constructor makes and which saver save() calls; 0
    // means no tile store. For TIFF files the answer of the probe is used as the kind. Extensions
    // carry their dot here, while tile_store_extensions lists them without it.
    const QORString ext = path.extension();
    if (ext == ".tiled") return 1;
    if (ext == ".ttif") return 2;
    if (ext == ".mtif") return 3;
    if (ext == ".tiff" || ext == ".tif") return tiff_probe_tiled_levels(path);
    return 0;
}

const QORStringSet& TiledPixmapMipmap::tile_store_extensions() {
    // Built on the first call and kept until the process ends. The setting is read only then, so
    // changing it later does not alter the set.
    static const QORStringSet* set = [] {
        auto* s = new QORStringSet();
        s->add("tiled");
        if (defaults_bool("AllowMTIFTTIFOpen", false)) {
            s->add("ttif");
            s->add("mtif");
        }
        return s;
    }();
    return *set;
}

// Counts the levels too large for a single tile. For 1000 x 600 with tiles of 128 the widths run
// 1000, 500, 250, 125, so the result is 3: levels 0 to 2 are tiled and the 125 pixel level is not.
// An image that fits one tile gives 0.
int TiledPixmapMipmap::tiled_levels_for(int width, int height, int tile_size) {
    // With a tile size of 0 the loop would not end, since a size of 1 halves to 1 again.
    if (tile_size <= 0) return 0;
    int n = 0;
    while (width > tile_size || height > tile_size) {
        width = halved(width);
        height = halved(height);
        ++n;
    }
    return n;
}

// Needs width_, height_ and level_count_, so it comes after make_tables or read_level0. A size of
// zero or less leaves everything as it was.
void TiledPixmapMipmap::set_tile_size(int tile_size) {
    if (tile_size <= 0) return;
    tile_size_ = tile_size;
    tiled_levels_ = tiled_levels_for(width_, height_, tile_size);
    // One slot per stored level even where the level table stops sooner (a
    // strip one pixel high).
    const size_t slots = size_t(std::max({tiled_levels_, level_count_, 1}));
    // The table only grows, so a store already in slot 0 keeps its place and the new slots start
    // as null.
    if (stores_.size() < slots) stores_.resize(slots, nullptr);
}

// ---- construction

bool TiledPixmapMipmap::make_tables(int width, int height, uint32_t type, const QORRectangle& extent) {
    width_ = width;
    height_ = height;
    type_ = type;
    extent_ = extent;
    level_count_ = level_count_for(width, height);
    // The trailing parentheses set every entry to null, which level() takes to mean that the level
    // has not been made yet.
    levels_ = new (std::nothrow) QORPixmap*[size_t(level_count_)]();
    if (levels_ == nullptr) {
        level_count_ = 0;
        return false;
    }
    owns_level0_ = true;
    loaded_ = true;
    return true;
}

TiledPixmapMipmap::TiledPixmapMipmap(const QORString& path, ProviderEntry* cache_entry, PixOp* colour_conversion,
                                     int type_conversion, bool dim, bool strip_white) {
    colour_conversion_ = colour_conversion;
    const int kind = tile_store_kind(path);
    const PixOp* cc = colour_conversion_;
    // Lets the level 0 store supply size, type, extent and tile size for the whole chain. The
    // store goes into its slot before it is checked, so the destructor deletes it even when it is
    // rejected.
    auto adopt_store = [&](PixTile* first) {
        stores_.assign(1, first);
        if (first == nullptr || !first->is_valid()) return false;
        if (!make_tables(first->width(), first->height(), first->pixmap_type(), first->extent())) return false;
        set_tile_size(first->tile_size());
        return true;
    };
    if (kind == 1) {
        LayoutA a;
        if (read_layout_a(path, a)) {
            // The tables get the type after conversion, while each store below gets the type as
            // stored together with the conversion to apply.
            valid_ = make_tables(a.width, a.height, PixTile::converted_type(uint32_t(a.type), type_conversion),
                                 a.extent);
            set_tile_size(a.tile);
            // Level sizes are worked out with the same rounding that tiled_levels_for uses, as the
            // contents file gives only the size of level 0.
            int w = a.width, h = a.height;
            for (int l = 0; l < tiled_levels_ && valid_; ++l) {
                const std::string prefix = std::string(joined(path, std::to_string(l)).c_str());
                stores_[size_t(l)] = new (std::nothrow) PixTile(QORString(prefix.c_str()), w, h, a.tile,
                                                                uint32_t(a.type), cc, type_conversion, dim, strip_white);
                w = halved(w);
                h = halved(h);
            }
        } else {
            // Without a usable contents file each level is its own file: "0.tile", "1.tile" and so
            // on, the names save_levels writes. The first file must open, because it tells how
            // many others to expect.
            valid_ = adopt_store(new (std::nothrow) PixTile(joined(path, "0.tile"), cc, type_conversion, dim, strip_white));
            for (int l = 1; l < tiled_levels_ && valid_; ++l)
                stores_[size_t(l)] = new (std::nothrow)
                    PixTile(joined(path, std::to_string(l) + ".tile"), cc, type_conversion, dim, strip_white);
        }
        kind_ = 1;
    } else if (kind == 2) {
        valid_ = adopt_store(new (std::nothrow) TtifPixTile(path, 0, cc, type_conversion, dim, strip_white));
        for (int l = 1; l < tiled_levels_ && valid_; ++l)
            stores_[size_t(l)] = new (std::nothrow) TtifPixTile(path, l, cc, type_conversion, dim, strip_white);
        kind_ = 2;
    } else if (kind == 3) {
        valid_ = adopt_store(new (std::nothrow) MtifPixTile(path, 0, cc, type_conversion, dim, strip_white));
        for (int l = 1; l < tiled_levels_ && valid_; ++l)
            stores_[size_t(l)] = new (std::nothrow) MtifPixTile(path, l, cc, type_conversion, dim, strip_white);
        kind_ = 3;
    } else {
        // Any other path is read as one image into level 0. Stores are made later by level_tiles,
        // as plain PixTile because kind_ is 1.
        read_level0(path, cache_entry, type_conversion, dim, strip_white);
        valid_ = level_count_ > 0;
        set_tile_size(128);
        kind_ = 1;
    }
    if (stores_.empty()) stores_.assign(1, nullptr);
}

TiledPixmapMipmap::~TiledPixmapMipmap() {
    // All stores are flushed before the first is deleted, because making a tile through the source
    // can need the next finer store. The source goes last, since stores may have been built on it.
    for (PixTile* s : stores_)
        if (s != nullptr && s->is_valid()) s->flush();
    for (PixTile*& s : stores_) {
        delete s;
        s = nullptr;
    }
    delete source_;
}

// ---- levels

PixTile* TiledPixmapMipmap::new_store_over(QORPixmap& pixmap, int level) {
    // Once a save has created the source, new stores get their tiles from it; before that they
    // work on the pixmap alone. A kind_ other than 2 or 3, including the -1 of a failed save,
    // gives a plain PixTile.
    if (source_ != nullptr) {
        if (kind_ == 2) return new (std::nothrow) TtifPixTile(source_, level, pixmap, tile_size_);
        if (kind_ == 3) return new (std::nothrow) MtifPixTile(source_, level, pixmap, tile_size_);
        return new (std::nothrow) PixTile(source_, level, pixmap, tile_size_);
    }
    if (kind_ == 2) return new (std::nothrow) TtifPixTile(&pixmap, false, tile_size_, level);
    if (kind_ == 3) return new (std::nothrow) MtifPixTile(&pixmap, false, tile_size_, level);
    return new (std::nothrow) PixTile(&pixmap, false, tile_size_);
}

// Tries the cheapest way first: the pixmap already held, then the level's own store, then the
// nearest finer pixmap, then the nearest finer store. The result is kept in levels_, and a null
// result is tried again on the next call.
QORPixmap* TiledPixmapMipmap::level(int index) {
    if (index < 0 || index >= level_count_) return nullptr;
    if (levels_[index] != nullptr) return levels_[index];
    PixTile* own = existing_level_tiles(index);
    if (index <= tiled_levels_ && own != nullptr) return levels_[index] = own->make_pixmap();
    // Going down from index - 1 finds the nearest finer pixmap, which needs the fewest halvings:
    // level 3 made from level 1 is reduced by 2.
    for (int j = index - 1; j >= 0; --j) {
        if (levels_[j] == nullptr) continue;
        return levels_[index] = PixOpReduce(index - j).apply(levels_[j]);
    }
    // Levels from tiled_levels_ on may have no store, so the search starts at the last tiled one.
    // For index 5 with 3 tiled levels it starts at store 2 and reduces by 3.
    for (int i = std::min(index, tiled_levels_) - 1; i >= 0; --i) {
        PixTile* finer = existing_level_tiles(i);
        if (finer == nullptr) continue;
        PixTile* made = finer->reduce_levels(index - i);
        if (made == nullptr) return nullptr;
        // A level past the tiled ones may already have a store here, which the new one replaces.
        // The slot exists because set_tile_size makes at least level_count_ of them.
        delete stores_[size_t(index)];
        stores_[size_t(index)] = made;
        return levels_[index] = made->make_pixmap();
    }
    return nullptr;
}

// The counterpart of level() for tiles. The store returned stays owned by stores_, so callers must
// not delete it or keep it across a save.
PixTile* TiledPixmapMipmap::level_tiles(int index) {
    if (index < 0 || index >= int(stores_.size())) return nullptr;
    if (stores_[size_t(index)] != nullptr) return stores_[size_t(index)];
    for (int j = index; j >= 0; --j) {
        PixTile* found = stores_[size_t(j)];
        if (found == nullptr) {
            QORPixmap* pixmap = existing_level(j);
            if (pixmap == nullptr || !pixmap->ensure_loaded()) continue;
            // A store made for a finer level on the way stays in its slot. Asking for level 2 with
            // only a level 0 pixmap present fills slot 0, then reduces it by 2 into slot 2.
            found = stores_[size_t(j)] = new_store_over(*pixmap, j);
            if (found == nullptr) return nullptr;
        }
        if (j == index) return found;
        PixTile* made = found->reduce_levels(index - j);
        stores_[size_t(index)] = made;
        return made;
    }
    return nullptr;
}

// A valid level 0 store answers for the whole image, and the base class answers otherwise. The
// four queries after this one follow the same rule.
Vector2 TiledPixmapMipmap::origin() {
    PixTile* s = existing_level_tiles(0);
    return s != nullptr && s->is_valid() ? s->origin() : PixmapMipmap::origin();
}

double TiledPixmapMipmap::dpi() {
    PixTile* s = existing_level_tiles(0);
    return s != nullptr && s->is_valid() ? s->dpi() : PixmapMipmap::dpi();
}

uint32_t TiledPixmapMipmap::samples_per_pixel() {
    PixTile* s = existing_level_tiles(0);
    return s != nullptr && s->is_valid() ? s->samples_per_pixel() : PixmapMipmap::samples_per_pixel();
}

int TiledPixmapMipmap::bits_per_sample() {
    PixTile* s = existing_level_tiles(0);
    return s != nullptr && s->is_valid() ? s->bits_per_sample() : PixmapMipmap::bits_per_sample();
}

bool TiledPixmapMipmap::has_alpha() {
    PixTile* s = existing_level_tiles(0);
    return s != nullptr && s->is_valid() ? s->has_alpha() : PixmapMipmap::has_alpha();
}

// ---- drawing

bool TiledPixmapMipmap::render_line(QORPixelRow* row, const Vector2& start, const Vector2& step, int filter) {
    if (!valid_ || level_count_ <= 0) return false;
    const int i = level_for_step(step);
    if (i < 0) return false;
    const int lw = level_width(i), lh = level_height(i);
    if (lw < 1 && lh < 1) return false;
    // Level sizes are whole pixels, so a level can cover slightly more than the image. If a 5
    // pixel wide image has a level 1 of 3 pixels, rx is 2.5 / 3, and x = 1 maps to about 0.83 of
    // that level.
    const double scale = std::ldexp(1.0, -i);
    const double rx = width_ * scale / lw, ry = height_ * scale / lh;
    // y counts upwards while rows are stored from the top, so the scaling is done on the distance
    // from the top edge. That keeps the first row in place and leaves the surplus at the bottom.
    const Vector2 s(rx * start.x, 1.0 - (1.0 - start.y) * ry);
    const Vector2 d(rx * step.x, ry * step.y);
    // Tiles are used only while no whole pixmap of this level exists. Levels from tiled_levels_ on
    // fit in one tile and are drawn from a pixmap.
    if (i < tiled_levels_ && existing_level(i) == nullptr) {
        PixTile* store = level_tiles(i);
        return store != nullptr && store->render_line(row, s, d, filter);
    }
    QORPixmap* p = level(i);
    return p != nullptr && p->ensure_loaded() && p->render_line(row, s, d, filter);
}

PixmapQuadList TiledPixmapMipmap::pieces_for_region(const Vector2 region[4], int width, int height) {
    PixmapQuadList list;
    if (!valid_) return list;
    // Corners 0 to 1 span the width and corners 0 to 3 the height. The edge lengths are used, so a
    // rotated region still gets a level that suits its size.
    const int w = int(std::lround((region[1] - region[0]).length()));
    const int h = int(std::lround((region[3] - region[0]).length()));
    const int k = level_for_size(w, h);
    if (k >= tiled_levels_ || existing_level(k) != nullptr) {
        QORPixmap* p = level(k);
        if (p != nullptr && p->ensure_loaded())
            list.push_back(std::make_unique<PixmapQuad>(p, region[0], region[1], region[2], region[3]));
        return list;
    }
    PixTile* store = level_tiles(k);
    if (store != nullptr) store->collect_tile_pieces(list, region, width, height);
    return list;
}

PixmapQuadList TiledPixmapMipmap::quad_pieces(const Vector2& p0, const Vector2& p1, const Vector2& p2,
                                              const Vector2& p3) {
    const Vector2 region[4] = {p0, p1, p2, p3};
    // A negative size switches off clipping in collect_tile_pieces, so no tile is left out for
    // lying outside the drawing area.
    return pieces_for_region(region, -1, -1);
}

QORPixmap* TiledPixmapMipmap::region_pixmap(Vector2 quad[4], int width, int height) {
    if (!valid_) return nullptr;
    double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    for (int k = 0; k < 4; ++k) {
        const double x = std::clamp(quad[k].x, 0.0, 1.0), y = std::clamp(quad[k].y, 0.0, 1.0);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    // A quad wholly outside the image collapses to an empty box when clamped, for example x0 = x1
    // = 0, and ends here.
    if (!(x1 > x0 && y1 > y0)) return nullptr;
    const int k = level_for_size(width, height);
    PixTile* store = level_tiles(k);
    if (store == nullptr) return nullptr;
    // Positions are found in level 0 pixels and then shifted down to level k: x = 0.5 of a 1000
    // pixel image is 500, which is 125 at level 2.
    const IntVector2 a(int(x0 * width_) >> k, int(y0 * height_) >> k);
    const IntVector2 b(int(x1 * width_) >> k, int(y1 * height_) >> k);
    QORPixmap* p = store->make_region_pixmap(IntRect(a, b, 0));
    if (p == nullptr) return nullptr;
    // The quad is rewritten from the pixmap's own origin and size, scaled back by 2^k, so the two
    // match exactly. Values can pass 1: at level 1, a pixmap 3 pixels wide at origin 0 of a 5
    // pixel image gives right = 1.2. When no pixmap is made the quad stays unchanged.
    const double left = std::ldexp(p->origin().x, k) / width_, bottom = std::ldexp(p->origin().y, k) / height_;
    const double right = std::ldexp(p->origin().x + p->width(), k) / width_;
    const double top = std::ldexp(p->origin().y + p->height(), k) / height_;
    quad[0] = Vector2(left, bottom);
    quad[1] = Vector2(right, bottom);
    quad[2] = Vector2(right, top);
    quad[3] = Vector2(left, top);
    return p;
}

void TiledPixmapMipmap::apply_to_levels(LevelOperation& op) {
    if (op.skip()) return;
    PixmapMipmap::apply_to_levels(op);
    // Only stores that already exist are changed, and each is flushed before the next one is
    // touched.
    for (int l = 0; l < tiled_levels_ && l < int(stores_.size()); ++l) {
        PixTile* s = stores_[size_t(l)];
        if (s == nullptr) continue;
        s->apply_to_tiles(op);
        s->flush();
    }
}

// ---- saving

QORString TiledPixmapMipmap::percent(const char* what, int value) {
    return QORString((std::string(what) + std::to_string(value) + "%").c_str());
}

bool TiledPixmapMipmap::prepare_directory(const QORString& directory) {
    return valid_ && make_directory(directory, 0755) == 0;
}

void TiledPixmapMipmap::drop_stores() {
    // Stores made before (of another kind, in memory without a source, or
    // already attached to files) are not what a save writes: level 0 is kept
    // as a pixmap and the stores are made again for the target.
    level(0);
    // The table keeps its length and only its slots become null, so level_tiles can fill them
    // again for the new target.
    for (PixTile*& s : stores_) {
        if (s != nullptr && s->is_valid()) s->flush();
        delete s;
        s = nullptr;
    }
}

bool TiledPixmapMipmap::save(const QORString& path, int compression, float quality, const Progress& progress) {
    switch (tile_store_kind(path)) {
        case 1: return save_tiled(path, compression, quality, progress);
        case 2: return save_ttif(path, compression, quality, progress);
        case 3: return save_mtif(path, compression, quality, progress);
        default: kind_ = -1; return false;
    }
}

bool TiledPixmapMipmap::save_tiled(const QORString& directory, int compression, float quality,
                                   const Progress& progress) {
    if (!prepare_directory(directory)) return false;
    return save_levels(directory, 1, compression, quality, progress);
}

bool TiledPixmapMipmap::save_ttif(const QORString& directory, int compression, float quality,
                                  const Progress& progress) {
    if (!prepare_directory(directory)) {
        kind_ = -1;
        return false;
    }
    return save_levels(directory, 2, compression, quality, progress);
}

bool TiledPixmapMipmap::save_mtif(const QORString& file, int compression, float quality, const Progress& progress) {
    // The target is a single file, so unlike the other two savers no directory is made.
    if (!valid_) {
        kind_ = -1;
        return false;
    }
    return save_levels(file, 3, compression, quality, progress);
}

bool TiledPixmapMipmap::save_levels(const QORString& target, int kind, int compression, float quality,
                                    const Progress& progress) {
    // Level 0 has to be in memory before drop_stores, since the stores deleted there may be the
    // only way to read it, and make_tile copies from it later.
    QORPixmap* base = level(0);
    if (base == nullptr || !base->ensure_loaded()) return false;
    drop_stores();
    if (source_ == nullptr) source_ = new LevelTileSource(*this);
    source_->set_generating(true);
    // Must be set before level_tiles runs: new_store_over picks the store class by it, and the
    // casts to TtifPixTile below depend on that choice.
    kind_ = kind;
    const int n = tiled_levels_;
    // At least 1, because n is 0 for an image that fits one tile and the percentages divide by
    // this.
    const int parts = std::max(1, n);
    bool ok = true;
    int reached = -1;
    // Runs once even when n is 0, so a small image still gets its level 0 written. Going upwards
    // puts each finer store in place before a coarser one needs it.
    for (int l = 0; (l < n || l == 0) && ok; ++l) {
        reached = l;
        if (PixTile* s = level_tiles(l)) {
            if (kind == 1) s->attach_dir(joined(target, std::to_string(l) + ".tile"), compression, quality);
            else static_cast<TtifPixTile*>(s)->attach_level(target, compression, quality, l);
        }
        if (progress && !progress(percent("Generating ", l * 100 / parts))) ok = false;
    }
    if (ok && kind == 3) {
        // The levels of one file are written in order, so every tile is made
        // first, from the coarsest level down, while no level is written.
        if (PixTile* top = existing_level_tiles(reached)) {
            for (int y = 0; y < top->rows(); ++y)
                for (int x = 0; x < top->columns(); ++x) {
                    // The tile itself is not used here. Locking it has it made, and make_tile in
                    // turn locks up to four tiles of the next finer level, and so on down to level
                    // 0.
                    top->lock_tile(x, y);
                    top->release_tile(x, y);
                }
        }
        // Stops at the first failure, but the loop that gives back the write handles runs
        // regardless, so a failed or cancelled save returns them too.
        for (int l = 0; l <= reached && ok; ++l) {
            if (PixTile* s = existing_level_tiles(l)) ok = s->flush();
            if (ok && progress && !progress(percent("Flushing ", (l + 1) * 100 / parts))) ok = false;
        }
        // The last write handle given back completes the file.
        for (int l = 0; l <= reached; ++l)
            if (PixTile* s = existing_level_tiles(l))
                if (!static_cast<TtifPixTile*>(s)->release_write_handle()) ok = false;
    } else {
        // Here the coarsest level goes first, because its tiles are built from finer ones that are
        // flushed after it. With n = 4 the progress runs 25, 50, 75, 100.
        for (int l = reached; l >= 0 && ok; --l) {
            if (PixTile* s = existing_level_tiles(l)) {
                ok = s->flush();
                if (kind == 2 && !static_cast<TtifPixTile*>(s)->release_write_handle()) ok = false;
            }
            if (ok && progress && !progress(percent("Flushing ", (n - l) * 100 / parts))) ok = false;
        }
    }
    if (ok && kind == 1) {
        // A .tiled directory also gets a small whole image, taken from the level chosen for 100 x
        // 100 pixels. Failing to write it fails the save.
        QORPixmap* small = level(level_for_size(100, 100));
        ok = small != nullptr && small->write_file(joined(target, "smallmip.tiff").c_str(), 0, 0, false);
    }
    // Failures after generating was switched on only clear ok and do not return, so this line is
    // reached on those paths as well.
    source_->set_generating(false);
    return ok;
}
