/*
 * Keeps a chain of ever smaller pixmaps and picks one of them for each drawing call. The
 * constructors that are given an image go through adopt_level0, which fixes the size and the level
 * table. The level choosers work from those numbers without touching pixels, and level() then
 * makes what is missing up to the chosen index. An empty mipmap has no table and a count of 0, so
 * entries are reached only after a range check on that count.
 */
#include "PixmapMipmap.h"

#include <cmath>
#include <new>

#include "PixOp.h"
#include "PixOpImageOps.h"
#include "PixOpReduce.h"
#include "QORPixmapReader.h"
#include "QORPixmapRegistry.h"
#include "QORString.h"
#include "Settings.h"

namespace {

// -1 unread, else 0 or 1.
int g_use_21_layer = -1;

// Rounds up so that a positive side never reaches 0: 5 gives 3, 3 gives 2 and 1 stays 1.
int halved(int v) { return (v + 1) / 2; }

}  // namespace

bool PixmapMipmap::use_21_rendering_layer() {
    if (g_use_21_layer < 0) g_use_21_layer = defaults_bool("Use2.1RenderingLayer", false) ? 1 : 0;
    return g_use_21_layer == 1;
}

void PixmapMipmap::forget_settings() { g_use_21_layer = -1; }

int PixmapMipmap::level_count_for(int width, int height) {
    int count = 1;
    // Ends as soon as one side is 1: 640 x 480 takes nine halvings to reach 2 x 1, so it has 10
    // levels.
    while (width > 1 && height > 1) {
        width = halved(width);
        height = halved(height);
        ++count;
    }
    return count;
}

PixmapMipmap::PixmapMipmap(const QORString& file_name, ProviderEntry* cache_entry, PixOp* colour_conversion,
                           int bit_depth, bool /*flag*/, bool dim, bool strip_white)
    : colour_conversion_(colour_conversion) {
    read_level0(file_name, cache_entry, bit_depth, dim, strip_white);
}

void PixmapMipmap::read_level0(const QORString& file_name, ProviderEntry* cache_entry, int bit_depth, bool dim,
                               bool strip_white) {
    QORPixmapReader* reader = find_pixmap_reader(file_name);
    // The conversion member must be set before this call. The reader gets a copy because the
    // destructor deletes the mipmap's own.
    if (reader && colour_conversion_) reader->set_post_read_operation(colour_conversion_->copy());
    auto* pixmap = new (std::nothrow) QORPixmap(reader, true, cache_entry, bit_depth, dim, strip_white);
    if (!pixmap) {
        // No pixmap exists to take over the reader, so it is still this method's to delete.
        delete reader;
        return;
    }
    adopt_level0(pixmap, true);
}

PixmapMipmap::PixmapMipmap(QORPixmap* pixmap, bool owns) {
    if (pixmap) adopt_level0(pixmap, owns);
}

void PixmapMipmap::adopt_level0(QORPixmap* pixmap, bool owns) {
    owns_level0_ = owns;
    // A snapshot: apply_to_levels does not refresh these fields, so level choice and line scaling
    // go on using the numbers taken here.
    loaded_ = pixmap->is_loaded();
    extent_ = pixmap->extent();
    width_ = pixmap->width();
    height_ = pixmap->height();
    type_ = pixmap->type();
    level_count_ = level_count_for(width_, height_);
    // The trailing parentheses zero the table; level() takes a null entry to mean not made yet.
    levels_ = new (std::nothrow) QORPixmap*[level_count_]();
    if (!levels_) {
        level_count_ = 0;
        // Ownership passed with the call, so an owned pixmap must be freed here, as no table entry
        // will lead the destructor to it.
        if (owns) delete pixmap;
        return;
    }
    levels_[0] = pixmap;
}

PixmapMipmap::~PixmapMipmap() {
    delete colour_conversion_;
    if (levels_) {
        for (int k = 0; k < level_count_; ++k) {
            // Coarser levels are made by the mipmap itself; only level 0 can belong to the caller.
            if (k > 0 || owns_level0_) delete levels_[k];
        }
        delete[] levels_;
    }
}

QORPixmap* PixmapMipmap::existing_level(int k) const {
    return k >= 0 && k < level_count_ ? levels_[k] : nullptr;
}

QORPixmap* PixmapMipmap::level(int k) {
    if (k < 0 || k >= level_count_) return nullptr;
    if (levels_[k]) return levels_[k];
    // Walk back to the finest level present, then reduce forward: no recursion
    // depth for deep level tables.
    int first = k;
    while (first > 0 && !levels_[first - 1]) --first;
    if (first == 0) return nullptr;  // level 0 missing: nothing to make levels from
    PixOpReduce reduce(1);
    // With levels 0 and 1 present and k = 4, first is 2, and levels 2, 3 and 4 are made in turn,
    // each from the one before.
    for (int i = first; i <= k; ++i) {
        levels_[i] = reduce.apply(levels_[i - 1]);
        // Levels made before the failure are kept, and the null entry lets a later call try again
        // from there.
        if (!levels_[i]) return nullptr;
    }
    return levels_[k];
}

bool PixmapMipmap::write_file(const char* path, int format_option, double quality) {
    // Level 0 is never made on demand, so looking it up is enough; an empty mipmap gives null.
    QORPixmap* p = existing_level(0);
    return p && p->write_file(path, format_option, quality, 1);
}

Vector2 PixmapMipmap::origin() {
    QORPixmap* p = existing_level(0);
    return p ? p->origin() : Vector2();
}

double PixmapMipmap::dpi() {
    QORPixmap* p = existing_level(0);
    return p ? p->dpi() : 60.0;
}

uint32_t PixmapMipmap::samples_per_pixel() {
    QORPixmap* p = existing_level(0);
    return p ? p->samples_per_pixel() : 0;
}

int PixmapMipmap::bits_per_sample() {
    QORPixmap* p = existing_level(0);
    return p ? p->bits_per_sample() : 0;
}

bool PixmapMipmap::has_alpha() {
    QORPixmap* p = existing_level(0);
    return p && p->has_alpha();
}

int PixmapMipmap::level_width(int k) const {
    int w = width_;
    for (int i = 0; i < k; ++i) w = halved(w);
    return w;
}

int PixmapMipmap::level_height(int k) const {
    int h = height_;
    for (int i = 0; i < k; ++i) h = halved(h);
    return h;
}

int PixmapMipmap::level_for_width(int w) const {
    // A height of 0 is never too small, so the width alone decides.
    if (use_21_rendering_layer()) return level_for_size(w, 0);
    // Allows one and a half times the request. For w = 200 the limit is 300, so 640 passes 320 and
    // stops at 160: the level may be narrower than asked.
    const int limit = w + w / 2;
    int width = width_;
    int k = 0;
    while (k < level_count_ - 1 && width > limit) {
        width = halved(width);
        ++k;
    }
    return k;
}

int PixmapMipmap::level_for_size(int w, int h) const {
    if (level_count_ <= 0) return 0;
    int width = width_, height = height_;
    if (use_21_rendering_layer()) {
        // The deepest level still at least as large as the request.
        if (width < w || height < h) return 0;
        for (int k = 1; k < level_count_; ++k) {
            width = halved(width);
            height = halved(height);
            if (width < w || height < h) return k - 1;
        }
        return level_count_ - 1;
    }
    const int wl = w + w / 2, hl = h + h / 2;
    int k = 0;
    // Both sides must come within their limits. For 100 x 10 these are 150 and 15, so a 640 x 480
    // image goes down to level 5, 20 x 15, on account of its height.
    while (k < level_count_ - 1 && (width > wl || height > hl)) {
        width = halved(width);
        height = halved(height);
        ++k;
    }
    return k;
}

int PixmapMipmap::level_for_step(const Vector2& step) const {
    // The step is a fraction of the whole image; multiplying by the size turns it into level-0
    // pixels.
    const double footprint = std::hypot(width_ * step.x, height_ * step.y);
    if (std::isnan(footprint)) return -1;
    // Rounded only where a long holds it: a larger footprint (infinite too)
    // halves past the last level all the same.
    long f = footprint < 0x1p62 ? std::lround(footprint) : 1L << 62;
    int k = 0;
    // The shift drops the remainder: 3 becomes 1 after one halving, level 1, while 5 goes to 2 and
    // then 1, level 2.
    while (f > 1 && k < level_count_ - 1) {
        f >>= 1;
        ++k;
    }
    return k;
}

bool PixmapMipmap::render_line(QORPixelRow* row, const Vector2& start, const Vector2& step, int filter) {
    if (level_count_ <= 0) return false;
    // The number of level-0 pixels one destination pixel spans picks the level.
    const int k = level_for_step(step);
    if (k < 0) return false;
    QORPixmap* p = level(k);
    // The size is checked because it divides below, and only after loading.
    if (!p || !p->ensure_loaded() || p->width() <= 0 || p->height() <= 0) return false;
    if (k == 0) return p->render_line(row, start, step, filter);
    // A level rounded up carries extra pixels at its right and bottom: keep the
    // top-left aligned with the nominal halving.
    const double scale = std::ldexp(1.0, -k);
    // For a width of 5, level 1 is 3 wide but nominally 2.5, so sx is 2.5 / 3.
    const double sx = width_ * scale / p->width();
    const double sy = height_ * scale / p->height();
    // The top edge is y = 1, so the distance from the top is scaled rather than y itself: 1 stays
    // 1.
    const Vector2 s(sx * start.x, 1.0 - sy * (1.0 - start.y));
    const Vector2 d(sx * step.x, sy * step.y);
    return p->render_line(row, s, d, filter);
}

bool PixmapMipmap::composite_into(QORPixmap* destination, const QORRectangle& rect) {
    QORPixmap* p = pixmap_for_size(static_cast<int>(std::lround(rect.width())),
                                   static_cast<int>(std::lround(rect.height())));
    return p && PixOpImageOps::composite(destination, p, rect);
}

bool PixmapMipmap::composite_alpha_into(QORPixmap* destination, const QORRectangle& rect, const QORColour& colour) {
    QORPixmap* p = pixmap_for_size(static_cast<int>(std::lround(rect.width())),
                                   static_cast<int>(std::lround(rect.height())));
    return p && PixOpImageOps::composite_alpha(destination, p, rect, colour);
}

void PixmapMipmap::apply_to_levels(LevelOperation& op) {
    if (op.skip()) return;
    for (int k = 0; k < level_count_; ++k) {
        QORPixmap* old = levels_[k];
        // Missing levels are left alone; level() later reduces them from the finer level as it
        // then stands.
        if (!old) continue;
        QORPixmap* made = op.transform(old);
        if (!made) continue;  // a failed transform keeps the level it had
        // Deleted only once the transform has finished reading it. A borrowed level 0 stays with
        // its caller.
        if (k > 0 || owns_level0_) delete old;
        levels_[k] = made;
        if (k == 0) owns_level0_ = true;  // the new level 0 is the mipmap's own
    }
}

PixmapQuadList PixmapMipmap::quad_pieces(const Vector2& p0, const Vector2& p1, const Vector2& p2,
                                         const Vector2& p3) {
    PixmapQuadList list;
    // Width is the edge p0 to p1 and height the edge p0 to p3, so the corners must go round the
    // quadrilateral in order.
    QORPixmap* p = pixmap_for_size(static_cast<int>(std::lround((p1 - p0).length())),
                                   static_cast<int>(std::lround((p3 - p0).length())));
    if (p && p->ensure_loaded()) list.push_back(std::make_unique<PixmapQuad>(p, p0, p1, p2, p3));
    return list;
}

QORColour PixmapMipmap::sample(const Vector2& point, double scale) {
    QORColour c;
    if (level_count_ > 0) {
        if (scale <= 1.0) {
            QORPixmap* p = level(0);
            if (p && p->ensure_loaded()) c = p->sample(point);
        } else {
            const double l = std::log2(scale);
            // A scale of 6 gives l of about 2.58: levels 2 and 3 are blended, 0.58 of the way to
            // level 3.
            const int f = static_cast<int>(std::floor(l));
            if (f < level_count_ - 1) {
                QORPixmap* fine = level(f);
                QORPixmap* coarse = level(f + 1);
                // Both levels are needed for the blend; if either is missing, the default colour
                // stays.
                if (fine && coarse && fine->ensure_loaded() && coarse->ensure_loaded()) {
                    c = fine->sample(point * std::ldexp(1.0, -f));
                    c.interpolate(coarse->sample(point * std::ldexp(1.0, -(f + 1))), l - f);
                }
            } else {
                QORPixmap* p = level(level_count_ - 1);
                if (p && p->ensure_loaded()) c = p->sample(point * std::ldexp(1.0, -(level_count_ - 1)));
            }
        }
    }
    // Marked premultiplied as it is, no channel above alpha.
    return QORColour(c.red(), c.green(), c.blue(), c.alpha(), true);
}
