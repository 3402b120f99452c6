// The per-scene owner of the drawing window, made by the scene's window set:
// the window is made on first use and shows the set's scene at its frame.
#pragma once
#include "DrawingWindowSeam.h"

class DrawingWindow;
class QORScene;
class SceneWindowSet;

class DrawingWindowFrame : public DrawingWindowSeam {
public:
    DrawingWindowFrame(SceneWindowSet* set, QORScene* scene);
    ~DrawingWindowFrame() override;
    DrawingWindowFrame(const DrawingWindowFrame&) = delete;
    DrawingWindowFrame& operator=(const DrawingWindowFrame&) = delete;

    // The window, made when there is none.
    DrawingWindow* drawing_window();
    // The window or null, never made here.
    DrawingWindow* inq_drawing_window() const { return window_; }
    void destroy_window();
    // The window forgets its owner's field as it goes.
    void window_gone() { window_ = nullptr; }

    // DrawingWindowSeam.
    void set_scene(QORScene* scene) override;
    void set_frame(int frame) override;
    QORWindow* layout_window() const override;
    void refresh() override;
    bool rendering() const override;
    void to_front() override;
    void begin_partial_update(int serial) override;
    void end_partial_update() override;

    QORScene* scene() const { return scene_; }
    SceneWindowSet* window_set() const { return set_; }
    // The set's current frame, at least 1.
    int current_frame() const;

    // Installs the maker in the window sets; the library does it at start-up.
    static void install();

private:
    SceneWindowSet* set_;
    QORScene* scene_;
    DrawingWindow* window_ = nullptr;
};
