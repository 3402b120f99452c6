/*
 * Draws a bitmap through an off-screen OpenGL context and copies the finished frame into a pixmap.
 * The constructor picks a pixel format, makes the context and sets up pixel units; when a step
 * fails, context_ stays empty, and inq_painter and read_back then return null. The painter is
 * built on the first request and kept. make_current flushes it, so batched drawing reaches the
 * frame before read_back takes the pixels.
 */
#include "OffScreenBitmapOpenGLDelg_PBC.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GraphicCanvasOpenGLPainter_WIN32.h"
#include "OffScreenMappedPainter.h"
#include "OffscreenPixelFormat.h"
#include "ProgramError.h"
#include "QORPixmap.h"

namespace {
using OffScreenOpenGLPainter = OffScreenMappedPainter<GraphicCanvasOpenGLPainter_WIN32>;

struct ReadFormat {
    uint32_t type;
    GLenum format, sample;
};

// The returned type is the one the pixmap is made with, so the error case still gives a matching
// RGB8 pixmap and read.
ReadFormat read_format(uint32_t type) {
    switch (type) {
    case QORPixmap::RGBA8: return {type, GL_RGBA, GL_UNSIGNED_BYTE};
    case QORPixmap::RGB8: return {type, GL_RGB, GL_UNSIGNED_BYTE};
    case QORPixmap::RGBA16: return {type, GL_RGBA, GL_UNSIGNED_SHORT};
    case QORPixmap::RGB16: return {type, GL_RGB, GL_UNSIGNED_SHORT};
    default:
        program_error_stream(__FILE__, __LINE__) << "Unsuitable pixmap type.";
        return {QORPixmap::RGB8, GL_RGB, GL_UNSIGNED_BYTE};
    }
}

// Works from the outer rows inwards: with height 5, rows 0 and 4 change places, then 1 and 3, and
// row 2 stays.
void swap_rows(QORPixmap& p, std::size_t bytes) {
    std::vector<unsigned char> hold(bytes);
    for (int top = 0, bottom = p.height() - 1; top < bottom; ++top, --bottom) {
        std::memcpy(hold.data(), p.row(top), bytes);
        std::memcpy(p.row(top), p.row(bottom), bytes);
        std::memcpy(p.row(bottom), hold.data(), bytes);
    }
}
}  // namespace

bool& OffScreenBitmapOpenGLDelg_PBC::force_generic_renderer() {
    static bool forced = false;
    return forced;
}

OffScreenBitmapOpenGLDelg_PBC::OffScreenBitmapOpenGLDelg_PBC(int width, int height, bool with_alpha)
    : OffScreenBitmapDelg_PBC(width, height) {
    OffscreenGLDriver* driver = offscreen_gl_driver();
    if (!driver || width <= 0 || height <= 0) return;
    const int format = choose_offscreen_format(*driver, 24, with_alpha ? 8 : 0);
    if (format > 0) context_ = driver->create_context(format, width, height);
    context_valid_ = context_ && context_->make_current();
    if (!context_valid_) {
        context_.reset();
        return;
    }
    // One unit per pixel, as window canvases have; 3D drawing sets its own.
    const GLFunctions& gl = context_->gl();
    gl.Viewport(0, 0, width, height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // For width 64, x runs from -0.5 to 64.5, so coordinates 0 and 64 both lie inside the view.
    gl.Ortho(-0.5, width + 0.5, -0.5, height + 0.5, -1, 1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

OffScreenBitmapOpenGLDelg_PBC::~OffScreenBitmapOpenGLDelg_PBC() {
    // The painter was given a pointer into the context, so it goes while the context still exists.
    painter_.reset();
    if (context_) context_->release_current();
}

bool OffScreenBitmapOpenGLDelg_PBC::make_current() {
    if (!context_ || !context_->make_current()) return false;
    // Batched painter drawing lands before whatever is drawn next.
    if (painter_) painter_->flush();
    return true;
}

GraphicCanvasPainter* OffScreenBitmapOpenGLDelg_PBC::inq_painter(OffScreenBitmap& bitmap) {
    if (!context_) return nullptr;
    if (!painter_) painter_ = std::make_unique<OffScreenOpenGLPainter>(nullptr, bitmap);
    painter_->set_gl(&context_->gl());
    return painter_.get();
}

QORPixmap* OffScreenBitmapOpenGLDelg_PBC::read_back(uint32_t type) {
    if (!context_ || !make_current()) return nullptr;
    const ReadFormat how = read_format(type);
    auto out = std::make_unique<QORPixmap>(width(), height(), how.type);
    if (!out->data()) return nullptr;
    const GLFunctions& gl = context_->gl();
    const std::size_t sample = how.sample == GL_UNSIGNED_SHORT ? 2 : 1;
    // For a 64-pixel RGB16 row this is 64 * 3 * 2 = 384 bytes, without padding.
    const std::size_t row_bytes = std::size_t(width()) * out->samples_per_pixel() * sample;
    // GL pads packed rows to 4 bytes by default, so five RGB8 pixels would take 16 bytes instead
    // of 15 and shift the following rows.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (out->bytes_per_row() == row_bytes) {
        // Rows held back to back: the whole frame at once, then the rows
        // reversed, which is the row-by-row read done in one call.
        gl.ReadPixels(0, 0, width(), height(), how.format, how.sample, out->data());
        swap_rows(*out, row_bytes);
    } else {
        // GL counts rows from the bottom and the pixmap from the top, so y = 0 goes to the last
        // row. Reading single rows leaves the pixmap's padding alone.
        for (int y = 0; y < height(); ++y)
            gl.ReadPixels(0, y, width(), 1, how.format, how.sample, out->row(height() - 1 - y));
    }
    const GLubyte* renderer = gl.GetString(GL_RENDERER);
    if (renderer) {
        if (force_generic_renderer() || std::strcmp(reinterpret_cast<const char*>(renderer), "GDI Generic") == 0)
            mark_generic();
        // A depth still at the far value 1.0 marks a pixel as not drawn, and its alpha becomes 0;
        // other pixels keep the alpha that was read.
        if (generic_renderer_ && how.format == GL_RGBA) {
            std::vector<float> depth(static_cast<std::size_t>(width()));
            for (int y = 0; y < height(); ++y) {
                gl.ReadPixels(0, y, width(), 1, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
                unsigned char* row = out->row(height() - 1 - y);
                for (int x = 0; x < width(); ++x) {
                    if (depth[std::size_t(x)] != 1.0f) continue;
                    // Alpha is the fourth sample: pixel 3 has it at byte 15 with 8-bit samples and
                    // at byte 30 with 16-bit ones.
                    if (sample == 2) std::memset(row + (std::size_t(x) * 4 + 3) * 2, 0, 2);
                    else row[std::size_t(x) * 4 + 3] = 0;
                }
            }
        }
    }
    // The caller owns the pixmap from here; the early returns above free it through the
    // unique_ptr.
    return out.release();
}
