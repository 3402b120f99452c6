// The glyph tree of one shown frame of a drawing window: tile group, view glyph,
// rendered image and the node glyphs nested as the nodes are wired, with the
// frame it shows. Single display has one, the light box one per frame, tiled
// display one per tile.
#pragma once
#include <unordered_map>
#include <memory>
#include <vector>

#include "DWEditorHost.h"
#include "QORColour.h"
#include "QORObject.h"

class CNode;
class DWCameraGlyph;
class DWFieldChartGlyph;
class DWGlyph;
class DWNodeEditor;
class DWRenderedImageGlyph;
class DWView;
class DWViewGlyph;
class Glyph;
class GlyphCanvas;
class GlyphGroup;
class GlyphGraphicCanvas;
class QORScene;
class QORString;

class DWGlyphScene : public QORObject, public DWEditorHost {
public:
    // A glyph path into the tree holds, from the canvas root, the records of the
    // content group, the tile group, the view glyph, the output glyph (this
    // index), then one per node below the output.
    static constexpr size_t kOutputRecord = 3;

    // A scene of single or light-box display; faded ones (light-box frames
    // other than the current) are drawn at the strength and never picked.
    DWGlyphScene(DWView* view, int frame, double strength = 1.0);
    // A tile scene: the cell (column, row) of a grid of columns x rows.
    DWGlyphScene(DWView* view, int frame, int column, int row, int columns, int rows);
    ~DWGlyphScene() override;
    DWGlyphScene(const DWGlyphScene&) = delete;
    DWGlyphScene& operator=(const DWGlyphScene&) = delete;

    DWView* view() const { return view_; }
    GlyphGraphicCanvas* canvas() const;
    int frame() const override { return frame_; }
    // The editing services of the scene's node editors.
    void begin_drawing_update(int node_serial) override;
    void end_drawing_update() override;
    void commit(const char* message_key) override;
    QORRectangle camera_rect() const override;
    int first_frame_offset() const override;
    void set_frame(int frame);
    // The tile cell of the main tile scene.
    void set_tile(int columns, int rows, int column, int row);
    int tile_column() const { return column_; }
    int tile_row() const { return row_; }
    bool tile_scene() const { return tile_scene_; }
    bool faded() const { return faded_; }
    double fade_amount() const { return fade_; }

    GlyphGroup* tile_group() const { return tile_group_.get(); }
    DWViewGlyph* view_glyph() const { return view_glyph_.get(); }
    DWRenderedImageGlyph* rendered_image() const { return image_.get(); }
    DWGlyph* output_glyph() const { return output_glyph_; }
    // Every node glyph, upstream nodes first and the output node's last.
    const std::vector<std::unique_ptr<DWGlyph>>& glyphs() const { return glyphs_; }
    // The colour as this scene draws it: towards white by the fade amount when faded.
    QORColour fade(const QORColour& colour) const;
    bool is_light_box() const;
    // Selects the first node glyph below the path whose node is selected in
    // the scene graph; false when there is none.
    bool select_first_marked(GlyphCanvas* path);
    // A new glyph path from the canvas root through the output glyph and the
    // nodes below it (the output node may lead); null when a node is not there.
    GlyphCanvas* path_to(const std::vector<CNode*>& nodes);
    // Set while the glyphs are made: bounds are computed once at the end.
    bool building() const { return building_; }
    // Set while the glyphs are deleted: no box is computed again.
    bool destroying() const { return destroying_; }
    // The node's glyph in this scene; null when it has none.
    DWGlyph* glyph_of(const CNode* node) const;
    CNode* output_node() const;

    // The view node: 0 the peg bar (the transform node nearest the output),
    // 1 the camera, found along the output's first inputs.
    void set_view_node(int kind);
    // One node further down the current view path (wraps to none).
    void view_next_node();
    // The view path along the nodes (output node first); empty drops it.
    void restore_view_path(const std::vector<CNode*>& nodes);
    void clear_view_path();
    // Takes the view glyph's first effective node as the render source.
    void update_render_source();
    // Drops the glyphs (the output glyph and all below it).
    void release_glyphs();

    DWCameraGlyph* camera_glyph() const { return camera_.get(); }
    DWFieldChartGlyph* field_chart() const { return chart_.get(); }
    // The camera glyph takes the scene's camera rectangle.
    void refresh_camera();
    // The field chart takes the scene's chart type, field count and ratio.
    void update_chart_settings();
    // Charts the selected node glyph (with nothing selected, the camera in
    // front of the output or the output itself); the same node again hides
    // the chart. Wrong selections are reported and change nothing.
    void chart_selected();
    // The chart follows the view's chart node path again, or is hidden when
    // that path no longer leads through this scene's glyphs.
    void restore_chart_path();
    void clear_chart();
    void set_title(const QORString& text);
    void damage();

private:
    QORScene* scene_document() const;
    void build();
    void build_glyphs();
    void destroy_glyphs();
    DWGlyph* make_glyph(CNode* node);

    DWView* view_;
    int frame_;
    bool faded_ = false;
    double fade_ = 1.0;
    bool tile_scene_ = false;
    int columns_ = 1, rows_ = 1, column_ = 0, row_ = 0;
    std::unique_ptr<GlyphGroup> tile_group_;
    std::unique_ptr<DWViewGlyph> view_glyph_;
    std::unique_ptr<DWRenderedImageGlyph> image_;
    std::unique_ptr<DWFieldChartGlyph> chart_;
    std::unique_ptr<DWCameraGlyph> camera_;
    DWGlyph* output_glyph_ = nullptr;
    bool building_ = false;
    bool destroying_ = false;
    // Editors without a glyph of their own to own them are kept until the glyphs go.
    std::vector<std::unique_ptr<DWNodeEditor>> editors_;
    std::vector<std::unique_ptr<DWGlyph>> glyphs_;
    std::unordered_map<const CNode*, DWGlyph*> by_node_;
};
