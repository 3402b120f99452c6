/*
 * Copies the current context's frame into memory and draws it back later. keep sets the size and
 * the bottom-up RGBA rows that restore and top_down then work from; keep and restore need the
 * context current.
 */
#include <cstring>

#include "GLCanvasSurface.h"

void GLFrameKeeper::keep(const GLFunctions& gl, int width, int height) {
    w_ = width > 0 ? width : 0;
    h_ = height > 0 ? height : 0;
    pixels_.resize(std::size_t(w_) * h_ * 4);
    if (pixels_.empty()) return;
    // Rows must be packed tight: with an alignment of 8, a width of 3 would take 16 bytes a row
    // instead of 12 and overrun the buffer.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
}

void GLFrameKeeper::restore(const GLFunctions& gl) const {
    if (pixels_.empty()) return;
    gl.PushAttrib(GL_ALL_ATTRIB_BITS);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.PixelZoom(1, 1);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Window pixel (0, 0) whatever the canvas's projection.
    gl.MatrixMode(GL_PROJECTION);
    gl.PushMatrix();
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    gl.LoadIdentity();
    gl.RasterPos2d(-1, -1);
    gl.DrawPixels(w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    gl.PopMatrix();
    gl.MatrixMode(GL_PROJECTION);
    gl.PopMatrix();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PopAttrib();
}

std::vector<unsigned char> GLFrameKeeper::top_down() const {
    std::vector<unsigned char> out(pixels_.size());
    const std::size_t row = std::size_t(w_) * 4;
    // GL's row 0 is the bottom one: with h_ = 3, row 0 goes to 2 and row 2 to 0.
    for (int y = 0; y < h_; ++y) std::memcpy(out.data() + row * (h_ - 1 - y), pixels_.data() + row * y, row);
    return out;
}
