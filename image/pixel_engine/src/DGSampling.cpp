/*
 * Turns destination pixels into source positions and samples or averages the source there. The
 * set-up functions produce 16.16 steps for affine maps, or fractions and ratios that become
 * clamped row and column tables for scaled ones. The bilinear samplers take 16.16 positions,
 * reading floats through DGPixelAccess or 8-bit rows through DGOpEngine; interior positions need
 * no test per tap, border positions are checked tap by tap. Separate kernels average boxes, reduce
 * bands by powers of two, and find and reorder the colour table of run-length rasters.
 */
#include "DGSampling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DGOpEngine.h"
#include "DGTables.h"

namespace {

// Positions beyond this many pixels are far outside any raster and are saturated
// before conversion, so that no conversion or later addition overflows.
constexpr double kIntLimit = 536870912.0;  // 2^29: differences of two still fit an int

// Limits of the 16.16 set-up: a step above 2^30 (16384 source pixels per
// destination pixel) or a start above 2^60 is a degenerate map, and within them
// no position of any area can overflow 64 bits.
constexpr double kStepLimit = 1073741824.0;
constexpr double kStartLimit = 1152921504606846976.0;  // 2^60

// NaN is tested first because it fails both comparisons below and would reach the cast, which is
// undefined for it.
int saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v > kIntLimit) return static_cast<int>(kIntLimit);
    if (v < -kIntLimit) return -static_cast<int>(kIntLimit);
    return static_cast<int>(v);
}

}  // namespace

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, while dg_trunc turns -2.7 into
// -2.
int dg_round(double v) { return saturate(std::round(v)); }
int dg_trunc(double v) { return saturate(std::trunc(v)); }

// Inverts the map that takes the source onto the parallelogram of three points: u is 0 along the
// edge from point 0 to point 1 and reaches the source width at point 2; v is 0 along the edge from
// point 1 to point 2 and reaches the height at point 0. Points (0,64), (0,0), (128,0) with a 128 x
// 64 source give du = 65536 and dvr = -65536, one source pixel per destination pixel.
DGAffineSetup dg_affine_setup(double x0, double y0, double x1, double y1, double x2, double y2,
                              int source_width, int source_height, int x_start, int y_start,
                              int clipped_width, int clipped_height) {
    DGAffineSetup s;
    if (source_width <= 0 || source_height <= 0) return s;
    const double W = source_width, H = source_height;
    const double det = (y0 - y1) * (x2 - x1) - (y2 - y1) * (x0 - x1);
    // A zero determinant means the three points lie on one line, so the map has no inverse.
    if (!std::isfinite(det) || det == 0.0) return s;
    const double A = 65536.0 / (H * det / (W * H));
    const double B = 65536.0 / (W * det / (W * H));
    const double du = std::trunc((y0 - y1) * A), dv = std::trunc((y1 - y2) * B);
    // Y grows upwards while rows are stepped downwards, hence the minus signs on the row steps.
    const double dur = -std::trunc((x1 - x0) * A), dvr = -std::trunc((x2 - x1) * B);
    // Checked while still double, since converting an out-of-range value to an integer is
    // undefined.
    for (double step : {du, dv, dur, dvr})
        if (!std::isfinite(step) || std::fabs(step) >= kStepLimit) return s;
    s.du = static_cast<int64_t>(du);
    s.dv = static_cast<int64_t>(dv);
    s.dur = static_cast<int64_t>(dur);
    s.dvr = static_cast<int64_t>(dvr);
    // The start is the area's top row, which has the largest Y: 64 rows from y_start 0 begin at Y
    // = 63.
    const double X = x_start, Y = static_cast<double>(clipped_height) + y_start - 1.0;
    const double u = std::trunc(A * ((x1 - x0) * Y + (y0 - y1) * X + (y1 * x0 - y0 * x1)));
    const double v = std::trunc(B * ((x2 - x1) * Y + (y1 - y2) * X + (x1 * y2 - y1 * x2)));
    // A return here leaves the steps filled in but valid not set, so callers must test valid
    // before using any of them.
    if (!std::isfinite(u) || !std::isfinite(v) || std::fabs(u) >= kStartLimit || std::fabs(v) >= kStartLimit)
        return s;
    // Moves the start from the pixel's corner to its centre along the main axes. The row step runs
    // downwards, so half of it is subtracted: in the 128 x 64 example v goes from 63 to 63.5
    // source rows.
    s.u = static_cast<int64_t>(u) + s.du / 2;
    s.v = static_cast<int64_t>(v) - s.dvr / 2;
    s.valid = true;
    // An empty area is treated as one pixel, so the corner test below never uses index -1.
    const int64_t last_i = std::max(clipped_width, 1) - 1, last_j = std::max(clipped_height, 1) - 1;
    s.all_inside = true;
    // Positions are linear in i and j and the source is a rectangle, so if the four corners are
    // inside, every position between them is too.
    for (int64_t i : {int64_t(0), last_i})
        for (int64_t j : {int64_t(0), last_j})
            if (!dg_position_inside(s.u + i * s.du + j * s.dur, s.v + i * s.dv + j * s.dvr, source_width,
                                    source_height))
                s.all_inside = false;
    return s;
}

// fx and fy are the shifts lost by rounding the rectangle's left edge and its y + h edge to whole
// pixels: x = 10.3 gives fx = -0.3, and y + h = 20.7 gives fy = -0.3. A zero w or h gives an
// infinite or NaN ratio, which scaled_table clamps.
DGScaledSetup dg_scaled_setup(double x, double y, double w, double h, int source_width, int source_height) {
    DGScaledSetup s;
    s.fx = std::round(x) - x;
    s.fy = (y + h) - std::round(y + h);
    s.sx = source_width / w;
    s.sy = source_height / h;
    s.half_x = s.sx / 2;
    s.half_y = s.sy / 2;
    return s;
}

namespace {

// Gives the source index under the centre of each destination pixel. Halving eight columns to four
// has step 2 and half 1, so with no fraction or offset the entries are 1, 3, 5, 7; doubling has
// step 0.5 and half 0.25, giving 0, 0, 1, 1.
std::vector<int> scaled_table(double fraction, double step, double half, int offset, int count, int first,
                              int last) {
    std::vector<int> table(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        double at = std::trunc((static_cast<double>(i) + offset + fraction) * step + half);
        if (!(at >= first)) at = first;  // also catches NaN
        // Clamping happens before the cast, so infinite or huge values also become valid indices.
        if (at > last) at = last;
        table[static_cast<size_t>(i)] = static_cast<int>(at);
    }
    return table;
}

}  // namespace

std::vector<int> dg_scaled_columns(const DGScaledSetup& s, int offset_x, int count, int first, int last) {
    return scaled_table(s.fx, s.sx, s.half_x, offset_x, count, first, last);
}

std::vector<int> dg_scaled_rows(const DGScaledSetup& s, int offset_y, int count, int first, int last) {
    return scaled_table(s.fy, s.sy, s.half_y, offset_y, count, first, last);
}

// ---------------------------------------------------------------------------------------------
// Float bilinear sampler

namespace {

// The taps of one sample: up to four pixels and their weights.
struct Taps {
    int count = 0;
    int x[4], row[4];
    float w[4];
    void add(int px, int py, float weight) {
        x[count] = px;
        row[count] = py;
        w[count] = weight;
        ++count;
    }
};

// The float sampler's taps at (u, v); false when the footprint is outside.
bool float_taps(int64_t u, int64_t v, int width, int height, Taps& t) {
    // The right shift rounds down, so positions from -1 up to 0 belong to column -1 rather than
    // column 0.
    const int64_t px = u >> 16, py = v >> 16;
    // Passing this test does not promise a tap: at column -1, row -1 neither the pixel nor a
    // direct neighbour is inside, so the result is true with count 0.
    if (px < -1 || py < -1 || px > width || py > height) return false;
    // The top seven fraction bits pick one of 128 x 128 weight sets, and the top bit alone picks
    // the side of the neighbours. For u = 2.75 (0x2C000) the column is 2, the weight index 96 and
    // the half bit 1.
    const DGFilterWeights& w = dg_filter_weights()[((v >> 9) & 127) * 128 + ((u >> 9) & 127)];
    const DGNeighbourSign& sg = dg_sign_table()[(v >> 15) & 1][(u >> 15) & 1];
    const int x = static_cast<int>(px), y = static_cast<int>(py);
    // With at least one pixel of margin on each side the neighbours cannot fall outside, so the
    // tests below are skipped.
    if (u >= 65536 && v >= 65536 && px < width - 1 && py < height - 1) {
        t.add(x, y, w.self);
        t.add(x + sg.dx, y, w.x);
        t.add(x, y + sg.dy, w.y);
        t.add(x + sg.dx, y + sg.dy, w.diagonal);
        return true;
    }
    const bool column_in = x >= 0 && x < width, row_in = y >= 0 && y < height;
    if (column_in && row_in) t.add(x, y, w.self);
    const int xn = x + sg.dx, yn = y + sg.dy;
    const bool x_added = xn >= 0 && xn < width && row_in;
    if (x_added) t.add(xn, y, w.x);
    if (yn >= 0 && yn < height && column_in) {
        t.add(x, yn, w.y);
        // The diagonal counts only when both direct neighbours do, the same rule border_sums
        // applies.
        if (x_added) t.add(xn, yn, w.diagonal);
    }
    return true;
}

}  // namespace

// A batch of one; out is written only when the result is true.
bool dg_sample_bilinear_f(DGPixelAccess& source, int64_t u, int64_t v, DGPixelF& out) {
    uint8_t valid = 0;
    dg_sample_bilinear_f_n(source, &u, &v, 1, &out, &valid);
    return valid != 0;
}

// Works in chunks: the taps of up to 128 samples are gathered, fetched by a single get_f_n call,
// then weighted per sample. An entry of out whose valid flag is 0 is left untouched.
void dg_sample_bilinear_f_n(DGPixelAccess& source, const int64_t* u, const int64_t* v, int n, DGPixelF* out,
                            uint8_t* valid) {
    const int width = source.source_record().width, height = source.source_record().height;
    constexpr int kChunk = 128;
    Taps taps[kChunk];
    int xs[kChunk * 4], rows[kChunk * 4];
    DGPixelF values[kChunk * 4];
    for (int start = 0; start < n; start += kChunk) {
        const int m = std::min(kChunk, n - start);
        int total = 0;
        for (int i = 0; i < m; ++i) {
            Taps& t = taps[i];
            t.count = 0;
            valid[start + i] = float_taps(u[start + i], v[start + i], width, height, t) ? 1 : 0;
            for (int k = 0; k < t.count; ++k) {
                xs[total] = t.x[k];
                rows[total] = t.row[k];
                // Zeroed beforehand, so a tap that get_f_n leaves unwritten adds nothing.
                values[total] = DGPixelF{};
                ++total;
            }
        }
        if (total > 0) source.get_f_n(xs, rows, total, values);
        // Values are consumed in the order the taps were gathered. Skipping an invalid sample
        // keeps this index in step because float_taps fails before adding any tap.
        int at = 0;
        for (int i = 0; i < m; ++i) {
            const Taps& t = taps[i];
            if (!valid[start + i]) continue;
            float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
            for (int k = 0; k < t.count; ++k, ++at) {
                const DGPixelF& p = values[at];
                r += t.w[k] * p.r;
                g += t.w[k] * p.g;
                b += t.w[k] * p.b;
                a += t.w[k] * p.a;
            }
            // The sums are not divided by the total weight, so taps missing at a border count as
            // zero and the sample fades out there.
            out[start + i] = DGPixelF{r, g, b, a};
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Box averages

namespace {

// left, top and n describe the whole block, which may hang over the raster's edge; only the
// half-open part is read.
struct Block {
    int left, top, n;
    int x0, x1, y0, y1;  // the part inside, half-open
};

// False when the block lies wholly outside.
bool place_block(int x, int row, int n, int width, int height, Block& b) {
    // The upper limit of 9 matches the row buffer in dg_box_average and must change together with
    // it.
    n = std::clamp(n, 1, 9);
    b.n = n;
    // An odd block is centred on x; an even one reaches one pixel further left, so x = 5 with n =
    // 4 covers columns 3 to 6.
    b.left = x - n / 2;
    b.top = row - n / 2;
    b.x0 = std::max(b.left, 0);
    b.x1 = std::min(b.left + n, width);
    b.y0 = std::max(b.top, 0);
    b.y1 = std::min(b.top + n, height);
    return b.x0 < b.x1 && b.y0 < b.y1;
}

}  // namespace

bool dg_box_average(DGPixelAccess& source, int x, int row, int n, DGPixel& out) {
    Block b;
    if (!place_block(x, row, n, source.source_record().width, source.source_record().height, b)) return false;
    int64_t r = 0, g = 0, bl = 0, a = 0;
    DGPixel values[9];
    const int count = b.x1 - b.x0;
    for (int y = b.y0; y < b.y1; ++y) {
        // read_n carries no position of its own, so each row needs a seek first.
        source.seek(b.x0, y);
        source.read_n(values, count);
        for (int i = 0; i < count; ++i) {
            r += values[i].r;
            g += values[i].g;
            bl += values[i].b;
            a += values[i].a;
        }
    }
    // Divides by the full block even when part of it is outside, so the missing pixels count as
    // zero: a 3 x 3 block on a corner of a raster filled with 255 sums four pixels and gives 1020
    // / 9 = 113.
    const int64_t area = static_cast<int64_t>(b.n) * b.n;
    out = DGPixel{static_cast<int32_t>(r / area), static_cast<int32_t>(g / area), static_cast<int32_t>(bl / area),
                  static_cast<int32_t>(a / area)};
    return true;
}

// The same average read straight from 8-bit rows, so it fails without a row table. It takes one
// byte per channel, writes that many bytes to out, and fills nothing on failure.
bool dg_box_average_8(DGOpEngine& source, int x, int row, int n, uint8_t* out) {
    const DGImageRecord& rec = source.source_record();
    Block b;
    if (!source.has_row_table() || !place_block(x, row, n, rec.width, rec.height, b)) return false;
    const int channels = std::clamp(rec.channels, 0, 4);
    int sums[4] = {0, 0, 0, 0};
    for (int y = b.y0; y < b.y1; ++y) {
        const uint8_t* p = source.row_address(y) + static_cast<intptr_t>(b.x0) * channels;
        for (int i = b.x0; i < b.x1; ++i, p += channels)
            for (int c = 0; c < channels; ++c) sums[c] += p[c];
    }
    for (int c = 0; c < channels; ++c) out[c] = static_cast<uint8_t>(sums[c] / (b.n * b.n));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Integer bilinear sampler and composite (8-bit operation engines)

namespace {

// The interior case of the integer samplers: all four taps inside.
bool interior(int64_t u, int64_t v, int width, int height) {
    // Columns and rows 0 and last are excluded, because a neighbour on either side must exist.
    return u >= 65536 && v >= 65536 && (u >> 16) < width - 1 && (v >> 16) < height - 1;
}

// Call only after interior() has accepted the position: nothing here checks bounds. The neighbour
// offsets are added to a byte pointer, so they must match the source's row layout.
void interior_values(DGOpEngine& source, int64_t u, int64_t v, int channels, int* f) {
    const DGIntFilterWeights& w = dg_int_filter_weights()[((v >> 9) & 127) * 128 + ((u >> 9) & 127)];
    const DGNeighbourOffsets& o = source.neighbours()[(v >> 15) & 1][(u >> 15) & 1];
    const uint8_t* p = source.row_address(static_cast<int>(v >> 16)) + (u >> 16) * channels;
    // The shift by 15 means the integer weights are in units of 1/32768.
    for (int c = 0; c < channels; ++c)
        f[c] = (w.self * p[c] + w.x * p[c + o.x] + w.y * p[c + o.y] + w.diagonal * p[c + o.diagonal]) >> 15;
}

// Border case: sums of the taps inside (the diagonal only with both neighbours).
// Returns the number of taps; S their weight.
int border_sums(DGOpEngine& source, int64_t u, int64_t v, int channels, float* sums, float& S) {
    const DGImageRecord& rec = source.source_record();
    const DGFilterWeights& w = dg_filter_weights()[((v >> 9) & 127) * 128 + ((u >> 9) & 127)];
    const DGNeighbourSign& sg = dg_sign_table()[(v >> 15) & 1][(u >> 15) & 1];
    const int x = static_cast<int>(u >> 16), y = static_cast<int>(v >> 16);
    auto inside = [&](int px, int py) { return px >= 0 && px < rec.width && py >= 0 && py < rec.height; };
    int count = 0;
    // The sums stay unnormalised; S lets dg_bilinear_sample_8 divide the missing weight out and
    // dg_bilinear_composite_8 use it as coverage.
    S = 0.0f;
    for (int c = 0; c < channels; ++c) sums[c] = 0.0f;
    auto add = [&](int px, int py, float weight) {
        const uint8_t* p = source.row_address(py) + static_cast<intptr_t>(px) * channels;
        for (int c = 0; c < channels; ++c) sums[c] += weight * p[c];
        S += weight;
        ++count;
    };
    if (inside(x, y)) add(x, y, w.self);
    const bool x_in = inside(x + sg.dx, y), y_in = inside(x, y + sg.dy);
    if (x_in) add(x + sg.dx, y, w.x);
    if (y_in) add(x, y + sg.dy, w.y);
    if (x_in && y_in) add(x + sg.dx, y + sg.dy, w.diagonal);
    return count;
}

// Allows a one-pixel margin around the raster, where a neighbour may still be inside; the limits
// equal those in float_taps.
bool outside_footprint(int64_t u, int64_t v, int width, int height) {
    return (u >> 16) < -1 || (v >> 16) < -1 || (u >> 16) > width || (v >> 16) > height;
}

}  // namespace

// Writes one byte per channel and returns true, or returns false with out untouched when there is
// no row table, no tap is inside, or the weight is too small to divide by.
bool dg_bilinear_sample_8(DGOpEngine& source, int64_t u, int64_t v, uint8_t* out) {
    const DGImageRecord& rec = source.source_record();
    const int channels = std::clamp(rec.channels, 0, 4);
    if (!source.has_row_table()) return false;
    if (interior(u, v, rec.width, rec.height)) {
        int f[4];
        interior_values(source, u, v, channels, f);
        for (int c = 0; c < channels; ++c) out[c] = static_cast<uint8_t>(f[c]);
        return true;
    }
    if (outside_footprint(u, v, rec.width, rec.height)) return false;
    float sums[4], S;
    const int count = border_sums(source, u, v, channels, sums, S);
    if (count == 0 || std::fabs(S) < 1e-6f) return false;
    for (int c = 0; c < channels; ++c) {
        float C = sums[c];
        // Restores full strength where taps are missing: weights 0.5 and 0.25 on value 200 sum to
        // 150, and 150 / 0.75 gives 200 again. The cap at 255 keeps a rounded-up quotient from
        // wrapping in the byte.
        if (count < 4 && C > 0.0f) C = static_cast<float>(std::min(255, static_cast<int>(C / S)));
        out[c] = static_cast<uint8_t>(static_cast<int>(C));
    }
    return true;
}

// Lays the sample over dst in place, and leaves dst alone when the footprint is outside or there
// is no row table.
void dg_bilinear_composite_8(DGOpEngine& source, int64_t u, int64_t v, uint8_t* dst) {
    const DGImageRecord& rec = source.source_record();
    const int channels = std::clamp(rec.channels, 0, 4);
    if (!source.has_row_table()) return;
    const uint8_t* T = dg_product_table();
    int f[4];
    if (interior(u, v, rec.width, rec.height)) {
        interior_values(source, u, v, channels, f);
    } else {
        if (outside_footprint(u, v, rec.width, rec.height)) return;
        float sums[4], S;
        border_sums(source, u, v, channels, sums, S);
        for (int c = 0; c < channels; ++c) f[c] = static_cast<int>(sums[c]);
        if (channels != 4) {
            // Without an alpha channel the weight inside the raster acts as one: S = 0.75 becomes
            // coverage 191. The sums already carry that weight, so they are added as they are, not
            // normalised as in dg_bilinear_sample_8.
            const int coverage = static_cast<int>(S * 255.0f);
            for (int c = 0; c < channels; ++c) dst[c] = static_cast<uint8_t>(dg_product(T, coverage, dst[c]) + f[c]);
            return;
        }
    }
    if (channels == 4) {
        // The mask keeps the table index within a byte. Colours are added without multiplying by
        // alpha, so the source has to be premultiplied.
        const int alpha = f[3] & 255;
        for (int c = 0; c < 4; ++c) dst[c] = static_cast<uint8_t>(f[c] + dg_product(T, alpha, dst[c]));
    } else {
        // Reached only for interior positions without alpha; they are fully covered, so the
        // destination is replaced.
        for (int c = 0; c < channels; ++c) dst[c] = static_cast<uint8_t>(f[c]);
    }
}

// ---------------------------------------------------------------------------------------------
// Reduction kernels

void dg_smooth_rows_by_two(const uint8_t* src, int rows, int length, int pixel_offset, uint8_t* out) {
    if (rows <= 0 || length <= 0) return;
    const int o = std::max(pixel_offset, 0);
    int r = 0;
    for (; r + 1 < rows; r += 2, out += length) {
        const uint8_t* s = src + static_cast<intptr_t>(r) * length;
        for (int i = 0; i < length; ++i) {
            // At the end of a row there is no pixel further on, so the byte is paired with itself.
            const int oi = i + o < length ? o : 0;
            out[i] = static_cast<uint8_t>((s[i] + s[i + oi] + s[i + length] + s[i + oi + length]) >> 2);
        }
    }
    // An odd last row has nothing below it and is smoothed along the row only.
    if (r < rows) {
        const uint8_t* s = src + static_cast<intptr_t>(r) * length;
        for (int i = 0; i < length; ++i) {
            const int oi = i + o < length ? o : 0;
            out[i] = static_cast<uint8_t>((s[i] + s[i + oi]) >> 1);
        }
    }
}

void dg_halve_rows(const uint8_t* src, int rows, int length, uint8_t* out) {
    if (rows <= 0 || length <= 0) return;
    int r = 0;
    for (; r + 1 < rows; r += 2, out += length) {
        const uint8_t* s = src + static_cast<intptr_t>(r) * length;
        for (int i = 0; i < length; ++i) out[i] = static_cast<uint8_t>((s[i] + s[i + length]) >> 1);
    }
    // An odd last row is copied unchanged, so out again receives (rows + 1) / 2 rows.
    if (r < rows) std::copy(src + static_cast<intptr_t>(r) * length, src + static_cast<intptr_t>(r + 1) * length, out);
}

namespace {

// Sum of one channel over rows x columns pixels from p.
int64_t block_sum(const uint8_t* p, int rows, int columns, int stride, int channels) {
    int64_t sum = 0;
    for (int r = 0; r < rows; ++r, p += stride)
        for (int q = 0; q < columns; ++q) sum += p[q * channels];
    return sum;
}

// Adds n bytes of a row to 16-bit column sums, or starts them with it.
template <bool kFirst>
void add_row(uint16_t* sums, const uint8_t* row, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i* s = reinterpret_cast<__m128i*>(sums + i);
        const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
        _mm_storeu_si128(s, kFirst ? lo : _mm_add_epi16(_mm_loadu_si128(s), lo));
        _mm_storeu_si128(s + 1, kFirst ? hi : _mm_add_epi16(_mm_loadu_si128(s + 1), hi));
    }
#endif
    for (; i < n; ++i) sums[i] = static_cast<uint16_t>((kFirst ? 0 : sums[i]) + row[i]);
}

// The band's blocks from its column sums: the rows are added down each byte
// column first, a chunk of whole blocks at a time, then across each block.
// The sums are those of block_sum in another order. Up to 2^8 rows, so that a
// column's sum of bytes fits 16 bits.
constexpr int kChunkBytes = 4096;
// The caller must ensure that a block fits kChunkBytes; otherwise blocks_per_chunk is 0 and the
// loop over chunks never advances.
void reduce_band_by_columns(const uint8_t* src, int pixels, int stride, int channels, int k, uint8_t* out) {
    const int B = 1 << k, block = B * channels;
    const int blocks_per_chunk = kChunkBytes / block;
    uint16_t sums[kChunkBytes];
    // Rounded up so that a partial block at the end gets an output pixel: 10 pixels with k = 2
    // make three blocks, the last two columns wide.
    const int blocks = (pixels + B - 1) / B;
    for (int first = 0; first < blocks; first += blocks_per_chunk) {
        const int count = std::min(blocks_per_chunk, blocks - first);
        const int x0 = first * B, x1 = std::min(pixels, (first + count) * B);
        const int n = (x1 - x0) * channels;
        const uint8_t* p = src + static_cast<intptr_t>(x0) * channels;
        add_row<true>(sums, p, n);
        // At k = 8 a column sum reaches at most 256 * 255 = 65280, just within 16 bits.
        for (int r = 1; r < B; ++r) add_row<false>(sums, p + static_cast<intptr_t>(r) * stride, n);
        int b = 0;
#if defined(__SSE2__)
        if (channels == 4) {
            // The four channels of a whole block at once, in 32-bit lanes.
            const __m128i zero = _mm_setzero_si128();
            const __m128i shift = _mm_cvtsi32_si128(2 * k);
            // Takes whole blocks only; a narrower last block needs another divisor and is left to
            // the scalar loop.
            for (; b < count && (x0 + (b + 1) * B) <= x1; ++b) {
                const uint16_t* q = sums + b * block;
                __m128i sum = zero;
                for (int i = 0; i < B; ++i)
                    sum = _mm_add_epi32(
                        sum, _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + 4 * i)), zero));
                const __m128i v = _mm_srl_epi32(sum, shift);
                // The averages are at most 255, so the saturating packs only narrow them and never
                // alter a value.
                const int word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, zero), zero));
                std::memcpy(out + static_cast<intptr_t>(first + b) * 4, &word, 4);
            }
        }
#endif
        for (; b < count; ++b) {
            const int columns = std::min(B, x1 - (x0 + b * B));
            const uint16_t* q = sums + b * block;
            uint8_t* o = out + static_cast<intptr_t>(first + b) * channels;
            for (int c = 0; c < channels; ++c) {
                uint32_t sum = 0;
                for (int i = 0; i < columns; ++i) sum += q[i * channels + c];
                // A whole block has 4^k pixels, so bytes 10, 20, 30, 41 with k = 1 give 101 >> 1 *
                // 2 = 25. A partial block is divided by its rows through the shift, then by its
                // columns; the two truncations equal a single one.
                o[c] = static_cast<uint8_t>(columns == B ? sum >> (2 * k) : (sum >> k) / static_cast<uint32_t>(columns));
            }
        }
    }
}

}  // namespace

// Averages blocks of 2^k x 2^k pixels into one output pixel each. src must hold 2^k full rows,
// stride bytes apart; a shorter last band belongs to dg_reduce_short_band.
void dg_reduce_band(const uint8_t* src, int pixels, int stride, int channels, int k, uint8_t* out) {
    if (k < 1 || k > 30 || pixels <= 0 || channels <= 0) return;
    // Testing k first also keeps the channel shift small. Larger blocks take the slower 64-bit
    // sums below, which divide by the same rules.
    if (k <= 8 && (channels << k) <= kChunkBytes) {
        reduce_band_by_columns(src, pixels, stride, channels, k, out);
        return;
    }
    const int B = 1 << k, full = pixels / B, rest = pixels % B;
    for (int p = 0; p < full; ++p)
        for (int c = 0; c < channels; ++c)
            out[p * channels + c] = static_cast<uint8_t>(
                block_sum(src + static_cast<intptr_t>(p) * B * channels + c, B, B, stride, channels) >> (2 * k));
    if (rest)
        for (int c = 0; c < channels; ++c)
            out[full * channels + c] = static_cast<uint8_t>(
                (block_sum(src + static_cast<intptr_t>(full) * B * channels + c, B, rest, stride, channels) >> k) /
                rest);
}

// For a band with fewer than 2^k rows, dividing by the rows really present. With k = 2, three rows
// of value 100 sum to 1200 per block; 1200 >> 2 = 300, and 300 / 3 = 100.
void dg_reduce_short_band(const uint8_t* src, int pixels, int stride, int channels, int k, int rows, uint8_t* out) {
    if (k < 1 || k > 30 || pixels <= 0 || channels <= 0 || rows <= 0) return;
    const int B = 1 << k, full = pixels / B, rest = pixels % B;
    for (int p = 0; p < full; ++p)
        for (int c = 0; c < channels; ++c)
            out[p * channels + c] = static_cast<uint8_t>(
                (block_sum(src + static_cast<intptr_t>(p) * B * channels + c, rows, B, stride, channels) >> k) / rows);
    if (rest)
        for (int c = 0; c < channels; ++c)
            out[full * channels + c] = static_cast<uint8_t>(
                block_sum(src + static_cast<intptr_t>(full) * B * channels + c, rows, rest, stride, channels) /
                (static_cast<int64_t>(rows) * rest));
}

// The table's byte offset is stored right after the row table of four bytes per row, so at byte
// 400 for 100 rows. The result points into the record's own data, and words counts everything from
// the header word to the end of the block, not just the table's entries.
uint32_t* dg_run_colour_table(const DGImageRecord& record, size_t& words) {
    words = 0;
    if (!record.data || record.height < 0 || record.size_bytes <= 0) return nullptr;
    const int64_t at = int64_t(record.height) * 4;
    if (at + 4 > record.size_bytes) return nullptr;
    uint32_t offset;
    std::memcpy(&offset, record.data + at, 4);
    // The offset must be a multiple of four for access as 32-bit words, and at least the header
    // word must lie inside the block.
    if (offset % 4 != 0 || int64_t(offset) + 4 > record.size_bytes) return nullptr;
    words = static_cast<size_t>((record.size_bytes - offset) / 4);
    return reinterpret_cast<uint32_t*>(record.data + offset);
}

// Brings the table into the wanted byte order in place, so the raster's own data changes. The
// header's top bit records the present order, which makes repeated calls harmless; the return
// value is the order after the call, or false without a table.
bool dg_swap_colour_table(uint32_t* table, size_t words, bool swapped) {
    if (!table || words == 0) return false;
    const bool current = (table[0] >> 31) != 0;
    if (current == swapped) return current;
    const size_t count = std::min<size_t>(table[0] & 0x7FFFFFFFu, words);
    // Starts at 1 because word 0 is the header.
    for (size_t i = 1; i < count; ++i) {
        const uint32_t c = table[i];
        // Exchanges the lowest and third bytes and keeps the other two: 0xAA112233 becomes
        // 0xAA332211.
        table[i] = (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
    }
    // The flag must change along with the entries, or the next call would swap them back.
    table[0] = (table[0] & 0x7FFFFFFFu) | (swapped ? 0x80000000u : 0u);
    return swapped;
}
