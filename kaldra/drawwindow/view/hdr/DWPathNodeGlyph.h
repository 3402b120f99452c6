// The glyph of a node that can move along a motion path (translate, transform,
// camera): the node's box, dragged to move the node while it follows no path,
// and, while its "Move" column is in Path mode, the path's curves and key
// labels hung under an inverter, so that they are drawn in the coordinates of
// the node's parent. Its editor writes the node; the path toolkit edits the path.
#pragma once
#include <memory>
#include <vector>

#include "DWTransformableGlyph.h"

class DWInverterGlyph;
class DWPathCurveGlyph;
class DWPathEditor;
class DWPathKeyLabels;
class DWPathNodeEditor;
class DWPathToolkit;
class DWTranslateEditor;
class SquidgeSet;

class DWPathNodeGlyph : public DWTransformableGlyph {
public:
    // Drags shorter than this in both directions leave the node where it is.
    static constexpr double kMinimumMove = 0.01;

    // The editor's node in the editor's glyph scene.
    DWPathNodeGlyph(DWPathNodeEditor* editor, bool is_camera);
    ~DWPathNodeGlyph() override;

    // Forwarded to the editor; false, null or (0, 0) once it has gone.
    virtual bool uses_path();
    virtual DWPathEditor* path_editor();
    virtual SquidgeSet* path_squidges();
    virtual Vector2 node_position();
    virtual bool move_node(const Vector2& from, const Vector2& to, bool commit);
    virtual void refresh_editor();
    // The pick kind that picks this glyph besides 0.
    virtual int pick_code() = 0;
    virtual DWPathNodeEditor* editor() = 0;
    // The editor is going before the glyph: the glyph stops asking it.
    virtual void forget_editor() = 0;

    void draw(GlyphPainter* painter) override;
    // The selected glyph's box once more.
    void draw_overlay(GlyphPainter* painter) override;
    // The node's matrix, the box and the inverter anew; the watchers hear of a changed matrix.
    void compute_bounds() override;
    // Half the box's distance, so that a path glyph wins over a plain node glyph.
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    // The path's curves take the glyph's selection.
    bool select(int flags) override;
    void deselect() override;
    bool has_edit_toolkit() override;
    GlyphToolkit* make_edit_toolkit(GlyphCanvasRoot* host, GlyphCanvas* cursor) override;
    void drag_matrix_hook(const Matrix44& drag) override;
    void feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) override;
    void drag_point_hook(const Matrix44& drag) override;
    // The editor's own writes refresh the glyph through its events.
    void frames_changed(int first, int last) override;

    // The editor's events: the node changed (1), its position along the path
    // changed (3), the path has changed (5) and is about to change (6).
    void update();
    void path_position_changed();
    void show_path();
    void hide_path();

    const Vector2& position() const { return position_; }
    bool path_shown() const { return path_shown_; }
    bool tool_pending() const { return tool_pending_; }
    bool is_camera() const { return is_camera_; }
    unsigned drag_end_count() const { return drag_end_count_; }
    DWInverterGlyph* inverter() const { return inverter_.get(); }
    DWPathKeyLabels* labels() const { return labels_.get(); }
    const std::vector<std::unique_ptr<DWPathCurveGlyph>>& curves() const { return curves_; }
    DWPathToolkit* path_toolkit() const { return path_toolkit_.get(); }

protected:
    // Run by each concrete constructor once its editor is stored.
    void build();
    // Run by each concrete destructor while its editor is still there; the
    // editor forgets the glyph.
    void take_down();
    // The box a drag moves and the draw outlines: the camera's is its inner box.
    BoundRect own_box();
    // The handle marker (marker 13) at the point in the colour.
    static void draw_handle(GlyphPainter* painter, const Vector2& local_point, const QORColour& colour);

private:
    void build_path_display();
    void take_path_display_down();
    void set_curves_selected(bool on);
    // Out of its host's toolkit stack, then deleted.
    void destroy_toolkit();

    Vector2 position_;
    bool path_shown_ = false;
    bool tool_pending_ = false;
    bool is_camera_;
    unsigned drag_end_count_ = 0;
    std::unique_ptr<DWPathToolkit> path_toolkit_;
    std::unique_ptr<DWInverterGlyph> inverter_;
    std::unique_ptr<DWPathKeyLabels> labels_;
    // One per curve of the path while it is shown.
    std::vector<std::unique_ptr<DWPathCurveGlyph>> curves_;
};

// The glyph of a translate node.
class DWTranslatePathGlyph : public DWPathNodeGlyph {
public:
    static constexpr int kPickCode = 101;

    explicit DWTranslatePathGlyph(DWTranslateEditor* editor);
    ~DWTranslatePathGlyph() override;

    int pick_code() override { return kPickCode; }
    DWPathNodeEditor* editor() override;
    QORColour selected_colour() override;
    QORColour unselected_colour() override;
    void forget_editor() override { editor_ = nullptr; }

private:
    DWTranslateEditor* editor_;
};
