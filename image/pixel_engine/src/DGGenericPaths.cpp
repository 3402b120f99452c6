#include "DGGenericPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "DGEngineLoops.h"
#include "DGOpEngine.h"
#include "DGPixelEngine.h"
#include "DGSampling.h"
#include "Matrix.h"

namespace dg_generic {

namespace {

constexpr int kChunk = 256;

// The generic context: the source's pixel engine and a pixel engine over the
// destination's memory (a temporary image carrying a copy of its record). Both
// start at their record's cursor.
// Values travel in their type's channel scale, so between an 8-bit and a
// 16-bit type they are brought to the destination's: widened by x 257 (255
// becomes 65535), narrowed to the high byte, as the pixmaps change depth.
enum class Rescale { none, widen, narrow };

struct Context {
    std::unique_ptr<DGOpEngine> source;
    std::unique_ptr<DGImage> target_image;
    std::unique_ptr<DGOpEngine> target;
    Rescale rescale = Rescale::none;

    Context(DGImage& src, DGBitmap& dst) {
        source = src.make_pixel_engine();
        DGImageRecord& rec = dst.record();
        target_image = std::make_unique<DGImage>(rec.type, rec.data, rec.width, rec.height);
        target_image->record() = rec;
        target_image->record().owns_data = 0;
        target = target_image->make_pixel_engine();
        const int from = src.record().bits_per_channel, to = rec.bits_per_channel;
        if (from == 8 && to == 16) rescale = Rescale::widen;
        else if (from == 16 && to == 8) rescale = Rescale::narrow;
    }
    bool ok() const { return source && target; }

    void to_target_scale(DGPixel* values, int n) const {
        if (rescale == Rescale::none) return;
        for (int k = 0; k < n; ++k) {
            DGPixel& v = values[k];
            if (rescale == Rescale::widen) v = DGPixel{v.r * 257, v.g * 257, v.b * 257, v.a * 257};
            else v = DGPixel{v.r >> 8, v.g >> 8, v.b >> 8, v.a >> 8};
        }
    }
    // Float values (filtered samples) the same; a narrowed value truncates to
    // the high byte of its integer part when stored.
    void to_target_scale(DGPixelF* values, const uint8_t* valid, int n) const {
        if (rescale == Rescale::none) return;
        const float f = rescale == Rescale::widen ? 257.0f : 1.0f / 256.0f;
        for (int k = 0; k < n; ++k) {
            if (valid != nullptr && !valid[k]) continue;
            DGPixelF& v = values[k];
            v = DGPixelF{v.r * f, v.g * f, v.b * f, v.a * f};
        }
    }
};

void put_row(DGPixelAccess& d, int mode, const DGPixel* values, const uint8_t* valid, int n) {
    switch (mode) {
        case over: d.over_n(values, valid, n); break;
        case put: d.put_n(values, valid, n); break;
        default: d.write_n(values, valid, n); break;
    }
}

void put_row_f(DGPixelAccess& d, int mode, const DGPixelF* values, const uint8_t* valid, int n) {
    switch (mode) {
        case over: d.over_f_n(values, valid, n); break;
        case put: d.put_f_n(values, valid, n); break;
        default: d.write_f_n(values, valid, n); break;
    }
}

// A double, saturated into 16.16 positions that the samplers treat as outside.
int64_t fixed_position(double v) {
    const double limit = 4503599627370496.0;  // 2^52
    if (std::isnan(v)) return INT64_MIN / 2;
    return static_cast<int64_t>(std::clamp(v, -limit, limit));
}

// From DG_RGBA16 into DG_RGBA16 or DG_RGB16, a run laid over or put straight
// from memory: the destination engine's own blend, with its clear and opaque
// pixels taken at once.
bool direct_rgba16(const Context& c, DGImage& src, int mode) {
    const int to = c.target_image->record().type;
    return (mode == over || mode == put) && c.rescale == Rescale::none && src.record().type == DG_RGBA16 &&
           (to == DG_RGBA16 || to == DG_RGB16);
}

template <int To>
void rgba16_run_into(uint8_t* d, const uint8_t* s, int n, int mode) {
    constexpr int kBytes = To == DG_RGBA16 ? 8 : 6;
    for (int i = 0; i < n; ++i, d += kBytes, s += 8) {
        const int a = dg_load16(s + 6);
        if (a == 0) continue;
        if (a == 65535 || mode == put) {
            std::memcpy(d, s, kBytes);
            continue;
        }
        const DGPixel v{dg_load16(s), dg_load16(s + 2), dg_load16(s + 4), a};
        if constexpr (To == DG_RGBA16) DGPixelEngine<DG_RGBA16>::blend_rgba(d, v, static_cast<float>(a));
        else DGPixelEngine<DG_RGB16>::blend_t(d, v, a);
    }
}

void rgba16_run(const Context& c, uint8_t* d, const uint8_t* s, int n, int mode) {
    if (c.target_image->record().type == DG_RGBA16) rgba16_run_into<DG_RGBA16>(d, s, n, mode);
    else rgba16_run_into<DG_RGB16>(d, s, n, mode);
}

// From DG_RGBA16 into DG_RGBA8 or DG_BGRA8, written or laid over: narrowing
// keeps each word's high byte, and the narrowed pixels then follow the 8-bit
// rows' rules, a chunk at a time instead of a virtual call a value.
bool narrow_rgba16(const Context& c, DGImage& src, int mode) {
    const int to = c.target_image->record().type;
    return (mode == over || mode == write) && c.rescale == Rescale::narrow && src.record().type == DG_RGBA16 &&
           (to == DG_RGBA8 || to == DG_BGRA8);
}

void narrow_words(uint8_t* out, const uint8_t* s, int n) {
    int i = 0;
#if defined(__x86_64__)
    if (simd_level() >= SimdLevel::SSE2) i = dg_simd::narrow_rgba16_sse2(out, s, n);
#endif
    for (; i < n; ++i)
        for (int k = 0; k < 4; ++k) out[4 * i + k] = s[8 * i + 2 * k + 1];
}

void narrowed_run(const Context& c, uint8_t* d, const uint8_t* s, int n, int mode) {
    const bool swap = c.target_image->record().type == DG_BGRA8;
    uint8_t bytes[4 * kChunk];
    for (int i = 0; i < n; i += kChunk) {
        const int m = std::min(kChunk, n - i);
        uint8_t* q = d + 4 * static_cast<intptr_t>(i);
        narrow_words(bytes, s + 8 * static_cast<intptr_t>(i), m);
        if (mode == over) {
            dg_over_row_rgba8(q, bytes, m, swap);
        } else if (!swap) {
            std::memcpy(q, bytes, 4 * static_cast<size_t>(m));
        } else {
            for (int k = 0; k < m; ++k) {
                q[4 * k] = bytes[4 * k + 2];
                q[4 * k + 1] = bytes[4 * k + 1];
                q[4 * k + 2] = bytes[4 * k];
                q[4 * k + 3] = bytes[4 * k + 3];
            }
        }
    }
}

// The filtered affine loop for a shift by whole pixels whose samples fall on
// pixel centres: each sample is its pixel, read straight along the row instead
// of through the bilinear taps (the values and validity are the sampler's: the
// ring of a pixel round the source samples clear, as its footprint meets the
// source with no weight, and beyond it nothing is sampled).
void shifted(Context& c, const DGAffineSetup& s, int W, int H, int cw, int ch, int mode, bool direct) {
    const int64_t first = s.u >> 16;
    uint8_t valid[kChunk];
    DGPixel values[kChunk];
    DGPixelF fvalues[kChunk];
    if (direct) {
        // Clear samples (the ring) change nothing over or put: only the source's columns are visited.
        const int i0 = static_cast<int>(std::clamp<int64_t>(-first, 0, cw));
        const int i1 = static_cast<int>(std::clamp<int64_t>(W - first, 0, cw));
        for (int j = 0; j < ch; ++j, c.target->next_row()) {
            const int64_t row = (s.v + j * s.dvr) >> 16;
            if (row < 0 || row >= H || i1 <= i0) continue;
            const intptr_t skip = static_cast<intptr_t>(i0) * c.target_image->record().bytes_per_pixel;
            rgba16_run(c, c.target->pixel_position() + skip,
                       c.source->row_address(static_cast<int>(row)) + (first + i0) * 8, i1 - i0, mode);
        }
        return;
    }
    for (int j = 0; j < ch; ++j) {
        const int64_t row = (s.v + j * s.dvr) >> 16;
        const bool row_in = row >= 0 && row < H, row_near = row >= -1 && row <= H;
        for (int i = 0; i < cw; i += kChunk) {
            const int n = std::min(kChunk, cw - i);
            const int64_t col0 = first + i;
            // The chunk's columns inside the source: k in [a, b).
            const int a = static_cast<int>(std::clamp<int64_t>(-col0, 0, n));
            const int b = static_cast<int>(std::clamp<int64_t>(W - col0, 0, n));
            for (int k = 0; k < n; ++k) {
                const int64_t col = col0 + k;
                valid[k] = row_near && col >= -1 && col <= W ? 1 : 0;
                fvalues[k] = DGPixelF{};
            }
            if (row_in && b > a) {
                c.source->seek(static_cast<int>(col0 + a), static_cast<int>(row));
                c.source->read_n(values, b - a);
                for (int k = a; k < b; ++k) fvalues[k] = dg_float_pixel(values[k - a]);
            }
            c.to_target_scale(fvalues, valid, n);
            put_row_f(*c.target, mode, fvalues, valid, n);
        }
        c.target->next_row();
    }
}

}  // namespace

void placed(DGImage& source, DGBitmap& dst, int mode) {
    Context c(source, dst);
    if (!c.ok()) return;
    const int cw = source.clipped_width(), ch = source.clipped_height();
    if (direct_rgba16(c, source, mode) && cw > 0 && c.source->pixel_position() && c.target->pixel_position()) {
        for (int j = 0; j < ch; ++j, c.source->next_row(), c.target->next_row())
            rgba16_run(c, c.target->pixel_position(), c.source->pixel_position(), cw, mode);
        return;
    }
    if (narrow_rgba16(c, source, mode) && cw > 0 && c.source->pixel_position() && c.target->pixel_position()) {
        for (int j = 0; j < ch; ++j, c.source->next_row(), c.target->next_row())
            narrowed_run(c, c.target->pixel_position(), c.source->pixel_position(), cw, mode);
        return;
    }
    DGPixel values[kChunk];
    for (int j = 0; j < ch; ++j) {
        for (int i = 0; i < cw; i += kChunk) {
            const int n = std::min(kChunk, cw - i);
            c.source->read_n(values, n);
            c.to_target_scale(values, n);
            put_row(*c.target, mode, values, nullptr, n);
        }
        c.source->next_row();
        c.target->next_row();
    }
}

void scaled(DGImage& source, DGBitmap& dst, double x, double y, double w, double h, int mode) {
    Context c(source, dst);
    if (!c.ok()) return;
    const int cw = source.clipped_width(), ch = source.clipped_height();
    const int sx = source.source_x(), sy = source.source_y();
    const int sw = std::min(source.source_width(), source.width() - sx);
    const int sh = std::min(source.source_height(), source.height() - sy);
    if (sw <= 0 || sh <= 0) return;
    const DGScaledSetup s = dg_scaled_setup(x, y, w, h, sw, sh);
    const std::vector<int> columns = dg_scaled_columns(s, source.placement_x(), cw, sx, sx + sw - 1);
    const std::vector<int> rows = dg_scaled_rows(s, source.placement_y(), ch, sy, sy + sh - 1);
    c.source->prepare();
    if (mode == write && source.record().type == DG_RGBA16 && c.target_image->record().type == DG_RGBA16 &&
        c.source->has_row_table() && c.target->pixel_position()) {
        // A 16-bit RGBA pixel written to its own type is its eight bytes, and a
        // row sampling the same source row as the one before is that row again.
        const uint8_t* previous = nullptr;
        for (int j = 0; j < ch; ++j, c.target->next_row()) {
            uint8_t* d = c.target->pixel_position();
            const int row = rows[static_cast<size_t>(j)];
            if (previous && row == rows[static_cast<size_t>(j) - 1]) {
                std::memcpy(d, previous, static_cast<size_t>(cw) * 8);
            } else {
                const uint8_t* sr = c.source->row_address(row);
                for (int i = 0; i < cw; ++i)
                    std::memcpy(d + static_cast<intptr_t>(i) * 8, sr + static_cast<intptr_t>(columns[static_cast<size_t>(i)]) * 8, 8);
            }
            previous = d;
        }
        return;
    }
    if (mode == over && narrow_rgba16(c, source, mode) && cw > 0 && c.source->has_row_table() &&
        c.target->pixel_position()) {
        // The nearest samples of a row gathered as they are, once for a run of
        // rows sampling the same source row, then narrowed and laid over as
        // placed pixels are.
        std::vector<uint8_t> gathered(static_cast<size_t>(cw) * 8);
        for (int j = 0; j < ch; ++j, c.target->next_row()) {
            const int row = rows[static_cast<size_t>(j)];
            if (j == 0 || row != rows[static_cast<size_t>(j) - 1]) {
                const uint8_t* sr = c.source->row_address(row);
                for (int i = 0; i < cw; ++i)
                    std::memcpy(gathered.data() + static_cast<intptr_t>(i) * 8,
                                sr + static_cast<intptr_t>(columns[static_cast<size_t>(i)]) * 8, 8);
            }
            narrowed_run(c, c.target->pixel_position(), gathered.data(), cw, mode);
        }
        return;
    }
    DGPixel values[kChunk];
    for (int j = 0; j < ch; ++j) {
        c.source->seek(0, rows[static_cast<size_t>(j)]);
        for (int i = 0; i < cw; i += kChunk) {
            const int n = std::min(kChunk, cw - i);
            c.source->get_in_row_n(columns.data() + i, n, values);
            c.to_target_scale(values, n);
            put_row(*c.target, mode, values, nullptr, n);
        }
        c.target->next_row();
    }
}

void affine(DGImage& source, DGBitmap& dst, const double* p, int mode) {
    const DGImageRecord& drec = dst.record();
    const int W = source.width(), H = source.height();
    const int cw = source.clipped_width(), ch = source.clipped_height();
    const DGAffineSetup s = dg_affine_setup(p[0], p[1], p[2], p[3], p[4], p[5], W, H, drec.x_start, drec.y_start,
                                            cw, ch);
    if (!s.valid) return;
    Context c(source, dst);
    if (!c.ok()) return;
    c.source->prepare();
    const bool filtered = (drec.flags & DG_FILTERED) != 0;
    if (filtered && c.source->has_row_table() && dg_loops::samples_on_pixel_centres(s)) {
        shifted(c, s, W, H, cw, ch, mode, direct_rgba16(c, source, mode));
        return;
    }
    int64_t us[kChunk], vs[kChunk];
    int xs[kChunk], rows[kChunk];
    uint8_t valid[kChunk];
    DGPixel values[kChunk];
    DGPixelF fvalues[kChunk];
    for (int j = 0; j < ch; ++j) {
        const int64_t u0 = s.u + j * s.dur, v0 = s.v + j * s.dvr;
        for (int i = 0; i < cw; i += kChunk) {
            const int n = std::min(kChunk, cw - i);
            for (int k = 0; k < n; ++k) {
                us[k] = u0 + (i + k) * s.du;
                vs[k] = v0 + (i + k) * s.dv;
            }
            if (filtered) {
                dg_sample_bilinear_f_n(*c.source, us, vs, n, fvalues, valid);
                c.to_target_scale(fvalues, valid, n);
                put_row_f(*c.target, mode, fvalues, valid, n);
            } else {
                for (int k = 0; k < n; ++k) {
                    const bool inside = s.all_inside || dg_position_inside(us[k], vs[k], W, H);
                    valid[k] = inside ? 1 : 0;
                    xs[k] = inside ? static_cast<int>(us[k] >> 16) : 0;
                    rows[k] = inside ? static_cast<int>(vs[k] >> 16) : 0;
                }
                c.source->get_n(xs, rows, n, values);
                c.to_target_scale(values, n);
                put_row(*c.target, mode, values, s.all_inside ? nullptr : valid, n);
            }
        }
        c.target->next_row();
    }
}

void projective(DGImage& source, DGBitmap& dst, const Matrix33& m, int mode) {
    if (source.width() <= 0 || source.height() <= 0) return;  // no pixel can map inside
    Matrix33 N = m;
    if (!N.invert()) return;
    Context c(source, dst);
    if (!c.ok()) return;
    c.source->prepare();
    const DGImageRecord& drec = dst.record();
    const int W = source.width(), H = source.height();
    const int cw = source.clipped_width(), ch = source.clipped_height();
    const bool filtered = (drec.flags & DG_FILTERED) != 0;
    const double n00 = N.at(0, 0), n01 = N.at(0, 1), n02 = N.at(0, 2);
    const double n10 = N.at(1, 0), n11 = N.at(1, 1), n12 = N.at(1, 2);
    const double n20 = N.at(2, 0), n21 = N.at(2, 1), n22 = N.at(2, 2);

    uint8_t valid[kChunk];
    int xs[kChunk], rows[kChunk];
    DGPixel values[kChunk];
    DGPixelF fvalues[kChunk];
    // Filtered: the pixels sampled bilinearly, gathered for one batch.
    int64_t us[kChunk], vs[kChunk];
    int sampled[kChunk];
    DGPixelF samples[kChunk];
    uint8_t sample_valid[kChunk];

    for (int j = 0; j < ch; ++j) {
        const double y = static_cast<double>(drec.y_start) + ch - 1 - j;
        bool have_previous = false;
        double px = 0.0, py = 0.0;
        for (int i = 0; i < cw; i += kChunk) {
            const int n = std::min(kChunk, cw - i);
            int batch = 0;
            for (int k = 0; k < n; ++k) {
                valid[k] = 0;
                const double x = static_cast<double>(drec.x_start) + i + k;
                const double wp = 1.0 / (x * n20 + y * n21 + n22);
                if (!(wp >= 1e-6)) continue;
                const double X = wp * (x * n00 + y * n01 + n02), Y = wp * (x * n10 + y * n11 + n12);
                if (!std::isfinite(X) || !std::isfinite(Y)) continue;
                if (!filtered) {
                    const double col = std::trunc(X + 0.5), row = std::trunc(Y + 0.5);
                    if (col < 0 || col >= W || row < 0 || row >= H) continue;
                    valid[k] = 1;
                    xs[k] = static_cast<int>(col);
                    rows[k] = H - 1 - static_cast<int>(row);
                    continue;
                }
                int side = 0;
                if (have_previous) {
                    const int dx = std::abs(dg_round(X - px)), dy = std::abs(dg_round(Y - py));
                    if (dx >= 2 || dy >= 2) side = std::max(dx, dy);
                }
                px = X;
                py = Y;
                have_previous = true;
                if (side == 0) {
                    us[batch] = fixed_position(std::trunc((X + 0.5) * 65536.0));
                    vs[batch] = fixed_position(std::trunc(((H - 1) - Y + 0.5) * 65536.0));
                    sampled[batch++] = k;
                } else {
                    DGPixel box;
                    if (dg_box_average(*c.source, dg_trunc(X + 0.5), H - 1 - dg_trunc(Y + 0.5), side, box)) {
                        // Integer box values are exact as floats, so the float slots store them as
                        // the integer slots would.
                        fvalues[k] = DGPixelF{static_cast<float>(box.r), static_cast<float>(box.g),
                                              static_cast<float>(box.b), static_cast<float>(box.a)};
                        valid[k] = 1;
                    }
                }
            }
            if (!filtered) {
                for (int k = 0; k < n; ++k)
                    if (!valid[k]) xs[k] = rows[k] = 0;
                c.source->get_n(xs, rows, n, values);
                c.to_target_scale(values, n);
                put_row(*c.target, mode, values, valid, n);
                continue;
            }
            if (batch > 0) {
                dg_sample_bilinear_f_n(*c.source, us, vs, batch, samples, sample_valid);
                for (int b = 0; b < batch; ++b)
                    if (sample_valid[b]) {
                        fvalues[sampled[b]] = samples[b];
                        valid[sampled[b]] = 1;
                    }
            }
            c.to_target_scale(fvalues, valid, n);
            put_row_f(*c.target, mode, fvalues, valid, n);
        }
        c.target->next_row();
    }
}

}  // namespace dg_generic
