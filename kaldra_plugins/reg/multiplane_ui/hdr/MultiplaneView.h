// The model behind the multiplane window: which camera it shows, the frame
// and view, the dirty flags its listeners set, and the rebuild of the diagram's
// glyphs (camera, a layer per depth node upstream, translation handles) from
// the graph, which a camera drag holds off.
#pragma once
#include <memory>
#include <vector>

#include "MPWindowGlyphs.h"
#include "Rectangle.h"

class CNode;
class CNodeMPCamera;

// The glyph canvas as the model uses it.
class MultiplaneCanvas {
public:
    virtual ~MultiplaneCanvas() = default;
    // Bounds of everything drawn, in diagram units.
    virtual QORRectangle content_bounds() const = 0;
    virtual void fit_view(const QORRectangle& area) = 0;
    virtual void redraw() = 0;
};

class MultiplaneView {
public:
    MultiplaneView(MultiplaneCanvas& canvas, double aspect);
    ~MultiplaneView();
    MultiplaneView(const MultiplaneView&) = delete;
    MultiplaneView& operator=(const MultiplaneView&) = delete;

    void set_camera(CNodeMPCamera* camera);
    CNodeMPCamera* camera() const { return camera_; }
    // False when the view was already shown: nothing to rebuild.
    bool set_view(int view);
    void recentre();
    void frame_changed(int frame);
    void graph_frames_changed() { exposure_dirty_ = true; }
    void colours_changed() { redraw_dirty_ = true; }

    // Rebuilds when a flag is set, unless a drag or the application holds it;
    // true when it rebuilt.
    bool update(bool application_hold);

    MPDiagram& diagram() { return diagram_; }
    int frame() const { return diagram_.frame; }
    int view() const { return diagram_.view; }
    bool fitted() const { return fitted_; }
    bool dirty() const { return frame_dirty_ || exposure_dirty_ || camera_dirty_ || redraw_dirty_; }
    bool frame_was_dirty() const { return told_frame_; }

    MPCameraGlyph* camera_glyph() const { return camera_glyph_.get(); }
    const std::vector<std::unique_ptr<MPLayerGlyph>>& layers() const { return layers_; }
    const std::vector<std::unique_ptr<MPTranslateGlyph>>& handles() const { return handles_; }

    // The margin round the diagram when the view is fitted.
    static constexpr double kFitMargin = 20.0;

private:
    void rebuild();

    MultiplaneCanvas& canvas_;
    MPDiagram diagram_;
    CNodeMPCamera* camera_ = nullptr;
    bool frame_dirty_ = true, exposure_dirty_ = true, camera_dirty_ = true, redraw_dirty_ = false;
    bool fitted_ = false;
    bool told_frame_ = false;
    std::unique_ptr<MPCameraGlyph> camera_glyph_;
    std::vector<std::unique_ptr<MPLayerGlyph>> layers_;
    std::vector<std::unique_ptr<MPTranslateGlyph>> handles_;
};

// The upstream nodes of a camera, nearest first; the walk does not enter
// another camera's inputs, and visits each node once.
std::vector<CNode*> nodes_feeding(CNodeMPCamera& camera);
