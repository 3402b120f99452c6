// Renders one painted drawing into a pixmap at a rational scale: the flat
// paint, the line effects, then the anti-aliased ink of the drawing and of
// the drawings it registers to, averaged per destination pixel when reducing.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CoverageSums.h"
#include "IntRect.h"
#include "RatioTransform.h"
#include "RenderColour.h"
#include "RowAverages.h"

class DrawOneBitRLERunArray;
class DrawingLayers;
class FlatSpanScaler;
class GreySpanScaler;
struct GreyRun;
class SpanScaler;
class PaletteLookupSet;
class PaletteLookupTable;
class QORPixmap;

class DrawingRendererBase {
public:
    DrawingRendererBase(const DrawingLayers* drawing, const RatioTransform& t, const IntRect& area)
        : drawing_(drawing), transform_(t), area_(area) {}
    DrawingRendererBase(const DrawingRendererBase&) = delete;
    DrawingRendererBase& operator=(const DrawingRendererBase&) = delete;
    virtual ~DrawingRendererBase() = default;
    virtual void render() = 0;
    virtual int bits_per_sample() const = 0;
    virtual int colour_channels() const = 0;
    virtual bool has_alpha() const = 0;
    virtual QORPixmap* target_pixmap() const { return nullptr; }

protected:
    const DrawingLayers* drawing_;
    RatioTransform transform_;
    IntRect area_;
};

class PixmapRenderer : public DrawingRendererBase {
public:
    PixmapRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntRect& area, QORPixmap* target,
                   bool owned);
    ~PixmapRenderer() override;
    int bits_per_sample() const override;
    int colour_channels() const override;
    bool has_alpha() const override { return alpha_; }
    QORPixmap* target_pixmap() const override { return target_; }
    // The caller takes the pixmap the renderer made over.
    QORPixmap* take_pixmap();

protected:
    // Renderer row y (counted up from the last memory row).
    std::uint8_t* row(int y) const { return data_ + static_cast<std::ptrdiff_t>(height_ - 1 - y) * bytes_per_row_; }
    QORPixmap* target_;
    QORPixmap* owned_;
    std::uint8_t* data_;
    std::ptrdiff_t bytes_per_row_;
    int width_, height_;
    bool alpha_;
    // The flat and grey passes draw 8-bit RGB and RGBA only; the line effects
    // write through row writers of their own, 16-bit RGBA among them.
    bool drawable_;
};

class PaletteRenderer : public PixmapRenderer {
public:
    PaletteRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntRect& area, PaletteLookupSet* set,
                    QORPixmap* target, bool owned);
    ~PaletteRenderer() override;
    // Makes table i current; false when the set has none there.
    bool select(int i);

protected:
    // The straight colour and attribute kind of the last code asked for in
    // the current table: runs mostly repeat a code.
    struct CodeLook {
        int code = -1;
        RenderColour straight;
        int kind = 0;
    };
    const CodeLook& look(int code) const {
        if (code != look_.code) refresh(code);
        return look_;
    }
    void refresh(int code) const;
    RenderColour straight(int code) const { return look(code).straight; }
    RenderColour premultiplied(int code) const;
    mutable CodeLook look_;
    PaletteLookupSet* set_;
    PaletteLookupTable* table_ = nullptr;
    RenderColour background_;
    int bytes_per_pixel_;
};

// Always the flat part of a DrawingRenderer.
class FlatDrawingRenderer : public PaletteRenderer {
public:
    void render() override;

    // Pixel steps on renderer row y, columns [x0, x1] inclusive.
    void span_blend(int y, int x0, int x1, int r, int g, int b, int e);
    void opaque_fill(int y, int x0, int x1, const RenderColour& c);

protected:
    FlatDrawingRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntRect& area,
                        PaletteLookupSet* set, QORPixmap* target, bool owned, bool pre_fill_primary,
                        bool registration_matte);
    void initial_fill(bool fill, bool clear);
    void flat_pass();
    static void flat_span(FlatSpanScaler& s, int x0, int x1, int row, int code);
    static void matte_span(FlatSpanScaler& s, int x0, int x1, int row, int code);
    bool pre_fill_primary_, registration_matte_;
    RenderColour matte_;
    bool background_pending_ = false;
    bool opaque_spans_ = false;
};

class DrawingRenderer : public FlatDrawingRenderer {
public:
    static constexpr int kNoRow = 0x8000;
    DrawingRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntRect& area, PaletteLookupSet* set,
                    QORPixmap* target, bool fill_background, bool pre_fill_primary, bool registration_matte,
                    bool vertical_accumulation, int blend_limit, int thickening_limit,
                    const DrawOneBitRLERunArray* grey_mask);
    DrawingRenderer(const DrawingLayers* drawing, const RatioTransform& t, const IntVector2& size,
                    PaletteLookupSet* set, bool with_alpha, bool clear_alpha, bool pre_fill_primary,
                    bool registration_matte, bool vertical_accumulation, int blend_limit, int thickening_limit,
                    const DrawOneBitRLERunArray* grey_mask);
    void render() override;
    void apply_line_effects();
    bool accumulating() const { return accumulator_width_ > 0; }
    bool effects_needed() const { return effects_needed_; }

    // The part of the drawing that can show.
    static IntRect visible_bounds(const DrawingLayers* drawing, const PaletteLookupTable* table,
                                  bool without_transparent);

    // The run steps of the grey passes.
    void constant_run(int code, int coverage, int row, int x0, int x1, const SpanScaler& s);
    void literal_run(int code, const std::uint8_t* greys, const std::uint8_t* clamps, int row, int x0, int x1,
                     const SpanScaler& s);
    void flush_accumulator();

private:
    void set_up();
    void grey_pass(int k, bool first_pass);
    void blend_pass();
    void thickening_pass();
    // The render area in drawing pixels, grown by margin and clipped.
    IntRect effect_area(int margin) const;
    bool skips(int code, bool literal) const;
    // Makes row the accumulating one, flushing the last: switch_row for the
    // steps that add to sums_, enter_packed for the reduced walk, which adds
    // to packed_ and makes room there for one more row, folding it into sums_
    // first where a field could carry.
    void switch_row(int row) {
        enter_row(row);
        sums_used_ = true;
    }
    void enter_row(int row);
    void enter_packed(int row) {
        enter_row(row);
        if (packed_weight_ + packed_row_weight_ > CoverageSumTable::kMaxPixels) fold_packed();
        packed_weight_ += packed_row_weight_;
    }
    // packed_ added into sums_ over their range and cleared.
    void fold_packed();
    // packed_row_weight_ for the laid-out columns and the pixels' source starts.
    int row_weight_bound(const int* from) const;
    // The pass scaler's x mapping laid out as tables, so that reducing runs
    // look their pixels up instead of dividing for each.
    void map_x(const SpanScaler& s);
    // The run steps of a reducing pass whose x mapping is laid out: the
    // general steps' work less what repeats from run to run, the code's
    // colour and coverage sums above all. Runs the tables do not cover take
    // the general steps.
    static void reduced_constant_step(GreySpanScaler& s, int x0, int x1, int row, int grey, int code);
    static void reduced_literal_step(GreySpanScaler& s, int x0, int x1, int row, const std::uint8_t* greys, int code);
    // The same steps over a whole row's runs in one loop, the row's checks
    // and its columns' bounds taken once.
    static void reduced_row(GreySpanScaler& s, int row, const GreyRun* runs, std::size_t n);
    // A row's runs drawn straight (not accumulating) through the laid-out
    // mapping: the code's colour kept along the row, each run's pixels
    // handed to the ink steps.
    static void direct_row(GreySpanScaler& s, int row, const GreyRun* runs, std::size_t n);
    bool mapped(const SpanScaler& s, int x0, int x1) const {
        return &s == mapped_ && x0 >= 0 && x1 < static_cast<int>(columns_.size());
    }
    void accumulate(int x, const RenderColour& c, std::uint32_t w) {
        add_sums(x, static_cast<std::uint32_t>(c.r) * w, static_cast<std::uint32_t>(c.g) * w,
                 static_cast<std::uint32_t>(c.b) * w, static_cast<std::uint32_t>(c.a) * w, w);
    }
    void add_sums(int x, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a, std::uint32_t w) {
        PixelSums& s = sums_[static_cast<std::size_t>(x)];
        s.r += r;
        s.g += g;
        s.b += b;
        s.a += a;
        s.w += w;
        sums_lo_ = std::min(sums_lo_, x);
        sums_hi_ = std::max(sums_hi_, x + 1);
    }
    bool vertical_accumulation_;
    int accumulator_row_ = kNoRow;
    int accumulator_width_ = 0;
    // Columns [sums_lo_, sums_hi_) hold all that was added since the flush.
    std::vector<PixelSums> sums_;
    int sums_lo_ = 0, sums_hi_ = 0;
    // What the reduced walk adds, apart from sums_ until the flush; each
    // pixel's weight there is at most packed_weight_, and one row's walk adds
    // at most packed_row_weight_ (0 where that could pass kMaxPixels: no walk).
    // sums_used_: sums_ were added to since the flush, else only packed_.
    std::vector<PackedSums> packed_;
    int packed_weight_ = 0, packed_row_weight_ = 0;
    bool sums_used_ = false;
    std::unique_ptr<CoverageSumTable> coverage_sums_;
    // For the scaler mapped_: dest_start and dest_end of each source x below
    // its limit, and the source start of each destination x up to the width.
    const SpanScaler* mapped_ = nullptr;
    // Sixteen bits a field, so that the tables a row's runs look up stay in the first-level cache.
    struct ColumnPixels {
        std::uint16_t start, end;
    };
    std::vector<ColumnPixels> columns_;
    std::vector<int> source_starts_;
    // A reduced constant run's end pixels from the column at its start or
    // end: the first pixel it can add to and its first column there, the
    // last pixel (past the width where the column's end is) and its last column;
    // sixteen signed bits a field, as ColumnPixels, or no table where one does not fit.
    struct ColumnEnds {
        std::int16_t first = 0, lo = 0, last = 0, hi = 0;
    };
    // Those of each source x below the limit where the pixels' extents rise
    // from left to right; empty where they do not.
    std::vector<ColumnEnds> column_ends_;
    // The first source x whose last pixel stands past the width (or the
    // limit): runs ending before it add inside the sums.
    int inside_limit_ = 0;
    // Every column lies on one pixel, the same as the column before's or the
    // next: a run of o columns lies on 1 to o pixels.
    bool narrowing_ = false;
    // What the last code (and coverage) of the reduced steps' runs adds; a
    // code of -1 looks the next one up.
    struct ReducedConstant {
        int code = -1, coverage = -1;
        bool skip = true;
        RenderColour pm;
        std::uint64_t packed = 0;  // pm in four 16-bit fields, red lowest
    } reduced_constant_;
    struct ReducedLiteral {
        int code = -1;
        const std::uint8_t* clamps = nullptr;
        bool skip = true;
        const std::uint64_t* adds = nullptr;
    } reduced_literal_;
    // The kept colour of the reduced steps' literal or constant runs made
    // that of code (through clamps, or at coverage cover).
    void keep_literal(int code, const std::uint8_t* clamps);
    void keep_constant(int code, int cover);
    int blend_limit_, thickening_limit_;
    const DrawOneBitRLERunArray* grey_mask_;
    bool effects_needed_ = false;
    friend class DrawBlend;
    friend class DrawThickLine;
};
