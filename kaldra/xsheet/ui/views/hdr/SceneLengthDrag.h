// The drag of the end-of-scene line with the select tool: a marker on the
// canvas shows where the line was and where it would go, the status line
// says the length it would give, and the release sets that length as one
// undo step through the window.
#pragma once
#include <memory>
#include <string>

#include "DisplayGraphic.h"
#include "Vector.h"

class GraphicCanvas;
class GraphicCanvasPainter;
class XSheetView;

// Two bars 2 units high ending at their y: the line's start in grey 0.5 and
// its current place in blue.
class SceneEndMarker : public DisplayGraphic {
public:
    SceneEndMarker(GraphicCanvas* canvas, const Vector2& at, double width);
    void draw(const QORRectangle&) override {}
    void attached() override {}
    void draw_on(GraphicCanvasPainter& p) const;
    void move_to(const Vector2& at, double width);
    const Vector2& position() const { return position_; }
    double start_y() const { return start_y_; }
    double width() const { return width_; }

private:
    void update_bounds();
    Vector2 position_;
    double width_;
    double start_y_;
    GraphicCanvas* canvas_;
};

class SceneLengthDrag {
public:
    SceneLengthDrag(GraphicCanvas* canvas, XSheetView* view, const Vector2& press);
    ~SceneLengthDrag();
    SceneLengthDrag(const SceneLengthDrag&) = delete;
    SceneLengthDrag& operator=(const SceneLengthDrag&) = delete;

    // The pointer is `offset` from the press: the marker and the status text follow.
    void update(const Vector2& offset);
    // The status line emptied; a changed length is set (refused ones are reported).
    void finish();
    // One undo step "xsheet/UndoChangeLength"; false after "xsheet/CantShorten".
    bool set_scene_length(int frames);
    // The frames the drag adds (negative: takes away).
    int change() const { return change_; }
    SceneEndMarker& marker() const { return *marker_; }
    // "Changing Scene Length to <n> Frames\n".
    static std::string status_text(int frames);

private:
    // The world y of the line under the length's last frame.
    double line_y(int frames) const;
    GraphicCanvas* canvas_;
    XSheetView* view_;
    double start_y_;
    std::unique_ptr<SceneEndMarker> marker_;
    int first_frame_;
    int change_ = 0;
    std::string shown_;  // the status text last shown in this drag
};
