/*
 * Keeps the pixels of one cache entry as a pyramid of levels, each half the size of the one
 * before, and makes them on demand. The constructor decodes the entry's key, builds the palettes
 * and computes the geometry; level() then renders or reduces, and render_transformed and
 * shown_bounds read the result. Levels are composed from a drawing image that is kept between
 * renderings, or drawn directly by a DrawingRenderer. Changes of palettes, colour or mode drop
 * what they make stale, so the next request rebuilds it. Access to the drawing goes through
 * Locked, and memory use is reported to the entry.
 */
#include "RenderedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BitmapAlignment.h"
#include "ColourIndexSet.h"
#include "DrawingImage.h"
#include "DrawingImageSource.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "DrawingRenderer.h"
#include "ObjectProvider.h"
#include "PalPalette.h"
#include "PaintedDrawingSource.h"
#include "PaletteLookupTable.h"
#include "PixOpConvertType.h"
#include "PixOpEdgeBlend.h"
#include "PixOpReduce.h"
#include "PixmapDGImage.h"
#include "ProgramError.h"
#include "ProvidedDrawing.h"
#include "RatioTransform.h"
#include "Settings.h"

namespace {
constexpr const char* kSource = "\\riredidava\\rendered_drawing\\src\\RenderedDrawing";

// The system palette every rendering puts in slot 0, made once.
PalPalette* system_palette() {
    static PalPalette* p = make_system_palette(nullptr, true);
    return p;
}

std::int64_t area_of(const QORPixmap* p) { return p ? std::int64_t(p->width()) * p->height() : 0; }

// Halves k times, rounding up: 5 becomes 3, then 2, then 1. A positive size therefore never
// reaches 0.
int halved_up(int size, int k) {
    for (int i = 0; i < k; ++i) size = (size + 1) / 2;
    return size;
}

// The buffer is cleared to transparent because layers are composited over it.
QORPixmap* new_rgba8(int w, int h) {
    auto* p = new QORPixmap(w, h, 4u, 8, nullptr, false);
    if (!p->data()) p->allocate_data();
    if (p->data()) std::memset(p->data(), 0, static_cast<std::size_t>(p->bytes_per_row()) * static_cast<std::size_t>(h));
    return p;
}
}  // namespace

// The drawing locked through the drawing object provider for one operation.
class RenderedDrawing::Locked {
public:
    // A drawing that is itself a source is used directly; a painted Drawing is wrapped in an
    // adapter owned here. If the lock fails or neither type fits, source() is null, which callers
    // must check.
    explicit Locked(int id) : id_(id), drawing_(lock_drawing(id)) {
        if (!drawing_) return;
        source_ = dynamic_cast<DrawingImageSource*>(drawing_);
        if (!source_)
            if (auto* painted = dynamic_cast<Drawing*>(drawing_)) {
                owned_ = std::make_unique<PaintedDrawingSource>(*painted);
                source_ = owned_.get();
            }
    }
    ~Locked() {
        // The adapter refers to the drawing, so it goes before the unlock.
        owned_.reset();
        if (drawing_) unlock_drawing(id_);
    }
    // A copy would unlock the same drawing twice.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    DrawingImageSource* source() const { return source_; }

private:
    int id_;
    ProvidedDrawing* drawing_;
    DrawingImageSource* source_ = nullptr;
    std::unique_ptr<DrawingImageSource> owned_;
};

QORString rendered_drawing_name(ProvidedDrawing& drawing) {
    if (auto* s = dynamic_cast<DrawingImageSource*>(&drawing)) return s->inq_name();
    if (auto* painted = dynamic_cast<Drawing*>(&drawing)) return painted->inq_name();
    return QORString("");
}

// The key's stamps are not kept, as later palette changes are tracked by palettes_changed. If the
// drawing cannot be locked, palettes_ stays null and the rendering methods return early.
RenderedDrawing::RenderedDrawing(ProviderEntry& entry, int depth_code) : entry_(entry), depth_code_(depth_code) {
    DrawingProviderKey key;
    if (read_drawing_provider_key(entry.key(), key)) {
        drawing_id_ = key.drawing_id;
        flag_ = key.flag;
        key_palettes_ = key.palettes;
    }
    Locked d(drawing_id_);
    if (!d.source()) return;
    build_palettes(*d.source());
    update_geometry();
}

// The entry must still be alive here, since both calls take memory off its count.
RenderedDrawing::~RenderedDrawing() {
    drop_levels();
    drop_drawing_image();
}

void RenderedDrawing::charge(std::int64_t n) {
    // A negative n gives memory back. The clamp is needed because add_bytes takes an int.
    if (n) entry_.add_bytes(static_cast<int>(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX)));
}

// Both tables start with the system palette in slot 0. The key's palettes go into palettes_ alone;
// gray_palettes_ serves the unpainted mode and so does not depend on them.
void RenderedDrawing::build_palettes(DrawingImageSource& drawing) {
    PalTemplateTable* models = drawing.inq_models();
    palettes_ = std::make_unique<PaletteLookupTable>(models, false);
    palettes_->set_only_palette(0, system_palette());
    for (PalPalette* p : key_palettes_)
        if (p) palettes_->add_palette(p, false);
    gray_palettes_ = std::make_unique<PaletteLookupTable>(models, false);
    gray_palettes_->set_only_palette(0, system_palette());
    changed_colours_.reset();
}

void RenderedDrawing::update_geometry() {
    Locked d(drawing_id_);
    if (!d.source()) return;
    // Uses the current painted_, so a mode switch must store the new value before calling this.
    bounds_ = DrawingRenderer::visible_bounds(d.source()->layers(), painted_ ? palettes_.get() : gray_palettes_.get(),
                                              !painted_);
    if (const BitmapAlignment* a = d.source()->inq_alignment()) {
        // At a dpi of 120 the scale is 2, so a bound at x = 300 becomes 150 in extent_. A scale of
        // 0 or less leaves extent_ as it was, which avoids dividing by zero.
        const double scale = a->dpi() / 60.0;
        const IntVector2 lo = bounds_.inq_min(), hi = bounds_.inq_max();
        if (scale > 0) extent_ = QORRectangle(Vector2(lo.x / scale, lo.y / scale), Vector2(hi.x / scale, hi.y / scale));
        placement_ = a->matrix(false);
        const int w = std::max(bounds_.width(), 0), h = std::max(bounds_.height(), 0);
        // Levels of an unchanged size stay: they still show what they showed.
        const bool same = level_bounds_.min_x() == bounds_.min_x() && level_bounds_.min_y() == bounds_.min_y() &&
                          level_bounds_.max_x() == bounds_.max_x() && level_bounds_.max_y() == bounds_.max_y();
        if (levels_ && same) {
            loaded_ = true;
            return;
        }
        // Must run before level_count_ changes, because it walks the old array with the old count.
        drop_levels();
        if (levels_) {
            delete[] levels_;
            levels_ = nullptr;
        }
        width_ = w;
        height_ = h;
        level_bounds_ = bounds_;
        type_ = depth_code_ == 16 ? QORPixmap::RGBA16 : QORPixmap::RGBA8;
        // An empty drawing still gets one slot; render_level then reports the zero size.
        level_count_ = width_ > 0 && height_ > 0 ? level_count_for(width_, height_) : 1;
        // The trailing parentheses set the slots to null, which marks a level as not made yet.
        levels_ = new (std::nothrow) QORPixmap*[static_cast<std::size_t>(level_count_)]();
        if (!levels_) level_count_ = 0;
        owns_level0_ = true;
    }
    loaded_ = true;
}

void RenderedDrawing::drop_levels() {
    // Cleared because a later pixmap could be allocated at the same address and wrongly match the
    // remembered box.
    shown_level_ = nullptr;
    if (!levels_) return;
    for (int k = 0; k < level_count_; ++k)
        if (levels_[k]) {
            charge(-area_of(levels_[k]));
            delete levels_[k];
            levels_[k] = nullptr;
        }
}

namespace {
// The columns [*x0, *x1) and memory rows [*y0, *y1) of the pixels whose alpha is
// above 0; x0 >= x1 when none.
template <class Sample>
void shown_box(const QORPixmap& p, int* x0, int* x1, int* y0, int* y1) {
    const int w = p.width(), h = p.height();
    *x0 = w, *x1 = 0, *y0 = h, *y1 = 0;
    for (int y = 0; y < h; ++y) {
        // Four samples per pixel with alpha last, hence the index 4 * a + 3.
        const auto* row = reinterpret_cast<const Sample*>(p.row(y));
        int a = 0;
        while (a < w && row[4 * a + 3] == 0) ++a;
        if (a == w) continue;
        // The backward scan needs no bound: pixel a is known to have alpha above 0 and stops it.
        int b = w;
        while (row[4 * (b - 1) + 3] == 0) --b;
        *x0 = std::min(*x0, a), *x1 = std::max(*x1, b);
        *y0 = std::min(*y0, y), *y1 = y + 1;
    }
}
}  // namespace

// Measures the finest level that exists and does not render one; without any level it falls back
// to bounds_. The result is remembered until that pixmap is dropped or a different one becomes the
// finest.
IntRect RenderedDrawing::shown_bounds() {
    int k = 0;
    while (levels_ && k < level_count_ && !levels_[k]) ++k;
    if (!levels_ || k == level_count_) return bounds_;
    const QORPixmap* p = levels_[k];
    if (p == shown_level_) return shown_;
    shown_level_ = p;
    // Formats without four samples of 8 or 16 bits cannot be scanned for alpha, so the whole
    // bounds count as shown.
    if (p->samples_per_pixel() != 4 || (p->bits_per_sample() != 8 && p->bits_per_sample() != 16)) {
        shown_ = bounds_;
        return shown_;
    }
    int x0, x1, y0, y1;
    if (p->bits_per_sample() == 16) shown_box<std::uint16_t>(*p, &x0, &x1, &y0, &y1);
    else shown_box<std::uint8_t>(*p, &x0, &x1, &y0, &y1);
    if (x0 >= x1) {
        shown_ = IntRect();
        return shown_;
    }
    // A level pixel covers 2^k level-0 pixels each way; memory rows run down
    // from the top of bounds.
    const int s = 1 << k;
    // The clamps undo the rounding up of level sizes: a width of 5 is 3 pixels at level 1, and 3 *
    // 2 = 6 would pass the edge. Rows are subtracted from max_y because they run downwards.
    shown_ = IntRect(IntVector2(bounds_.min_x() + x0 * s, std::max(bounds_.min_y(), bounds_.max_y() - y1 * s)),
                     IntVector2(std::min(bounds_.max_x(), bounds_.min_x() + x1 * s), bounds_.max_y() - y0 * s), 0);
    return shown_;
}

// Reduces from the nearest finer level if there is one, otherwise renders level k directly without
// making the finer ones. The pixmap stays owned by this object; null means a bad index or a
// failure.
QORPixmap* RenderedDrawing::level(int k) {
    if (!levels_ || k < 0 || k >= level_count_) return nullptr;
    if (levels_[k]) return levels_[k];
    int i = k - 1;
    while (i >= 0 && !levels_[i]) --i;
    if (i < 0) {
        render_level(k);
        return levels_[k];
    }
    PixOpReduce reduce(1);
    // If only level 1 exists and level 3 is asked for, this makes and keeps levels 2 and 3. On
    // failure the ones already made stay.
    for (int j = i + 1; j <= k; ++j) {
        levels_[j] = reduce.apply(levels_[j - 1]);
        if (!levels_[j]) return nullptr;
        charge(area_of(levels_[j]));
    }
    return levels_[k];
}

// Takes over p and returns what replaces it. If the conversion fails, the 8-bit pixmap is returned
// rather than nothing.
QORPixmap* RenderedDrawing::to_depth(QORPixmap* p) const {
    if (!p || depth_code_ != 16 || p->bits_per_sample() == 16) return p;
    PixOpConvertType to16(4, 16, false, true);
    QORPixmap* q = to16.apply(p);
    if (q && q != p) delete p;
    return q ? q : p;
}

void RenderedDrawing::render_level(int k) {
    if (!palettes_) return;
    Locked d(drawing_id_);
    if (!d.source()) return;
    const int w = halved_up(width_, k), h = halved_up(height_, k);
    if (w <= 0 || h <= 0) {
        program_error_stream(kSource, __LINE__) << "Program error: zero sized image.\n";
        return;
    }
    DrawingImageSource& src = *d.source();
    const RatioTransform view = RatioTransform::from_rects(bounds_, IntRect(h, 0, 0, w));
    DrawingImage* dg = dg_image_for(src, w, h);
    QORPixmap* result = nullptr;
    if (dg) {
        QORPixmap* P = new_rgba8(w, h);
        // P collects the 8-bit composition. Q exists for 16-bit output and is kept only if line
        // effects are needed; otherwise P is converted at the end.
        std::unique_ptr<QORPixmap> Q;
        if (depth_code_ == 16) {
            Q.reset(new QORPixmap(w, h, 4u, 16, nullptr, false));
            if (!Q->data()) Q->allocate_data();
            std::memset(Q->data(), 0, static_cast<std::size_t>(Q->bytes_per_row()) * static_cast<std::size_t>(h));
        }
        {
            // The wrapper and the renderer refer to P and Q, so this block ends before either
            // pixmap is deleted or handed on.
            PixmapDGImage into(P);
            into.set_flag(edge_blend_);
            DrawingRenderer renderer(src.layers(), view, IntRect(h, 0, 0, w), new PaletteLookupSet(palettes_.get(), false),
                                     Q ? Q.get() : P, false, true,
                                     false, false, -1, -1, nullptr);
            const bool extra = renderer.effects_needed();
            if (!extra) Q.reset();
            // Paint (layer 0) and ink (layer 1) are composed separately when something must happen
            // between them, or when flag_ asks for one alone: 1 leaves out the paint, 2 leaves out
            // the ink.
            const bool layered = (painted_ && (extra || (edge_blend_ && k == 0))) || flag_ != 0;
            const auto onto_q = [&](bool paste) {
                std::unique_ptr<QORPixmap> p16(PixOpConvertType(4, 16, false, true).apply(P));
                if (!p16) return;
                // The raw copy relies on both pixmaps having the same size and format, and so
                // equal rows. Pasting replaces Q's content; the other branch composites over it.
                if (paste) std::memcpy(Q->data(), p16->data(), static_cast<std::size_t>(Q->bytes_per_row()) * static_cast<std::size_t>(h));
                else {
                    PixmapDGImage from(p16.get()), to(Q.get());
                    from.compositeAt(0, 0, to.bitmap());
                }
            };
            if (layered) {
                if (flag_ != 1) {
                    dg->enable_only(0);
                    dg->compositeIn(0, 0, w, h, into.bitmap());
                    // Done before the ink is added, so that only paint edges are blended, and only
                    // at full size.
                    if (k == 0 && edge_blend_) PixOpEdgeBlend().apply_in_place(P);
                    if (Q) onto_q(true);
                    // Runs after the paint is in the renderer's target and before the ink, so the
                    // ink ends up on top.
                    if (flag_ != 2 && extra) renderer.apply_line_effects();
                }
                if (flag_ != 2) {
                    // With a 16-bit level the paint and its line effects are
                    // already there: only the ink goes over them.
                    if (Q) std::memset(P->data(), 0, static_cast<std::size_t>(P->bytes_per_row()) * static_cast<std::size_t>(h));
                    dg->enable_only(1);
                    dg->compositeIn(0, 0, w, h, into.bitmap());
                    if (Q) onto_q(false);
                }
            } else {
                dg->enable_layers(layer_flags_.data());
                dg->compositeIn(0, 0, w, h, into.bitmap());
                // The whole picture is in P here, so Q is dropped to make the code below take P.
                Q.reset();
            }
            // Undoes enable_only, since the drawing image is shared with later calls.
            dg->enable_layers(layer_flags_.data());
        }
        if (Q) {
            delete P;
            result = Q.release();
        } else {
            result = to_depth(P);
        }
    } else {
        DrawingRenderer renderer(src.layers(), view, IntVector2(w, h), new PaletteLookupSet(palettes_.get(), false),
                                 true, true, true, false, false, -1, -1,
                                 nullptr);
        renderer.render();
        result = to_depth(renderer.take_pixmap());
    }
    // The slot stays null, so level() reports the failure and a later call tries again.
    if (!result) return;
    if (levels_[k] == shown_level_) shown_level_ = nullptr;
    delete levels_[k];
    levels_[k] = result;
    charge(area_of(result));
}

// Returns null when direct rendering is to be used. Once a drawing image exists it is reused
// whatever the size; w and h matter only for the decision to build it.
DrawingImage* RenderedDrawing::dg_image_for(DrawingImageSource& drawing, int w, int h) {
    if (!palettes_) return nullptr;
    if (!drawing_image_) {
        // With the setting off, a plain painted entry at 1000 x 800 compares against 4 * 800000 =
        // 3200000: a level memory of 2000000 builds the image, 4000000 leaves it to the renderer.
        const std::int64_t m = drawing.level_memory(0, 0);
        // The renderer draws ink and paint together: an entry of one of them
        // alone needs the drawing image's separate layers.
        if (defaults_bool("AlwaysUseDGDrawings", true) || !painted_ || flag_ != 0 || m < 50000 ||
            m < 4 * std::int64_t(w) * h)
            build_drawing_image(drawing);
    }
    if (!drawing_image_) return nullptr;
    // Set again on each call because cached_image may have left a single layer enabled.
    drawing_image_->enable_layers(layer_flags_.data());
    if (!painted_ || !layer_flags_[0]) drawing_image_->set_line_colour(line_colour_);
    return drawing_image_.get();
}

void RenderedDrawing::build_drawing_image(DrawingImageSource& drawing) {
    if (painted_) {
        // At least one lookup is needed even without grayscales, and each further grayscale uses
        // the same palette table.
        const int n = std::max(drawing.grayscale_count(), 1);
        PaletteLookupSet set(n, palettes_.get(), 0, false);
        for (int i = 1; i < n; ++i) set.set(i, palettes_.get(), false);
        const bool painted = drawing.inq_painted();
        drawing_image_ = std::make_unique<DrawingImage>(drawing, set, nullptr, painted, true, true, false);
        // Layers beyond the first two start disabled. Layer 0 is enabled only if the drawing is
        // painted, while the unpainted branch leaves it off.
        layer_flags_.assign(static_cast<std::size_t>(drawing_image_->layer_count()), 0);
        layer_flags_[0] = painted ? 1 : 0;
        if (layer_flags_.size() > 1) layer_flags_[1] = 1;
    } else {
        PaletteLookupSet set(gray_palettes_.get(), false);
        drawing_image_ = std::make_unique<DrawingImage>(drawing, set, nullptr, false, true, false, true);
        layer_flags_.assign(static_cast<std::size_t>(drawing_image_->layer_count()), 0);
        if (layer_flags_.size() > 1) layer_flags_[1] = 1;
    }
    drawing_image_->bind_colour_tables();
    drawing_image_->use_bounds(true);
    drawing_image_->enable_layers(layer_flags_.data());
    charge(drawing_image_->memory_size(-1));
}

void RenderedDrawing::drop_drawing_image() {
    if (!drawing_image_) return;
    // The size has to be read before the image is destroyed.
    charge(-drawing_image_->memory_size(-1));
    drawing_image_.reset();
}

// Builds the image without the size test of dg_image_for. The drawing is no longer locked by this
// method on return.
DrawingImage* RenderedDrawing::drawing_image() {
    if (!drawing_image_) {
        Locked d(drawing_id_);
        if (d.source() && palettes_) build_drawing_image(*d.source());
    }
    if (drawing_image_ && (!painted_ || layer_flags_.empty() || !layer_flags_[0]))
        drawing_image_->set_line_colour(line_colour_);
    return drawing_image_.get();
}

DrawingImage* RenderedDrawing::cached_image(int width, int height) {
    Locked d(drawing_id_);
    if (!d.source()) return nullptr;
    DrawingImage* dg = dg_image_for(*d.source(), width, height);
    // Same meaning as in render_level: flag 1 shows the ink layer, other non-zero values the paint
    // layer. The pointer is valid until the drawing image is dropped.
    if (dg != nullptr && flag_ != 0) dg->enable_only(flag_ == 1 ? 1 : 0);
    return dg;
}

// The caller owns the result. Null is returned for missing palettes or an empty size, whereas a
// missing level gives a fully transparent pixmap.
QORPixmap* RenderedDrawing::render_transformed(int width, int height, const Matrix33& m, bool edge_flag) {
    if (!palettes_ || width <= 0 || height <= 0) return nullptr;
    // Length of the transformed unit x axis, which stays right under rotation: entries 300 and 400
    // give 500, and the level is picked for that width.
    const int across = static_cast<int>(std::lround(std::hypot(m.at(0, 0), m.at(1, 0))));
    QORPixmap* source = level(level_for_width(across));
    QORPixmap* out = depth_code_ == 16 ? new QORPixmap(width, height, 4u, 16, nullptr, false) : new_rgba8(width, height);
    if (!out->data()) out->allocate_data();
    std::memset(out->data(), 0, static_cast<std::size_t>(out->bytes_per_row()) * static_cast<std::size_t>(height));
    if (!source) return out;
    PixmapDGImage from(source), to(out);
    to.set_flag(edge_flag);
    // The unit square's corners: bottom-left, top-left, top-right.
    const auto at = [&](double u, double v, double& x, double& y) {
        x = m.at(0, 0) * u + m.at(0, 1) * v + m.at(0, 2);
        y = m.at(1, 0) * u + m.at(1, 1) * v + m.at(1, 2);
    };
    double x0, y0, x1, y1, x2, y2;
    at(0, 0, x0, y0);
    at(0, 1, x1, y1);
    at(1, 1, x2, y2);
    // Three corners fix an affine map; the fourth follows from them.
    from.compositeAffine(x0, y0, x1, y1, x2, y2, to.bitmap(), true);
    return out;
}

// Moves the stored mark and stamp forward, so a change is reported against the previous call. The
// caller must act on the result, as refresh does.
bool RenderedDrawing::palettes_changed() {
    if (!palettes_) return false;
    unsigned now = palette_mark_;
    int stamp = palette_stamp_;
    bool changed = false;
    std::unique_ptr<ColourIndexSet> codes(palettes_->changed_colours(palette_mark_, &now, &stamp, &changed));
    changed_colours_ = std::move(codes);
    palette_mark_ = now;
    palette_stamp_ = stamp;
    return changed || (changed_colours_ && !changed_colours_->is_empty());
}

void RenderedDrawing::refresh() {
    if (palettes_changed()) {
        drop_levels();
        // The unpainted image was built from gray_palettes_, which these changes do not concern,
        // so it can stay.
        if (drawing_image_ && painted_) drop_drawing_image();
    }
    update_geometry();
}

void RenderedDrawing::set_painted(bool on) {
    // Levels and drawing image both depend on the mode, as palettes and layers differ, so both go
    // on a real change.
    if (on == painted_) return;
    drop_levels();
    drop_drawing_image();
    painted_ = on;
    update_geometry();
}

// Components within 5e-7 count as equal, which avoids needless rendering. The drawing image is
// kept because it is given the colour anew when next used.
void RenderedDrawing::set_line_colour(const QORColour& c) {
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 5e-7; };
    if (near(c.red(), line_colour_.red()) && near(c.green(), line_colour_.green()) &&
        near(c.blue(), line_colour_.blue()) && near(c.alpha(), line_colour_.alpha()))
        return;
    drop_levels();
    line_colour_ = c;
}

void RenderedDrawing::set_edge_blend(bool on) {
    if (on != edge_blend_) drop_levels();
    edge_blend_ = on;
}

void RenderedDrawing::replace_palettes(const PaletteLookupTable& table, bool copy_palettes) {
    palettes_ = std::make_unique<PaletteLookupTable>(table, copy_palettes);
}

// Without edge blending any state counts as detailed. Otherwise the finest existing level decides:
// level 0 passes, and a coarser one needs more than 10000000 pixels, so 4000 x 3000 passes and
// 3000 x 3000 does not.
bool RenderedDrawing::has_detailed_level() const {
    if (!edge_blend_) return true;
    for (int k = 0; k < level_count_; ++k)
        if (levels_ && levels_[k]) return k == 0 || area_of(levels_[k]) > 10000000;
    return false;
}
