#include "DrawingRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ColourCodes.h"
#include "ColourIndexSet.h"
#include "DrawBlend.h"
#include "DrawThickLine.h"
#include "DrawingLayers.h"
#include "ExactDivision.h"
#include "InkOver.h"
#include "PaletteLookupTable.h"
#include "ProgramError.h"
#include "QORPixmap.h"
#include "RowAverages.h"
#include "SpanScaler.h"

namespace {
constexpr const char* kSource = "riredidava\\tprender\\render\\src\\DrawingRenderer";

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A constant run's grey as coverage: through the clamp table, as literal runs' bytes are.
inline int coverage(const std::uint8_t* clamps, int grey) { return clamps ? clamps[grey & 255] : grey; }
inline int coverage(const GreySpanScaler& s, int grey) { return coverage(s.clamp_table, grey); }

// The groups of a literal run of o pixels over m: pixel j's starts at j × o
// / m, stepped by the quotient (step, o / m) and remainder, and f(j, first,
// end) is given its first pixel and those before its last.
template <class F>
constexpr void for_each_group(int o, int m, int step, F f) {
    const int rest = o - step * m;
    int first = 0, remainder = 0;
    for (int j = 0; j < m; ++j) {
        int next = first + step;
        remainder += rest;
        if (remainder >= m) {
            remainder -= m;
            ++next;
        }
        f(j, first, std::max(first + 1, next - 1));
        first = next;
    }
}

// o / m for run and pixel counts of at most 2^16: small pixel counts divide by a multiply.
inline int group_step(int o, int m) {
    return m <= 255 ? static_cast<int>(divide_by_byte(static_cast<std::uint32_t>(o), static_cast<std::uint32_t>(m)))
                    : o / m;
}

// Scalers that carry the line-effect writer their runs go to.
struct BlendScaler : FlatSpanScaler {
    BlendScaler(const RatioTransform& t, const IntRect& d, const IntVector2& size, DrawBlend* b)
        : FlatSpanScaler(t, d, size, false, &run_step, nullptr), blend(b) {}
    static void run_step(FlatSpanScaler& s, int x0, int x1, int row, int code) {
        static_cast<BlendScaler&>(s).blend->add_span(s, row, x0, x1, code);
    }
    DrawBlend* blend;
};

struct ThickScaler : GreySpanScaler {
    ThickScaler(const RatioTransform& t, const IntRect& d, const IntVector2& size, const std::uint8_t* clamps,
                DrawThickLine* l)
        : GreySpanScaler(t, d, size, false, &constant_step, &literal_step, nullptr, 0, 0, clamps), line(l) {}
    static void constant_step(GreySpanScaler& s, int x0, int x1, int row, int grey, int code) {
        DrawThickLine* l = static_cast<ThickScaler&>(s).line;
        if (code == l->code()) l->add_constant_run(s, row, x0, x1, coverage(s, grey));
    }
    static void literal_step(GreySpanScaler& s, int x0, int x1, int row, const std::uint8_t* greys, int code) {
        DrawThickLine* l = static_cast<ThickScaler&>(s).line;
        if (code == l->code()) l->draw_thickline_rnd(s, row, x0, x1, greys, s.clamp_table);
    }
    DrawThickLine* line;
};

void grey_constant_step(GreySpanScaler& s, int x0, int x1, int row, int grey, int code) {
    s.renderer->constant_run(code, coverage(s, grey), row, x0, x1, s);
}
void grey_literal_step(GreySpanScaler& s, int x0, int x1, int row, const std::uint8_t* greys, int code) {
    s.renderer->literal_run(code, greys, s.clamp_table, row, x0, x1, s);
}

RatioTransform shifted(RatioTransform t, int m) {
    t.offset = IntVector2(t.offset.x + m, t.offset.y + m);
    return t;
}

// Drawing rectangle r in destination pixels under t.
IntRect forward_rect(const RatioTransform& t, const IntRect& r) {
    const RealRatioTransform rt(t);
    const Vector2 a = rt.forward(Vector2(r.min_x(), r.min_y()));
    const Vector2 b = rt.forward(Vector2(r.max_x(), r.max_y()));
    return IntRect(static_cast<int>(std::ceil(std::max(a.y, b.y))), static_cast<int>(std::floor(std::min(a.y, b.y))),
                   static_cast<int>(std::floor(std::min(a.x, b.x))), static_cast<int>(std::ceil(std::max(a.x, b.x))));
}

IntRect intersect(const IntRect& a, const IntRect& b) {
    const int x0 = std::max(a.min_x(), b.min_x()), x1 = std::min(a.max_x(), b.max_x());
    const int y0 = std::max(a.min_y(), b.min_y()), y1 = std::min(a.max_y(), b.max_y());
    if (x0 >= x1 || y0 >= y1) return IntRect(y0, y0, x0, x0);
    return IntRect(y1, y0, x0, x1);
}
}  // namespace

// ---- PixmapRenderer ----

PixmapRenderer::PixmapRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntRect& area,
                               QORPixmap* target, bool owned)
    : DrawingRendererBase(drawing, t, area), target_(target), owned_(owned ? target : nullptr),
      data_(target ? target->data() : nullptr), bytes_per_row_(target ? target->bytes_per_row() : 0),
      width_(target ? target->width() : 0), height_(target ? target->height() : 0),
      alpha_(target && target->has_alpha()),
      drawable_(data_ && target->bits_per_sample() == 8 && target->samples_per_pixel() >= 3) {
    if (!data_) width_ = height_ = 0;
    // Nothing outside the pixmap is ever touched.
    area_ = intersect(area_, IntRect(height_, 0, 0, width_));
}

PixmapRenderer::~PixmapRenderer() { delete owned_; }

int PixmapRenderer::bits_per_sample() const { return target_ ? target_->bits_per_sample() : 0; }
int PixmapRenderer::colour_channels() const { return target_ ? static_cast<int>(target_->colour_channels()) : 0; }

QORPixmap* PixmapRenderer::take_pixmap() {
    QORPixmap* p = owned_;
    owned_ = nullptr;
    return p;
}

// ---- PaletteRenderer ----

PaletteRenderer::PaletteRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntRect& area,
                                 PaletteLookupSet* set, QORPixmap* target, bool owned)
    : PixmapRenderer(drawing, t, area, target, owned), set_(set) {
    int position = 0;
    table_ = set_ ? set_->first(&position) : nullptr;
    if (table_) background_ = premultiplied_colour(*table_, SysTransparent);
    background_.a = 255;
    bytes_per_pixel_ = target ? static_cast<int>(target->samples_per_pixel()) * target->bits_per_sample() / 8 : 0;
}

PaletteRenderer::~PaletteRenderer() { delete set_; }

bool PaletteRenderer::select(int i) {
    PaletteLookupTable* t = set_ ? set_->get(i) : nullptr;
    if (!t) return false;
    table_ = t;
    look_.code = -1;
    return true;
}

void PaletteRenderer::refresh(int code) const {
    look_.code = code;
    look_.straight = code == SysTransparent || !table_ ? background_ : straight_colour(*table_, code);
    look_.kind = table_ ? table_->attribute_of(code).inq_kind() : 0;
}

RenderColour PaletteRenderer::premultiplied(int code) const {
    if (code == SysTransparent || !table_) return background_;
    return premultiplied_colour(*table_, code);
}

// ---- FlatDrawingRenderer ----

FlatDrawingRenderer::FlatDrawingRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntRect& area,
                                         PaletteLookupSet* set, QORPixmap* target, bool owned, bool pre_fill_primary,
                                         bool registration_matte)
    : PaletteRenderer(drawing, t, area, set, target, owned), pre_fill_primary_(pre_fill_primary),
      registration_matte_(registration_matte) {}

void FlatDrawingRenderer::initial_fill(bool fill, bool clear) {
    if (table_) matte_ = premultiplied_colour(*table_, SysRegOver);
    background_pending_ = fill;
    opaque_spans_ = fill && !(alpha_ && clear);
    if (!fill || !drawable_) return;
    const std::size_t bytes = static_cast<std::size_t>(bytes_per_row_) * static_cast<std::size_t>(height_);
    if (alpha_ && clear) {
        std::memset(data_, 0, bytes);
        background_pending_ = false;
        return;
    }
    const RenderColour& b = background_;
    const bool grey = b.r == b.g && b.g == b.b && (!alpha_ || b.r == 255);
    if (grey) {
        std::memset(data_, b.r, bytes);
        background_pending_ = false;
    }
}

void FlatDrawingRenderer::span_blend(int y, int x0, int x1, int r, int g, int b, int e) {
    if (e <= 0 || x1 < x0) return;
    std::uint8_t* p = row(y) + static_cast<std::ptrdiff_t>(x0) * bytes_per_pixel_;
    const int n = x1 - x0 + 1;
    if (!alpha_) {
        const int f = 256 - e, sr = r * e, sg = g * e, sb = b * e;
        for (int i = 0; i < n; ++i, p += 3) {
            p[0] = static_cast<std::uint8_t>((sr + p[0] * f) / 256);
            p[1] = static_cast<std::uint8_t>((sg + p[1] * f) / 256);
            p[2] = static_cast<std::uint8_t>((sb + p[2] * f) / 256);
        }
    } else if (e < 255) {
        const int f = 256 - e, sr = r * e / 255, sg = g * e / 255, sb = b * e / 255;
        for (int i = 0; i < n; ++i, p += 4) {
            p[0] = static_cast<std::uint8_t>(clamp255((p[0] * f >> 8) + sr));
            p[1] = static_cast<std::uint8_t>(clamp255((p[1] * f >> 8) + sg));
            p[2] = static_cast<std::uint8_t>(clamp255((p[2] * f >> 8) + sb));
            p[3] = static_cast<std::uint8_t>(clamp255(p[3] + e - (e * p[3] >> 8)));
        }
    } else {
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                    static_cast<std::uint8_t>(b), 255};
        std::uint32_t word;
        std::memcpy(&word, px, 4);
        for (int i = 0; i < n; ++i, p += 4) std::memcpy(p, &word, 4);
    }
}

void FlatDrawingRenderer::opaque_fill(int y, int x0, int x1, const RenderColour& c) {
    if (x1 < x0) return;
    std::uint8_t* p = row(y) + static_cast<std::ptrdiff_t>(x0) * bytes_per_pixel_;
    const int n = x1 - x0 + 1;
    if (alpha_) {
        if (c.r == c.g && c.g == c.b && c.b == c.a) {
            std::memset(p, c.r, static_cast<std::size_t>(n) * 4);
            return;
        }
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                    static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.a)};
        for (int i = 0; i < n; ++i, p += 4) std::memcpy(p, px, 4);
        return;
    }
    const int f = 256 - c.a;
    const int r = clamp255(c.r + (background_.r * f >> 8));
    const int g = clamp255(c.g + (background_.g * f >> 8));
    const int b = clamp255(c.b + (background_.b * f >> 8));
    if (r == g && g == b) {
        std::memset(p, r, static_cast<std::size_t>(n) * 3);
        return;
    }
    for (int i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<std::uint8_t>(r);
        p[1] = static_cast<std::uint8_t>(g);
        p[2] = static_cast<std::uint8_t>(b);
    }
}

void FlatDrawingRenderer::flat_span(FlatSpanScaler& s, int x0, int x1, int row, int code) {
    auto* self = static_cast<FlatDrawingRenderer*>(s.renderer);
    if (!self->background_pending_ && code == SysTransparent) return;
    if (row < self->area_.min_y() || row >= self->area_.max_y()) return;
    const int d0 = s.dest_start(static_cast<std::uint16_t>(x0)), d1 = s.dest_end(static_cast<std::uint16_t>(x1));
    const RenderColour c = self->straight(code);
    if (self->opaque_spans_)
        self->opaque_fill(row, d0, d1, {c.r * c.a / 255, c.g * c.a / 255, c.b * c.a / 255, c.a});
    else
        self->span_blend(row, d0, d1, c.r, c.g, c.b, c.a);
}

void FlatDrawingRenderer::matte_span(FlatSpanScaler& s, int x0, int x1, int row, int) {
    auto* self = static_cast<FlatDrawingRenderer*>(s.renderer);
    if (row < self->area_.min_y() || row >= self->area_.max_y()) return;
    self->opaque_fill(row, s.dest_start(static_cast<std::uint16_t>(x0)), s.dest_end(static_cast<std::uint16_t>(x1)),
                      self->matte_);
}

void FlatDrawingRenderer::flat_pass() {
    if (!drawing_ || !drawable_ || area_.is_empty()) return;
    const IntVector2 size(drawing_->width(), drawing_->height());
    auto* self = static_cast<DrawingRenderer*>(this);
    if (pre_fill_primary_ && select(0)) {
        FlatSpanScaler s(transform_, area_, size, false, &flat_span, self);
        drawing_->walk_fill(0, s);
    }
    if (registration_matte_ && select(0)) {
        FlatSpanScaler s(transform_, area_, size, false, &matte_span, self);
        drawing_->walk_matte(0, s);
        if (set_->count() > 1 && drawing_->has_line_layer()) {
            for (int k = 1; k < set_->count(); ++k) {
                if (!select(k)) continue;
                matte_ = premultiplied_colour(*table_, SysRegOver);
                FlatSpanScaler m(transform_, area_, size, false, &matte_span, self);
                drawing_->walk_matte(k, m);
            }
        }
    }
}

void FlatDrawingRenderer::render() { flat_pass(); }

// ---- DrawingRenderer ----

DrawingRenderer::DrawingRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntRect& area,
                                 PaletteLookupSet* set, QORPixmap* target, bool fill_background,
                                 bool pre_fill_primary, bool registration_matte, bool vertical_accumulation,
                                 int blend_limit, int thickening_limit, const DrawOneBitRLERunArray* grey_mask)
    : FlatDrawingRenderer(drawing, t, area, set, target, false, pre_fill_primary, registration_matte),
      vertical_accumulation_(vertical_accumulation), blend_limit_(blend_limit), thickening_limit_(thickening_limit),
      grey_mask_(grey_mask) {
    initial_fill(fill_background, true);
    set_up();
}

namespace {
QORPixmap* new_target(const IntVector2& size, bool with_alpha) {
    auto* p = new QORPixmap(std::max(size.x, 0), std::max(size.y, 0), with_alpha ? 4u : 3u, 8, nullptr, false);
    if (!p->data()) p->allocate_data();
    return p;
}
}  // namespace

DrawingRenderer::DrawingRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntVector2& size,
                                 PaletteLookupSet* set, bool with_alpha, bool clear_alpha, bool pre_fill_primary,
                                 bool registration_matte, bool vertical_accumulation, int blend_limit,
                                 int thickening_limit, const DrawOneBitRLERunArray* grey_mask)
    : FlatDrawingRenderer(drawing, t, IntRect(IntVector2(0, 0), size, 0), set, new_target(size, with_alpha), true,
                          pre_fill_primary, registration_matte),
      vertical_accumulation_(vertical_accumulation), blend_limit_(blend_limit), thickening_limit_(thickening_limit),
      grey_mask_(grey_mask) {
    initial_fill(true, clear_alpha);
    set_up();
}

void DrawingRenderer::set_up() {
    const bool reduce_x = std::abs(transform_.x_scale.num) < static_cast<std::int64_t>(transform_.x_scale.den);
    const bool reduce_y = std::abs(transform_.y_scale.num) < static_cast<std::int64_t>(transform_.y_scale.den);
    if (drawable_ && (reduce_x || (vertical_accumulation_ && reduce_y))) {
        accumulator_width_ = width_;
        sums_.assign(static_cast<std::size_t>(width_), PixelSums{});
        packed_.assign(static_cast<std::size_t>(width_), PackedSums{});
        sums_lo_ = width_;
        sums_hi_ = 0;
        coverage_sums_ = std::make_unique<CoverageSumTable>();
    }
    accumulator_row_ = kNoRow;
    effects_needed_ = false;
    if (drawing_ && set_ && set_->get(0)) {
        const auto used = drawing_->used_colours();
        effects_needed_ = used && !set_->get(0)->all_plain_colours(*used);
    }
}

IntRect DrawingRenderer::visible_bounds(const DrawingLayers* drawing, const PaletteLookupTable* table,
                                        bool without_transparent) {
    if (!drawing) return IntRect();
    const IntRect whole(drawing->height(), 0, 0, drawing->width());
    if ((!table && !without_transparent) || drawing->fill_layer_count() == 0) return whole;
    const auto used = drawing->used_colours();
    if (!used) return whole;
    ColourIndexSet shown;
    for (ColourIndexSetIterator it(*used); it.valid(); it.next()) {
        const int code = it.inq_code();
        if (without_transparent) {
            if (code != SysTransparent) shown.add(code, it.inq_value());
            continue;
        }
        const VisualAttribute a = table->attribute_of(code);
        if (std::lround(a.inq_colour().alpha() * 255.0) >= 1 || a.inq_kind() == 1) shown.add(code, a.inq_value());
    }
    if (shown.is_empty()) return IntRect();
    return intersect(drawing->bounds_of(shown), whole);
}

bool DrawingRenderer::skips(int code, bool literal) const {
    if (code == SysTransparent) return true;
    if (blend_limit_ == 0 || !table_) return false;
    const int kind = look(code).kind;
    return literal ? kind != 0 : kind == 1;
}

void DrawingRenderer::enter_row(int row) {
    if (row == accumulator_row_) return;
    if (accumulator_row_ != kNoRow) flush_accumulator();
    accumulator_row_ = row;
}

namespace {
inline void over_alpha(std::uint8_t* p, int r, int g, int b, int d) {
    const unsigned u = static_cast<unsigned>(d);
    ink_over::pixel(p, static_cast<unsigned>(r) * u / 255, static_cast<unsigned>(g) * u / 255,
                    static_cast<unsigned>(b) * u / 255, u);
}
}  // namespace

void DrawingRenderer::constant_run(int code, int coverage, int row, int x0, int x1, const SpanScaler& s) {
    if (skips(code, false)) return;
    if (row < area_.min_y() || row >= area_.max_y()) return;
    const RenderColour c = straight(code);
    const int d = coverage == 255 ? c.a : c.a * coverage / 255;
    if (d == 0) return;
    const bool table = mapped(s, x0, x1);
    const int d0 = table ? columns_[static_cast<std::size_t>(x0)].start : s.dest_start(static_cast<std::uint16_t>(x0));
    const int d1 = table ? columns_[static_cast<std::size_t>(x1)].end : s.dest_end(static_cast<std::uint16_t>(x1));
    if (!accumulating()) {
        if (d == 255 || !alpha_) {
            span_blend(row, d0, d1, c.r, c.g, c.b, d);
            return;
        }
        ink_over::constant(this->row(row) + static_cast<std::ptrdiff_t>(d0) * 4, d1 - d0 + 1, c, d);
        return;
    }
    switch_row(row);
    RenderColour pm = c;
    if (d < 255) pm = {c.r * d / 255, c.g * d / 255, c.b * d / 255, d};
    pm.a = d;
    // Each pixel's source extent ends where the next one's starts.
    if (table && d1 < static_cast<int>(source_starts_.size()) - 1) {
        const int* starts = source_starts_.data();
        for (int j = d0; j <= d1; ++j) {
            const int lo = std::max(x0, starts[j]), hi = std::min(x1, starts[j + 1] - 1);
            if (hi < lo) continue;
            const auto w = static_cast<std::uint32_t>(hi - lo + 1);
            PixelSums& p = sums_[static_cast<std::size_t>(j)];
            p.r += static_cast<std::uint32_t>(pm.r) * w;
            p.g += static_cast<std::uint32_t>(pm.g) * w;
            p.b += static_cast<std::uint32_t>(pm.b) * w;
            p.a += static_cast<std::uint32_t>(pm.a) * w;
            p.w += w;
        }
        // Columns of the span left without weight are skipped by the flush.
        sums_lo_ = std::min(sums_lo_, d0);
        sums_hi_ = std::max(sums_hi_, d1 + 1);
        return;
    }
    SpanScaler::SourceStarts starts(s, static_cast<std::uint16_t>(d0));
    int start = starts.value();
    for (int j = d0; j <= d1; ++j) {
        const int next = starts.next();
        const int lo = std::max(x0, start), hi = std::min(x1, next - 1);
        if (hi >= lo) accumulate(j, pm, static_cast<std::uint32_t>(hi - lo + 1));
        start = next;
    }
}

void DrawingRenderer::literal_run(int code, const std::uint8_t* greys, const std::uint8_t* clamps, int row, int x0,
                                  int x1, const SpanScaler& s) {
    if (skips(code, true)) return;
    if (row < area_.min_y() || row >= area_.max_y() || x1 < x0) return;
    const RenderColour c = straight(code);
    const bool table = mapped(s, x0, x1);
    const int d0 = table ? columns_[static_cast<std::size_t>(x0)].start : s.dest_start(static_cast<std::uint16_t>(x0));
    const int d1 = table ? columns_[static_cast<std::size_t>(x1)].end : s.dest_end(static_cast<std::uint16_t>(x1));
    const int o = x1 - x0 + 1, m = d1 - d0 + 1;
    if (m <= 0) return;
    auto alpha_of = [&](int k) {
        const int g = clamps ? clamps[greys[k]] : greys[k];
        return g == 255 ? c.a : c.a * g / 255;
    };
    if (!accumulating()) {
        std::uint8_t* p = this->row(row) + static_cast<std::ptrdiff_t>(d0) * bytes_per_pixel_;
        if (alpha_ && o == m) {
            // One source pixel to each destination pixel, with alpha: the
            // common form, kept free of the general loop's tests.
            ink_over::literal(p, greys, clamps, m, c);
            return;
        }
        for (int j = 0; j < m; ++j, p += bytes_per_pixel_) {
            const int a = alpha_of(o == m ? j : static_cast<int>(static_cast<std::int64_t>(j) * o / m));
            if (!alpha_) {
                const int f = 256 - a;
                p[0] = static_cast<std::uint8_t>((p[0] * f + a * c.r) / 256);
                p[1] = static_cast<std::uint8_t>((p[1] * f + a * c.g) / 256);
                p[2] = static_cast<std::uint8_t>((p[2] * f + a * c.b) / 256);
            } else if (a == 255) {
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
                p[3] = 255;
            } else if (a > 0) {
                over_alpha(p, c.r, c.g, c.b, a);
            }
        }
        return;
    }
    switch_row(row);
    // The sums of a group are added once.
    const std::uint64_t* adds = coverage_sums_->get(c, clamps);
    PixelSums* out = sums_.data() + d0;
    for_each_group(o, m, group_step(o, m), [&](int j, int first, int end) {
        std::uint32_t r = 0, g = 0, b = 0, a = 0;
        for (int k = first; k < end;) {
            const int stop = std::min(end, k + CoverageSumTable::kMaxPixels);
            // Two chains of adds, so that a group's loads overlap.
            std::uint64_t v = 0, u = 0;
            for (; k + 1 < stop; k += 2) {
                v += adds[greys[k]];
                u += adds[greys[k + 1]];
            }
            if (k < stop) v += adds[greys[k++]];
            // Both chains together hold at most kMaxPixels entries: no field carries.
            v += u;
            r += CoverageSumTable::red(v);
            g += CoverageSumTable::green(v);
            b += CoverageSumTable::blue(v);
            a += CoverageSumTable::alpha(v);
        }
        PixelSums& p = out[j];
        p.r += r;
        p.g += g;
        p.b += b;
        p.a += a;
        p.w += static_cast<std::uint32_t>(end - first);
    });
    sums_lo_ = std::min(sums_lo_, d0);
    sums_hi_ = std::max(sums_hi_, d1 + 1);
}

namespace {
// A row's runs come from memory faster when asked for some forty runs ahead
// of the walk. The address is reckoned as a number, as it may lie past the
// runs, where a prefetch does no harm but a pointer may not point.
inline void ask_ahead(const GreyRun* run) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(run) + 1024));
}

// Four sums in sixteen-bit fields (red lowest) and their weight into p.
inline void add_packed(PixelSums& p, std::uint64_t v, std::uint32_t w) {
#if defined(__SSE2__)
    // The four 16-bit fields widened to the four 32-bit sums, which lie in
    // the same order, in one add.
    static_assert(offsetof(PixelSums, g) == 4 && offsetof(PixelSums, b) == 8 && offsetof(PixelSums, a) == 12);
    auto* rgba = reinterpret_cast<__m128i*>(&p.r);
    const __m128i wide = _mm_unpacklo_epi16(_mm_cvtsi64_si128(static_cast<long long>(v)), _mm_setzero_si128());
    _mm_storeu_si128(rgba, _mm_add_epi32(_mm_loadu_si128(rgba), wide));
#else
    p.r += CoverageSumTable::red(v);
    p.g += CoverageSumTable::green(v);
    p.b += CoverageSumTable::blue(v);
    p.a += CoverageSumTable::alpha(v);
#endif
    p.w += w;
}

// The same into the walk's packed sums, whose bound keeps every field from carrying.
inline void add_packed(PackedSums& p, std::uint64_t v, std::uint32_t w) {
    p.rgba += v;
    p.w += w;
}

// Bytes in sixteen-bit fields times w into p, where the products could carry.
[[gnu::noinline]] void add_wide(PixelSums& p, std::uint64_t v, std::uint32_t w) {
    p.r += CoverageSumTable::red(v) * w;
    p.g += CoverageSumTable::green(v) * w;
    p.b += CoverageSumTable::blue(v) * w;
    p.a += CoverageSumTable::alpha(v) * w;
    p.w += w;
}

// The sums of coverage bytes [first, end) of a literal run (at most
// kMaxPixels, so that no field carries) into p.
template <class Sums>
inline void add_group(Sums& p, const std::uint64_t* adds, const std::uint8_t* greys, int first, int end) {
    std::uint64_t v = adds[greys[first]];
    for (int i = first + 1; i < end; ++i) v += adds[greys[i]];
    add_packed(p, v, static_cast<std::uint32_t>(end - first));
}

// The groups of short literal runs laid out once: for o pixels onto m, the
// first pixel and the end of each group, found by the steps of the run step.
struct GroupTable {
    static constexpr int kMost = 16;
    std::uint8_t bounds[kMost + 1][kMost + 1][kMost][2] = {};
    constexpr GroupTable() {
        for (int o = 1; o <= kMost; ++o)
            for (int m = 1; m <= o; ++m)
                for_each_group(o, m, o / m, [&](int j, int first, int end) {
                    bounds[o][m][j][0] = static_cast<std::uint8_t>(first);
                    bounds[o][m][j][1] = static_cast<std::uint8_t>(end);
                });
    }
};
constexpr GroupTable groups;

// The sums of a short literal run of O pixels over M, its groups and their
// pixels known when compiled, so that no loop steps them.
template <class Sums>
using ShortLiteral = void (*)(Sums* out, const std::uint64_t* adds, const std::uint8_t* greys);
template <class Sums, int O, int M, int J>
[[gnu::always_inline]] inline void add_short_group(Sums* out, const std::uint64_t* adds, const std::uint8_t* greys) {
    constexpr int first = groups.bounds[O][M][J][0], end = groups.bounds[O][M][J][1];
    std::uint64_t v = adds[greys[first]];
    [&]<int... K>(std::integer_sequence<int, K...>) {
        ((v += adds[greys[first + 1 + K]]), ...);
    }(std::make_integer_sequence<int, end - first - 1>{});
    add_packed(out[J], v, end - first);
}
template <class Sums, int O, int M>
void add_short_literal(Sums* out, const std::uint64_t* adds, const std::uint8_t* greys) {
    [&]<int... J>(std::integer_sequence<int, J...>) {
        (add_short_group<Sums, O, M, J>(out, adds, greys), ...);
    }(std::make_integer_sequence<int, M>{});
}
// Entry [o][m] for 1 <= m <= o <= kMost; null elsewhere. Rows of 32, so
// that a row's place is a shift.
template <class Sums>
struct ShortLiterals {
    ShortLiteral<Sums> of[GroupTable::kMost + 1][32] = {};
};
template <class Sums, int O, int... M>
constexpr void fill_short_literals(ShortLiterals<Sums>& t, std::integer_sequence<int, M...>) {
    ((t.of[O][M + 1] = &add_short_literal<Sums, O, M + 1>), ...);
}
template <class Sums, int... O>
constexpr ShortLiterals<Sums> make_short_literals(std::integer_sequence<int, O...>) {
    ShortLiterals<Sums> t;
    (fill_short_literals<Sums, O + 1>(t, std::make_integer_sequence<int, O + 1>{}), ...);
    return t;
}
template <class Sums>
constexpr ShortLiterals<Sums> short_literals =
    make_short_literals<Sums>(std::make_integer_sequence<int, GroupTable::kMost>{});

// The groups of a literal run of o pixels over m, one by one, into out.
template <class Sums>
[[gnu::noinline]] void add_groups(Sums* out, const std::uint64_t* adds, const std::uint8_t* greys, int o, int m) {
    for_each_group(o, m, group_step(o, m),
                   [&](int j, int first, int end) { add_group(out[j], adds, greys, first, end); });
}

// A literal run of o pixels (1..kMaxPixels) laid over m pixels from out (m
// at least 1, and at most o where narrowing): pixel j's group starts at j ×
// o / m, as in the run step, and adds its first pixel and those before its last.
template <bool narrowing = false, class Sums>
[[gnu::always_inline]] inline void add_literal(Sums* out, const std::uint64_t* adds, const std::uint8_t* greys, int o,
                                               int m) {
    if (o <= 2 && (narrowing || m <= o)) {
        // Each pixel's group its one first byte: a halved level's edges are
        // mostly this short, and the call cost more than the adds.
        add_packed(out[0], adds[greys[0]], 1);
        if (m == 2) add_packed(out[1], adds[greys[1]], 1);
    } else if (o <= GroupTable::kMost && (narrowing || m <= o)) {
        short_literals<Sums>.of[o][m](out, adds, greys);
    } else {
        // Out of line, so that the walks' loops keep their registers.
        add_groups(out, adds, greys, o, m);
    }
}

// w pixels of packed colour pm into p: the colour's bytes times the pixels
// fit their fields up to kMaxPixels pixels.
inline void add_weighted(PixelSums& p, std::uint64_t pm, std::uint32_t w) {
    if (w <= static_cast<std::uint32_t>(CoverageSumTable::kMaxPixels)) add_packed(p, pm * w, w);
    else add_wide(p, pm, w);
}
inline void add_weighted(PackedSums& p, std::uint64_t pm, std::uint32_t w) { add_packed(p, pm * w, w); }

// w columns (of one pixel's extent, at most kMaxPixels where the ends are
// laid out) of packed colour pm into p.
template <class Sums>
inline void add_extent(Sums& p, std::uint64_t pm, int w) {
    const auto n = static_cast<std::uint32_t>(w);
    add_packed(p, pm * n, n);
}

// A constant run over source columns [x0, x1] in packed colour pm, onto
// pixels d0..d1: each pixel's source extent ends where the next one's starts.
template <class Sums>
inline void add_constant(Sums* sums, const int* starts, int x0, int x1, int d0, int d1, std::uint64_t pm) {
    for (int j = d0; j <= d1; ++j) {
        const int a = std::max(x0, starts[j]), b = std::min(x1, starts[j + 1] - 1);
        if (b < a) continue;
        add_weighted(sums[j], pm, static_cast<std::uint32_t>(b - a + 1));
    }
}

// The same through the run's ends as laid out for rising extents: only
// pixels j0..j1 can overlap the run, j0 from column lo on, j1 up to column
// hi, those between over their whole extents (an empty one adds nothing).
template <class Sums>
inline void add_between_ends(Sums* sums, const int* starts, int j0, int lo, int j1, int hi, std::uint64_t pm) {
    if (j0 == j1) {
        add_extent(sums[j0], pm, hi - lo + 1);
        return;
    }
    if (j0 > j1) return;
    add_extent(sums[j0], pm, starts[j0 + 1] - lo);
    for (int j = j0 + 1; j < j1; ++j) add_extent(sums[j], pm, starts[j + 1] - starts[j]);
    add_extent(sums[j1], pm, hi - starts[j1] + 1);
}
}  // namespace

void DrawingRenderer::keep_literal(int code, const std::uint8_t* clamps) {
    ReducedLiteral& k = reduced_literal_;
    k.code = code;
    k.clamps = clamps;
    k.skip = skips(code, true);
    if (!k.skip) k.adds = coverage_sums_->get(straight(code), clamps);
}

void DrawingRenderer::keep_constant(int code, int cover) {
    ReducedConstant& k = reduced_constant_;
    k.code = code;
    k.coverage = cover;
    k.skip = skips(code, false);
    if (k.skip) return;
    const RenderColour c = straight(code);
    const int d = cover == 255 ? c.a : c.a * cover / 255;
    k.skip = d == 0;
    k.pm = c;
    if (d < 255) k.pm = {c.r * d / 255, c.g * d / 255, c.b * d / 255, d};
    k.pm.a = d;
    k.packed = static_cast<std::uint64_t>(k.pm.r) | static_cast<std::uint64_t>(k.pm.g) << 16 |
               static_cast<std::uint64_t>(k.pm.b) << 32 | static_cast<std::uint64_t>(k.pm.a) << 48;
}

void DrawingRenderer::reduced_constant_step(GreySpanScaler& s, int x0, int x1, int row, int grey, int code) {
    DrawingRenderer& r = *s.renderer;
    const int cover = coverage(s, grey);
    if (!r.mapped(s, x0, x1)) {
        r.constant_run(code, cover, row, x0, x1, s);
        return;
    }
    if (row < r.area_.min_y() || row >= r.area_.max_y()) return;
    const ReducedConstant& k = r.reduced_constant_;
    if (code != k.code || cover != k.coverage) r.keep_constant(code, cover);
    if (k.skip) return;
    const int d0 = r.columns_[static_cast<std::size_t>(x0)].start, d1 = r.columns_[static_cast<std::size_t>(x1)].end;
    if (d1 >= static_cast<int>(r.source_starts_.size()) - 1) {
        r.constant_run(code, cover, row, x0, x1, s);
        return;
    }
    r.switch_row(row);
    const RenderColour pm = k.pm;
    const int* starts = r.source_starts_.data();
    PixelSums* sums = r.sums_.data();
    // Each pixel's source extent ends where the next one's starts.
    for (int j = d0; j <= d1; ++j) {
        const int lo = std::max(x0, starts[j]), hi = std::min(x1, starts[j + 1] - 1);
        if (hi < lo) continue;
        const auto w = static_cast<std::uint32_t>(hi - lo + 1);
        PixelSums& p = sums[j];
        p.r += static_cast<std::uint32_t>(pm.r) * w;
        p.g += static_cast<std::uint32_t>(pm.g) * w;
        p.b += static_cast<std::uint32_t>(pm.b) * w;
        p.a += static_cast<std::uint32_t>(pm.a) * w;
        p.w += w;
    }
    r.sums_lo_ = std::min(r.sums_lo_, d0);
    r.sums_hi_ = std::max(r.sums_hi_, d1 + 1);
}

void DrawingRenderer::reduced_literal_step(GreySpanScaler& s, int x0, int x1, int row, const std::uint8_t* greys,
                                           int code) {
    DrawingRenderer& r = *s.renderer;
    const int o = x1 - x0 + 1;
    // Past kMaxPixels a group's sums could carry between the fields.
    if (!r.mapped(s, x0, x1) || o > CoverageSumTable::kMaxPixels) {
        // The general step may put another colour where the kept sums are.
        r.reduced_literal_ = {};
        r.literal_run(code, greys, s.clamp_table, row, x0, x1, s);
        return;
    }
    if (row < r.area_.min_y() || row >= r.area_.max_y() || o <= 0) return;
    const ReducedLiteral& k = r.reduced_literal_;
    if (code != k.code || s.clamp_table != k.clamps) r.keep_literal(code, s.clamp_table);
    if (k.skip) return;
    const int d0 = r.columns_[static_cast<std::size_t>(x0)].start, d1 = r.columns_[static_cast<std::size_t>(x1)].end;
    const int m = d1 - d0 + 1;
    if (m <= 0) return;
    r.switch_row(row);
    add_literal(r.sums_.data() + d0, k.adds, greys, o, m);
    r.sums_lo_ = std::min(r.sums_lo_, d0);
    r.sums_hi_ = std::max(r.sums_hi_, d1 + 1);
}


void DrawingRenderer::reduced_row(GreySpanScaler& s, int row, const GreyRun* runs, std::size_t n) {
    DrawingRenderer& r = *s.renderer;
    if (&s != r.mapped_) {
        // A copy of the pass's scaler: its runs map their pixels themselves.
        for (std::size_t i = 0; i < n; ++i) {
            const GreyRun& run = runs[i];
            if (run.greys) reduced_literal_step(s, run.x0, run.x1, row, run.greys, run.code);
            else reduced_constant_step(s, run.x0, run.x1, row, run.grey, run.code);
        }
        return;
    }
    if (row < r.area_.min_y() || row >= r.area_.max_y()) return;
    const int limit = static_cast<int>(r.columns_.size());
    const int width = static_cast<int>(r.source_starts_.size()) - 1;
    const int inside = r.inside_limit_;
    const ColumnPixels* const columns = r.columns_.data();
    const int* const starts = r.source_starts_.data();
    PixelSums* const sums = r.sums_.data();
    PackedSums* const into = r.packed_.data();
    const ColumnEnds* const ends = r.column_ends_.empty() ? nullptr : r.column_ends_.data();
    if (n == 0) return;
    // The row's runs of its first colour lying left to right inside the
    // tables, no literal one past a group's sums (most rows of strokes, often
    // whole), take a loop with the row's checks taken once; the first run
    // that breaks a condition and those after it take the general loop.
    const int code = runs[0].code;
    const ReducedLiteral& l = r.reduced_literal_;
    if (code != l.code || s.clamp_table != l.clamps) r.keep_literal(code, s.clamp_table);
    // Skipped literal runs leave the loop, for the general loop to skip, as
    // do all where the columns do not narrow.
    const unsigned longest = l.skip || !r.narrowing_ ? 0 : CoverageSumTable::kMaxPixels;
    const std::uint64_t* const adds = l.adds;
    const ReducedConstant& k = r.reduced_constant_;
    const std::uint8_t* const clamps = s.clamp_table;
    // The constant colour in hand is looked up again only where a run's grey changes.
    int grey_kept = runs[0].grey;
    if (const int cover = coverage(clamps, grey_kept); k.code != code || k.coverage != cover) r.keep_constant(code, cover);
    bool constant_skip = k.skip;
    std::uint64_t packed = k.packed;
    const GreyRun* const last = runs + n;
    int before = -1;
    bool switched = false, adding = false;
    // The runs from run on, up to the first that breaks a condition or,
    // until the row is switched to, the first that adds (left for the
    // switched walk). The row is switched to when its first sums go in, as
    // the run steps do.
    const auto walk = [&](auto in_row, auto rising, const GreyRun* run) {
        for (; run != last; ++run) {
            ask_ahead(run);
            const int x0 = run->x0, x1 = run->x1;
            // Columns rise strictly from zero, each run's pixels inside the width.
            if (run->code != code || x0 <= before || x1 >= inside) break;
            const std::uint8_t* const greys = run->greys;
            int o = 0, d0 = 0, m = 0;
            if (greys) {
                // An empty run's difference wraps past longest too.
                if (static_cast<unsigned>(x1) - static_cast<unsigned>(x0) >= longest) break;
                o = x1 - x0 + 1;
                // Narrowing columns lay the run over 1 to o pixels.
                d0 = columns[x0].start;
                m = columns[x1].end - d0 + 1;
            } else if (x1 < x0) {
                break;
            } else if (const int grey = run->grey; grey != grey_kept) {
                grey_kept = grey;
                const int cover = coverage(clamps, grey);
                if (cover != k.coverage) {
                    r.keep_constant(code, cover);
                    constant_skip = k.skip;
                    packed = k.packed;
                }
            }
            if (!greys && constant_skip) {
                before = x1;
                continue;
            }
            if constexpr (!in_row) {
                adding = true;
                return run;
            }
            before = x1;
            if (greys)
                add_literal<true>(into + d0, adds, greys, o, m);
            else if constexpr (rising)
                add_between_ends(into, starts, ends[x0].first, ends[x0].lo, ends[x1].last, ends[x1].hi, packed);
            else
                add_constant(into, starts, x0, x1, columns[x0].start, columns[x1].end, packed);
        }
        return run;
    };
    const auto walk_row = [&](auto rising) {
        if (r.packed_row_weight_ == 0) return runs;
        const GreyRun* run = walk(std::false_type{}, rising, runs);
        if (!adding) return run;
        // Stopped at the first run that adds: its checks hold. The loop
        // below switches to the row itself where it adds to sums_.
        r.enter_packed(row);
        return walk(std::true_type{}, rising, run);
    };
    const GreyRun* const run = ends ? walk_row(std::true_type{}) : walk_row(std::false_type{});
    std::size_t i = static_cast<std::size_t>(run - runs);
    // The mapping keeps the order of columns: those runs' pixels lie between
    // those of the first and the last (pixels between without weight are
    // skipped by the flush).
    int lo = r.accumulator_width_, hi = 0;
    if (i > 0) {
        lo = columns[runs[0].x0].start;
        hi = columns[runs[i - 1].x1].end + 1;
    }
    for (; i < n; ++i) {
        const GreyRun& run = runs[i];
        const int x0 = run.x0, x1 = run.x1;
        if (run.greys) {
            const int o = x1 - x0 + 1;
            if (x0 < 0 || x1 >= limit || o > CoverageSumTable::kMaxPixels) {
                reduced_literal_step(s, x0, x1, row, run.greys, run.code);
                continue;
            }
            if (o <= 0) continue;
            const ReducedLiteral& k = r.reduced_literal_;
            if (run.code != k.code || s.clamp_table != k.clamps) r.keep_literal(run.code, s.clamp_table);
            if (k.skip) continue;
            const int d0 = columns[x0].start, d1 = columns[x1].end;
            const int m = d1 - d0 + 1;
            if (m <= 0) continue;
            if (!switched) {
                r.switch_row(row);
                switched = true;
            }
            add_literal(sums + d0, k.adds, run.greys, o, m);
            lo = std::min(lo, d0);
            hi = std::max(hi, d1 + 1);
            continue;
        }
        if (x0 < 0 || x1 >= limit) {
            reduced_constant_step(s, x0, x1, row, run.grey, run.code);
            continue;
        }
        const int cover = coverage(s, run.grey);
        const ReducedConstant& k = r.reduced_constant_;
        if (run.code != k.code || cover != k.coverage) r.keep_constant(run.code, cover);
        if (k.skip) continue;
        const int d0 = columns[x0].start, d1 = columns[x1].end;
        if (d1 >= width) {
            r.constant_run(run.code, cover, row, x0, x1, s);
            continue;
        }
        if (!switched) {
            r.switch_row(row);
            switched = true;
        }
        add_constant(sums, starts, x0, x1, d0, d1, k.packed);
        lo = std::min(lo, d0);
        hi = std::max(hi, d1 + 1);
    }
    r.sums_lo_ = std::min(r.sums_lo_, lo);
    r.sums_hi_ = std::max(r.sums_hi_, hi);
}

void DrawingRenderer::direct_row(GreySpanScaler& s, int row, const GreyRun* runs, std::size_t n) {
    DrawingRenderer& r = *s.renderer;
    if (&s != r.mapped_) {
        for (std::size_t i = 0; i < n; ++i) {
            const GreyRun& run = runs[i];
            if (run.greys) grey_literal_step(s, run.x0, run.x1, row, run.greys, run.code);
            else grey_constant_step(s, run.x0, run.x1, row, run.grey, run.code);
        }
        return;
    }
    if (row < r.area_.min_y() || row >= r.area_.max_y()) return;
    const int limit = static_cast<int>(r.columns_.size());
    const ColumnPixels* const columns = r.columns_.data();
    std::uint8_t* const line = r.row(row);
    const bool alpha = r.alpha_;
    const int bytes_per_pixel = r.bytes_per_pixel_;
    const bool eight = ink_over::has_eight();
    // The last code's colour and whether its runs are skipped.
    int code = -1;
    bool skip_constant = true, skip_literal = true;
    RenderColour c;
    for (std::size_t i = 0; i < n; ++i) {
        const GreyRun& run = runs[i];
        ask_ahead(&run);
        const int x0 = run.x0, x1 = run.x1;
        if (x0 < 0 || x1 >= limit || x1 < x0) {
            if (run.greys) grey_literal_step(s, x0, x1, row, run.greys, run.code);
            else grey_constant_step(s, x0, x1, row, run.grey, run.code);
            continue;
        }
        if (run.code != code) {
            code = run.code;
            skip_constant = r.skips(code, false);
            skip_literal = r.skips(code, true);
            c = r.straight(code);
        }
        const int d0 = columns[x0].start, d1 = columns[x1].end;
        if (run.greys) {
            if (skip_literal) continue;
            const int o = x1 - x0 + 1, m = d1 - d0 + 1;
            if (m <= 0) continue;
            if (alpha && o == m) {
                // ink_over::literal's choice, with the processor's asked once a row.
                std::uint8_t* p = line + static_cast<std::ptrdiff_t>(d0) * 4;
                __builtin_prefetch(p + 1024, 1);
                if (m >= 8 && eight) ink_over::literal_eight(p, run.greys, s.clamp_table, m, c);
                else ink_over::literal_four(p, run.greys, s.clamp_table, m, c);
                continue;
            }
            r.literal_run(code, run.greys, s.clamp_table, row, x0, x1, s);
            continue;
        }
        if (skip_constant) continue;
        const int cover = coverage(s, run.grey);
        const int d = cover == 255 ? c.a : c.a * cover / 255;
        if (d == 0) continue;
        if (d == 255 && alpha) {
            // Opaque ink with alpha: the pixels are the colour, as span_blend writes them.
            const std::uint8_t px[4] = {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                        static_cast<std::uint8_t>(c.b), 255};
            std::uint32_t word;
            std::memcpy(&word, px, 4);
            std::uint8_t* p = line + static_cast<std::ptrdiff_t>(d0) * 4;
            for (int j = d0; j <= d1; ++j, p += 4) std::memcpy(p, &word, 4);
        } else if (d == 255 || !alpha)
            r.span_blend(row, d0, d1, c.r, c.g, c.b, d);
        else
            ink_over::constant(line + static_cast<std::ptrdiff_t>(d0) * bytes_per_pixel, d1 - d0 + 1, c, d);
    }
}

void DrawingRenderer::map_x(const SpanScaler& s) {
    mapped_ = nullptr;
    const int limit = s.source_x_limit();
    // Runs drawn straight look up their pixels' extents too.
    if (width_ >= 0xffff) return;
    columns_.resize(static_cast<std::size_t>(limit));
    for (int x = 0; x < limit; ++x) {
        // Clamped to the area's columns, below the width.
        const auto at = static_cast<std::uint16_t>(x);
        columns_[static_cast<std::size_t>(x)] = {static_cast<std::uint16_t>(s.dest_start(at)),
                                                 static_cast<std::uint16_t>(s.dest_end(at))};
    }
    source_starts_.resize(static_cast<std::size_t>(width_) + 1);
    SpanScaler::SourceStarts starts(s, 0);
    source_starts_[0] = starts.value();
    for (int j = 1; j <= width_; ++j) source_starts_[static_cast<std::size_t>(j)] = starts.next();
    // The ends of reduced constant runs, where the pixels' extents rise from
    // left to right and each column maps onto the pixmap.
    const int* const from = source_starts_.data();
    column_ends_.clear();
    bool rising = accumulating();
    // Each pixel's extent at most kMaxPixels, so that a colour times its
    // columns there fits the 16-bit fields.
    for (int j = 0; rising && j < width_; ++j)
        rising = from[j] <= from[j + 1] && from[j + 1] - from[j] <= CoverageSumTable::kMaxPixels;
    for (int x = 0; rising && x < limit; ++x) {
        const int d = columns_[static_cast<std::size_t>(x)].start;
        rising = d >= 0 && d < width_;
    }
    if (rising) {
        column_ends_.resize(static_cast<std::size_t>(limit));
        // The last pixel whose extent starts at or before x: -1 before all, width_ past all.
        int own = -1;
        using Narrow = std::numeric_limits<std::int16_t>;
        const auto narrow = [](int v) { return static_cast<std::int16_t>(v); };
        const auto fits = [](int v) { return v >= Narrow::min() && v <= Narrow::max(); };
        for (int x = 0; rising && x < limit; ++x) {
            while (own < width_ && from[own + 1] <= x) ++own;
            const int first = std::max(static_cast<int>(columns_[static_cast<std::size_t>(x)].start), own);
            const int lo = std::max(x, from[first]);
            const int d1 = columns_[static_cast<std::size_t>(x)].end;
            // Past the width only for columns at or past inside_limit_, which the walk leaves.
            const int last = d1 >= width_ ? Narrow::max() : std::min(d1, own);
            const int hi = last >= 0 && last < width_ ? std::min(x, from[last + 1] - 1) : x;
            rising = fits(first) && fits(lo) && fits(last) && fits(hi);
            column_ends_[static_cast<std::size_t>(x)] = {narrow(first), narrow(lo), narrow(last), narrow(hi)};
        }
        if (!rising) column_ends_.clear();
    }
    inside_limit_ = 0;
    while (inside_limit_ < limit && columns_[static_cast<std::size_t>(inside_limit_)].end < width_) ++inside_limit_;
    // Each column onto one pixel, the same as the last column's or the next.
    narrowing_ = true;
    for (int x = 0; narrowing_ && x < limit; ++x) {
        const ColumnPixels& c = columns_[static_cast<std::size_t>(x)];
        const int step = x > 0 ? c.start - columns_[static_cast<std::size_t>(x) - 1].start : 0;
        narrowing_ = c.start == c.end && (step == 0 || step == 1);
    }
    packed_row_weight_ = accumulating() ? row_weight_bound(from) : 0;
    mapped_ = &s;
}

int DrawingRenderer::row_weight_bound(const int* from) const {
    // A row's runs lie apart and in order of columns, so that a pixel takes
    // from its constant runs no more than its extent and from its literal
    // runs within it no more than the columns laid onto it; of the literal
    // runs that reach past it, one from either side, a group each, no longer
    // than the most columns that start on one pixel.
    if (width_ <= 0) return 0;
    std::vector<int> onto(static_cast<std::size_t>(width_) + 1, 0), starting(static_cast<std::size_t>(width_), 0);
    for (const ColumnPixels& c : columns_) {
        const int a = std::min(c.start, c.end), b = std::max(c.start, c.end);
        ++onto[static_cast<std::size_t>(a)];
        --onto[static_cast<std::size_t>(b) + 1];
        ++starting[c.start];
    }
    int most = 0, group = 1, laid = 0;
    for (int j = 0; j < width_; ++j) {
        laid += onto[static_cast<std::size_t>(j)];
        group = std::max(group, starting[static_cast<std::size_t>(j)]);
        most = std::max(most, laid + std::max(0, from[j + 1] - from[j]));
    }
    const int bound = most + 2 * group;
    return bound <= CoverageSumTable::kMaxPixels ? bound : 0;
}

namespace {
// n sums from p made zero, sixteen bytes a store: the sums are all
// zero bits, and the plain loop stores each field.
template <class Sums>
void clear_sums(Sums* p, int n) {
    static_assert(std::is_trivially_copyable_v<Sums> && sizeof(Sums) % 4 == 0);
    auto* bytes = reinterpret_cast<unsigned char*>(p);
    const std::size_t size = static_cast<std::size_t>(n) * sizeof(Sums);
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 64 <= size; i += 64) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i + 16), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i + 32), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i + 48), zero);
    }
    for (; i + 16 <= size; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), zero);
#endif
    const std::uint32_t none = 0;
    for (; i < size; i += 4) std::memcpy(bytes + i, &none, 4);
}
}  // namespace

void DrawingRenderer::fold_packed() {
    for (int x = sums_lo_; x < sums_hi_; ++x) {
        PackedSums& p = packed_[static_cast<std::size_t>(x)];
        add_packed(sums_[static_cast<std::size_t>(x)], p.rgba, p.w);
        p = {};
    }
    packed_weight_ = 0;
    sums_used_ = true;
}

void DrawingRenderer::flush_accumulator() {
    if (accumulator_row_ == kNoRow || !accumulating()) return;
    std::uint8_t* const line = row(accumulator_row_);
    // A row that only the walk added to goes over from its packed sums.
    const bool packed = packed_weight_ > 0 && !sums_used_ && alpha_;
    if (packed_weight_ > 0 && !packed) fold_packed();
    if (packed) {
        row_averages::over_alpha(line, packed_.data(), sums_lo_, sums_hi_);
    } else if (alpha_) {
        row_averages::over_alpha(line, sums_.data(), sums_lo_, sums_hi_);
    } else {
        // The weight mostly repeats along a row: its divisor is kept.
        ExactDivisor by(1);
        for (int x = sums_lo_; x < sums_hi_; ++x) {
            const PixelSums& s = sums_[static_cast<std::size_t>(x)];
            if (s.w == 0) continue;
            if (s.w != by.divisor()) by = ExactDivisor(s.w);
            const int A = static_cast<int>(by.divide(s.a));
            const int C[3] = {static_cast<int>(by.divide(s.r)), static_cast<int>(by.divide(s.g)),
                              static_cast<int>(by.divide(s.b))};
            std::uint8_t* p = line + static_cast<std::ptrdiff_t>(x) * bytes_per_pixel_;
            for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(clamp255(C[k] + (p[k] * (256 - A) >> 8)));
        }
    }
    if (sums_lo_ < sums_hi_) {
        if (packed) clear_sums(packed_.data() + sums_lo_, sums_hi_ - sums_lo_);
        else clear_sums(sums_.data() + sums_lo_, sums_hi_ - sums_lo_);
    }
    packed_weight_ = 0;
    sums_used_ = false;
    sums_lo_ = accumulator_width_;
    sums_hi_ = 0;
}

void DrawingRenderer::grey_pass(int k, bool first_pass) {
    const IntVector2 size(drawing_->width(), drawing_->height());
    const int level = drawing_->grey_level(k, halvings_for(size, transform_));
    if (level < 0) return;
    const RatioTransform t = RatioTransform::at_level(transform_, level, size);
    GreySpanScaler s(t, area_, halved_size(level, size), vertical_accumulation_, &grey_constant_step,
                     &grey_literal_step, this, 0, 0, drawing_->clamp_table(0));
    map_x(s);
    if (mapped_ == &s && accumulating()) {
        s.constant_run = &reduced_constant_step;
        s.literal_run = &reduced_literal_step;
        s.row_runs = &reduced_row;
        reduced_constant_ = {};
        reduced_literal_ = {};
    } else if (mapped_ == &s) {
        s.row_runs = &direct_row;
    }
    drawing_->render_grey(k, s, level, grey_mask_, first_pass);
    mapped_ = nullptr;
}

void DrawingRenderer::render() {
    if (data_ && !drawable_) {
        // Only the line effects can go into this pixmap: a caller asking for
        // the whole drawing has mistaken its target.
        program_error_stream(kSource, __LINE__) << "Program error.\n";
        return;
    }
    flat_pass();
    if (drawing_ && drawable_ && !area_.is_empty()) {
        const int layers = drawing_->grey_layer_count();
        if (select(0)) apply_line_effects();
        for (int k = 1; k < layers; ++k)
            if (select(k)) grey_pass(k, true);
        if (select(0) && layers > 0) grey_pass(0, false);
        for (int k = 1; k < layers; ++k)
            if (select(k)) grey_pass(k, false);
    }
    if (accumulating() && accumulator_row_ != kNoRow) flush_accumulator();
    accumulator_row_ = kNoRow;
}

void DrawingRenderer::apply_line_effects() {
    if (!effects_needed_ || !drawing_ || !data_ || area_.is_empty() || !table_) return;
    if (blend_limit_ != 0) blend_pass();
    if (thickening_limit_ != 0) thickening_pass();
}

IntRect DrawingRenderer::effect_area(int margin) const {
    const RealRatioTransform rt(transform_);
    const Vector2 a = rt.backward(Vector2(area_.min_x(), area_.min_y()));
    const Vector2 b = rt.backward(Vector2(area_.max_x(), area_.max_y()));
    IntRect r(static_cast<int>(std::ceil(std::max(a.y, b.y))), static_cast<int>(std::floor(std::min(a.y, b.y))),
              static_cast<int>(std::floor(std::min(a.x, b.x))), static_cast<int>(std::ceil(std::max(a.x, b.x))));
    r.inflate(margin);
    return intersect(r, IntRect(drawing_->height(), 0, 0, drawing_->width()));
}

namespace {
IntRect raised(IntRect r) {
    r.set_min_x(std::max(r.min_x(), 0));
    r.set_min_y(std::max(r.min_y(), 0));
    return r;
}
}  // namespace

void DrawingRenderer::blend_pass() {
    double res = drawing_->resolution();
    if (res < 1) res = 72;
    const IntRect whole(drawing_->height(), 0, 0, drawing_->width());
    const auto codes = drawing_->used_colours(1, whole);
    if (!codes) return;
    const double x_scale = static_cast<double>(transform_.x_scale.num) / transform_.x_scale.den;
    for (ColourIndexSetIterator it(*codes); it.valid(); it.next()) {
        const int code = it.inq_code();
        const VisualAttribute a = table_->attribute_of(code);
        if (a.inq_kind() != 1) continue;
        double width = a.inq_value() * res;
        if (blend_limit_ >= 0 && x_scale != 0) width = std::min(width, blend_limit_ / std::abs(x_scale));
        const IntRect area = effect_area(static_cast<int>(std::ceil(width)));
        if (area.is_empty()) continue;
        double dest_width = std::abs(x_scale) * width;
        if (blend_limit_ > 0) dest_width = std::min(dest_width, static_cast<double>(blend_limit_));
        const int m = static_cast<int>(std::ceil(dest_width));
        IntRect dest = forward_rect(transform_, area);
        dest.translate(IntVector2(m, m));
        DrawBlend blend(*this, dest_width, m);
        BlendScaler s(shifted(transform_, m), raised(dest), IntVector2(drawing_->width(), drawing_->height()), &blend);
        drawing_->walk_blend_paint(code, area, width, blend_limit_ < 0, s);
        blend.finish();
    }
}

void DrawingRenderer::thickening_pass() {
    double res = drawing_->resolution();
    if (res == -1) res = 100;
    const IntVector2 size(drawing_->width(), drawing_->height());
    const int level = drawing_->grey_level(0, halvings_for(size, transform_));
    if (level < 0) return;
    const IntRect whole(size.y, 0, 0, size.x);
    const auto codes = drawing_->used_colours(1, whole);
    if (!codes) return;
    const double x_scale = std::abs(static_cast<double>(transform_.x_scale.num) / transform_.x_scale.den);
    const RatioTransform reduced = RatioTransform::at_level(transform_, level, size);
    for (ColourIndexSetIterator it(*codes); it.valid(); it.next()) {
        const int code = it.inq_code();
        const VisualAttribute a = table_->attribute_of(code);
        const VisAttThickData* thick = a.data().inq_thick_data();
        if (a.inq_kind() != 2 || !thick) continue;
        const double width = thick->width() * res;
        double dest_width = x_scale * width;
        if (thickening_limit_ > 0) dest_width = std::min(dest_width, static_cast<double>(thickening_limit_));
        const int m = static_cast<int>(std::ceil(dest_width));
        IntRect dest = forward_rect(transform_, effect_area(static_cast<int>(std::ceil(width))));
        dest.translate(IntVector2(m, m));
        IntRect bounds = forward_rect(transform_, whole);
        bounds.translate(IntVector2(m, m));
        dest = intersect(raised(dest), bounds);
        if (dest.is_empty()) continue;
        DrawThickLine line(*this, dest_width, thick->sharpness(), code, m);
        ThickScaler s(shifted(reduced, m), dest, halved_size(level, size), drawing_->clamp_table(0), &line);
        drawing_->render_grey(0, s, level, grey_mask_, false);
        line.finish();
    }
}
