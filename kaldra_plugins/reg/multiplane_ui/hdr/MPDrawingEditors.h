// The drawing window's editors of the multiplane nodes: the depth editor
// resizes a layer's apparent size by moving it along the depth axis in front
// of the camera that shows it; the camera editor moves and turns the camera.
#pragma once
#include <vector>

#include "DWEditor.h"
#include "DWEditorHost.h"
#include "DWNodeEditorRegistry.h"
#include "Matrix.h"
#include "Rectangle.h"
#include "Vector.h"

class CNode;
class CNodeDepth;
class CNodeMPCamera;

// The first multiplane camera on a drawing window's glyph path, from its
// innermost placement outwards (the two outermost entries are the window's own).
CNodeMPCamera* camera_on_path(const std::vector<CNode*>& path);

class MPDepthEditor : public DWNodeEditor {
public:
    MPDepthEditor(DWEditorHost& host, CNodeDepth& node) : DWNodeEditor(&host), node_(node) {}
    CNodeDepth& node() const { return node_; }
    // Filed under "multiplane/UndoDepth" when asked.
    void write_depth(double old_value, double new_value, bool file);

private:
    CNodeDepth& node_;
};

// The handle of a depth editor: a press point carried by the drag scales the
// layer's apparent size by |press| / |carried| about the camera's axis.
class MPDepthHandle {
public:
    // camera: the one on the handle's path, or null.
    MPDepthHandle(MPDepthEditor& editor, CNodeMPCamera* camera);
    // Whether the handle takes part: the layer lies beyond the camera.
    bool active() const;
    void press(const Vector2& point);
    // Live write of the depth the drag gives; false when it gives none (no
    // camera, or a point carried onto the origin).
    bool drag_step(const Matrix44& drag);
    // Files the final depth when a step of this press took hold.
    bool release(const Matrix44& drag);

    double depth() const { return depth_; }
    double scale() const { return scale_; }
    Vector2 preview_anchor() const { return anchor_; }

private:
    bool depth_for(const Matrix44& drag, double& out);

    MPDepthEditor& editor_;
    CNodeMPCamera* camera_;
    double depth_ = 0;
    Vector2 press_;
    double scale_ = 1;
    double t_ = -1;
    double camera_depth_ = 0, true_size_depth_ = 0;
    Vector2 anchor_;
};

class MPCameraEditor : public DWNodeEditor {
public:
    MPCameraEditor(DWEditorHost& host, CNodeMPCamera& node) : DWNodeEditor(&host), node_(node) {}
    CNodeMPCamera& node() const { return node_; }
    // Adds the turn (radians) to the stored "Angle", filed under "multiplane/UndoRotate".
    void write_rotation(double delta);
    // E/W and N/S as one step, "multiplane/UndoCameraTranslate".
    void write_position(const Vector2& position);

private:
    CNodeMPCamera& node_;
};

// The handle of a camera editor: the frame of the layers the camera shows,
// moved with the translate tool and turned with the rotate tool.
class MPCameraHandle {
public:
    enum Mode { kTranslate = 0, kScale = 1, kRotate = 2 };
    struct Layer {
        double depth;
        QORRectangle rect;
    };

    explicit MPCameraHandle(MPCameraEditor& editor);
    void update_from_node();
    // The union of the layers beyond the camera seen through it; empty when none is.
    void compute_bounds(const std::vector<Layer>& layers);
    bool empty() const { return empty_; }
    const QORRectangle& bounds() const { return bounds_; }
    const Vector2& position() const { return position_; }

    void press(Mode mode);
    void drag_step(const Matrix44& drag, double rotation);
    void release(const Matrix44& drag);

private:
    MPCameraEditor& editor_;
    Mode mode_ = kTranslate;
    bool moved_ = false;
    Vector2 position_;
    double rotation_ = 0;
    QORRectangle bounds_;
    bool empty_ = true;
};

// Registers the depth and camera editors for "CNodeDepth" and "CNodeMPCamera", once per run.
void multiplane_register_editors();
