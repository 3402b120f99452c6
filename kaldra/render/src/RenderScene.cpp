/*
 * Makes a frame in two steps: prepare_frame builds an evaluation of the chosen node and gives it
 * the frame number, view and requested bounds; render_prepared generates the pixels, lays them on
 * a background, stamps the result and draws the bars. render_frame runs both in turn. The view is
 * read while preparing, so set_field_view or set_view_from_matrix has to come first. fit_height_
 * is settled in the constructors and steers both of those methods. Image bounds count y upward
 * while pixmap rows count down from the top, and render_prepared converts between the two.
 */
#include "RenderScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CDataImage.h"
#include "CNode.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "DGImage.h"
#include "EvaluationLock.h"
#include "ClassManager.h"
#include "PixOpImageOps.h"
#include "ProgressMonitor.h"
#include "QORCamera.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"
#include "QORScene.h"

QOR_DEFINE_CLASS(RenderScene, "QORObject", 89)

namespace {

// Shapes closer than this count as the same.
constexpr double kAspectTolerance = 0.001;
// A background at least this opaque needs no alpha channel.
constexpr double kOpaqueAlpha = 511.0 / 512.0;

int clamp_count(int n) { return n < 1 ? 1 : n; }
// Needs a count of at least 1, since std::clamp is undefined when its upper bound lies below its
// lower one; clamp_count sees to that. Index 5 of 2 tiles becomes 1.
int clamp_index(int i, int count) { return std::clamp(i, 0, count - 1); }

}  // namespace

// The tile indices are clamped against the counts already clamped. This works because members
// initialise in the order the class declares them, whatever the order of this list, so the counts
// must stay declared above the indices.
RenderScene::RenderScene(QORScene* scene, int width, int height, double pixel_aspect_ratio, int image_mode,
                         int evaluation_flag, int bits_per_sample, int, bool no_letterbox, int tile_columns,
                         int tile_rows, int tile_column, int tile_row)
    : no_letterbox_(no_letterbox),
      scene_(scene),
      width_(width),
      height_(height),
      pixel_aspect_ratio_(pixel_aspect_ratio),
      image_mode_(image_mode),
      evaluation_flag_(evaluation_flag),
      bits_per_sample_(bits_per_sample),
      tile_columns_(clamp_count(tile_columns)),
      tile_rows_(clamp_count(tile_rows)),
      tile_column_(clamp_index(tile_column, tile_columns_)),
      tile_row_(clamp_index(tile_row, tile_rows_)) {
    compute_fit_height();
}

RenderScene::RenderScene(QORIStream& in) : QORObject(in), background_() {
    if (in.error() == 0) {
        QORObject* ob = in.read_object(QORScene::descriptor());
        scene_ = dynamic_cast<QORScene*>(ob);
        // A back reference names an object the stream has handed out before, so it is neither
        // deleted nor owned here. A newly read object that is not a scene has no other holder and
        // would leak.
        if (ob != nullptr && scene_ == nullptr && !in.last_read_was_back_reference()) delete ob;
        owns_scene_ = scene_ != nullptr && !in.last_read_was_back_reference();
    }
    // Read into locals first, so that a failed read leaves the size at 0 x 0, for which
    // prepare_frame gives null.
    int w = 0, h = 0;
    double par = 1.0;
    if (in.error() == 0) in >> w >> h >> par;
    if (in.error() == 0) {
        width_ = w;
        height_ = h;
        pixel_aspect_ratio_ = par;
    }
    compute_fit_height();
}

RenderScene::~RenderScene() {
    // Members are destroyed after this body has run, so without the reset the kept evaluation
    // would outlive the nodes of a scene deleted on the next line.
    last_frame_.reset();
    if (owns_scene_) delete scene_;
}

// The order is that of the reading constructor: scene, width, height, pixel aspect ratio. A change
// to one needs the same change to the other.
void RenderScene::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(scene_);
    out << static_cast<int>(width_) << static_cast<int>(height_) << pixel_aspect_ratio_;
}

double RenderScene::output_aspect_ratio() const {
    return static_cast<double>(width_) / static_cast<double>(height_) * pixel_aspect_ratio_;
}

double RenderScene::camera_aspect_ratio() const {
    const double a = scene_ != nullptr && scene_->camera() != nullptr ? scene_->camera()->aspect_ratio() : 1.0;
    // A damaged cover sheet must not turn the frame's height into a division by zero.
    return std::isfinite(a) && a > 0 ? a : 1.0;
}

// Called from the constructors alone, so a camera ratio changed later leaves fit_height_ as it
// was. With a 4:3 camera, 800 x 480 has the ratio 1.667 and is fitted by height, while 720 x 540
// has 1.333 and is fitted by width.
void RenderScene::compute_fit_height() {
    fit_height_ = !no_letterbox_ && output_aspect_ratio() - camera_aspect_ratio() > kAspectTolerance;
}

void RenderScene::set_field_view() {
    const double field = camera_field_width();
    double sx, sy;
    // One axis is fitted to the camera frame and the other follows through the pixel aspect ratio.
    // 800 x 480 under a 4:3 camera with a field of 720 gives sy = 480 / 540 = 0.889, and the same
    // sx for square pixels.
    if (fit_height_) {
        sy = height_ / (field / camera_aspect_ratio());
        sx = sy / pixel_aspect_ratio_;
    } else {
        sx = width_ / field;
        sy = sx * pixel_aspect_ratio_;
    }
    view_.set_identity();
    view_.elem(0, 0) = sx;
    view_.elem(1, 1) = sy;
    // Puts the scene origin at the middle of the output.
    view_.elem(0, 3) = width_ / 2.0;
    view_.elem(1, 3) = height_ / 2.0;
}

void RenderScene::set_view_from_matrix(const Matrix44& m) {
    const double field = camera_field_width();
    const double a = fit_height_ ? height_ / (field / camera_aspect_ratio()) : width_ / field;
    Matrix44 scale;
    scale.set_scale(Vector2(a, a));
    // The scale is applied after m, so a translation in m is in scene units: at half size a shift
    // of 100 becomes 50 pixels.
    view_ = multiply(scale, m);
}

// Both edges are rounded up by the same formula, so a tile ends exactly where its neighbour
// begins, with no gap or overlap. A width of 10 in 3 columns gives edges at 0, 4, 7 and 10.
BoundIntRect RenderScene::requested_bounds() const {
    const double tw = static_cast<double>(width_) / tile_columns_;
    const double th = static_cast<double>(height_) / tile_rows_;
    const int x0 = static_cast<int>(std::ceil(tw * tile_column_));
    const int x1 = static_cast<int>(std::ceil(tw * (tile_column_ + 1)));
    const int y0 = static_cast<int>(std::ceil(th * tile_row_));
    const int y1 = static_cast<int>(std::ceil(th * (tile_row_ + 1)));
    return BoundIntRect(IntRect(IntVector2(x0, y0), x1 - x0, y1 - y0));
}

QORPixmap* RenderScene::background_frame() const {
    const bool alpha = keep_alpha_ || background_.alpha() < kOpaqueAlpha;
    const bool sixteen = bits_per_sample_ == 16;
    const uint32_t type = alpha ? (sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8)
                                : (sixteen ? QORPixmap::RGB16 : QORPixmap::RGB8);
    auto p = std::make_unique<QORPixmap>(width_, height_, type);
    if (p->data() == nullptr) return nullptr;
    p->set_colour(background_);
    return p.release();
}

// A null result sends render_prepared on to background_frame and composite, so each test here
// guards an assumption of the row loop: three bytes per output pixel, four per image pixel, and no
// clipping.
QORPixmap* RenderScene::background_under(const QORPixmap& image, const IntVector2& at) const {
    if (keep_alpha_ || background_.alpha() < kOpaqueAlpha || bits_per_sample_ == 16) return nullptr;
    const int w = image.width(), h = image.height();
    // The offsets are tested for a negative value before the sizes are compared with the room
    // left. Subtracting from the frame size avoids a sum such as at.x + w that could overflow.
    if (image.type() != QORPixmap::RGBA8 || image.data() == nullptr || at.x < 0 || at.y < 0 || w > width_ - at.x ||
        h > height_ - at.y)
        return nullptr;
    // The background's bytes as filling the frame would make them.
    QORPixmap colour(1, 1, QORPixmap::RGB8);
    if (colour.data() == nullptr) return nullptr;
    colour.set_colour(background_);
    const uint8_t* solid = colour.row(0);
    auto p = std::make_unique<QORPixmap>(width_, height_, QORPixmap::RGB8);
    if (p->data() == nullptr) return nullptr;
    // One full row of the colour, from which fill copies any shorter run.
    std::vector<unsigned char> solid_row(3 * static_cast<size_t>(width_));
    for (int x = 0; x < width_; ++x) std::memcpy(solid_row.data() + 3 * static_cast<size_t>(x), solid, 3);
    auto fill = [&](unsigned char* row, int n) {
        if (n > 0) std::memcpy(row, solid_row.data(), 3 * static_cast<size_t>(n));
    };
    for (int y = 0; y < height_; ++y) {
        unsigned char* row = p->row(y);
        if (y < at.y || y >= at.y + h) {
            fill(row, width_);
            continue;
        }
        // Left margin, image, right margin. A 10-wide image at x 20 in a 72-wide frame leaves 20
        // pixels before it and 42 after, so every byte of the row is written once.
        fill(row, at.x);
        dg_over_solid_row_rgba8_rgb8(row + 3 * static_cast<size_t>(at.x), image.row(y - at.y), w, solid);
        fill(row + 3 * static_cast<size_t>(at.x + w), width_ - at.x - w);
    }
    return p.release();
}

// Zero bytes clear every sample, so in a frame with alpha the bars are transparent as well as
// black.
void RenderScene::letterbox(QORPixmap& p, double camera_aspect) const {
    const double k = output_aspect_ratio();
    const double i = camera_aspect;
    const size_t pixel_bytes = static_cast<size_t>(p.samples_per_pixel()) * p.bits_per_sample() / 8;
    if (k - i > kAspectTolerance) {
        const double picture = height_ * i / pixel_aspect_ratio_;
        // Rounded down, so a part-covered column stays picture, and held to half the width so that
        // the bars cannot cross. 800 x 480 under a 4:3 camera has a picture 640 wide and bars of
        // 80.
        const int bar = std::min(static_cast<int>(std::floor((width_ - picture) / 2)), width_ / 2);
        if (bar <= 0) return;
        const size_t bytes = static_cast<size_t>(bar) * pixel_bytes;
        for (int y = 0; y < p.height(); ++y) {
            unsigned char* row = p.row(y);
            std::memset(row, 0, bytes);
            std::memset(row + static_cast<size_t>(width_ - bar) * pixel_bytes, 0, bytes);
        }
    } else if (k - i < kAspectTolerance) {
        // The height at which this width has the camera's shape: 640 wide at 16:9 with square
        // pixels gives 360, so a 480-high output gets bars of 60.
        const double picture = width_ / i * pixel_aspect_ratio_;
        const int bar = std::min(static_cast<int>(std::floor((height_ - picture) / 2)), height_ / 2);
        if (bar <= 0) return;
        const size_t bytes = static_cast<size_t>(width_) * pixel_bytes;
        for (int y = 0; y < bar; ++y) {
            std::memset(p.row(y), 0, bytes);
            std::memset(p.row(height_ - 1 - y), 0, bytes);
        }
    }
}

RenderScene::PreparedFrame::~PreparedFrame() = default;

QORPixmap* RenderScene::render_frame(int frame, ProgressMonitor* progress, int) {
    std::unique_ptr<PreparedFrame> prepared = prepare_frame(frame);
    QORPixmap* out = prepared != nullptr ? render_prepared(*prepared, progress) : nullptr;
    // Replaced after rendering, so the previous frame's evaluation is still alive while this one
    // generates. A null prepared frame also drops the previous one.
    last_frame_ = std::move(prepared);
    return out;
}

std::unique_ptr<RenderScene::PreparedFrame> RenderScene::prepare_frame(int frame) {
    CNode* node = output_node_;
    if (node == nullptr && scene_ != nullptr && scene_->graph() != nullptr) node = scene_->graph()->output_node();
    if (node == nullptr || width_ < 1 || height_ < 1) return nullptr;

    // Building and preparing read the nodes that a render on the job queue's
    // worker may be generating from.
    EvaluationLockHold hold;
    std::unique_ptr<PreparedFrame> prepared(new PreparedFrame);
    prepared->frame_ = frame;
    // Taken now so that render_prepared, which may run on another thread, need not ask the scene's
    // camera.
    prepared->camera_aspect_ = camera_aspect_ratio();
    prepared->evaluation_ = std::make_unique<CNodeEvaluation>(CDataImage::info()->number(), node, 0);
    CNodeEvaluation& evaluation = *prepared->evaluation_;
    evaluation.set_mode(evaluation_flag_ ? 0 : 2);
    // Points into the evaluation and is valid as long as that lives. A result of another kind
    // leaves it null, and the frame then renders as plain background.
    prepared->data_ = dynamic_cast<CDataImage*>(evaluation.result_data());
    if (prepared->data_ != nullptr) {
        prepared->data_->set_transform(frame, transform_flag_, bits_per_sample_ == 16, image_mode_, view_,
                                       requested_bounds());
        evaluation.prepare();
    }
    return prepared;
}

QORPixmap* RenderScene::render_prepared(PreparedFrame& prepared, ProgressMonitor* progress) {
    if (prepared.rendered_) return nullptr;
    // Set before the work starts, so a cancelled or failed render also uses the frame up.
    prepared.rendered_ = true;
    CDataImage* data = prepared.data_;
    std::unique_ptr<QORPixmap> image;
    BoundIntRect bounds;
    if (data != nullptr) {
        prepared.evaluation_->generate(progress);
        if (progress != nullptr && progress->poll(100)) return nullptr;
        bounds = data->region();
        image.reset(data->take_image());
    }

    QORPixmap* out = nullptr;
    if (image != nullptr && !bounds.is_empty()) {
        const IntRect& r = bounds.rect();
        // Only an image that is exactly the frame can stand for it; any other
        // is placed by its bounds.
        const bool whole = image->width() == width_ && image->height() == height_ && r.min_x() == 0 &&
                           r.min_y() == 0 && r.width() == width_ && r.height() == height_;
        if (whole && !image->has_alpha()) {
            out = image.release();
        } else {
            // Bounds have y upward and the pixmap counts rows from the top: bounds of y 30..35 in
            // a 54-high frame start at row 54 - 35 = 19.
            const IntVector2 at(r.min_x(), height_ - r.max_y());
            out = background_under(*image, at);
            if (out == nullptr) {
                out = background_frame();
                if (out == nullptr) return nullptr;
                PixOpImageOps::composite(out, image.get(), at);
            }
        }
    } else {
        out = background_frame();
        if (out == nullptr) return nullptr;
    }

    const double aspect = prepared.camera_aspect_;
    const double half = camera_field_width() / 2;
    // The origin is the camera frame's lower left corner in scene units, -360, -202.5 for a 16:9
    // camera with a field of 720, whatever the pixel size of the output.
    out->set_origin(Vector2(-half, -half / aspect));
    out->set_dpi_and_aspect(width_ * kSceneUnitsPerInch / camera_field_width(), pixel_aspect_ratio_);
    if (!no_letterbox_) letterbox(*out, aspect);
    return out;
}
