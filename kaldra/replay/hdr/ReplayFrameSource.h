// Where the replay's pictures come from: one frame of the scene at a time, the
// camera's shape, and whether the sheet shows the same at two frames.
// SceneFrameSource renders through the scene render driver, each frame on the
// job queue's worker while the calling thread keeps waiting by pumping.
#pragma once
#include <functional>
#include <memory>

#include "Matrix.h"
#include "Rectangle.h"

class QORPixmap;
class QORScene;
class RenderScene;

class ReplayFrameSource {
public:
    virtual ~ReplayFrameSource() = default;
    // The scene the frames come from from now on; the renderer is dropped
    // until the next set_up. Sources that do not read a scene ignore it.
    virtual void set_scene(QORScene*) {}
    // Builds the renderer for frames of this size; the flags are passed on.
    virtual void set_up(int width, int height, bool fast, bool restrict_mode, int bits_per_sample) = 0;
    // The frame at full sheet frame f (the caller's), or null when it could not
    // be rendered. wait is called over and over while the frame is made.
    virtual QORPixmap* render(int full_frame, const std::function<void()>& wait) = 0;
    // The camera's width over height.
    virtual double aspect() const = 0;
    // True when every column shows the same cells at full frames a and b.
    virtual bool frames_unchanged(int a, int b) const = 0;
    // Frames from now on through the scene camera, or through a drawing
    // window's view (world to window units); sources without a view ignore it.
    virtual void use_camera_view() {}
    virtual void use_view(const Matrix44&) {}
    // World to output pixels (y up from the bottom row) of the frames rendered now.
    virtual Matrix44 view() const { return Matrix44(); }
    // The camera's field: camera_field_width wide, the aspect's height, centred on the origin.
    QORRectangle field_rectangle() const;
};

class SceneFrameSource : public ReplayFrameSource {
public:
    explicit SceneFrameSource(QORScene* scene);
    ~SceneFrameSource() override;
    void set_scene(QORScene* scene) override;
    void set_up(int width, int height, bool fast, bool restrict_mode, int bits_per_sample) override;
    // The scene is read on this thread; the pixels are made on the worker.
    QORPixmap* render(int full_frame, const std::function<void()>& wait) override;
    double aspect() const override;
    bool frames_unchanged(int a, int b) const override;
    void use_camera_view() override;
    void use_view(const Matrix44& view) override;
    Matrix44 view() const override;
    RenderScene* renderer() const { return renderer_.get(); }

private:
    QORScene* scene_;
    std::unique_ptr<RenderScene> renderer_;
};
