// Drawing a tile store without assembling it: the line renderer, which walks
// from tile to tile and reads across tile borders for bilinear filtering, and
// the collector of tile pieces for drawing by other means.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "PixTile.h"
#include "ProgramError.h"
#include "QORPixelRow.h"
#include "QORPixmap.h"
#include "QORPixmap_image_Generic.h"
#include "Rectangle.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixTile";
constexpr const char* kGenericSource = "image/pixmap/src/PixTile_image_Generic";

using pixmap_image::LineSteps;
using pixmap_image::step_along;

// ceil of a count of steps, kept within -1 .. limit + 1.
long steps_up(double v, long limit) {
    const double c = std::ceil(v);
    if (!(c >= -1.0)) return -1;
    if (c > double(limit) + 1.0) return limit + 1;
    return static_cast<long>(c);
}

double axis_of(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Clips the points p + i d, i = 0 .. n - 1, to [lo, hi] on both axes (ends
// included): the first index g and the last o whose points lie inside.
bool clip_line(const Vector2& p, const Vector2& d, long n, const Vector2& lo, const Vector2& hi, long& g, long& o) {
    const double last = double(n - 1);
    const Vector2 end(p.x + last * d.x, p.y + last * d.y);
    if (!std::isfinite(end.x) || !std::isfinite(end.y)) return false;
    Vector2 s = p;
    g = 0;
    for (int axis = 0; axis < 2; ++axis) {
        const double a = axis_of(s, axis), e = axis_of(end, axis), step = axis_of(d, axis);
        const double l = axis_of(lo, axis), h = axis_of(hi, axis);
        long k = 0;
        if (a > h) {
            if (e > h) return false;
            k = steps_up((h - a) / step, n);
        } else if (a < l) {
            if (e < l) return false;
            k = steps_up((l - a) / step, n);
        }
        g += k;
        s = Vector2(s.x + double(k) * d.x, s.y + double(k) * d.y);
    }
    o = n - 1;
    Vector2 t = end;
    for (int axis = 0; axis < 2; ++axis) {
        const double e = axis_of(t, axis), step = axis_of(d, axis);
        const double l = axis_of(lo, axis), h = axis_of(hi, axis);
        long k = 0;
        if (e > h) k = steps_up((e - h) / step, n);
        else if (e < l) k = steps_up((e - l) / step, n);
        o -= k;
        t = Vector2(t.x - double(k) * d.x, t.y - double(k) * d.y);
    }
    if (g < 0 || o < g || o >= n) return false;
    // Each axis is clipped once: a line passing a corner outside can keep ends
    // beyond the other edge, and then it misses.
    auto inside = [&](const Vector2& q) {
        const double ex = 1e-9 * std::max(1.0, hi.x), ey = 1e-9 * std::max(1.0, hi.y);
        return q.x >= lo.x - ex && q.x <= hi.x + ex && q.y >= lo.y - ey && q.y <= hi.y + ey;
    };
    return inside(s) && inside(t);
}

// Fixed point 20.12 of a normalised coordinate over size pixels, clamped inside.
int fixed_of(double t, int size) {
    const double top = double(size) * 4096.0 - 1.0;
    double f = std::round(t * double(size) * 4096.0);
    if (!(f >= 0.0)) f = 0.0;
    if (f > top) f = top;
    return static_cast<int>(f);
}

// A run's start on the whole line's integer stepper: position and the
// remainders accumulated so far.
struct RunStart {
    int x, y, ax, ay;
};

// The pixel under each point (the nearest lookup of QORPixmap::render_line),
// continuing the whole line's stepper.
template <typename S, int Spp>
void nearest_run(const QORPixmap& tile, const LineSteps& st, RunStart at, S* out, int count) {
    const unsigned char* base = tile.data();
    const size_t bpr = tile.bytes_per_row();
    int x = at.x, y = at.y, ax = at.ax, ay = at.ay;
    for (int i = 0; i < count; ++i, out += 4) {
        const S* s = reinterpret_cast<const S*>(base + size_t(y >> 12) * bpr) + size_t(x >> 12) * Spp;
        pixmap_image::put<S, Spp>(out, s);
        step_along(st, x, y, ax, ay);
    }
}

template <typename S>
using RunLoop = void (*)(const QORPixmap&, const LineSteps&, RunStart, S*, int);

template <typename S>
RunLoop<S> nearest_loop(uint32_t spp) {
    static const RunLoop<S> loops[4] = {nearest_run<S, 1>, nearest_run<S, 2>, nearest_run<S, 3>, nearest_run<S, 4>};
    return loops[spp - 1];
}

// The tiles around one run, locked only for the border pixels that need them.
template <typename S>
class BilinearRun {
public:
    BilinearRun(PixTile& store, int tx, int ty, const QORPixmap& tile)
        : store_(store), tx_(tx), ty_(ty), tile_(tile), spp_(int(store.samples_per_pixel())) {}

    // Sample k of pixel (x, y) in tile coordinates of the run's tile, which may
    // lie one tile away in each direction; false when that tile is missing.
    bool read(int x, int y, S* out) {
        int cx = tx_, cy = ty_;
        const int tw = tile_.width(), th = tile_.height();
        if (x < 0) {
            cx = tx_ - 1;
            x += store_.tile_size();
        } else if (x >= tw) {
            cx = tx_ + 1;
            x -= tw;
        }
        if (y < 0) {
            cy = ty_ - 1;
            y += store_.tile_size();
        } else if (y >= th) {
            cy = ty_ + 1;
            y -= th;
        }
        if (cx == tx_ && cy == ty_) {
            copy(tile_, x, y, out);
            return true;
        }
        if (cx < 0 || cy < 0 || cx >= store_.columns() || cy >= store_.rows()) return false;
        QORPixmap* other = store_.lock_tile(cx, cy);
        const bool ok = other != nullptr && other->ensure_loaded() && x < other->width() && y < other->height();
        if (ok) copy(*other, x, y, out);
        store_.release_tile(cx, cy);
        return ok;
    }

private:
    void copy(const QORPixmap& p, int x, int y, S* out) const {
        const S* s = reinterpret_cast<const S*>(p.row(y)) + size_t(x) * size_t(spp_);
        for (int k = 0; k < spp_; ++k) out[k] = s[k];
    }

    PixTile& store_;
    int tx_, ty_;
    const QORPixmap& tile_;
    int spp_;
};

template <typename S, int Spp>
void bilinear_pixels(PixTile& store, int tx, int ty, const QORPixmap& tile, const LineSteps& st, RunStart at, S* out,
                     int count) {
    constexpr uint32_t kMax = static_cast<S>(~S(0));
    constexpr bool alpha = Spp == 2 || Spp == 4;
    const int tw = tile.width(), th = tile.height();
    const unsigned char* base = tile.data();
    const size_t bpr = tile.bytes_per_row();
    BilinearRun<S> around(store, tx, ty, tile);
    int x = at.x, y = at.y, ax = at.ax, ay = at.ay;
    for (int i = 0; i < count; ++i, out += 4) {
        const int xc = x - 2048, yc = y - 2048;
        const uint32_t fx = uint32_t(xc) & 4095u, fy = uint32_t(yc) & 4095u;
        const int x0 = xc >> 12, y0 = yc >> 12;
        const uint32_t w00 = ((4096 - fy) * (4096 - fx) + 2048) >> 12, w10 = ((4096 - fy) * fx + 2048) >> 12,
                       w01 = (fy * (4096 - fx) + 2048) >> 12;
        const uint32_t weights[4] = {w00, w10, w01, 4096 - w00 - w10 - w01};
        const S* p[4];
        S copies[4][4] = {};
        uint32_t a_sum = 0;
        const bool inner = xc >= 0 && yc >= 0 && xc < (tw - 1) * 4096 && yc < (th - 1) * 4096;
        if (inner) {
            // The whole block in this tile: read it in place.
            p[0] = reinterpret_cast<const S*>(base + size_t(y0) * bpr) + size_t(x0) * Spp;
            p[1] = p[0] + Spp;
            p[2] = reinterpret_cast<const S*>(reinterpret_cast<const unsigned char*>(p[0]) + bpr);
            p[3] = p[2] + Spp;
            if constexpr (!alpha) a_sum = 4096 * kMax;
        } else {
            for (int k = 0; k < 4; ++k) {
                const bool present = around.read(x0 + (k & 1), y0 + (k >> 1), copies[k]);
                p[k] = copies[k];
                if constexpr (!alpha) {
                    if (present) a_sum += weights[k] * kMax;
                }
            }
        }
        if constexpr (alpha) {
            for (int k = 0; k < 4; ++k) a_sum += weights[k] * p[k][Spp - 1];
        }
        uint32_t a;
        if (a_sum == 0) a = 0;
        else if (a_sum > 4096 * kMax - 4097) a = kMax;
        else a = (a_sum + 2048) >> 12;
        if (a == 0) {
            out[0] = out[1] = out[2] = out[3] = 0;
        } else {
            constexpr int colours = Spp >= 3 ? 3 : 1;
            uint32_t c[3];
            for (int j = 0; j < colours; ++j)
                c[j] = (weights[0] * p[0][j] + weights[1] * p[1][j] + weights[2] * p[2][j] + weights[3] * p[3][j] +
                        2048) >> 12;
            if constexpr (colours == 1) c[1] = c[2] = c[0];
            out[0] = S(c[0]);
            out[1] = S(c[1]);
            out[2] = S(c[2]);
            out[3] = S(a);
        }
        step_along(st, x, y, ax, ay);
    }
}

template <typename S>
using BilinearLoop = void (*)(PixTile&, int, int, const QORPixmap&, const LineSteps&, RunStart, S*, int);

template <typename S>
BilinearLoop<S> bilinear_loop(uint32_t spp) {
    static const BilinearLoop<S> loops[4] = {bilinear_pixels<S, 1>, bilinear_pixels<S, 2>, bilinear_pixels<S, 3>,
                                             bilinear_pixels<S, 4>};
    return loops[spp - 1];
}

// A tile that cannot be read while drawing. The process goes on: a broken
// tile file is bad input, not a reason to end the program.
void report_bad_tile() { program_error_stream(kGenericSource, __LINE__) << "bad pixmap in pixtile\n"; }

template <typename S>
bool render_tiles(PixTile& store, QORPixelRow* row, const Vector2& start, const Vector2& step, int filter) {
    const long n = static_cast<long>(row->width());
    if (n <= 0) return false;
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(step.x) || !std::isfinite(step.y))
        return false;
    long g = 0, o = 0;
    if (!clip_line(start, step, n, Vector2(0.0, 0.0), Vector2(1.0, 1.0), g, o)) return false;

    row->set_premultiplied(true);
    S* out = reinterpret_cast<S*>(row->pixel(0));
    std::memset(out, 0, size_t(g) * 4 * sizeof(S));
    std::memset(out + size_t(o + 1) * 4, 0, size_t(n - 1 - o) * 4 * sizeof(S));
    if (filter != 0 && filter != 1) return false;
    const uint32_t spp = store.samples_per_pixel();
    const int W = store.width(), H = store.height(), T = store.tile_size();
    if (W > INT_MAX / 4096 || H > INT_MAX / 4096) return false;

    // The whole clipped line in 20.12 fixed point, stepped exactly as
    // QORPixmap::render_line steps it, so that drawing tile by tile gives the
    // assembled image's pixels; a pixel belongs to the tile its stepped point
    // falls in.
    const Vector2 first(start.x + double(g) * step.x, start.y + double(g) * step.y);
    const Vector2 last(start.x + double(o) * step.x, start.y + double(o) * step.y);
    const IntVector2 a0(fixed_of(first.x, W), fixed_of(1.0 - first.y, H));
    const IntVector2 b0(fixed_of(last.x, W), fixed_of(1.0 - last.y, H));
    const int count = static_cast<int>(o - g + 1);
    const IntLineStepper line(a0, b0, count - 1);
    const LineSteps steps{a0.x, a0.y, line.quot_x, line.quot_y, line.rem_x, line.rem_y, line.n};
    auto at = [&](long k) {
        const long long dx = steps.n > 0 ? (long long)k * steps.rx : 0, dy = steps.n > 0 ? (long long)k * steps.ry : 0;
        const int n = std::max(1, steps.n);
        return RunStart{int(a0.x + (long long)k * steps.qx + dx / n), int(a0.y + (long long)k * steps.qy + dy / n),
                        int(dx % n), int(dy % n)};
    };
    const int T12 = T;  // tile edge in pixels
    auto tile_of = [&](const RunStart& r) { return IntVector2((r.x >> 12) / T12, (r.y >> 12) / T12); };
    long k = 0;
    while (k < count) {
        const RunStart begin = at(k);
        const IntVector2 t = tile_of(begin);
        // Both coordinates move one way along the line: the pixels of this
        // tile are one run, whose end a binary search finds.
        long lo = k, hi = count - 1;
        while (lo < hi) {
            const long mid = lo + (hi - lo + 1) / 2;
            const IntVector2 m = tile_of(at(mid));
            if (m.x == t.x && m.y == t.y) lo = mid;
            else hi = mid - 1;
        }
        const int run_length = int(lo - k + 1);
        const RunStart local{begin.x - t.x * T * 4096, begin.y - t.y * T * 4096, begin.ax, begin.ay};
        S* run = out + size_t(g + k) * 4;
        QORPixmap* tile = store.lock_tile(t.x, t.y);
        const bool loaded = tile != nullptr && tile->ensure_loaded() && tile->width() == store.tile_width(t.x) &&
                            tile->height() == store.tile_height(t.y);
        if (!loaded) {
            store.release_tile(t.x, t.y);
            report_bad_tile();
            if (filter == 0) return false;
        } else if (spp < 1 || spp > 4) {
            store.release_tile(t.x, t.y);
            return false;
        } else {
            if (filter == 0) nearest_loop<S>(spp)(*tile, steps, local, run, run_length);
            else bilinear_loop<S>(spp)(store, t.x, t.y, *tile, steps, local, run, run_length);
            store.release_tile(t.x, t.y);
        }
        k = lo + 1;
    }
    return true;
}

}  // namespace

bool PixTile::render_line(QORPixelRow* row, const Vector2& start, const Vector2& step, int filter) {
    if (row == nullptr || row->samples_per_pixel() != 4 ||
        !((row->bytes_per_sample() == 2 && bits_per_sample_ == 16) ||
          (row->bytes_per_sample() == 1 && bits_per_sample_ == 8))) {
        program_error_stream(kSource, __LINE__) << "Program error.\n";
        return false;
    }
    if (!valid_) return false;
    if (bits_per_sample_ == 16) return render_tiles<uint16_t>(*this, row, start, step, filter);
    return render_tiles<uint8_t>(*this, row, start, step, filter);
}

void PixTile::collect_tile_pieces(PixmapQuadList& list, const Vector2 region[4], int width, int height) {
    if (!valid_) return;
    // The image's top-left, top-right and bottom-left pixel corners go to the
    // region's first, second and fourth corners.
    const Vector2 origin = region[0];
    const Vector2 ex((region[1].x - region[0].x) / width_, (region[1].y - region[0].y) / width_);
    const Vector2 ey((region[3].x - region[0].x) / height_, (region[3].y - region[0].y) / height_);
    auto map = [&](double x, double y) { return Vector2(origin.x + x * ex.x + y * ey.x, origin.y + x * ex.y + y * ey.y); };
    const bool clip = width >= 0 && height >= 0;
    const QORRectangle bounds(Vector2(0.0, 0.0), Vector2(double(width), double(height)));
    for (int y = 0; y < rows_; ++y) {
        for (int x = 0; x < columns_; ++x) {
            const double x0 = double(x) * tile_size_, y0 = double(y) * tile_size_;
            const double x1 = x0 + tile_width(x), y1 = y0 + tile_height(y);
            const Vector2 c[4] = {map(x0, y0), map(x1, y0), map(x1, y1), map(x0, y1)};
            if (clip && (bounds.outcode(c[0]) & bounds.outcode(c[1]) & bounds.outcode(c[2]) & bounds.outcode(c[3])) != 0)
                continue;
            QORPixmap* tile = lock_tile(x, y);
            if (tile != nullptr && tile->ensure_loaded())
                list.push_back(std::make_unique<PixmapQuad>(tile, c[0], c[1], c[2], c[3]));
            release_tile(x, y);
        }
    }
}
