// A window surface for tests without a display: an off-screen context of
// the canvas's size stands for the window; presents, overlays and the
// frames shown are counted and kept.
#pragma once
#include <cstring>

#include "GLCanvasSurface.h"
#include "OffscreenGL.h"

class FakeGLCanvasSurface : public GLCanvasSurface {
public:
    // A null context makes a surface that failed to be made.
    explicit FakeGLCanvasSurface(std::unique_ptr<OffscreenGLContext> context) : context_(std::move(context)) {}

    bool valid() const override { return context_ != nullptr; }
    bool make_current() override {
        if (!context_ || !context_->make_current()) return false;
        if (overlay_drawn_) {
            finished_.restore(context_->gl());
            overlay_drawn_ = false;
        }
        ++makes_current;
        return true;
    }
    const GLFunctions* gl() const override { return context_ ? &context_->gl() : nullptr; }
    void present() override {
        if (!context_ || !context_->make_current()) return;
        ++presents;
        // Transient drawing lay on the emulated front buffer, not in the frame.
        if (overlay_drawn_) {
            finished_.restore(context_->gl());
            overlay_drawn_ = false;
        }
        finished_.keep(context_->gl(), context_->width(), context_->height());
        shown_ = finished_.top_down();
    }
    void begin_overlay() override {
        if (!make_current()) return;
        finished_.restore(context_->gl());
        overlay_drawn_ = true;
        ++overlays;
    }
    void end_overlay() override {
        if (!context_) return;
        GLFrameKeeper with_overlay;
        with_overlay.keep(context_->gl(), context_->width(), context_->height());
        shown_ = with_overlay.top_down();
    }
    std::vector<unsigned char> shown(int& width, int& height) override {
        width = context_ ? context_->width() : 0;
        height = context_ ? context_->height() : 0;
        return shown_;
    }
    std::string renderer() const override { return "fake"; }

    int presents = 0, overlays = 0, makes_current = 0;

private:
    std::unique_ptr<OffscreenGLContext> context_;
    GLFrameKeeper finished_;
    std::vector<unsigned char> shown_;
    bool overlay_drawn_ = false;
};
