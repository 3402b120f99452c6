// Differential test of the operation engines: every registration the start-up
// made, through every operation, on random images and placements (clipped at
// every edge, negative positions, beyond the far edges, scaled, rotated,
// projective, singular), once with the engines and once as a reference, and the
// destination bytes must agree. The reference is the generic path (engines
// bypassed) unless the rule table below gives the engine its own arithmetic;
// then a reference engine computes that rule, registered in the engine's place
// for the reference run so that clipping and dispatch are the same. Destinations
// sit between guard bytes that must survive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "DGImage.h"
#include "DGOpEngine.h"
#include "DGRegistry.h"
#include "DGSampling.h"
#include "DGTables.h"
#include "Matrix.h"
#include "engine_diff_support.h"

namespace {

using diff::Bytes;

// The values serve as bit positions in the rule masks and as indexes into kOpNames, so the order
// here and there must stay the same. The masks are 32 bits wide, which limits the count to 32
// operations.
enum Op : int {
    kConvert,
    kReduceBy,
    kDrawAt,
    kDrawIn,
    kDrawAffine,
    kDrawTransformed,
    kCompositeAt,
    kCompositeIn,
    kCompositeAffine,
    kCompositeTransformed,
    kCompositeAtReplace,
    kCompositeInReplace,
    kCompositeAffineReplace,
    kCompositeTransformedReplace,
    kMatteAt,
    kOpCount
};
// Listed in the order of Op. The names also end up in the test names through param_name, so they
// may hold only letters, digits and underscores.
const char* const kOpNames[kOpCount] = {"convert",
                                        "reduceBy",
                                        "drawAt",
                                        "drawIn",
                                        "drawAffine",
                                        "drawTransformed",
                                        "compositeAt",
                                        "compositeIn",
                                        "compositeAffine",
                                        "compositeTransformed",
                                        "compositeAtReplace",
                                        "compositeInReplace",
                                        "compositeAffineReplace",
                                        "compositeTransformedReplace",
                                        "matteAt"};
// For example, kDrawIn is 3, so its bit is 8. A rule with ~0u covers all operations.
constexpr uint32_t bit(Op op) { return 1u << op; }
constexpr uint32_t kPlacedForms = bit(kDrawAt) | bit(kCompositeAt) | bit(kCompositeAtReplace);
constexpr uint32_t kScaledForms = bit(kDrawIn) | bit(kCompositeIn) | bit(kCompositeInReplace);

// ---- The rule table ---------------------------------------------------------------------------

enum class Check {
    Generic,           // the generic path's bytes exactly
    Formula,           // the reference engine's bytes exactly (the rule's own arithmetic)
    GenericOrOneLess,  // each byte the generic's or one less
    GuardsOnly,        // no reference: nothing outside the destination may change
};

// One row of the table: for which engine and operations a special comparison holds. The ops field
// is a mask made with bit(), so one row can cover several operations, and the text is printed when
// a comparison under the row fails.
struct Rule {
    int variant, dst, src;  // variant -1: any
    uint32_t ops;
    Check check;
    const char* rule;
};

// Where an engine's Part gives it its own rounding or order. Every other
// (engine, operation) must give the generic path's bytes; an operation an engine
// leaves to the generic path is equal by construction.
const Rule kRules[] = {
    {-1, DG_GREY8, DG_SOLID, ~0u, Check::GenericOrOneLess,
     "solid grey: trunc(Lr[R] + Lg[G] + Lb[B]) with no +0.5 (over: P[A][d] + grey); the generic write "
     "rounds, so each byte is the generic's or one less"},
    {0, DG_RGB555_LOW, DG_SOLID, bit(kDrawAt), Check::Formula,
     "dithered fill, scaled dither table (Q = trunc(v / 8.2258), R = trunc(2v - 2Q * 8.2258)); row phase "
     "(y_start + i) mod 4 from the top, column phase x_start mod 4 stepping back one per pixel, green and "
     "blue one and two phases on; R5 << 11 | G5 << 6 | B5 << 1"},
    {0, DG_RGB555, DG_SOLID, bit(kDrawAt), Check::Formula, "dithered fill as above; R5 << 10 | G5 << 5 | B5"},
    {0, DG_RGB565_5, DG_SOLID, bit(kDrawAt), Check::Formula, "dithered fill as above; R5 << 11 | G5 << 6 | B5"},
    {0, DG_RGB16_MASKED, DG_SOLID, bit(kDrawAt), Check::Formula,
     "dithered fill as above; each level << the record's channel shift"},
    {0, DG_BITMASK1, DG_BITMASK1, bit(kDrawAt) | bit(kDrawAffine), Check::Formula,
     "bit copy: bit x_start + j of the destination row takes bit (offset x + j) of source row (offset y + i); "
     "affine: bit (u >> 16) of row (v >> 16), outside test when a corner maps outside; other bits kept"},
    {0, DG_BITMASK1, DG_BITMASK1, bit(kDrawIn), Check::Formula,
     "scaled bit copy: column trunc(ox * sw / w) + trunc((j + fx) * sx + sx / 2), row "
     "trunc(oy * sh / h) + trunc((i + fy) * sy + sy / 2) (two truncations, not the generic's one)"},
    {0, DG_GREY8, DG_BITMASK1, bit(kDrawAt) | bit(kMatteAt), Check::Formula,
     "whole image, position and clip unused: drawAt writes 0 under set bits and 255 under clear ones; "
     "matteAt writes 255 under set bits (clear bits with the flag), keeps the rest"},
    {0, DG_RGBA8, DG_BITMASK1, bit(kMatteAt), Check::Formula,
     "whole image: matteAt clears the pixel to 0 under set bits (clear bits with the flag)"},
    {0, DG_RGBA8, DG_TINT_MASK8, kPlacedForms | kScaledForms, Check::Formula,
     "shade table: entry 0 the fill colour C, entry i trunc(c * (255 - i) * k + 0.5) per byte (k the float "
     "0.003921569 in double), entry 255 zero; written, blended (s + P[a][d]) or replaced"},
    {0, DG_BGRA8, DG_TINT_MASK8, kPlacedForms | kScaledForms, Check::Formula,
     "shade table as above with red and blue exchanged"},
    {0, DG_RGBA8, DG_RUNS_LINE, kPlacedForms, Check::Formula,
     "runs decoded: index 0 draws 0 and leaves the destination when composited; alpha 255 replaces"},
    {0, DG_BGRA8, DG_RUNS_LINE, kPlacedForms, Check::Formula, "as above in BGRA order"},
    {0, DG_RGBA8, DG_RUNS_FILL, kPlacedForms, Check::Formula, "as above"},
    {0, DG_BGRA8, DG_RUNS_FILL, kPlacedForms, Check::Formula, "as above in BGRA order"},
    {0, DG_RGBA8, DG_RUNS_LINE, kScaledForms, Check::Formula,
     "scaled runs: source column t starts at destination column B(t) = trunc((1 / sx) * (t + sx / 2) - fx) "
     "from the rectangle's left (not the generic's nearest-centre sampling); rows as the generic"},
    {0, DG_BGRA8, DG_RUNS_LINE, kScaledForms, Check::Formula, "as above in BGRA order"},
    {0, DG_RGBA8, DG_RUNS_FILL, kScaledForms, Check::Formula, "as above"},
    {0, DG_BGRA8, DG_RUNS_FILL, kScaledForms, Check::Formula, "as above in BGRA order"},
    {0, DG_RGBA8, DG_RUNS_OTHER, bit(kCompositeAt) | bit(kCompositeAtReplace), Check::Formula,
     "spans through the palette, clipped to the placed area: cover writes the word whatever its alpha, over "
     "each byte w + T[w3][d]; gaps leave the destination"},
    {0, DG_BGRA8, DG_RUNS_OTHER, bit(kCompositeAt) | bit(kCompositeAtReplace), Check::Formula,
     "as above with the palette R/B-exchanged"},
    {0, DG_ABGR8_ALT, DG_RUNS_OTHER, bit(kCompositeAt) | bit(kCompositeAtReplace), Check::Formula,
     "as above with the palette words reversed; the over alpha is the low byte"},
    {0, DG_RGB8, DG_RUNS_OTHER, bit(kCompositeAt) | bit(kCompositeAtReplace), Check::Formula,
     "as above, bytes w0, w1, w2 blended with T[w3]"},
    {0, DG_BGR8, DG_RUNS_OTHER, bit(kCompositeAt) | bit(kCompositeAtReplace), Check::Formula,
     "as above with the palette R/B-exchanged"},
    {0, DG_GREY8, DG_RUNS_OTHER, bit(kCompositeAt) | bit(kCompositeAtReplace), Check::Formula,
     "the index itself, in both modes"},
    {-1, -1, DG_RUNS_OTHER, ~0u, Check::GuardsOnly,
     "span images draw through the image's palette, which the generic path cannot read: other operations and "
     "the dithered destinations (their own phases) are checked for memory safety only"},
    {0, DG_RGB565_5, DG_RGB565_5, bit(kDrawAt), Check::Formula,
     "copy of the 16-bit words (the generic path reads 5-bit levels and dithers them again as 8-bit values)"},
    {2, DG_RGB8, DG_RGB8, bit(kDrawAffine) | bit(kDrawIn), Check::Formula,
     "filtered affine: every pixel of the area the integer bilinear sample (15-bit weights, border "
     "renormalised) at (u, v), no outside test; the generic uses the float sampler that fades edges"},
    {2, DG_GREY8, DG_GREY8, bit(kDrawAffine) | bit(kDrawIn), Check::Formula, "as above, one channel"},
    {2, DG_RGBA8, DG_RGBA8, bit(kDrawAffine) | bit(kDrawIn), Check::Formula, "as above, four channels"},
    {2, DG_RGBA8, DG_RGBA8, bit(kCompositeAffine) | bit(kCompositeIn), Check::Formula,
     "filtered affine composite: the integer bilinear composite (alpha a + T[a][d], colour c + T[a][d]; at "
     "the border the float weights of the pixels inside, not renormalised)"},
    {2, DG_RGBA8, DG_RGBA8, bit(kDrawTransformed), Check::Formula,
     "filtered projective: the integer bilinear sample at (trunc((X + 0.5) * 65536), trunc((H - 1 - Y + "
     "0.5) * 65536)) while the source moves by at most one pixel, else the byte box average of side the "
     "larger rounded move (at most 9)"},
    {-1, DG_RGBA8, DG_RGBA8, bit(kMatteAt), Check::Formula,
     "matte: equal sizes only, whole buffers; m = alpha, inverted (255 - m) unless the flag is set; each "
     "byte * m / 255 truncated unless m = 255"},
    {0, DG_RGBA8, DG_GREY8, bit(kMatteAt), Check::Formula, "matte as above, m the grey byte"},
    {0, DG_BGRA8, DG_GREY8, bit(kMatteAt), Check::Formula, "matte as above"},
    {0, DG_ABGR8, DG_GREY8, bit(kMatteAt), Check::Formula, "matte as above"},
    {0, DG_RGBA16, DG_GREY16, bit(kMatteAt), Check::Formula,
     "matte, 16-bit: m the grey word (65535 - m unless the flag), each word (word * m) >> 16"},
    {0, DG_RGBA16, DG_RGBA16, bit(kMatteAt), Check::Formula, "as above, m the fourth word"},
    {0, DG_RGBA8, DG_RGBA8, bit(kReduceBy), Check::Formula,
     "reduce: from destination row f, bands of 2^k source rows of the full width through the band kernel "
     "(block sum >> 2k, a partial last block averaged over its columns), a last short band through the "
     "short-band kernel"},
    {0, DG_RUNS_FILL, DG_RGBA8, bit(kConvert), Check::Formula,
     "run encoding: per row runs of equal words (at most 65535), index 0 for alpha 0, else the first equal "
     "table colour or a new one; word H the table's byte offset; table N then the colours"},
    {0, DG_RUNS_OTHER, DG_GREY8, bit(kConvert), Check::Formula,
     "span encoding: 16-bit words 0, 1, then gap / span length / index bytes two to a word; 254 and 255 "
     "transparent; gaps of 65530 split with a span of 0; no span crosses a row end; 0xFFFF ends"},
};

// Returns the first row that matches, so the order of the table matters. With a DG_RUNS_OTHER
// source, compositeAt into DG_RGB8 stops at its own Formula row, while drawAt into DG_RGB8 falls
// through to the GuardsOnly row with the open destination. The source type has no wildcard. Null
// means that the generic path's bytes are expected.
const Rule* find_rule(int variant, int dst, int src, Op op) {
    for (const Rule& r : kRules)
        if ((r.variant < 0 || r.variant == variant) && (r.dst < 0 || r.dst == dst) && r.src == src &&
            (r.ops & bit(op)))
            return &r;
    return nullptr;
}

// Looks for a Formula row of the key without regard to the operation. The test uses it for its
// failure message when an operation has no row of its own but is still compared with the reference
// engine.
const Rule* formula_rule_of(int variant, int dst, int src) {
    for (const Rule& r : kRules)
        if ((r.variant < 0 || r.variant == variant) && r.dst == dst && r.src == src && r.check == Check::Formula)
            return &r;
    return nullptr;
}

// Cases the owner has been told about in /work/notes/differential.md, skipped
// until fixed.
struct KnownBad {
    // These three must match exactly; unlike in Rule, -1 does not stand for any value here.
    int variant, dst, src;
    uint32_t ops;
    const char* note;
};
// Cases listed in the disagreements file while their owner fixes them; none now.
const std::vector<KnownBad> kKnownBad;

// Returns the entry that makes the test skip this operation, or null. While the list is empty the
// answer is null for all keys.
const KnownBad* known_bad(int variant, int dst, int src, Op op) {
    for (const KnownBad& k : kKnownBad)
        if ((k.ops & bit(op)) && k.variant == variant && k.dst == dst && k.src == src) return &k;
    return nullptr;
}

// ---- Reference engines ------------------------------------------------------------------------

inline bool src_bit(const DGImageRecord& r, int x, int row) {
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and shifts by 7 - 2 =
    // 5. The row is widened before the multiplication so that a large image cannot overflow int.
    return (r.data[static_cast<intptr_t>(row) * r.bytes_per_row + (x >> 3)] >> (7 - (x & 7))) & 1;
}
// Changes one bit and keeps the other seven of the byte, since neighbouring pixels outside the
// drawn area share it. The numbering is that of src_bit, highest bit first.
inline void set_bit(uint8_t* row_start, int x, bool on) {
    uint8_t& byte = row_start[x >> 3];
    const uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
    byte = on ? (byte | m) : (byte & ~m);
}
// Exchanges the first and third byte and keeps green and alpha: 0xFF0280FF becomes 0xFFFF8002.
// Applying it twice gives the word back.
inline uint32_t swap_rb(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

// One 4-byte pixel by the rules of the placed forms: 0 draw (index 0 writes 0),
// 1 over (index 0 and alpha 0 leave, alpha 255 replaces, else s + P[a][d]),
// 2 replace (index 0 and alpha 0 leave).
void apply4(uint8_t* d, uint32_t c, bool transparent, int mode) {
    // Alpha is the top byte in RGBA and, after swap_rb, in BGRA words as well, so this function
    // needs no knowledge of the destination's order.
    const uint32_t a = c >> 24;
    if (mode == 0) {
        if (transparent) c = 0;
    } else if (transparent || a == 0) {
        return;
    } else if (mode == 1 && a != 255) {
        const uint8_t* T = dg_product_table();
        // The table row is chosen by the source alpha and the column by the destination byte.
        // Alpha 255 does not come here but takes the plain store below, as does the replace mode
        // at any alpha above 0.
        for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(((c >> (8 * k)) & 255) + T[(a << 8) | d[k]]);
        return;
    }
    // Stores the low byte first by shifting, so the result does not depend on the byte order of
    // the machine.
    for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(c >> (8 * k));
}

// Converting a double beyond the range of int64_t is undefined, so the value is first limited to
// 1e15 either way. Infinity and NaN become a far negative position, which lies outside a source
// image and still leaves room for adding offsets without overflow.
int64_t fixed(double v) {
    if (!std::isfinite(v)) return INT64_MIN / 4;
    return static_cast<int64_t>(std::clamp(v, -1e15, 1e15));
}

// Computes the Formula rules in a plain, pixel by pixel way, to be registered in place of the
// engine under test. Each overridden slot asks mine() whether the rule table gives this key its
// own arithmetic for the operation; if not, the call goes on to the base class. Slots that are not
// overridden, such as the replacing affine form, reach the base class directly. The clipped area
// and the placement come from the image, the destination start from its record.
class ReferenceEngine : public DGOpEngine {
public:
    ReferenceEngine(DGImage& image, int variant, int dst, int src)
        : DGOpEngine(image), variant_(variant), dst_(dst), src_(src) {}

    void convert(DGImageRecord& d) override {
        if (!mine(kConvert) || (dst_ != DG_RUNS_FILL && dst_ != DG_RUNS_OTHER)) return DGOpEngine::convert(d);
        // The source type tells the two encoders apart: RGBA8 pixels become runs with a colour
        // table, grey indexes become spans.
        if (src_ == DG_RGBA8) encode_fill_runs(d);
        else encode_spans(d);
    }
    void reduceBy(DGImageRecord& d, int k, int first) override {
        if (!mine(kReduceBy)) return DGOpEngine::reduceBy(d, k, first);
        reduce(d, k, first);
    }
    // The last argument is the mode understood by apply4: 0 draws, 1 blends, 2 replaces. The
    // scaled forms below pass the same numbers.
    void drawAt(DGImageRecord& d) override { placed(d, kDrawAt, 0); }
    void compositeAt(DGImageRecord& d) override { placed(d, kCompositeAt, 1); }
    void compositeAtReplace(DGImageRecord& d) override { placed(d, kCompositeAtReplace, 2); }
    void drawIn(DGImageRecord& d, double x, double y, double w, double h) override {
        scaled(d, kDrawIn, 0, x, y, w, h);
    }
    void compositeIn(DGImageRecord& d, double x, double y, double w, double h) override {
        scaled(d, kCompositeIn, 1, x, y, w, h);
    }
    void compositeInReplace(DGImageRecord& d, double x, double y, double w, double h) override {
        scaled(d, kCompositeInReplace, 2, x, y, w, h);
    }
    void drawAffine(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2, double y2) override {
        if (!mine(kDrawAffine)) return DGOpEngine::drawAffine(d, x0, y0, x1, y1, x2, y2);
        affine(d, x0, y0, x1, y1, x2, y2, false);
    }
    void compositeAffine(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2,
                         double y2) override {
        if (!mine(kCompositeAffine)) return DGOpEngine::compositeAffine(d, x0, y0, x1, y1, x2, y2);
        affine(d, x0, y0, x1, y1, x2, y2, true);
    }
    void drawTransformed(DGImageRecord& d, const Matrix33& m) override {
        if (!mine(kDrawTransformed)) return DGOpEngine::drawTransformed(d, m);
        projective_smooth(d, m);
    }
    void matteAt(DGImageRecord& d, int flag) override {
        if (!mine(kMatteAt)) return DGOpEngine::matteAt(d, flag);
        if (src_ == DG_BITMASK1) bit_matte(d, flag);
        else matte(d, flag);
    }

private:
    // Asks the same table as the test does, so a new Formula row sends the operation to this class
    // without another switch. The matching code must exist here, because the slot no longer falls
    // back to the base class. Rows with another kind of check count as not ours.
    bool mine(Op op) const {
        const Rule* r = find_rule(variant_, dst_, src_, op);
        return r && r->check == Check::Formula;
    }
    const DGImageRecord& src() const { return record_; }

    // Colour word (RGBA) and transparency of source pixel (x, row) of a tint mask
    // or run-length source.
    void colour_at(int x, int row, uint32_t& c, bool& transparent) {
        transparent = false;
        if (src_ == DG_TINT_MASK8) {
            // A tint mask has no transparent index. Mask byte 255 gives the word 0, and its zero
            // alpha is what makes apply4 leave the destination when blending or replacing.
            c = shade(src().data[static_cast<intptr_t>(row) * src().bytes_per_row + x]);
        } else {
            // The runs are decoded as a whole on first use and kept for the life of the engine,
            // with clear_ filled in the same step. Both arrays are indexed by row times image
            // width plus column, without row padding.
            if (pixels_.empty()) pixels_ = diff::decode_runs(src(), &clear_);
            const size_t k = static_cast<size_t>(row) * src().width + x;
            c = pixels_[k];
            transparent = clear_[k] != 0;
        }
        // The exchange comes last, so shades and decoded runs stay in RGBA order up to this point.
        if (dst_ == DG_BGRA8) c = swap_rb(c);
    }
    // Scales each byte of the fill colour by the mask value. Colour byte 128 at i = 128 gives 128
    // * 127 * k + 0.5 = 64.25, stored as 64. The float constant is widened to double, not replaced
    // by 1.0 / 255, because a product near a whole number could truncate differently. Both ends
    // are answered without the formula, so entry 0 is the colour bit for bit.
    uint32_t shade(int i) const {
        const uint32_t C = image().bitmap().fill_colour();
        if (i == 0) return C;
        if (i == 255) return 0;
        const double k = static_cast<double>(0.003921569f);
        uint32_t out = 0;
        for (int b = 0; b < 4; ++b) {
            const double c = (C >> (8 * b)) & 255;
            out |= static_cast<uint32_t>(c * (255 - i) * k + 0.5) << (8 * b);
        }
        return out;
    }

    // Serves the three forms that draw at whole-pixel positions without scaling. Sources with an
    // arithmetic of their own branch off one after another; tint masks, line and fill runs and bit
    // copies reach the loop at the end. An operation without a Formula row goes back to the base
    // class slot of the same name.
    void placed(DGImageRecord& d, Op op, int mode) {
        if (!mine(op)) {
            if (op == kDrawAt) return DGOpEngine::drawAt(d);
            if (op == kCompositeAt) return DGOpEngine::compositeAt(d);
            return DGOpEngine::compositeAtReplace(d);
        }
        const int cw = image().clipped_width(), ch = image().clipped_height();
        // The placement is the source position of the first visible pixel. An image placed partly
        // beyond the left or top edge therefore starts reading at ox and oy instead of 0.
        const int ox = image().placement_x(), oy = image().placement_y();
        if (src_ == DG_SOLID) return dither_fill(d, cw, ch);
        if (src_ == DG_RUNS_OTHER) return spans(d, mode == 2, cw, ch, ox, oy);
        if (src_ == DG_BITMASK1 && dst_ == DG_GREY8) return bits_to_grey(d);
        // Copies the words as stored, two bytes a pixel, which is why the source column is 2 * ox.
        // Reading levels and writing them again would send them through the dither.
        if (src_ == DG_RGB565_5) {
            for (int i = 0; i < ch; ++i)
                std::memcpy(d.cursor + static_cast<intptr_t>(i) * d.bytes_per_row,
                            src().data + static_cast<intptr_t>(oy + i) * src().bytes_per_row + 2 * ox,
                            2 * static_cast<size_t>(cw));
            return;
        }
        for (int i = 0; i < ch; ++i) {
            uint8_t* row = d.cursor + static_cast<intptr_t>(i) * d.bytes_per_row;
            if (src_ == DG_BITMASK1) {
                // For bit destinations the cursor is the first byte of the row, and the column has
                // to be added as x_start + j. For the whole-byte pixels below, the cursor already
                // includes the starting column, so j alone is enough.
                for (int j = 0; j < cw; ++j) set_bit(row, d.x_start + j, src_bit(src(), ox + j, oy + i));
                continue;
            }
            for (int j = 0; j < cw; ++j) {
                uint32_t c;
                bool transparent;
                colour_at(ox + j, oy + i, c, transparent);
                apply4(row + 4 * j, c, transparent, mode);
            }
        }
    }

    // Draws by looking up a source row for each destination row and a source column for each
    // destination column, then combining pixel by pixel as the placed forms do. The three kinds of
    // source differ in how the columns are found; a bit mask also has its own rule for the rows.
    void scaled(DGImageRecord& d, Op op, int mode, double x, double y, double w, double h) {
        if (!mine(op)) {
            if (op == kDrawIn) return DGOpEngine::drawIn(d, x, y, w, h);
            if (op == kCompositeIn) return DGOpEngine::compositeIn(d, x, y, w, h);
            return DGOpEngine::compositeInReplace(d, x, y, w, h);
        }
        DGImage& im = image();
        const int cw = im.clipped_width(), ch = im.clipped_height();
        const int ox = im.placement_x(), oy = im.placement_y();
        const int sx0 = im.source_x(), sy0 = im.source_y();
        // The source rectangle may reach beyond the image, so its size is cut at the right and
        // bottom edges before the scale is derived from it. If nothing is left, the destination
        // stays as it is.
        const int sw = std::min(im.source_width(), im.width() - sx0);
        const int sh = std::min(im.source_height(), im.height() - sy0);
        if (sw <= 0 || sh <= 0) return;
        const DGScaledSetup s = dg_scaled_setup(x, y, w, h, sw, sh);
        // One source row for each visible destination row, limited to the rows of the source
        // rectangle. Tint masks and runs use this list, bit masks do not.
        const std::vector<int> rows = dg_scaled_rows(s, oy, ch, sy0, sy0 + sh - 1);
        if (src_ == DG_BITMASK1) {
            for (int i = 0; i < ch; ++i) {
                // The clipped-off part and the position inside the visible part are truncated
                // separately. With 3 source rows drawn 2 high, oy = 1 and i = 0, this gives
                // trunc(1.5) + trunc(0.75) = 1, while a single truncation of 2.25 would give 2.
                int r = dg_trunc(oy * double(sh) / h) + dg_trunc((i + s.fy) * s.sy + s.half_y);
                r = std::clamp(r, sy0, sy0 + sh - 1);  // inside the source rectangle
                uint8_t* row = d.cursor + static_cast<intptr_t>(i) * d.bytes_per_row;
                for (int j = 0; j < cw; ++j) {
                    int c = dg_trunc(ox * double(sw) / w) + dg_trunc((j + s.fx) * s.sx + s.half_x);
                    c = std::clamp(c, sx0, sx0 + sw - 1);
                    set_bit(row, d.x_start + j, src_bit(src(), c, r));
                }
            }
            return;
        }
        std::vector<int> columns;
        if (src_ == DG_TINT_MASK8) {
            columns = dg_scaled_columns(s, ox, cw, sx0, sx0 + sw - 1);
        } else {
            // Runs: destination column i (from the rectangle's left) shows the first
            // source column t whose end boundary B(t + 1) lies beyond it.
            auto B = [&](int t) { return dg_trunc((1.0 / s.sx) * (t + s.sx / 2) - s.fx); };
            // -1 marks a destination column that no source column reaches; the drawing loop skips
            // it and keeps the pixel.
            columns.assign(static_cast<size_t>(std::max(cw, 0)), -1);
            // t only moves forward, because the boundaries grow with t and j runs left to right.
            // At a step of 0.5 source pixels and no fraction, B(1) = trunc(2 * 1.25) = 2 and B(2)
            // = 4, so destination columns 0 and 1 show source column 0, and 2 and 3 show column 1.
            int t = 0;
            for (int j = 0; j < cw; ++j) {
                while (t < im.width() && B(t + 1) <= ox + j) ++t;
                if (t < im.width()) columns[static_cast<size_t>(j)] = t;
            }
        }
        for (int i = 0; i < ch; ++i) {
            uint8_t* row = d.cursor + static_cast<intptr_t>(i) * d.bytes_per_row;
            for (int j = 0; j < cw; ++j) {
                if (columns[static_cast<size_t>(j)] < 0) continue;
                uint32_t c;
                bool transparent;
                colour_at(columns[static_cast<size_t>(j)], rows[static_cast<size_t>(i)], c, transparent);
                apply4(row + 4 * j, c, transparent, mode);
            }
        }
    }

    // The visible pixels of a span stream: index + 1, or 0 in a gap.
    std::vector<int> span_indices() const {
        const int W = src().width, H = src().height;
        std::vector<int> out(static_cast<size_t>(W) * H, 0);
        // The length comes from the record's byte size, not from width and height, since a span
        // stream can be of any length. make_fixture sets that size for the source images it
        // builds.
        const size_t words = static_cast<size_t>(src().size_bytes) / 2;
        auto word = [&](size_t i) { return src().data[2 * i] | (src().data[2 * i + 1] << 8); };
        int64_t P = 0;
        // The stream starts with two header words, which spans_of writes as 0 and 1. P counts
        // pixels through the whole image, row after row, so gaps may run over row ends.
        size_t at = 2;
        while (at + 1 < words) {
            const int gap = word(at++);
            // The end mark can stand where a gap is expected or where a length is expected, so
            // both reads test for it.
            if (gap == 0xFFFF) break;
            P += gap;
            const int n = word(at++);
            if (n == 0xFFFF) break;
            // A span that would cross the row end is not stored, yet its length still advances
            // both the stream and the position, so the spans after it keep their places.
            if (P % W + n <= W)  // a span never crosses a row end
                for (int k = 0; k < n && P + k < int64_t(W) * H; ++k)
                    out[static_cast<size_t>(P + k)] = 1 + ((src().data[2 * at + k]));
            // Index bytes are packed two to a word, so an odd count leaves a half word unused: 3
            // bytes take (3 + 1) / 2 = 2 words.
            at += (n + 1) / 2;
            P += n;
        }
        return out;
    }

    // Decodes the stream into one value a pixel and then walks the visible area, so clipping needs
    // no special treatment of spans cut in the middle. The stored values are one too high, so that
    // index 0 differs from a gap; hence the k - 1 for the grey value and the palette entry.
    void spans(DGImageRecord& d, bool cover, int cw, int ch, int ox, int oy) {
        const std::vector<int> index = span_indices();
        const uint32_t* palette = image().palette();
        const uint8_t* T = dg_product_table();
        for (int i = 0; i < ch; ++i)
            for (int j = 0; j < cw; ++j) {
                const int k = index[static_cast<size_t>(oy + i) * src().width + ox + j];
                if (k == 0) continue;
                uint8_t* p = d.cursor + static_cast<intptr_t>(i) * d.bytes_per_row + static_cast<intptr_t>(j) * d.bytes_per_pixel;
                if (dst_ == DG_GREY8) {
                    *p = static_cast<uint8_t>(k - 1);
                    continue;
                }
                uint32_t w = palette[k - 1];
                // Alpha is read before the word is reordered. Reversing the bytes for DG_ABGR8_ALT
                // moves it to the low byte, where the same shift would fetch a colour.
                int alpha = w >> 24;
                if (dst_ == DG_BGRA8 || dst_ == DG_BGR8) w = swap_rb(w);
                if (dst_ == DG_ABGR8_ALT) w = __builtin_bswap32(w);
                // The loop stops at the pixel size of the destination, so the three-byte formats
                // take the first three bytes and use the alpha merely for blending.
                for (int b = 0; b < d.bytes_per_pixel; ++b) {
                    const int wb = (w >> (8 * b)) & 255;
                    p[b] = static_cast<uint8_t>(cover ? wb : wb + T[(alpha << 8) | p[b]]);
                }
            }
    }

    // Writes a solid colour as 16-bit words of three 5-bit levels, each level taken from the
    // dither table by the pixel's position. The position counts from the destination's own start,
    // so a clipped fill keeps the pattern of an unclipped one.
    void dither_fill(DGImageRecord& d, int cw, int ch) {
        const uint32_t C = image().bitmap().fill_colour();
        const int R = C & 255, G = (C >> 8) & 255, Bl = (C >> 16) & 255;
        const uint32_t* D = dg_scaled_dither_table();
        for (int i = 0; i < ch; ++i) {
            const int r = (d.y_start + i) & 3;
            uint8_t* row = d.cursor + static_cast<intptr_t>(i) * d.bytes_per_row;
            int c = d.x_start & 3;
            // Adding 3 and masking steps the column phase back by one: from x_start = 1 the phases
            // run 1, 0, 3, 2 and then repeat.
            for (int j = 0; j < cw; ++j, c = (c + 3) & 3) {
                // Green and blue use the phases one and two further on, so the three channels do
                // not switch level at the same pixels. The phase is passed on without masking and
                // can reach 5.
                const uint32_t r5 = dg_dither(D, r, c, R), g5 = dg_dither(D, r, c + 1, G), b5 = dg_dither(D, r, c + 2, Bl);
                uint32_t w = 0;
                switch (dst_) {
                    case DG_RGB555_LOW: w = r5 << 11 | g5 << 6 | b5 << 1; break;
                    case DG_RGB555: w = r5 << 10 | g5 << 5 | b5; break;
                    case DG_RGB565_5: w = r5 << 11 | g5 << 6 | b5; break;
                    // DG_RGB16_MASKED has no fixed layout; the shifts come from the destination's
                    // record, which the fixture fills through set_masks.
                    default: w = r5 << d.red_shift | g5 << d.green_shift | b5 << d.blue_shift; break;
                }
                // The word is stored low byte first.
                row[2 * j] = static_cast<uint8_t>(w);
                row[2 * j + 1] = static_cast<uint8_t>(w >> 8);
            }
        }
    }

    // The whole source over the rows and columns both rasters have.
    void bits_to_grey(DGImageRecord& d) {
        // Starts from d.data and not from the cursor, so the placement and the clip have no
        // influence, as the rule for this engine demands.
        const int w = std::min(src().width, d.width), h = std::min(src().height, d.height);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                d.data[static_cast<intptr_t>(row) * d.bytes_per_row + x] = src_bit(src(), x, row) ? 0 : 255;
    }
    void bit_matte(DGImageRecord& d, int flag) {
        const int w = std::min(src().width, d.width), h = std::min(src().height, d.height);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                // Without the flag, clear bits are skipped and set bits act; with the flag it is
                // the other way round. A pixel that is skipped keeps its value.
                if (src_bit(src(), x, row) == (flag != 0)) continue;
                uint8_t* p = d.data + static_cast<intptr_t>(row) * d.bytes_per_row + x * d.bytes_per_pixel;
                // A grey pixel becomes 255, while a four-byte pixel is cleared in all its bytes,
                // alpha included.
                if (dst_ == DG_GREY8) *p = 255;
                else std::memset(p, 0, 4);
            }
    }

    // Multiplies each destination pixel by the source's matte value. Images of different size are
    // left alone. Pixels are counted straight through both buffers by the pixel size, without
    // using the row length, which matches the rule's whole buffers.
    void matte(DGImageRecord& d, int keep) {
        if (src().width != d.width || src().height != d.height) return;
        const bool wide = src_ == DG_GREY16 || src_ == DG_RGBA16;
        const int full = wide ? 65535 : 255;
        const int n = d.width * d.height;
        for (int i = 0; i < n; ++i) {
            const uint8_t* s = src().data + static_cast<intptr_t>(i) * src().bytes_per_pixel;
            // The matte value is the alpha of a colour source or the single channel of a grey one.
            // The 16-bit values are put together low byte first; the alpha of a 16-bit pixel is
            // its fourth word, at bytes 6 and 7.
            int m = src_ == DG_RGBA8 ? s[3] : src_ == DG_GREY8 ? s[0] : src_ == DG_GREY16 ? (s[0] | s[1] << 8)
                                                                                       : (s[6] | s[7] << 8);
            if (!keep) m = full - m;
            // A full value leaves the pixel as it is. For 16-bit pixels this matters, because
            // (65535 * 65535) >> 16 would be 65534 and darken it by one.
            if (m == full) continue;
            uint8_t* p = d.data + static_cast<intptr_t>(i) * d.bytes_per_pixel;
            if (dst_ == DG_RGBA16) {
                // The product is formed in unsigned 32 bits, because 65535 * 65534 does not fit a
                // signed int. At m = 32768 the word 65535 becomes 32767.
                for (int c = 0; c < 4; ++c) diff::put16(p + 2 * c, static_cast<int>((uint32_t(p[2 * c] | p[2 * c + 1] << 8) * uint32_t(m)) >> 16));
            } else {
                // Truncates: 200 at m = 128 is 25600 / 255 = 100.39, stored as 100.
                for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(p[c] * m / 255);
            }
        }
    }

    // Shrinks the source by 2^k in both directions, one band of source rows for each destination
    // row, starting at row first. The helpers do the averaging of a band; this method decides how
    // many bands there are. A shift of 16 or more or a first row outside the destination draws
    // nothing.
    void reduce(DGImageRecord& d, int k, int first) {
        if (k >= 16 || first < 0 || first >= d.height) return;
        const int band = 1 << k;
        // Takes no more source rows than the rows left in the destination can hold. With 10 source
        // rows, k = 2 and 3 rows left, n is min(10, 12) = 10: two full bands and a short one of 2
        // rows. With 2 rows left it is 8 and there is no short band. The product is 64-bit because
        // a shift near 15 could overflow int.
        const int n = static_cast<int>(std::min<int64_t>(image().source_height(), int64_t(d.height - first) * band));
        const int full = n / band;
        const uint8_t* s = src().data;
        for (int b = 0; b < full; ++b)
            dg_reduce_band(s + static_cast<intptr_t>(b) * band * src().bytes_per_row, src().width,
                           src().bytes_per_row, 4, k, d.data + static_cast<intptr_t>(first + b) * d.bytes_per_row);
        // A remainder exists only when the source ended before the destination did, so row first +
        // full still lies inside the destination.
        if (n % band)
            dg_reduce_short_band(s + static_cast<intptr_t>(full) * band * src().bytes_per_row, src().width,
                                 src().bytes_per_row, 4, k, n % band,
                                 d.data + static_cast<intptr_t>(first + full) * d.bytes_per_row);
    }

    // Walks the visible area and maps each destination pixel back into the source by fixed-point
    // steps from the setup. Bit masks take the nearest bit; the other types go through the integer
    // bilinear helpers, either storing or blending.
    void affine(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2, double y2, bool over) {
        const int cw = image().clipped_width(), ch = image().clipped_height();
        if (src_ == DG_BITMASK1) {
            const DGAffineSetup s = dg_affine_setup(x0, y0, x1, y1, x2, y2, src().width, src().height, d.x_start,
                                                    d.y_start, cw, ch);
            // Corners that give no usable mapping, such as three on one line, leave the
            // destination untouched.
            if (!s.valid) return;
            for (int i = 0; i < ch; ++i) {
                uint8_t* row = d.cursor + static_cast<intptr_t>(i) * d.bytes_per_row;
                for (int j = 0; j < cw; ++j) {
                    // Positions carry 16 fraction bits. They are computed from the start for each
                    // pixel, not added up, with dur and dvr as the step of a row and du and dv as
                    // the step of a column.
                    const int64_t u = s.u + i * s.dur + j * s.du, v = s.v + i * s.dvr + j * s.dv;
                    // When the whole visible area maps into the source, the test for each pixel is
                    // not needed; otherwise positions outside keep the destination bit.
                    if (!s.all_inside && !dg_position_inside(u, v, src().width, src().height)) continue;
                    set_bit(row, d.x_start + j, src_bit(src(), static_cast<int>(u >> 16), static_cast<int>(v >> 16)));
                }
            }
            return;
        }
        const DGAffineSetup s =
            dg_affine_setup(x0, y0, x1, y1, x2, y2, src().width, src().height, d.x_start, d.y_start, cw, ch);
        if (!s.valid) return;
        // Must come before the bilinear helpers, which receive this engine itself.
        // projective_smooth does the same.
        common_prepare();
        for (int i = 0; i < ch; ++i) {
            uint8_t* row = d.cursor + static_cast<intptr_t>(i) * d.bytes_per_row;
            for (int j = 0; j < cw; ++j) {
                const int64_t u = s.u + i * s.dur + j * s.du, v = s.v + i * s.dvr + j * s.dv;
                uint8_t* p = row + static_cast<intptr_t>(j) * d.bytes_per_pixel;
                // No position is tested here. The helper also gets those beyond the source, since
                // the rule covers all pixels of the area and treats the border in the sample.
                if (over) dg_bilinear_composite_8(*this, u, v, p);
                else dg_bilinear_sample_8(*this, u, v, p);
            }
        }
    }

    void projective_smooth(DGImageRecord& d, const Matrix33& m) {
        // invert() works in place, so a copy is inverted. A singular matrix has no way back to the
        // source and draws nothing.
        Matrix33 N = m;
        if (!N.invert()) return;
        common_prepare();
        const int W = src().width, H = src().height;
        const int cw = image().clipped_width(), ch = image().clipped_height();
        for (int i = 0; i < ch; ++i) {
            // y grows upwards while memory rows go down, so the first row of the area has the
            // highest y. With y_start = 5 and 4 visible rows, i = 0 is y = 8 and i = 3 is y = 5.
            const double y = double(d.y_start) + ch - 1 - i;
            uint8_t* row = d.cursor + static_cast<intptr_t>(i) * d.bytes_per_row;
            // Forgotten at the start of each row, so the first drawn pixel of a row takes the
            // bilinear sample. Pixels that are skipped do not update it, and the next move is
            // measured from the last pixel that was drawn.
            bool have_previous = false;
            double px = 0, py = 0;
            for (int j = 0; j < cw; ++j) {
                const double x = double(d.x_start) + j;
                const double wp = 1.0 / (x * N.at(2, 0) + y * N.at(2, 1) + N.at(2, 2));
                // Written as a negated comparison so that NaN is refused along with negative and
                // tiny values. An infinite quotient passes here and is caught by the finite test
                // on X and Y.
                if (!(wp >= 1e-6)) continue;
                const double X = wp * (x * N.at(0, 0) + y * N.at(0, 1) + N.at(0, 2));
                const double Y = wp * (x * N.at(1, 0) + y * N.at(1, 1) + N.at(1, 2));
                if (!std::isfinite(X) || !std::isfinite(Y)) continue;
                int side = 0;
                if (have_previous) {
                    const int dx = std::abs(dg_round(X - px)), dy = std::abs(dg_round(Y - py));
                    // The larger of the two rounded moves sets the side of the averaged block. A
                    // move of 2.3 across and 0.4 down gives side 2, and anything above 9 is held
                    // at 9. Moves that round to 0 or 1 leave side at 0 and keep the bilinear
                    // sample.
                    if (dx >= 2 || dy >= 2) side = std::min(std::max(dx, dy), 9);
                }
                px = X, py = Y, have_previous = true;
                uint8_t* p = row + 4 * static_cast<intptr_t>(j);
                if (side == 0)
                    dg_bilinear_sample_8(*this, fixed(std::trunc((X + 0.5) * 65536.0)),
                                         fixed(std::trunc(((H - 1) - Y + 0.5) * 65536.0)), p);
                else
                    dg_box_average_8(*this, dg_trunc(X + 0.5), H - 1 - dg_trunc(Y + 0.5), side, p);
            }
        }
        (void)W;
    }

    // Grows the destination's own block (allocated by its image) to `bytes`.
    static bool resize_block(DGImageRecord& d, size_t bytes) {
        // Works only for a block that the image obtained from malloc or its relatives, not for
        // memory lent by the caller. At least one byte is requested, since realloc with size 0 may
        // free the block and return null. On failure the old block and the record stay as they
        // were.
        void* p = std::realloc(d.data, std::max<size_t>(bytes, 1));
        if (!p) return false;
        // The block may have moved, so both pointers into it must be set again.
        d.data = d.cursor = static_cast<uint8_t*>(p);
        d.size_bytes = static_cast<int64_t>(bytes);
        return true;
    }

    // Builds the whole stream in memory first: H + 1 offset words, the runs of all rows, the table
    // size and the colours. For one row of A, A and a clear pixel the words are 8, 16, 0x00020001,
    // 0x00010000, 2, A: offsets in bytes, then a run of two with index 1, a run of one with index
    // 0, and the table.
    void encode_fill_runs(DGImageRecord& d) {
        const int W = src().width, H = src().height;
        std::vector<uint32_t> words(static_cast<size_t>(H) + 1, 0), colours;
        for (int row = 0; row < H; ++row) {
            // Taken before the row's runs are added, so it is the byte offset of the first of
            // them.
            words[static_cast<size_t>(row)] = static_cast<uint32_t>(words.size() * 4);
            const uint32_t* line = reinterpret_cast<const uint32_t*>(src().data + static_cast<intptr_t>(row) * src().bytes_per_row);
            int x = 0;
            while (x < W) {
                // The count shares a word with the index and has 16 bits, so a longer run is split
                // at 65535. Runs compare whole words: two clear pixels with different colour bytes
                // form two runs, both with index 0.
                int n = 1;
                while (x + n < W && n < 65535 && line[x + n] == line[x]) ++n;
                uint32_t index = 0;
                if (line[x] >> 24) {
                    const auto it = std::find(colours.begin(), colours.end(), line[x]);
                    // Table indexes start at 1, because 0 means transparent. For a new colour,
                    // find returns the end, which gives size + 1, exactly the index it has after
                    // the push_back below.
                    index = static_cast<uint32_t>(it - colours.begin()) + 1;
                    if (it == colours.end()) colours.push_back(line[x]);
                }
                words.push_back(index | static_cast<uint32_t>(n) << 16);
                x += n;
            }
        }
        words[static_cast<size_t>(H)] = static_cast<uint32_t>(words.size() * 4);
        // The size counts the transparent entry 0, which has no colour word of its own, so it is
        // one more than the number of colours that follow.
        words.push_back(static_cast<uint32_t>(colours.size() + 1));
        words.insert(words.end(), colours.begin(), colours.end());
        if (resize_block(d, words.size() * 4)) std::memcpy(d.data, words.data(), words.size() * 4);
    }

    void encode_spans(DGImageRecord& d) {
        const std::vector<uint16_t> words = spans_of(src());
        // The block is one word longer than the stream. That word is zeroed here, and compare
        // leaves it out because the engine does not write it.
        if (resize_block(d, words.size() * 2 + 2)) {
            std::memcpy(d.data, words.data(), words.size() * 2);
            d.data[words.size() * 2] = d.data[words.size() * 2 + 1] = 0;
        }
    }

public:
    // Turns grey rows into the span stream; values below 254 are visible, 254 and 255 belong to
    // gaps. The row 255, 5, 6, 7, 255 gives 0, 1, then gap 1, length 3, 0x0605, 0x0007, then the
    // end marks. It is public and static because make_fixture also uses it to build the span
    // images it draws from.
    static std::vector<uint16_t> spans_of(const DGImageRecord& g) {
        std::vector<uint16_t> w = {0, 1};
        bool collecting = false;
        int gap = 0, count = 0;
        size_t length_at = 0;
        // Fills in the length that was pushed as 0 when the span began. The place is kept as an
        // index, since push_back can move the vector's memory.
        auto close = [&] { w[length_at] = static_cast<uint16_t>(count); };
        for (int row = 0; row < g.height; ++row) {
            const uint8_t* line = g.data + static_cast<intptr_t>(row) * g.bytes_per_row;
            for (int x = 0; x < g.width; ++x) {
                const uint8_t v = line[x];
                const bool visible = v < 254;
                if (!collecting) {
                    if (!visible) {
                        // Keeps a gap clear of the end mark 0xFFFF. After 65530 clear pixels, a
                        // gap of that size with an empty span is written and counting starts again
                        // from 0.
                        if (++gap == 65530) {
                            w.push_back(65530);
                            w.push_back(0);
                            gap = 0;
                        }
                        continue;
                    }
                    w.push_back(static_cast<uint16_t>(gap));
                    length_at = w.size();
                    w.push_back(0);
                    w.push_back(v);
                    collecting = true;
                    count = 1;
                    continue;
                }
                if (visible) {
                    // An even count means the last word is full and a new one begins with this
                    // index in its low byte; an odd count fills the high byte of the last word.
                    if (count % 2 == 0) w.push_back(v);
                    else w.back() = static_cast<uint16_t>(w.back() | (v << 8));
                    ++count;
                } else {
                    close();
                    collecting = false;
                    // The clear pixel that ended the span is the first of the next gap.
                    gap = 1;
                }
            }
            // A span still open at the row end is split when the next row starts with a visible
            // pixel: a gap of 0 and a new length word follow, and count 0 makes the next index
            // open a new word. If the next row starts with a clear pixel, that pixel closes the
            // span as usual. The last row is left to the code after the loop.
            if (collecting && row + 1 < g.height && g.data[static_cast<intptr_t>(row + 1) * g.bytes_per_row] < 254) {
                close();
                w.push_back(0);
                length_at = w.size();
                w.push_back(0);
                count = 0;
            }
        }
        if (collecting) {
            close();
            w.push_back(0xFFFF);
        } else {
            // A gap at the end of the image is not written. The stream then needs a mark in the
            // place of the gap and in the place of the length, while an ending span needs just one
            // mark.
            w.push_back(0xFFFF);
            w.push_back(0xFFFF);
        }
        return w;
    }

private:
    int variant_, dst_, src_;
    // Both stay empty until colour_at first needs a run-length source.
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> clear_;
};

template <int V, int D, int S>
DGOpEngine* make_reference(DGImage& image) {
    // A factory receives nothing but the image, so the key has to be built into the function as
    // template arguments.
    return new ReferenceEngine(image, V, D, S);
}

// The reference factories of the Formula keys.
struct ReferenceFactory {
    // The key stands twice in each row of the list below, here and in the template arguments. The
    // first finds the row, the second is what mine() looks up, so they must agree.
    int variant, dst, src;
    DGEngineFactory factory;
};
// A key with a Formula rule needs a row here, or its tests fail with a missing reference. The rows
// for variants 1 and 3 of DG_RGBA8 into itself belong to the matte rule, which is written for any
// variant.
const ReferenceFactory kReferenceFactories[] = {
    {0, DG_RGB555_LOW, DG_SOLID, &make_reference<0, DG_RGB555_LOW, DG_SOLID>},
    {0, DG_RGB565_5, DG_RGB565_5, &make_reference<0, DG_RGB565_5, DG_RGB565_5>},
    {0, DG_RGB555, DG_SOLID, &make_reference<0, DG_RGB555, DG_SOLID>},
    {0, DG_RGB565_5, DG_SOLID, &make_reference<0, DG_RGB565_5, DG_SOLID>},
    {0, DG_RGB16_MASKED, DG_SOLID, &make_reference<0, DG_RGB16_MASKED, DG_SOLID>},
    {0, DG_BITMASK1, DG_BITMASK1, &make_reference<0, DG_BITMASK1, DG_BITMASK1>},
    {0, DG_GREY8, DG_BITMASK1, &make_reference<0, DG_GREY8, DG_BITMASK1>},
    {0, DG_RGBA8, DG_BITMASK1, &make_reference<0, DG_RGBA8, DG_BITMASK1>},
    {0, DG_RGBA8, DG_TINT_MASK8, &make_reference<0, DG_RGBA8, DG_TINT_MASK8>},
    {0, DG_BGRA8, DG_TINT_MASK8, &make_reference<0, DG_BGRA8, DG_TINT_MASK8>},
    {0, DG_RGBA8, DG_RUNS_LINE, &make_reference<0, DG_RGBA8, DG_RUNS_LINE>},
    {0, DG_BGRA8, DG_RUNS_LINE, &make_reference<0, DG_BGRA8, DG_RUNS_LINE>},
    {0, DG_RGBA8, DG_RUNS_FILL, &make_reference<0, DG_RGBA8, DG_RUNS_FILL>},
    {0, DG_BGRA8, DG_RUNS_FILL, &make_reference<0, DG_BGRA8, DG_RUNS_FILL>},
    {2, DG_RGB8, DG_RGB8, &make_reference<2, DG_RGB8, DG_RGB8>},
    {2, DG_GREY8, DG_GREY8, &make_reference<2, DG_GREY8, DG_GREY8>},
    {2, DG_RGBA8, DG_RGBA8, &make_reference<2, DG_RGBA8, DG_RGBA8>},
    {3, DG_RGBA8, DG_RGBA8, &make_reference<3, DG_RGBA8, DG_RGBA8>},
    {0, DG_RGBA8, DG_RGBA8, &make_reference<0, DG_RGBA8, DG_RGBA8>},
    {1, DG_RGBA8, DG_RGBA8, &make_reference<1, DG_RGBA8, DG_RGBA8>},
    {0, DG_RGBA8, DG_GREY8, &make_reference<0, DG_RGBA8, DG_GREY8>},
    {0, DG_BGRA8, DG_GREY8, &make_reference<0, DG_BGRA8, DG_GREY8>},
    {0, DG_ABGR8, DG_GREY8, &make_reference<0, DG_ABGR8, DG_GREY8>},
    {0, DG_RGBA16, DG_GREY16, &make_reference<0, DG_RGBA16, DG_GREY16>},
    {0, DG_RGBA16, DG_RGBA16, &make_reference<0, DG_RGBA16, DG_RGBA16>},
    {0, DG_RUNS_FILL, DG_RGBA8, &make_reference<0, DG_RUNS_FILL, DG_RGBA8>},
    {0, DG_RUNS_OTHER, DG_GREY8, &make_reference<0, DG_RUNS_OTHER, DG_GREY8>},
    {0, DG_RGBA8, DG_RUNS_OTHER, &make_reference<0, DG_RGBA8, DG_RUNS_OTHER>},
    {0, DG_BGRA8, DG_RUNS_OTHER, &make_reference<0, DG_BGRA8, DG_RUNS_OTHER>},
    {0, DG_ABGR8_ALT, DG_RUNS_OTHER, &make_reference<0, DG_ABGR8_ALT, DG_RUNS_OTHER>},
    {0, DG_RGB8, DG_RUNS_OTHER, &make_reference<0, DG_RGB8, DG_RUNS_OTHER>},
    {0, DG_BGR8, DG_RUNS_OTHER, &make_reference<0, DG_BGR8, DG_RUNS_OTHER>},
    {0, DG_GREY8, DG_RUNS_OTHER, &make_reference<0, DG_GREY8, DG_RUNS_OTHER>},
};

// Builds a registration the first time its key is asked for and returns the same one afterwards,
// or null for a key without a factory. The container is static because the engine table refers to
// registrations by pointer, and a deque because adding to its end leaves earlier elements where
// they are.
const DGOpRegistration* reference_registration(int variant, int dst, int src) {
    static std::deque<DGOpRegistration> made;
    for (const DGOpRegistration& r : made)
        if (r.variant() == variant && r.destination_type() == dst && r.source_type() == src) return &r;
    for (const ReferenceFactory& f : kReferenceFactories)
        if (f.variant == variant && f.dst == dst && f.src == src) return &made.emplace_back(f.factory, dst, src, variant);
    return nullptr;
}

// Puts a registration in the place of another for one scope.
class ScopedRegistration {
public:
    explicit ScopedRegistration(const DGOpRegistration* r) {
        // Remembers what the registration replaced, so the destructor can put it back. If nothing
        // was there before, the destructor removes the new one instead. A null argument changes
        // nothing, neither here nor at the end of the scope.
        if (r) previous_ = register_op_engine(*r), mine_ = r;
    }
    ~ScopedRegistration() {
        if (!mine_) return;
        if (previous_) register_op_engine(*previous_);
        else remove_op_engine(*mine_);
    }
    ScopedRegistration(const ScopedRegistration&) = delete;
    ScopedRegistration& operator=(const ScopedRegistration&) = delete;

private:
    const DGOpRegistration* previous_ = nullptr;
    const DGOpRegistration* mine_ = nullptr;
};

// Takes a preferred registration (variant + 1) out of the table for one scope, so
// that the lookup reaches the registration under test.
class ScopedUnshadow {
public:
    ScopedUnshadow(int variant, int dst, int src) {
        // Lookup prefers variant 1 over 0 and 3 over 2, so only the even variants can be hidden by
        // another. If the preferred slot is empty, hidden_ stays null and the table is not
        // touched.
        if (variant == 0 || variant == 2) hidden_ = dg_op_registration(variant + 1, dst, src);
        if (hidden_) remove_op_engine(*hidden_);
    }
    ~ScopedUnshadow() {
        if (hidden_) register_op_engine(*hidden_);
    }
    ScopedUnshadow(const ScopedUnshadow&) = delete;
    ScopedUnshadow& operator=(const ScopedUnshadow&) = delete;

private:
    const DGOpRegistration* hidden_ = nullptr;
};

// ---- Cases ------------------------------------------------------------------------------------

struct Case {
    // Also seeds the pixels: make_fixture derives its own stream from it, so this number stands
    // for the content as well as the geometry.
    uint32_t seed = 0;
    int sw = 1, sh = 1, dw = 1, dh = 1;
    // The rectangle and the clip below are applied only when their flag is set; otherwise the
    // image's defaults hold.
    bool source_rect = false;
    int rx = 0, ry = 0, rw = 0, rh = 0;
    bool clip = false;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    uint32_t colour = 0;  // solid and tint fill colour
    int ix = 0, iy = 0;
    double x = 0, y = 0, w = 0, h = 0;
    // Destination positions of three source corners as x, y pairs: first the one at minus half
    // width and minus half height, then minus and plus, then plus and plus.
    double p[6] = {};
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // k is the shift of reduceBy, so 2 means blocks of 4 by 4; row is the first destination row it
    // writes.
    int k = 1, row = 0;
    bool flag = false;
};

// Prints the numbers a failing call was made with, so that it can be repeated by hand. Seventeen
// digits are enough to give a double back exactly.
std::string describe(const Case& c, Op op) {
    std::ostringstream o;
    o.precision(17);
    o << "case seed " << c.seed << ": source " << c.sw << "x" << c.sh << ", destination " << c.dw << "x" << c.dh;
    if (c.source_rect) o << ", source rect (" << c.rx << "," << c.ry << "," << c.rw << "," << c.rh << ")";
    if (c.clip) o << ", clip (" << c.cx << "," << c.cy << "," << c.cw << "," << c.ch << ")";
    // The stream keeps its number base, so it must be set back to decimal for the coordinates that
    // follow.
    o << ", fill colour 0x" << std::hex << c.colour << std::dec << "; ";
    switch (op) {
        case kConvert: o << "convert"; break;
        case kReduceBy: o << "reduceBy(" << c.k << ", row " << c.row << ")"; break;
        case kDrawAt:
        case kCompositeAt:
        case kCompositeAtReplace: o << kOpNames[op] << "(" << c.ix << ", " << c.iy << ")"; break;
        case kMatteAt: o << "matteAt(" << c.ix << ", " << c.iy << ", flag " << c.flag << ")"; break;
        case kDrawIn:
        case kCompositeIn:
        case kCompositeInReplace:
            o << kOpNames[op] << "(" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << ")";
            break;
        case kDrawAffine:
        case kCompositeAffine:
        case kCompositeAffineReplace:
            o << kOpNames[op] << "(" << c.p[0] << ", " << c.p[1] << ", " << c.p[2] << ", " << c.p[3] << ", " << c.p[4]
              << ", " << c.p[5] << ")";
            break;
        default:
            o << kOpNames[op] << "([";
            for (int i = 0; i < 9; ++i) o << c.m[i] << (i == 8 ? "])" : i % 3 == 2 ? "; " : ", ");
            break;
    }
    return o.str();
}

// Sources of these types are streams without addressable pixels; make_case gives them no source
// rectangle.
bool run_length(int type) { return type == DG_RUNS_LINE || type == DG_RUNS_FILL || type == DG_RUNS_OTHER; }

// A quarter of the values are 0, a quarter 0.5, and the rest thousandths. Whole and half positions
// are where rounding rules part ways, so they come up more often than chance would give.
double fraction(Bytes& b) {
    const int pick = b.below(4);
    return pick == 0 ? 0.0 : pick == 1 ? 0.5 : b.below(1000) / 1000.0;
}

// Case i of a test: sizes grow with i, so that the first failure is a small one.
constexpr int kCases = 24;

// Derives all parameters from the key, the operation and i, so a case is the same in every run and
// for both fixtures. The values come from one stream in a fixed order: adding or moving a draw
// changes all later values of the case.
Case make_case(int variant, int dst, int src, Op op, int i) {
    Case c;
    c.seed = 0x9E3779B9u * static_cast<uint32_t>(i + 1) ^ static_cast<uint32_t>(variant * 7919 + dst * 131 + src * 31 + op);
    Bytes b(c.seed);
    // Runs from 2 at case 0 to 48 at case 23, so sources are between 1 and 48 pixels a side and
    // destinations up to 6 larger.
    const int limit = 2 + i * 2;
    c.sw = 1 + b.below(limit);
    c.sh = 1 + b.below(limit);
    c.dw = 1 + b.below(limit + 6);
    c.dh = 1 + b.below(limit + 6);
    // A conversion needs equal sizes. The matte of most sources draws nothing otherwise, so three
    // cases in four are made equal and the rest test the refusal.
    if (op == kConvert || (op == kMatteAt && b.below(4) != 0)) c.dw = c.sw, c.dh = c.sh;
    if (op == kReduceBy) {
        c.k = 1 + b.below(3);
        // Rounds up so that a partial last block gets its own column: 9 columns at k = 2 give (9 +
        // 3) >> 2 = 3.
        c.dw = (c.sw + (1 << c.k) - 1) >> c.k;
        if (b.below(8) == 0) c.dw += 1;  // a wrong width is refused
        // Between one row and one more than the source can fill, so both a destination that ends
        // early and one with rows left over occur.
        c.dh = 1 + b.below(((c.sh + (1 << c.k) - 1) >> c.k) + 1);
        c.row = b.below(c.dh);
    }
    const bool whole_source = op == kConvert || op == kReduceBy || op == kMatteAt || run_length(src);
    if (!whole_source && b.below(4) == 0) {
        c.source_rect = true;
        // The origin lies between -1 and the source size, and width and height can be -1 or 0, so
        // rectangles that stick out or hold nothing are part of the test.
        c.rx = b.below(c.sw + 2) - 1, c.ry = b.below(c.sh + 2) - 1;
        c.rw = b.below(c.sw + 2) - 1, c.rh = b.below(c.sh + 2) - 1;
    }
    if (op != kConvert && b.below(3) == 0) {
        c.clip = true;
        c.cx = b.below(c.dw + 2) - 1, c.cy = b.below(c.dh + 2) - 1;
        c.cw = b.below(c.dw + 2), c.ch = b.below(c.dh + 2);
    }
    c.colour = diff::random_colour(b);
    c.flag = b.below(2) == 1;
    // Covers all positions from just beyond one edge to just beyond the other. For a source 4 wide
    // and a destination 10 wide, ix runs from -5, one pixel clear of the left edge, to 11.
    c.ix = b.below(c.dw + c.sw + 3) - c.sw - 1;
    c.iy = b.below(c.dh + c.sh + 3) - c.sh - 1;
    if (op == kMatteAt && b.below(2)) c.ix = c.iy = 0;

    // Scaled rectangle.
    static const double kScales[] = {0.37, 0.5, 0.8, 1.0, 1.3, 2.0, 2.7, 3.3};
    const double scale_x = b.below(6) == 0 ? 0.2 + b.below(300) / 100.0 : kScales[b.below(8)];
    const double scale_y = b.below(3) == 0 ? scale_x : kScales[b.below(8)];
    c.w = c.sw * scale_x, c.h = c.sh * scale_y;
    // A negative width occurs in one case out of 16; the height stays positive. The position below
    // is chosen by the absolute width, so it covers the same range either way.
    if (b.below(16) == 0) c.w = -c.w;
    c.x = b.below(c.dw + int(std::abs(c.w)) + 3) - std::abs(c.w) - 1 + fraction(b);
    c.y = b.below(c.dh + int(c.h) + 3) - c.h - 1 + fraction(b);

    // Affine corners: a rotation, scale, shear or mirror about a centre.
    static const double kAngles[] = {0, 90, 180, 17, 45, -30};
    const double angle = (b.below(4) == 0 ? b.below(3600) / 10.0 : kAngles[b.below(6)]) * M_PI / 180.0;
    const double ax = 0.3 + b.below(220) / 100.0, ay = b.below(2) ? ax : 0.3 + b.below(220) / 100.0;
    const double shear = b.below(4) == 0 ? (b.below(200) - 100) / 100.0 : 0.0;
    const double mirror = b.below(8) == 0 ? -1.0 : 1.0;
    // The matrix is stored row by row. Rotation and scale are multiplied together, the shear is
    // added to the x part of the second column, and the mirror flips the first column.
    double M[4] = {std::cos(angle) * ax * mirror, -std::sin(angle) * ay + shear, std::sin(angle) * ax * mirror,
                   std::cos(angle) * ay};
    const double centre_x = b.below(c.dw + 8) - 4 + fraction(b), centre_y = b.below(c.dh + 8) - 4 + fraction(b);
    // Source coordinates are taken relative to the middle of the image, so the picture turns about
    // the chosen centre and usually stays near the destination.
    auto map = [&](double sx, double sy, double& X, double& Y) {
        X = centre_x + M[0] * sx + M[1] * sy;
        Y = centre_y + M[2] * sx + M[3] * sy;
    };
    map(-c.sw / 2.0, -c.sh / 2.0, c.p[0], c.p[1]);
    map(-c.sw / 2.0, c.sh / 2.0, c.p[2], c.p[3]);
    map(c.sw / 2.0, c.sh / 2.0, c.p[4], c.p[5]);
    const int degenerate = b.below(12);
    if (degenerate == 0) {  // collinear corners
        // Continues the line through the first two corners by twice their distance, so the three
        // corners enclose no area.
        c.p[4] = c.p[2] + 2 * (c.p[2] - c.p[0]);
        c.p[5] = c.p[3] + 2 * (c.p[3] - c.p[1]);
    } else if (degenerate == 1) {
        for (int k = 0; k < 6; ++k) c.p[k] = 0;
    }

    // Transform: from the same map (affine), with perspective, singular or zero.
    const double tx = centre_x - M[0] * c.sw / 2 - M[1] * c.sh / 2, ty = centre_y - M[2] * c.sw / 2 - M[3] * c.sh / 2;
    // The translation is chosen so that the middle of the source lands on the same centre as in
    // the affine corners.
    double m[9] = {M[0], M[1], tx, M[2], M[3], ty, 0, 0, 1};
    // Kinds 0 and 1 stay affine, 2 to 5 get perspective terms, with 5 much stronger. Kind 6 makes
    // the second row twice the first and so the matrix singular, and half of kind 7 is all zeros.
    const int kind = b.below(8);
    if (kind >= 2 && kind <= 5) {
        const double strength = kind == 5 ? 0.08 : 0.006;
        m[6] = (b.below(200) - 100) / 100.0 * strength;
        m[7] = (b.below(200) - 100) / 100.0 * strength;
    } else if (kind == 6) {
        for (int k = 0; k < 3; ++k) m[3 + k] = 2 * m[k];
    } else if (kind == 7 && b.below(2)) {
        for (double& e : m) e = 0;
    }
    // The last cases of a projective draw move through the source by just under,
    // at and just over 1.5 and 2.5 pixels a destination pixel along each axis in
    // turn, where the filtered path turns from the bilinear sample to a block.
    static const double kMoves[] = {1.4999, 1.5, 1.5001, 2.4999, 2.5, 2.5001};
    // With 24 cases this is 0 from case 12 on and reaches 11 at the last one: six moves along x,
    // then the same six along y.
    const int boundary = i - (kCases - 2 * 6);
    if ((op == kDrawTransformed || op == kCompositeTransformed) && boundary >= 0) {
        const double move = kMoves[boundary % 6];
        const bool across = boundary < 6;
        c.sw = c.sh = 40, c.dw = c.dh = 24;
        // The matrix maps source to destination, so a scale of 1 / move makes the inverse step
        // through the source by move. The 1e-12 keeps the bottom row from being exactly 0, 0, 1
        // without shifting a pixel noticeably.
        const double n[9] = {across ? 1 / move : 1, 0, 0.3, 0, across ? 1 : 1 / move, 0.2, 1e-12, 0, 1};
        std::copy(n, n + 9, c.m);
        return c;
    }
    std::copy(m, m + 9, c.m);
    return c;
}

// ---- Fixtures ---------------------------------------------------------------------------------

constexpr size_t kGuard = 40;

// A pattern that changes from byte to byte and does not repeat within a guard, so a stray fill or
// a copied row is noticed even if it happens to match one guard byte.
uint8_t guard_byte(size_t i) { return static_cast<uint8_t>(i * 37 + 11); }

// Holds one side of a comparison. The images point into the vectors, which must not be resized
// once the images exist; the vectors are declared first, so they are destroyed after the images
// that use them.
struct Fixture {
    std::vector<uint8_t> source_block;
    std::vector<uint32_t> palette;  // of a span image
    std::unique_ptr<DGImage> source;
    std::vector<uint8_t> block;  // guard, raster, guard
    std::unique_ptr<DGImage> dst;
    size_t raster = 0;
    bool guarded = false;
};

void set_masks(DGImageRecord& r) {
    // A 5-6-5 screen format described by the five high bits of each field.
    r.red_mask = 0xF800, r.red_shift = 11, r.red_expand = 3;
    r.green_mask = 0x07C0, r.green_shift = 6, r.green_expand = 3;
    r.blue_mask = 0x001F, r.blue_shift = 0, r.blue_expand = 3;
}

// Builds source and destination from the case alone. Calling it twice with the same case gives two
// fixtures with equal content, which is what lets the engine's run be compared with the reference
// run.
void make_fixture(Fixture& f, const Case& c, int variant, int dst, int src) {
    Bytes b(c.seed ^ 0x5bd1e995u);
    if (src == DG_RUNS_LINE || src == DG_RUNS_FILL) {
        const diff::IndexPicture pic = diff::random_index_picture(c.sw, c.sh, 1 + b.below(12), b);
        const std::vector<uint32_t> words = diff::encode_runs(pic, src, b);
        f.source_block.resize(words.size() * 4);
        std::memcpy(f.source_block.data(), words.data(), f.source_block.size());
    } else if (src == DG_RUNS_OTHER) {
        DGImage grey(DG_GREY8, nullptr, c.sw, c.sh);
        diff::fill_pixels(grey, b);
        // About a third of the bytes become 254 or 255, the two values the encoder treats as
        // clear. Random bytes alone would contain few gaps.
        for (int64_t i = 0; i < grey.record().size_bytes; ++i)
            if (b.below(3) == 0) grey.record().data[i] = static_cast<uint8_t>(254 + b.below(2));
        const std::vector<uint16_t> words = ReferenceEngine::spans_of(grey.record());
        f.source_block.resize(words.size() * 2);
        std::memcpy(f.source_block.data(), words.data(), f.source_block.size());
    }
    if (!f.source_block.empty()) {
        f.source = std::make_unique<DGImage>(src, f.source_block.data(), c.sw, c.sh);
        // The stream's length does not follow from width and height, so the record is told the
        // real size; span_indices relies on it to find the end.
        f.source->record().size_bytes = static_cast<int64_t>(f.source_block.size());
        if (src == DG_RUNS_OTHER) {
            for (int i = 0; i < 256; ++i) f.palette.push_back(diff::random_colour(b));
            f.source->set_palette(f.palette.data());
        }
    } else {
        f.source = std::make_unique<DGImage>(src, nullptr, c.sw, c.sh);
        if (src == DG_RGB16_MASKED) set_masks(f.source->record());
        diff::fill_pixels(*f.source, b);
    }
    f.source->bitmap().set_fill_colour(c.colour);
    if (c.source_rect) f.source->set_source_rect(c.rx, c.ry, c.rw, c.rh);

    const DGTypeInfo* info = dg_type_info(dst);
    // Destinations without direct access are streams whose size is known only after the
    // conversion. They keep a block of their own, which can be resized, and so cannot sit between
    // guard bytes.
    if (info && (info->flags & DG_NO_DIRECT_ACCESS)) {
        f.dst = std::make_unique<DGImage>(dst, nullptr, c.dw, c.dh);
    } else {
        DGImage probe(dst, reinterpret_cast<void*>(16), c.dw, c.dh);  // sizes only; never touched
        f.raster = static_cast<size_t>(probe.record().size_bytes);
        f.block.resize(f.raster + 2 * kGuard);
        for (size_t i = 0; i < f.block.size(); ++i) f.block[i] = guard_byte(i);
        // The raster starts with random content, so a pixel that should have been kept, or one
        // that should have been written, shows up in the comparison.
        for (size_t i = 0; i < f.raster; ++i) f.block[kGuard + i] = static_cast<uint8_t>(b.next() >> 24);
        f.dst = std::make_unique<DGImage>(dst, f.block.data() + kGuard, c.dw, c.dh);
        f.guarded = true;
    }
    if (dst == DG_RGB16_MASKED) set_masks(f.dst->record());
    if (c.clip) f.dst->bitmap().set_clip(c.cx, c.cy, c.cw, c.ch);
    // Variants 2 and 3 are the engines for filtered drawing, so the destination has to ask for
    // filtering to reach them.
    f.dst->bitmap().set_filtered(variant >= 2);
}

// Makes the one call that the case describes and hands back its result, which compare checks too.
// It is used for both sides, so the only difference between them is which engine is registered or
// bypassed.
int run(Op op, Fixture& f, const Case& c) {
    DGImage& s = *f.source;
    DGBitmap& d = f.dst->bitmap();
    const Matrix33 m(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5], c.m[6], c.m[7], c.m[8]);
    // The failure reports of the generic paths are expected; a sanitizer's report
    // must not be swallowed with them, so the capture ends with the call.
    const bool quiet = !std::getenv("KALDRA_DIFF_STDERR");
    if (quiet) testing::internal::CaptureStderr();
    int result = 0;
    switch (op) {
        case kConvert: result = s.convert(*f.dst); break;
        case kReduceBy: result = s.reduceBy(c.k, d, c.row); break;
        case kDrawAt: result = s.drawAt(c.ix, c.iy, d); break;
        case kDrawIn: result = s.drawIn(c.x, c.y, c.w, c.h, d); break;
        case kDrawAffine: result = s.drawAffine(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], d); break;
        case kDrawTransformed: result = s.drawTransformed(m, d); break;
        case kCompositeAt: result = s.compositeAt(c.ix, c.iy, d, false); break;
        case kCompositeIn: result = s.compositeIn(c.x, c.y, c.w, c.h, d, false); break;
        case kCompositeAffine:
            result = s.compositeAffine(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], d, false);
            break;
        case kCompositeTransformed: result = s.compositeTransformed(m, d, false); break;
        case kCompositeAtReplace: result = s.compositeAt(c.ix, c.iy, d, true); break;
        case kCompositeInReplace: result = s.compositeIn(c.x, c.y, c.w, c.h, d, true); break;
        case kCompositeAffineReplace:
            result = s.compositeAffine(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], d, true);
            break;
        case kCompositeTransformedReplace: result = s.compositeTransformed(m, d, true); break;
        case kMatteAt: result = s.matteAt(c.ix, c.iy, d, c.flag); break;
        default: break;
    }
    if (quiet) testing::internal::GetCapturedStderr();
    return result;
}

// Turns an offset in the guarded block into words. With 16 bytes a row and 4 a pixel, offset 65 is
// byte 25 of the raster: row 1, pixel 2, byte 1. The y value is given as well, counted from the
// bottom.
std::string where(const Fixture& f, size_t offset) {
    const DGImageRecord& r = f.dst->record();
    std::ostringstream o;
    if (offset < kGuard || offset >= kGuard + f.raster) {
        o << "guard byte " << (offset < kGuard ? "before" : "after") << " the destination changed";
        return o.str();
    }
    const size_t inside = offset - kGuard;
    const int row = r.bytes_per_row ? static_cast<int>(inside / static_cast<size_t>(r.bytes_per_row)) : 0;
    const size_t column_byte = r.bytes_per_row ? inside % static_cast<size_t>(r.bytes_per_row) : inside;
    // Bit masks have a pixel size of 0, so for them the eight pixels that share the byte are named
    // instead.
    o << "memory row " << row << " (y " << (r.height - 1 - row) << "), ";
    if (r.bytes_per_pixel)
        o << "pixel x " << column_byte / r.bytes_per_pixel << " byte " << column_byte % r.bytes_per_pixel;
    else
        o << "byte " << column_byte << " (bits " << column_byte * 8 << "-" << column_byte * 8 + 7 << ")";
    return o.str();
}

std::string pixel_bytes(const Fixture& f, size_t offset) {
    const DGImageRecord& r = f.dst->record();
    std::ostringstream o;
    const size_t bpp = std::max(r.bytes_per_pixel, 1);
    // Goes back to the first byte of the pixel, so the message shows all its channels: byte 25 at
    // 4 bytes a pixel starts at 24. Guard bytes belong to no pixel and are shown from the offset
    // itself.
    const size_t start = offset < kGuard || offset >= kGuard + f.raster ? offset
                                                                          : kGuard + (offset - kGuard) / bpp * bpp;
    for (size_t i = 0; i < bpp && start + i < f.block.size(); ++i) o << (i ? " " : "") << int(f.block[start + i]);
    return o.str();
}

// Empty when the engine's run (got) agrees with the reference run (want).
std::string compare(Fixture& got, int got_result, Fixture& want, int want_result, Check check, int dst) {
    std::ostringstream o;
    if (got.guarded) {
        // The guards are tested before anything else, whatever the kind of check, since a write
        // outside the raster is a failure even where no reference exists.
        for (size_t i = 0; i < got.block.size(); ++i) {
            if (i >= kGuard && i < kGuard + got.raster) continue;
            if (got.block[i] != guard_byte(i)) return where(got, i);
        }
    }
    if (check == Check::GuardsOnly) return "";
    if (got_result != want_result) {
        o << "returned " << got_result << ", the reference " << want_result;
        return o.str();
    }
    if (!got.guarded) {
        const DGImageRecord& g = got.dst->record();
        const DGImageRecord& w = want.dst->record();
        int64_t compared = w.size_bytes;
        // encode_spans zeroes this word while the engine leaves it alone, so it says nothing about
        // agreement.
        if (dst == DG_RUNS_OTHER) compared -= 2;  // the block's last word is never written
        if (g.size_bytes != w.size_bytes) {
            o << "block of " << g.size_bytes << " bytes, the reference " << w.size_bytes;
            return o.str();
        }
        for (int64_t i = 0; i < compared; ++i)
            if (g.data[i] != w.data[i]) {
                o << "block byte " << i << " is " << int(g.data[i]) << ", the reference " << int(w.data[i]);
                return o.str();
            }
        return "";
    }
    for (size_t i = kGuard; i < kGuard + got.raster; ++i) {
        const int a = got.block[i], e = want.block[i];
        // The tolerance goes one way: against a reference of 100 the engine may give 100 or 99,
        // not 101. Both are ints, so a reference of 0 is not matched by 255.
        const bool ok = check == Check::GenericOrOneLess ? (a == e || a + 1 == e) : a == e;
        if (!ok) {
            o << where(got, i) << ": got " << pixel_bytes(got, i) << ", expected " << pixel_bytes(want, i);
            return o.str();
        }
    }
    return "";
}

// ---- The parameterised test -------------------------------------------------------------------

struct Key {
    int variant, dst, src;
    const DGOpRegistration* registration;
};

// Collects each key once, in the order of the start-up list, because a key can be registered more
// than once there. The duplicates have to go, as they would produce two tests of the same name.
std::vector<Key> registered_keys() {
    std::vector<Key> keys;
    for (const DGOpRegistration* r : dg_start_up_registrations()) {
        const bool seen = std::any_of(keys.begin(), keys.end(), [&](const Key& k) {
            return k.variant == r->variant() && k.dst == r->destination_type() && k.src == r->source_type();
        });
        if (!seen) keys.push_back({r->variant(), r->destination_type(), r->source_type(), r});
    }
    return keys;
}

void PrintTo(const Key& k, std::ostream* os) {
    *os << "source " << k.src << " into " << k.dst << " variant " << k.variant;
}

using Param = std::tuple<Key, Op>;

// Drops the DG_ prefix from the type's name. A code without type information is given as its
// number, which is still valid in a test name.
std::string type_name(int code) {
    const DGTypeInfo* info = dg_type_info(code);
    std::string n = info ? info->name : std::to_string(code);
    return n.rfind("DG_", 0) == 0 ? n.substr(3) : n;
}

// gtest accepts letters, digits and underscores here and wants each name to be unique; key and
// operation together are, since registered_keys leaves no duplicates.
std::string param_name(const testing::TestParamInfo<Param>& info) {
    const Key& k = std::get<0>(info.param);
    return type_name(k.src) + "_into_" + type_name(k.dst) + "_v" + std::to_string(k.variant) + "_" +
           kOpNames[std::get<1>(info.param)];
}

class EngineDifferential : public testing::TestWithParam<Param> {};

// For each case, two equal fixtures are built, one is drawn by the engine under test and the other
// by the reference, and the results are compared. The test stops at the first difference, which is
// a small case because sizes grow with i.
TEST_P(EngineDifferential, AgreesWithTheReference) {
    const Key& key = std::get<0>(GetParam());
    const Op op = std::get<1>(GetParam());
    // The last registration of a key is the one in the table.
    const DGOpRegistration* live = dg_op_registration(key.variant, key.dst, key.src);
    if (!live) GTEST_SKIP() << "no longer registered";
    if (const KnownBad* bad = known_bad(key.variant, key.dst, key.src, op))
        GTEST_SKIP() << "known disagreement, listed in differential.md: " << bad->note;
    // Stays in force for the whole test, so both the engine's run and the reference run reach the
    // slot of this variant.
    ScopedUnshadow unshadow(key.variant, key.dst, key.src);
    // An operation may reach other slots of the engine (compositeAt of an opaque
    // source is drawAt, an upright affine is drawIn, convert is drawAt), so a key
    // with formula rules is compared with its reference engine in every
    // operation: the reference computes the formula slots and leaves the others to
    // the generic path.
    const Rule* rule = find_rule(key.variant, key.dst, key.src, op);
    const DGOpRegistration* reference = reference_registration(key.variant, key.dst, key.src);
    Check check = rule ? rule->check : Check::Generic;
    // Only the plain generic comparison is changed. GenericOrOneLess and GuardsOnly keep their
    // meaning and run the second fixture through the generic path.
    if (reference && check == Check::Generic) check = Check::Formula;
    // Affects the message alone: it shows which formula the key has, even though this operation
    // has no row of its own.
    if (!rule && reference) rule = formula_rule_of(key.variant, key.dst, key.src);
    ASSERT_TRUE(check != Check::Formula || reference) << "no reference engine for a formula rule";

    for (int i = 0; i < kCases; ++i) {
        const Case c = make_case(key.variant, key.dst, key.src, op, i);
        Fixture got, want;
        make_fixture(got, c, key.variant, key.dst, key.src);
        make_fixture(want, c, key.variant, key.dst, key.src);
        // Sources with a raster of their own are copied before the draw. For run and span streams
        // the copy stays empty and the check at the end of the loop is left out.
        const std::vector<uint8_t> source_before = got.source_block.empty() && got.source->record().data
                                                       ? dgt::bytes_of(*got.source)
                                                       : std::vector<uint8_t>{};
        const std::vector<uint32_t> palette_before = got.palette;
        const int got_result = run(op, got, c);
        int want_result = 0;
        if (check == Check::Formula) {
            // The reference takes the engine's place for this one call and is gone before the next
            // case draws with the engine.
            ScopedRegistration swap(reference);
            want_result = run(op, want, c);
        } else {
            DGOpEngineBypass bypass;
            want_result = run(op, want, c);
        }
        const std::string problem = compare(got, got_result, want, want_result, check, key.dst);
        ASSERT_TRUE(problem.empty()) << describe(c, op) << "\n  " << problem
                                     << (rule ? std::string("\n  rule: ") + rule->rule : std::string());
        // An engine may rewrite the palette while it draws, for instance to exchange red and blue,
        // and must put it back before it returns.
        ASSERT_EQ(palette_before, got.palette) << describe(c, op) << "\n  the palette was not restored";
        if (!source_before.empty()) {
            ASSERT_EQ(source_before, dgt::bytes_of(*got.source)) << describe(c, op) << "\n  the source changed";
        }
    }
}

// gtest calls the generator when it is initialised in main, after the static objects of the
// program are built, so registrations made by such objects are already in the list.
INSTANTIATE_TEST_SUITE_P(Registrations, EngineDifferential,
                         testing::Combine(testing::ValuesIn(registered_keys()),
                                          testing::Values(kConvert, kReduceBy, kDrawAt, kDrawIn, kDrawAffine,
                                                          kDrawTransformed, kCompositeAt, kCompositeIn,
                                                          kCompositeAffine, kCompositeTransformed,
                                                          kCompositeAtReplace, kCompositeInReplace,
                                                          kCompositeAffineReplace, kCompositeTransformedReplace,
                                                          kMatteAt)),
                         param_name);
// With no start-up registrations the suite would have no tests, which gtest otherwise reports as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EngineDifferential);

// Every formula rule has its reference engine, and the table names only
// registered keys once the engines are in (a stale row would silently test
// nothing).
TEST(EngineDifferentialTable, FormulaRulesHaveReferences) {
    // A rule for any variant is looked up as variant 0. Its other variants are covered by the
    // assertion in the parameterised test, which fails when a formula has no reference.
    for (const Rule& r : kRules) {
        if (r.check != Check::Formula) continue;
        EXPECT_NE(reference_registration(r.variant < 0 ? 0 : r.variant, r.dst, r.src), nullptr)
            << type_name(r.src) << " into " << type_name(r.dst) << " variant " << r.variant;
    }
}

}  // namespace
