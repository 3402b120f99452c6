// The drawing window of a scene window set as the application shell sees it:
// the per-scene owner that the library with the window makes for each set.
#pragma once

class QORScene;
class QORWindow;
class SceneWindowSet;

class DrawingWindowSeam {
public:
    virtual ~DrawingWindowSeam() = default;
    // The scene shown, or null when the set leaves its scene.
    virtual void set_scene(QORScene* /*scene*/) {}
    // The set's current frame moved and the window follows.
    virtual void set_frame(int /*frame*/) {}
    // The toolkit window that joins the set's layouts; null for none.
    virtual QORWindow* layout_window() const { return nullptr; }
    // The scene's frames or graph changed: the window redraws.
    virtual void refresh() {}
    // Whether a render of the current frame is still to come.
    virtual bool rendering() const { return false; }
    // A node editor's change begins (serial of the node, -1 for every node) or
    // ends: until it ends the window redraws that node only, interactively.
    virtual void begin_partial_update(int /*serial*/) {}
    virtual void end_partial_update() {}
    // Shown and brought to the front of the main frame.
    virtual void to_front() {}
};
using DrawingWindowMaker = DrawingWindowSeam* (*)(SceneWindowSet& set);
void set_drawing_window_maker(DrawingWindowMaker maker);
