// The scene render driver: turns one frame of a scene into one pixmap of the
// output size, the graph's image placed on a background frame, stamped with
// its resolution and origin and letterboxed where the output's shape differs
// from the camera's.
#pragma once
#include <cstdint>
#include <memory>

#include "IntRect.h"
#include "Matrix.h"
#include "QORColour.h"
#include "QORObject.h"

class CDataImage;
class CNode;
class CNodeEvaluation;
class ProgressMonitor;
class QORPixmap;
class QORScene;

class RenderScene : public QORObject {
    QOR_DECLARE_CLASS(RenderScene)
public:
    // spare is accepted and not used. A false evaluation flag evaluates in mode
    // 2, a true one in mode 0; 16 bits per sample give 16-bit output.
    RenderScene(QORScene* scene, int width, int height, double pixel_aspect_ratio, int image_mode,
                int evaluation_flag, int bits_per_sample, int spare, bool no_letterbox, int tile_columns = 1,
                int tile_rows = 1, int tile_column = 0, int tile_row = 0);
    // The scene, the size and the pixel aspect ratio; the rest as defaults,
    // with a transparent background.
    explicit RenderScene(QORIStream& in);
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;
    ~RenderScene() override;
    void storer(QOROStream& out) const override;

    // The camera frame fills the output: fitted by height when the output is
    // wider than the camera, else by width.
    void set_field_view();
    // The given view of the frame, scaled to the output.
    void set_view_from_matrix(const Matrix44& m);
    // The frame as a new pixmap (the caller's). Null without a node to render
    // (or without an output of at least one pixel), when the progress object
    // asks to stop, or when the frame cannot be allocated; a graph that yields
    // no image gives a background frame.
    QORPixmap* render_frame(int frame, ProgressMonitor* progress, int prepare_flag);

    // render_frame in two halves, for renders run on the job queue's worker.
    class PreparedFrame;
    // The half that reads the scene, on the thread that owns it: the frame's
    // evaluation is built and every node takes what it needs for the frame
    // (drawings, palettes and their blends, tracks, the camera). Null when
    // render_frame would give null before rendering.
    std::unique_ptr<PreparedFrame> prepare_frame(int frame);
    // The other half, on any thread: the pixels are made through the drawing
    // and image providers only. The scene and this driver must not change
    // until it returns. A prepared frame renders once; null the second time.
    QORPixmap* render_prepared(PreparedFrame& prepared, ProgressMonitor* progress);

    void set_keep_alpha(bool keep) { keep_alpha_ = keep; }
    bool keep_alpha() const { return keep_alpha_; }
    void set_background(const QORColour& c) { background_ = c; }
    const QORColour& background() const { return background_; }
    // Null renders the scene graph's output node.
    void set_output_node(CNode* node) { output_node_ = node; }
    CNode* output_node() const { return output_node_; }
    Matrix44* view_transform() { return &view_; }
    const Matrix44& view() const { return view_; }

    QORScene* scene() const { return scene_; }
    int width() const { return width_; }
    int height() const { return height_; }
    double pixel_aspect_ratio() const { return pixel_aspect_ratio_; }
    bool fit_height() const { return fit_height_; }
    bool no_letterbox() const { return no_letterbox_; }
    bool transform_flag() const { return transform_flag_; }
    int image_mode() const { return image_mode_; }
    int evaluation_flag() const { return evaluation_flag_; }
    int bits_per_sample() const { return bits_per_sample_; }
    int tile_columns() const { return tile_columns_; }
    int tile_rows() const { return tile_rows_; }
    int tile_column() const { return tile_column_; }
    int tile_row() const { return tile_row_; }
    // Width over height times the pixel aspect ratio.
    double output_aspect_ratio() const;
    // The scene camera's width over height (1.0 without a usable one).
    double camera_aspect_ratio() const;

private:
    void compute_fit_height();
    BoundIntRect requested_bounds() const;
    // A width x height frame of the background colour; null when it cannot be made.
    QORPixmap* background_frame() const;
    // The frame of the background with the image laid over it at the offset
    // (from the top-left) in one pass, when the frame is 8-bit RGB, the image
    // 8-bit RGBA and wholly inside; null otherwise.
    QORPixmap* background_under(const QORPixmap& image, const IntVector2& at) const;
    // Bars across the parts of the output outside a camera of that shape.
    void letterbox(QORPixmap& p, double camera_aspect) const;

    bool transform_flag_ = true;
    bool keep_alpha_ = false;
    bool no_letterbox_ = false;
    QORScene* scene_ = nullptr;
    // A scene first met in the stream that read this driver is its own.
    bool owns_scene_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool fit_height_ = false;
    double pixel_aspect_ratio_ = 1.0;
    int32_t image_mode_ = 0;
    int32_t evaluation_flag_ = 0;
    int32_t bits_per_sample_ = 8;
    CNode* output_node_ = nullptr;
    Matrix44 view_;
    QORColour background_{0.0, 0.0, 0.0, 1.0, false};
    int32_t tile_columns_ = 1;
    int32_t tile_rows_ = 1;
    int32_t tile_column_ = 0;
    int32_t tile_row_ = 0;
    // The frame render_frame rendered last, kept until the next one has
    // rendered: what the two share (a drawing held over frames, say) stays
    // cached in the providers instead of being dropped and made again.
    std::unique_ptr<PreparedFrame> last_frame_;
};

class RenderScene::PreparedFrame {
public:
    PreparedFrame(const PreparedFrame&) = delete;
    PreparedFrame& operator=(const PreparedFrame&) = delete;
    ~PreparedFrame();
    int frame() const { return frame_; }

private:
    friend class RenderScene;
    PreparedFrame() = default;

    std::unique_ptr<CNodeEvaluation> evaluation_;
    CDataImage* data_ = nullptr;  // the evaluation's result; null when it has none
    double camera_aspect_ = 1.0;
    int frame_ = 0;
    bool rendered_ = false;
};
