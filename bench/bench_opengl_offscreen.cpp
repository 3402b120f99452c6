// The OpenGL painter on an off-screen Mesa bitmap (llvmpipe): one frame of
// 2,000 Bezier strokes of 17 points and 200 filled 1,000-point paths through
// the painter (tessellation included; argument 0: the strokes alone), beside the same geometry drawn from
// pre-built vertex arrays by glDrawArrays on the same context, and beside
// cairo doing the same work on an image surface without antialiasing; and the
// read-back of a 2048 x 1556 frame as RGBA8 and RGBA16 beside one whole-frame
// glReadPixels with a row flip. Real time: llvmpipe draws on its own threads.
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "GraphicCanvasOpenGLPainter_WIN32.h"
#include "OffScreenBitmap.h"
#include "OffScreenBitmapOpenGLDelg_PBC.h"
#include "QORPixmap.h"
#include "bench_support.h"

#if KALDRA_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr int kSize = 1024;
constexpr int kStrokes = 2000, kFills = 200, kFillPoints = 1000;

// A cubic Bezier curve: end points 0 and 3, control points 1 and 2.
struct Curve {
    double x0, y0, x1, y1, x2, y2, x3, y3;
};
struct Shape {
    std::vector<double> xy;  // kFillPoints points, a wobbly ring
};

// The geometry shared by the painter and its peers. A generator with a fixed seed makes it the
// same in every run, so the times can be compared.
struct Scene {
    std::vector<Curve> curves;
    std::vector<Shape> shapes;
    Scene() {
        uint32_t seed = 12345;
        // A linear congruential generator that relies on unsigned 32-bit wrap-around. The low 8
        // bits, the least random ones, are dropped, and the upper 24 divided by 2^24 give a value
        // from 0 up to but not including 1.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        for (int i = 0; i < kStrokes; ++i) {
            const double x = next() * kSize, y = next() * kSize;
            // Elements of a braced list are evaluated from left to right, so the order of the
            // next() calls, and with it the geometry, is the same for every compiler. In a plain
            // argument list it would be unspecified.
            curves.push_back({x, y, x + next() * 60, y + next() * 60, x + next() * 60 - 30, y + next() * 60,
                              x + next() * 60, y + next() * 60 - 30});
        }
        for (int i = 0; i < kFills; ++i) {
            Shape s;
            const double cx = next() * kSize, cy = next() * kSize, r = 20 + next() * 60;
            for (int k = 0; k < kFillPoints; ++k) {
                const double a = 2 * M_PI * k / kFillPoints;
                // Seven lobes of 15 percent either way: a ring with r = 40 swings between 34 and
                // 46. The radius is a positive function of the angle, so the outline does not
                // cross itself.
                const double rr = r * (1 + 0.15 * std::sin(7 * a));
                s.xy.push_back(cx + rr * std::cos(a));
                s.xy.push_back(cy + rr * std::sin(a));
            }
            shapes.push_back(std::move(s));
        }
    }
};

// Built on the first call and shared by all later callers.
const Scene& scene() {
    static const Scene s;
    return s;
}

// An off-screen bitmap with its context made current, and its painter and function table. Both
// pointers are borrowed and last as long as the bitmap. Either may be null when there is no such
// painter, so the benchmarks test both before drawing.
struct Bitmap {
    std::unique_ptr<OffScreenBitmap> bitmap;
    GraphicCanvasOpenGLPainter_WIN32* painter = nullptr;
    const GLFunctions* gl = nullptr;
    explicit Bitmap(int w = kSize, int h = kSize) : bitmap(std::make_unique<OffScreenBitmap>(w, h, 1.0, 0.0, 0.0, true)) {
        bitmap->make_current();
        painter = dynamic_cast<GraphicCanvasOpenGLPainter_WIN32*>(bitmap->inq_painter());
        if (painter) gl = painter->gl();
    }
};

// Fills and strokes, or (fills false) the strokes alone.
void painter_frame(GraphicCanvasOpenGLPainter_WIN32& p, bool fills) {
    const Scene& s = scene();
    // White over the whole frame first, so each frame starts from the same picture and covers the
    // last one.
    p.set_colour(1, 1, 1);
    p.device_fill_rectangle(0, 0, kSize, kSize);
    p.set_colour(0.2, 0.4, 0.8);
    for (const Shape& shape : s.shapes) {
        // Leaves at the first shape, so the background is still painted when the fills are not
        // wanted.
        if (!fills) break;
        p.device_move_to(shape.xy[0], shape.xy[1]);
        // Starts at index 2 because move_to has used the first point; the 999 others follow in
        // steps of two doubles.
        for (std::size_t k = 2; k < shape.xy.size(); k += 2) p.device_line_to(shape.xy[k], shape.xy[k + 1]);
        p.close_path();
        p.fill_path();
    }
    p.set_colour(0, 0, 0);
    for (const Curve& c : s.curves) {
        p.device_move_to(c.x0, c.y0);
        p.device_curve_to(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
        // Each curve is stroked as a path of its own, so a frame has 2,000 separate stroke calls.
        p.stroke_path();
    }
}

void BM_OpenGLPainter_StrokesAndFills(benchmark::State& state) {
    Bitmap b;
    if (!b.painter || !b.gl) {
        state.SkipWithError("no off-screen OpenGL");
        return;
    }
    for (auto _ : state) {
        painter_frame(*b.painter, state.range(0) != 0);
        // Waits until the drawing is done. Without it the loop could time the queueing of commands
        // while the rasteriser's threads were still at work.
        b.gl->Finish();
    }
}
BENCHMARK(BM_OpenGLPainter_StrokesAndFills)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same geometry tessellated and flattened once, outside the timing, and
// drawn from client arrays: the fastest form GL 1.1 has.
void BM_OpenGLPainter_StrokesAndFills_DrawArraysPeer(benchmark::State& state) {
    Bitmap b;
    if (!b.painter || !b.gl) {
        state.SkipWithError("no off-screen OpenGL");
        return;
    }
    const Scene& s = scene();
    std::vector<double> strips;
    std::vector<GLint> firsts;
    for (const Curve& c : s.curves) {
        // Counted in vertices, not doubles, as glDrawArrays expects: the second curve starts at
        // 17.
        firsts.push_back(GLint(strips.size() / 2));
        for (int i = 0; i <= 16; ++i) {
            const double t = i / 16.0, u = 1 - t;
            // The Bernstein weights of the four points, which add up to 1: at t = 0.5 they are
            // 1/8, 3/8, 3/8 and 1/8. At t = 0 and t = 1 only an end point counts, so each strip
            // meets the ends of its curve.
            const double a = u * u * u, bb = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
            strips.push_back(a * c.x0 + bb * c.x1 + cc * c.x2 + d * c.x3);
            strips.push_back(a * c.y0 + bb * c.y1 + cc * c.y2 + d * c.y3);
        }
    }
    std::vector<GLsizei> counts(firsts.size(), 17);
    // Triangles from GLU alone, collected once.
    static std::vector<double> triangles;
    // The vector is static because a lambda passed as a C callback cannot capture. It therefore
    // keeps its contents between calls of this function and has to be emptied, or the triangles
    // would be drawn several times over.
    triangles.clear();
    GLUtesselator* tess = gluNewTess();
    using Callback = void(GLAPIENTRY*)();
    // GLU hands back the pointer given as the last argument of gluTessVertex, here the address of
    // the vertex's three doubles in xyz.
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Callback>(+[](void* v) {
        const double* p = static_cast<const double*>(v);
        triangles.push_back(p[0]);
        triangles.push_back(p[1]);
    }));
    // The callback does nothing, but registering it makes GLU put out separate triangles only, no
    // fans or strips. Every three collected vertices are thus one triangle, and no begin callback
    // is needed to tell the kinds apart.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(+[](GLboolean) {}));
    std::vector<double> xyz;
    for (const Shape& shape : s.shapes) {
        xyz.clear();
        for (std::size_t k = 0; k < shape.xy.size(); k += 2) xyz.insert(xyz.end(), {shape.xy[k], shape.xy[k + 1], 0.0});
        gluTessBeginPolygon(tess, nullptr);
        gluTessBeginContour(tess);
        // GLU keeps these pointers until the polygon ends, so xyz is filled completely beforehand
        // and must not grow inside this loop. No combine callback is set, as the rings have no
        // crossings that would need new vertices.
        for (std::size_t k = 0; k < xyz.size(); k += 3) gluTessVertex(tess, &xyz[k], &xyz[k]);
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
    }
    gluDeleteTess(tess);
    const GLFunctions& gl = *b.gl;
    for (auto _ : state) {
        gl.Color3d(1, 1, 1);
        gl.Rectd(0, 0, kSize, kSize);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.Color3d(0.2, 0.4, 0.8);
        // A client array: GL reads the vector's own memory at each draw, so the vector must not
        // change size during the loop.
        gl.VertexPointer(2, GL_DOUBLE, 0, triangles.data());
        if (state.range(0)) gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(triangles.size() / 2));
        gl.Color3d(0, 0, 0);
        gl.VertexPointer(2, GL_DOUBLE, 0, strips.data());
        // One call per curve, because a single strip would join the end of each curve to the start
        // of the next.
        for (std::size_t i = 0; i < firsts.size(); ++i) gl.DrawArrays(GL_LINE_STRIP, firsts[i], counts[i]);
        gl.DisableClientState(GL_VERTEX_ARRAY);
        gl.Finish();
    }
}
BENCHMARK(BM_OpenGLPainter_StrokesAndFills_DrawArraysPeer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Tessellation alone: the painter's fills with no context (nothing drawn),
// beside GLU given the same contours with a vertex callback that only keeps
// the coordinates.
void BM_OpenGLPainter_Tessellation(benchmark::State& state) {
    // Without a context the fills stop short of drawing, which leaves the path building and the
    // tessellation to be timed.
    GraphicCanvasOpenGLPainter_WIN32 p(nullptr);
    const Scene& s = scene();
    for (auto _ : state) {
        for (const Shape& shape : s.shapes) {
            p.device_move_to(shape.xy[0], shape.xy[1]);
            for (std::size_t k = 2; k < shape.xy.size(); k += 2) p.device_line_to(shape.xy[k], shape.xy[k + 1]);
            p.close_path();
            p.fill_path();
        }
    }
}
BENCHMARK(BM_OpenGLPainter_Tessellation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenGLPainter_Tessellation_GLUPeer(benchmark::State& state) {
    const Scene& s = scene();
    // Static for the captureless callback, as in the peer above.
    static std::vector<float> kept;
    GLUtesselator* tess = gluNewTess();
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Callback>(+[](void* v) {
        const double* p = static_cast<const double*>(v);
        kept.push_back(float(p[0]));
        kept.push_back(float(p[1]));
    }));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(+[](GLboolean) {}));
    // Giving the normal of the plane spares GLU from working it out for each polygon.
    gluTessNormal(tess, 0, 0, 1);
    std::vector<double> xyz;
    for (auto _ : state) {
        for (const Shape& shape : s.shapes) {
            // Emptied for every shape, but clear() keeps the storage, so after the first shapes
            // the loop measures tessellation and hardly any allocation.
            kept.clear();
            xyz.clear();
            for (std::size_t k = 0; k < shape.xy.size(); k += 2) xyz.insert(xyz.end(), {shape.xy[k], shape.xy[k + 1], 0.0});
            // Repeats the first point to close the ring explicitly, which makes 1,001 vertices per
            // contour.
            xyz.insert(xyz.end(), {shape.xy[0], shape.xy[1], 0.0});
            gluTessBeginPolygon(tess, nullptr);
            gluTessBeginContour(tess);
            for (std::size_t k = 0; k < xyz.size(); k += 3) gluTessVertex(tess, &xyz[k], &xyz[k]);
            gluTessEndContour(tess);
            gluTessEndPolygon(tess);
        }
        benchmark::DoNotOptimize(kept.data());
    }
    gluDeleteTess(tess);
}
BENCHMARK(BM_OpenGLPainter_Tessellation_GLUPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

#if KALDRA_BENCH_CAIRO
void BM_OpenGLPainter_StrokesAndFills_CairoPeer(benchmark::State& state) {
    const Scene& s = scene();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    // No antialiasing, so that cairo is not charged for edge coverage.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Covers the whole surface with white, as the painter's first rectangle does.
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
        for (const Shape& shape : s.shapes) {
            if (!state.range(0)) break;
            cairo_move_to(cr, shape.xy[0], shape.xy[1]);
            for (std::size_t k = 2; k < shape.xy.size(); k += 2) cairo_line_to(cr, shape.xy[k], shape.xy[k + 1]);
            cairo_close_path(cr);
            // Filling also clears the current path, so the next shape starts empty; cairo_stroke
            // below does the same for the curves.
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const Curve& c : s.curves) {
            cairo_move_to(cr, c.x0, c.y0);
            cairo_curve_to(cr, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
            cairo_stroke(cr);
        }
        // Cairo requires a flush before the pixels of a surface are accessed directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_OpenGLPainter_StrokesAndFills_CairoPeer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

constexpr int kReadW = 2048, kReadH = 1556;

// The read-back frame filled with one colour; false (reported) without GL.
bool filled(Bitmap& b, benchmark::State& state) {
    if (!b.painter || !b.gl) {
        state.SkipWithError("no off-screen OpenGL");
        return false;
    }
    b.painter->set_colour(0.5, 0.25, 1);
    b.painter->device_fill_rectangle(0, 0, kReadW, kReadH);
    // Hands over the fill before the timing starts, so that the loops that follow measure the
    // read-back.
    b.painter->flush();
    return true;
}

void BM_OffScreenReadBack(benchmark::State& state) {
    const uint32_t type = uint32_t(state.range(0));
    Bitmap b(kReadW, kReadH);
    if (!filled(b, state)) return;
    for (auto _ : state) {
        // The new pixmap is owned here and freed at the end of each iteration, so its allocation
        // and release are timed, as the buffer's are in the peer.
        std::unique_ptr<QORPixmap> p(b.bitmap->read_back(type));
        benchmark::DoNotOptimize(p->data());
    }
}
BENCHMARK(BM_OffScreenReadBack)->Arg(QORPixmap::RGBA8)->Arg(QORPixmap::RGBA16)->Unit(benchmark::kMillisecond)->UseRealTime();

// One glReadPixels of the whole frame into a new buffer, then its rows flipped.
void BM_OffScreenReadBack_ReadPixelsPeer(benchmark::State& state) {
    const bool sixteen = state.range(0) == QORPixmap::RGBA16;
    Bitmap b(kReadW, kReadH);
    if (!filled(b, state)) return;
    // Bytes in a row of four components: 8,192 for RGBA8 and 16,384 for RGBA16.
    const std::size_t row = std::size_t(kReadW) * 4 * (sixteen ? 2 : 1);
    for (auto _ : state) {
        auto buffer = std::make_unique<unsigned char[]>(row * kReadH);
        // Rows are packed without padding, which the offsets of row * n below depend on.
        b.gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
        b.gl->ReadPixels(0, 0, kReadW, kReadH, GL_RGBA, sixteen ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, buffer.get());
        std::vector<unsigned char> hold(row);
        // GL returns the bottom row first. Swapping from both ends inwards turns the frame over in
        // place with one spare row: 778 swaps for 1,556 rows. With an odd height the middle row
        // would stay where it is.
        for (int top = 0, bottom = kReadH - 1; top < bottom; ++top, --bottom) {
            std::memcpy(hold.data(), buffer.get() + row * top, row);
            std::memcpy(buffer.get() + row * top, buffer.get() + row * bottom, row);
            std::memcpy(buffer.get() + row * bottom, hold.data(), row);
        }
        benchmark::DoNotOptimize(buffer.get());
    }
}
BENCHMARK(BM_OffScreenReadBack_ReadPixelsPeer)->Arg(QORPixmap::RGBA8)->Arg(QORPixmap::RGBA16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
