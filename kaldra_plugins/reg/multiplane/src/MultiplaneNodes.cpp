/*
 * Places images at depths and renders them through a perspective camera. A request travels up: the
 * camera operation multiplies in its projection and records its depth, then a depth operation
 * multiplies in its translation and asks its image for the result. On the way back, init_data of
 * the depth operation adds a layer, and init_data of the camera sorts the layers, picks where they
 * are drawn and sets the order of its input. generate_data then composites whatever was not drawn
 * onto the frame directly, relying on the layer order and row pointers that init_data left behind.
 */
#include "MultiplaneNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "CDataImage.h"
#include "CDataMultiPlane.h"
#include "Column.h"
#include "MultiplanePlugin.h"
#include "NumericSubColumn.h"
#include "PixOpImageOps.h"
#include "QORPixmap.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeDepth, multiplane_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeMPCamera, multiplane_plugin_start_up)

namespace {

constexpr double kPi = 3.141592653589793;

NumericSubColumn* numeric(const XSNode& node, int number) {
    return dynamic_cast<NumericSubColumn*>(node.get_sub_column(number));
}

// A node without the track, or with a track of another kind under that number, reads as 0.
double value_of(const XSNode& node, int number, int frame) {
    NumericSubColumn* t = numeric(node, number);
    return t != nullptr ? t->value(0, frame) : 0.0;
}

template <class Track>
Track* ranged(double lo, double hi, double initial) {
    auto* t = new Track();
    t->set_limits(Vector(1, lo), Vector(1, hi));
    t->set_defaults(Vector(1, initial));
    return t;
}

// Layer buffers kept between the frames rendered on this thread: a fresh
// frame-sized buffer is first written through page faults that cost more than
// drawing the layer. Per thread, so no worker ever shares one.
class LayerBuffers {
public:
    ~LayerBuffers() {
        for (const Block& b : idle_) delete[] b.data;
    }
    // A transparent pixmap owning its buffer; null when none can be made.
    QORPixmap* take(int w, int h, uint32_t type) {
        // Made just to learn the byte size of this shape, and deleted before a block is chosen.
        auto* p = new (std::nothrow) QORPixmap(w, h, type);
        if (p == nullptr) return nullptr;
        const size_t bytes = p->data_size();
        delete p;
        // Best fit, with idle_.size() standing for no match. If 200 bytes are needed and the idle
        // blocks hold 100, 400 and 250, the loop settles on 400, then on 250, which leaves the
        // larger block for a larger layer.
        size_t best = idle_.size();
        for (size_t i = 0; i < idle_.size(); ++i)
            if (idle_[i].bytes >= bytes && (best == idle_.size() || idle_[i].bytes < idle_[best].bytes)) best = i;
        if (best == idle_.size()) {
            p = new (std::nothrow) QORPixmap(w, h, type);
        } else {
            p = new (std::nothrow) QORPixmap(w, h, type, idle_[best].data, true);
            // The pixmap owns the block from here, so it must leave the list or it would be freed
            // twice. When no pixmap could be made the block stays listed.
            if (p != nullptr) idle_.erase(idle_.begin() + static_cast<std::ptrdiff_t>(best));
        }
        if (p == nullptr || p->data() == nullptr) {
            delete p;
            return nullptr;
        }
        // A reused block still holds the pixels of an earlier layer, which would show through
        // wherever the producer draws nothing.
        std::memset(p->data(), 0, p->data_size());
        return p;
    }
    // The pixmap's buffer kept for a later frame, the pixmap deleted.
    void give(QORPixmap* p) {
        const size_t bytes = p->data_size();
        // With the list full the buffer is left in the pixmap and goes with it, which bounds what
        // a thread holds on to at 32 blocks.
        unsigned char* data = idle_.size() < kMaxIdle ? p->release_data() : nullptr;
        delete p;
        if (data != nullptr) idle_.push_back({data, bytes});
    }

private:
    struct Block {
        unsigned char* data;
        size_t bytes;
    };
    static constexpr size_t kMaxIdle = 32;
    std::vector<Block> idle_;
};

LayerBuffers& layer_buffers() {
    thread_local LayerBuffers buffers;
    return buffers;
}

// The frame started from its farthest layer: the layer's rows copied in at the
// offset (rows down from the frame's top) and only the pixels it leaves
// cleared, so the frame is written once. False, nothing made, unless both are
// tightly packed RGBA of one depth.
bool start_frame_from(CDataImage& frame, const QORPixmap& layer, const IntVector2& offset) {
    const IntRect& r = frame.region().rect();
    const int w = r.max_x() - r.min_x(), h = r.max_y() - r.min_y();
    const uint32_t type = frame.sixteen_bit() ? QORPixmap::RGBA16 : QORPixmap::RGBA8;
    const size_t pixel = type == QORPixmap::RGBA16 ? 8 : 4;
    if (w <= 0 || h <= 0 || layer.type() != type || layer.data() == nullptr ||
        layer.bytes_per_row() != size_t(layer.width()) * pixel)
        return false;
    auto* p = new (std::nothrow) QORPixmap(w, h, type);
    if (p == nullptr || p->data() == nullptr || p->bytes_per_row() != size_t(w) * pixel) {
        delete p;
        return false;
    }
    // Clamping to the frame, with the start as the lower bound of the end, gives an empty range
    // and not a reversed one for a layer wholly outside. An offset of -4 rows with a layer 10 rows
    // high gives r0 = 0 and r1 = 6, and frame row 0 reads layer row 4.
    const int64_t r0 = std::clamp<int64_t>(offset.y, 0, h), r1 = std::clamp<int64_t>(int64_t(offset.y) + layer.height(), r0, h);
    const int64_t c0 = std::clamp<int64_t>(offset.x, 0, w), c1 = std::clamp<int64_t>(int64_t(offset.x) + layer.width(), c0, w);
    const size_t row_bytes = size_t(w) * pixel;
    for (int64_t y = 0; y < h; ++y) {
        unsigned char* row = p->row(int(y));
        if (y < r0 || y >= r1 || c1 == c0) {
            std::memset(row, 0, row_bytes);
            continue;
        }
        // A covered row is written in three parts: clear, copy, clear. For a 16 pixel wide RGBA8
        // layer at x offset 16 in a frame 48 wide, these are 64 bytes each.
        std::memset(row, 0, size_t(c0) * pixel);
        std::memcpy(row + size_t(c0) * pixel, layer.row(int(y - offset.y)) + size_t(c0 - offset.x) * pixel,
                    size_t(c1 - c0) * pixel);
        std::memset(row + size_t(c1) * pixel, 0, size_t(w - c1) * pixel);
    }
    frame.set_image(p);
    return true;
}

// Each layer given a reused, cleared buffer: its producer finds a transparent target.
void give_layers_buffers(std::vector<MultiPlaneLayer>& layers) {
    for (MultiPlaneLayer& l : layers) {
        auto* d = dynamic_cast<CDataImage*>(l.data);
        // Data that already has an image keeps it, and an empty region needs no buffer.
        if (d == nullptr || d->image() != nullptr || d->region().is_empty()) continue;
        const IntRect& r = d->region().rect();
        const int w = r.max_x() - r.min_x(), h = r.max_y() - r.min_y();
        if (w <= 0 || h <= 0) continue;
        d->set_image(layer_buffers().take(w, h, d->sixteen_bit() ? QORPixmap::RGBA16 : QORPixmap::RGBA8));
    }
}

}  // namespace

// ---- CNodeDepth ----

CNodeDepth::CNodeDepth() {
    auto* depth = ranged<NumericXSubColumn>(-1e10, 1e10, 0.0);
    depth->set_measure_type(2);
    add_sub_column(1, depth, "Depth");
}

CNodeDepth::~CNodeDepth() = default;

CNodeOp* CNodeDepth::make_op(int) { return new (std::nothrow) CNodeDepthOp(this); }
NumericSubColumn* CNodeDepth::depth_track() const { return numeric(*this, 1); }
double CNodeDepth::depth_at(int frame) const { return value_of(*this, 1, frame); }

Matrix44 CNodeDepth::layer_transform_at(int frame) const {
    Matrix44 m;
    m.elem(2, 3) = depth_at(frame);
    return m;
}

// ---- CNodeMPCamera ----

CNodeMPCamera::CNodeMPCamera() {
    // The default depth is -720 / 2 = -360. With the default lens of -90 degrees the focal
    // distance is 360, so a layer at depth 0 shows at its own size.
    auto* depth = ranged<NumericXSubColumn>(-1e10, 1e10, -kMultiplaneFieldWidth / 2);
    depth->set_measure_type(2);
    add_sub_column(1, depth, "Depth");
    add_sub_column(2, ranged<AngleSubColumn>(-179, -1, -90), "Lens Angle");
    // Number 3 is left free because bind_to_owner removes a track stored under it by older scenes.
    add_sub_column(4, ranged<NumericXSubColumn>(-1e10, 1e10, 0), "E/W");
    add_sub_column(5, ranged<NumericYSubColumn>(-1e10, 1e10, 0), "N/S");
    add_sub_column(6, ranged<AngleSubColumn>(-1e10, 1e10, 0), "Angle");
}

CNodeMPCamera::~CNodeMPCamera() = default;

bool CNodeMPCamera::bind_to_owner() {
    if (DWNode::bind_to_owner()) return true;
    // Detached from the column before it is deleted, so that the column keeps no pointer to a
    // deleted track. A true result from the base class returns before this step.
    if (SubColumn* old = get_sub_column(3); old != nullptr && column() != nullptr) {
        column()->remove_sub_column(old);
        delete old;
    }
    return false;
}

CNodeOp* CNodeMPCamera::make_op(int) { return new (std::nothrow) CNodeMPCameraOp(this); }
NumericSubColumn* CNodeMPCamera::depth_track() const { return numeric(*this, 1); }
NumericSubColumn* CNodeMPCamera::lens_angle_track() const { return numeric(*this, 2); }
NumericSubColumn* CNodeMPCamera::east_track() const { return numeric(*this, 4); }
NumericSubColumn* CNodeMPCamera::north_track() const { return numeric(*this, 5); }
NumericSubColumn* CNodeMPCamera::angle_track() const { return numeric(*this, 6); }
double CNodeMPCamera::depth_at(int frame) const { return value_of(*this, 1, frame); }
double CNodeMPCamera::lens_angle_at(int frame) const { return value_of(*this, 2, frame) * kPi / 180.0; }
double CNodeMPCamera::east_at(int frame) const { return value_of(*this, 4, frame); }
double CNodeMPCamera::north_at(int frame) const { return value_of(*this, 5, frame); }
double CNodeMPCamera::angle_at(int frame) const { return value_of(*this, 6, frame) * kPi / 180.0; }

double CNodeMPCamera::focal_distance_at(int frame) const {
    // Half the field width over the tangent of half the viewing angle: at -90 degrees, 360 /
    // tan(45) = 360. The stored angle is negative, hence the sign change, and the track's limits
    // of -179 to -1 stay clear of a zero tangent.
    return kMultiplaneFieldWidth / (2.0 * std::tan(-lens_angle_at(frame) / 2.0));
}

// The factors act on a point from right to left: pan, move back, rotate, project. The projection
// gives w = (z - (f + D)) / f + 1 = (z - D) / f, so a layer is scaled by f / (z - D). With f = 360
// and D = -360, depth 0 gives w = 1, depth 360 gives w = 2 and half size, and depth -180 gives w =
// 0.5 and double size.
Matrix44 CNodeMPCamera::camera_transform_at(int frame) const {
    const double f = focal_distance_at(frame);
    Matrix44 txy, tz, rot, p;
    txy.elem(0, 3) = -east_at(frame);
    txy.elem(1, 3) = -north_at(frame);
    tz.elem(2, 3) = -(f + depth_at(frame));
    const double r = angle_at(frame), c = std::cos(r), s = std::sin(r);
    rot.elem(0, 0) = c;
    rot.elem(0, 1) = -s;
    rot.elem(1, 0) = s;
    rot.elem(1, 1) = c;
    p.elem(3, 2) = 1.0 / f;
    return multiply(multiply(multiply(p, rot), tz), txy);
}

// ---- CNodeDepthOp ----

CNodeDepthOp::~CNodeDepthOp() = default;

void CNodeDepthOp::reset(CNode& node) {
    auto* depth = dynamic_cast<CNodeDepth*>(&node);
    const CData* d = own_data();
    if (depth == nullptr || d == nullptr) return;
    // Both values are taken at the frame of the output data and kept, so the later steps work from
    // one consistent depth.
    depth_ = depth->depth_at(d->frame());
    layer_transform_ = depth->layer_transform_at(d->frame());
}

void CNodeDepthOp::copy_request_data_to_inputs() {
    auto* out = dynamic_cast<CDataMultiPlane*>(own_data());
    CData* in = input(0) != nullptr ? input(0)->data() : nullptr;
    if (out == nullptr) return;
    out->clear_layers();
    if (in == nullptr) return;
    // Emptied before the depth test, so that a refused layer leaves an empty region at the input;
    // init_data recognises it by that and adds nothing.
    in->reset_request();
    // At or in front of the camera plane: nothing to ask for.
    if (!(depth_ > static_cast<double>(out->camera_depth()))) return;
    // The translation goes onto the camera's matrix already in the request, and must be there
    // before the copy below hands the request to the image.
    out->multiply_matrix(layer_transform_);
    out->set_layer_depth(depth_);
    in->copy_request_from(*out);
}

void CNodeDepthOp::disabled_copy_request_data_to_inputs() {
    // Mode 2 still places the layer at its depth; in other modes the base class passes the request
    // up without the translation.
    if (mode() == 2) {
        copy_request_data_to_inputs();
    } else {
        CNodeOp::copy_request_data_to_inputs();
    }
}

void CNodeDepthOp::init_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataMultiPlane*>(own_data());
    auto* in = dynamic_cast<CDataImageBase*>(input(0) != nullptr ? input(0)->data() : nullptr);
    if (out == nullptr) return;
    if (in == nullptr || in->region().is_empty()) {
        // Clears the region along with the layers, so nothing further down takes this output for a
        // picture.
        out->reset_request();
        return;
    }
    // The layer belongs to the operation that feeds the camera: the last of the
    // chain of multiplane outputs below this one.
    CNodeOp* source = this;
    // The camera compares this pointer with the sources of its own connections, so it has to be
    // the operation directly above the camera. The walk ends at the first consumer whose output is
    // not multiplane data, and the hop limit ends it even if the links formed a ring.
    for (int hops = 0; hops < 100000; ++hops) {
        OpInput* parent = source->parent_input();
        CNodeOp* down = parent != nullptr ? parent->consumer() : nullptr;
        if (down == nullptr || down->own_data() == nullptr || down->own_data()->type() != kDataMultiPlane) break;
        source = down;
    }
    out->add_layer(in, depth_, source);
}

// ---- CNodeMPCameraOp ----

CNodeMPCameraOp::~CNodeMPCameraOp() = default;

void CNodeMPCameraOp::reset(CNode& node) {
    auto* camera = dynamic_cast<CNodeMPCamera*>(&node);
    const CData* d = own_data();
    if (camera == nullptr || d == nullptr) return;
    camera_depth_ = camera->depth_at(d->frame());
    camera_transform_ = camera->camera_transform_at(d->frame());
    // Back to the graph's order: the sort of this frame decides again.
    OpInput* in = input(0);
    if (in != nullptr && in->order() != nullptr) {
        // For three connections this is 0, 1, 2.
        IntBuffer identity;
        for (int i = 0; i < in->count(); ++i) identity.append(i);
        in->set_order(identity, false);
    }
}

void CNodeMPCameraOp::copy_request_data_to_inputs() {
    auto* q = dynamic_cast<CDataMultiPlane*>(input(0) != nullptr ? input(0)->data() : nullptr);
    if (q == nullptr || own_data() == nullptr) return;
    q->reset_request();
    // The matrix is multiplied in after this copy, which would otherwise overwrite it. The camera
    // depth is set explicitly because the camera's own data is an image and carries no depths to
    // copy.
    q->copy_request_from(*own_data());
    q->multiply_matrix(camera_transform_);
    q->set_camera_depth(camera_depth_);
}

void CNodeMPCameraOp::init_data(ProgressMonitor*) {
    OpInput* in = input(0);
    auto* q = dynamic_cast<CDataMultiPlane*>(in != nullptr ? in->data() : nullptr);
    if (q == nullptr) return;
    // Must come before the row pointers are recorded: generate_data pairs frame_rows_ with the
    // layers by index.
    q->sort_layers();
    std::vector<MultiPlaneLayer>& layers = q->layers();
    bool all_found = true;
    for (int i = 0; i < in->count(); ++i) {
        // The connection's place in the graph, whatever order is in force.
        const int natural = in->order() != nullptr ? in->order()->at(i) : i;
        bool found = false;
        for (MultiPlaneLayer& l : layers) {
            if (l.source == in->source(i)) {
                l.input_index = natural;
                found = true;
                break;
            }
        }
        // A connection without a layer, such as one in front of the camera plane, clears this
        // flag. The layers then get buffers of their own and the input keeps its order.
        all_found = all_found && found;
    }
    frame_rows_.clear();
    if (!all_found || static_cast<int>(layers.size()) != in->count() || !draw_layers_onto_frame(layers))
        give_layers_buffers(layers);
    if (!all_found || in->count() < 2) return;
    // The layers are sorted farthest first, so they are walked backwards. Depth 360 from
    // connection 1 and depth 0 from connection 0 give the order 0, 1.
    IntBuffer nearest_first;
    for (auto l = layers.rbegin(); l != layers.rend(); ++l) nearest_first.append(l->input_index);
    in->set_order(nearest_first, false);
}

// Works in two passes: the first checks the layers without touching them, so an early false leaves
// them ready for give_layers_buffers; the second hands out the views.
bool CNodeMPCameraOp::draw_layers_onto_frame(std::vector<MultiPlaneLayer>& layers) {
    auto* p = dynamic_cast<CDataImage*>(own_data());
    if (p == nullptr || p->image() != nullptr || p->region().is_empty() || layers.empty()) return false;
    const IntRect& f = p->region().rect();
    // One layer a connection, each its own data: the sources then generate
    // farthest first, each over the ones behind it.
    for (size_t i = 0; i < layers.size(); ++i) {
        auto* d = dynamic_cast<CDataImage*>(layers[i].data);
        if (d == nullptr || !d->composites_over_target() || d->image() != nullptr || d->region().is_empty() ||
            d->sixteen_bit() != p->sixteen_bit())
            return false;
        // The view is carved out of the frame's memory, so a layer reaching past the frame would
        // address rows outside it.
        const IntRect& r = d->region().rect();
        if (r.min_x() < f.min_x() || r.max_x() > f.max_x() || r.min_y() < f.min_y() || r.max_y() > f.max_y() ||
            r.max_y() <= r.min_y())
            return false;
        // Shared data could hold just one view, and a shared source could not be ordered between
        // two depths.
        for (size_t j = 0; j < i; ++j)
            if (layers[j].data == layers[i].data || layers[j].source == layers[i].source) return false;
    }
    const uint32_t type = p->sixteen_bit() ? QORPixmap::RGBA16 : QORPixmap::RGBA8;
    QORPixmap* frame = p->target_for_region(type);
    if (frame == nullptr) return false;
    const int w = f.max_x() - f.min_x();
    for (MultiPlaneLayer& l : layers) {
        auto* d = static_cast<CDataImage*>(l.data);
        const IntRect& r = d->region().rect();
        // A view spans the full frame width so that its rows follow one another in memory, and it
        // does not own them. Row 0 is the top: in a frame from y = -24 to 24, a layer from -8 to 8
        // starts at row 16 and has 16 rows.
        auto* rows = new (std::nothrow) QORPixmap(w, r.max_y() - r.min_y(), type, frame->row(f.max_y() - r.max_y()), false);
        if (rows == nullptr || rows->data() == nullptr) {
            delete rows;
            rows = nullptr;
        } else {
            // The region has to match the view's shape, so its sides move out to the frame's while
            // top and bottom stay.
            d->widen_region_to_rows(
                BoundIntRect(IntRect(IntVector2(f.min_x(), r.min_y()), IntVector2(f.max_x(), r.max_y()), 0)));
        }
        d->set_image(rows);
        // A null keeps the indices in step with the layers when no view could be made;
        // generate_data then treats that layer as one with its own buffer.
        frame_rows_.push_back(rows != nullptr ? rows->data() : nullptr);
    }
    return true;
}

void CNodeMPCameraOp::generate_data(ProgressMonitor* progress) {
    auto* p = dynamic_cast<CDataImage*>(own_data());
    auto* q = dynamic_cast<CDataMultiPlane*>(input(0) != nullptr ? input(0)->data() : nullptr);
    if (p == nullptr || q == nullptr || p->region().is_empty()) return;
    const std::vector<MultiPlaneLayer>& layers = q->layers();
    for (size_t i = 0; i < layers.size(); ++i) {
        const MultiPlaneLayer& l = layers[i];
        auto* d = dynamic_cast<CDataImage*>(l.data);
        // The pointer comparison detects a producer that replaced the view with an image of its
        // own; such a layer still has to be composited below.
        if (i < frame_rows_.size() && d != nullptr && d->image() != nullptr && frame_rows_[i] != nullptr &&
            d->image()->data() == frame_rows_[i]) {
            // Drawn onto the frame already: only the view of its rows goes.
            d->set_image(nullptr);
            continue;
        }
        if (d != nullptr && d->image() != nullptr && !d->in_place() && !d->region().is_empty() &&
            (p->image() != nullptr || d->region() != p->region())) {
            // Laid over the frame (or starting it), its buffer back for the next one.
            const IntVector2 offset(d->region().rect().min_x() - p->region().rect().min_x(),
                                    p->region().rect().max_y() - d->region().rect().max_y());
            if (p->image() != nullptr) {
                // Taken out of the data first, since the buffer list deletes the pixmap and the
                // data must not keep a pointer to it.
                QORPixmap* layer = d->take_image();
                PixOpImageOps::composite(p->image(), layer, offset);
                layer_buffers().give(layer);
            } else if (start_frame_from(*p, *d->image(), offset)) {
                layer_buffers().give(d->take_image());
            } else {
                p->merge_result_from(*l.data, progress);
            }
        } else if (l.data != nullptr) {
            p->merge_result_from(*l.data, progress);
        }
    }
}
