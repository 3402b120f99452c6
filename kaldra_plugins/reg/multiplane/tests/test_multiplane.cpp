// Layers placed by depth nodes, rendered through the multiplane camera: each
// scene is checked against the same squares painted farthest first, with the
// camera's scale f / (z - D) worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "CDataImage.h"
#include "CDataMultiPlane.h"
#include "CNodeCategory.h"
#include "CNodeDescriptor.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "ClassManager.h"
#include "MultiplaneNodes.h"
#include "MultiplanePlugin.h"
#include "AffineTestSupport.h"
#include "NumericSubColumn.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"

namespace {

// A centred opaque square of half side `half` in scene units, filled where
// pixel centres fall inside its corners projected through the request;
// `tight` narrows the region to the square's pixels, as image sources do.
class SquareSource : public CNode {
    CNODE_DECLARE_CLASS(SquareSource)
public:
    SquareSource() = default;
    explicit SquareSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "square"; }
    CNodeOp* make_op(int) override;
    double half = 1.0;
    unsigned char colour = 0;
    bool tight = false;
    // Drawn as a translucent picture composited over the target, not filled.
    bool picture = false;
    // Tells the consumer it only composites over its target.
    bool over_only = false;
    // Atomic because several workers may evaluate the same node at once. It counts requests with a
    // non-empty region.
    std::atomic<int> requests{0};
};

// Premultiplied RGBA, alpha varying across it, the colour setting red.
QORPixmap* picture_of(unsigned char colour) {
    auto* p = new QORPixmap(7, 5, QORPixmap::RGBA8);
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x) {
            unsigned char* q = p->pixel_address(x, y);
            // Runs from 40 at the first pixel to 40 + 180 + 28 = 248 at the last, so no pixel is
            // fully opaque or fully clear and a wrong compositing order changes the bytes.
            const int a = 40 + 30 * x + 7 * y;
            q[0] = static_cast<unsigned char>(colour * a / 255);
            q[1] = static_cast<unsigned char>((x * 37) % 256 * a / 255);
            q[2] = static_cast<unsigned char>((y * 51) % 256 * a / 255);
            q[3] = static_cast<unsigned char>(a);
        }
    return p;
}

// Pixel (px, py) of a region's pixmap, row 0 at its top, has its centre here.
Vector2 centre_of(const IntRect& r, int px, int py) { return Vector2(r.min_x() + px + 0.5, r.max_y() - py - 0.5); }

// Projects the square in init_data and keeps its corners for generate_data, which must therefore
// run second on the same operation.
class SquareSourceOp : public CNodeOp {
public:
    explicit SquareSourceOp(SquareSource* n) : CNodeOp(n), node_(n) {}
    void init_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        // Returns before the count, which is how a test can tell that a layer was not asked for.
        if (d == nullptr || d->region().is_empty()) return;
        ++node_->requests;
        // Two opposite corners describe the square as long as it stays upright, so the scenes
        // rendered here leave the camera's angle at 0.
        lo_ = project_point(d->transform(), Vector2(-node_->half, -node_->half));
        hi_ = project_point(d->transform(), Vector2(node_->half, node_->half));
        if (node_->tight) {
            // A picture's filter reaches a pixel past its corners.
            const int m = node_->picture ? 1 : 0;
            // Rounded outwards to whole pixels: corners at -7.3 and 7.3 give -8 to 8, and a
            // picture's margin makes that -9 to 9.
            const IntRect extent(IntVector2(int(std::floor(lo_.x)) - m, int(std::floor(lo_.y)) - m),
                                 IntVector2(int(std::ceil(hi_.x)) + m, int(std::ceil(hi_.y)) + m), 0);
            // The intersection keeps the region inside the requested one, which the camera
            // requires before it lets a layer draw onto the frame.
            d->set_region(d->region().intersection(BoundIntRect(extent)));
        }
        // Has to be set during init_data, because the camera reads it in its own init_data to
        // choose between the two ways of drawing.
        d->set_composites_over_target(node_->over_only);
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        QORPixmap* t = d->target_for_region(QORPixmap::RGBA8);
        if (t == nullptr) return;
        // Read now and not remembered from init_data: the camera may have widened the region to
        // whole frame rows in between.
        const IntRect& r = d->region().rect();
        if (node_->picture) {
            const Vector2 o(r.min_x(), r.min_y());
            // Top left, top right, bottom right, bottom left, measured from the region's lower
            // left corner with y upwards.
            const Vector2 corners[4] = {Vector2(lo_.x, hi_.y) - o, hi_ - o, Vector2(hi_.x, lo_.y) - o, lo_ - o};
            std::unique_ptr<QORPixmap> picture(picture_of(node_->colour));
            PixmapDGImage source(picture.get());
            d->draw_image_affine(source, corners, t);
            return;
        }
        for (int py = 0; py < r.height(); ++py)
            for (int px = 0; px < r.width(); ++px) {
                const Vector2 c = centre_of(r, px, py);
                // Pixels outside the square are skipped and not cleared, since the target may be
                // the frame itself with farther layers already in it. The edges count as inside,
                // as they do in reference().
                if (c.x < lo_.x || c.x > hi_.x || c.y < lo_.y || c.y > hi_.y) continue;
                unsigned char* q = t->pixel_address(px, py);
                q[0] = q[1] = q[2] = node_->colour;
                q[3] = 255;
            }
    }

private:
    SquareSource* node_;
    Vector2 lo_, hi_;
};

CNodeOp* SquareSource::make_op(int) { return new SquareSourceOp(this); }

}  // namespace

CNODE_DEFINE_CLASS_COMMON(SquareSource, "CNode", -1, "Square", 30, false, 0, 1, 100, &make_test_node<SquareSource>)

namespace {

void install() {
    // The initialiser of the static runs on the first call, so every test can call install()
    // whatever order the tests run in.
    static const bool done = [] {
        register_categories(true);
        CDataImage::info();
        multiplane_plugin_start_up();
        return true;
    }();
    (void)done;
}

// One square of a scene: its depth, half its side in scene units, and the grey level that
// identifies it in the result.
struct Layer {
    double depth;
    double half;
    unsigned char colour;
};

// A square source under a depth node per layer, each feeding the camera.
void add_layers(CNodeGraph& g, CNodeMPCamera* camera, const std::vector<Layer>& layers, bool tight = false,
                bool over_only = false, bool picture = false) {
    // Connects in list order, which reference() depends on to break ties between equal depths.
    for (const Layer& l : layers) {
        auto* source = new SquareSource();
        // The channels must exist before the connections below can use them.
        source->create_channels();
        source->half = l.half;
        source->colour = l.colour;
        source->tight = tight;
        source->over_only = over_only;
        source->picture = picture;
        g.add_node(source);
        auto* depth = add_node<CNodeDepth>(g);
        set_value(depth->depth_track(), l.depth);
        g.connect(source->output_channel(0), depth->input_channel(0), false);
        g.connect(depth->output_channel(0), camera->input_channel(0), false);
    }
}

// Covers -24 to 24 on both axes, with the scene's origin in the middle.
const IntRect kRegion(IntVector2(-24, -24), 48, 48);

// The request is set on the result data before prepare(), which works from it, and generate()
// follows. The image is taken out so that it outlives the evaluation; the result is null when
// there is no image.
std::unique_ptr<QORPixmap> render(CNode* node) {
    CNodeEvaluation e(100, node, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return nullptr;
    d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(kRegion));
    e.prepare();
    e.generate(nullptr);
    return std::unique_ptr<QORPixmap>(d->take_image());
}

// The squares painted farthest first (earlier connection first at equal depth),
// those at or in front of the camera plane left out; 0 is the transparent background.
std::vector<int> reference(const std::vector<Layer>& layers, double camera_depth, double lens_degrees, double east,
                           double north) {
    // Degrees times pi / 360 is half the lens angle in radians. A lens of 90 gives f = 360, and a
    // lens of 60 gives about 623.5.
    const double f = 720.0 / (2.0 * std::tan(lens_degrees * 3.141592653589793 / 360.0));
    std::vector<size_t> order;
    for (size_t i = 0; i < layers.size(); ++i) order.push_back(i);
    // Stable, so that at equal depths the earlier connection is painted first and the later one
    // covers it.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return layers[a].depth > layers[b].depth; });
    std::vector<int> out(static_cast<size_t>(kRegion.width() * kRegion.height()), 0);
    for (size_t i : order) {
        const Layer& l = layers[i];
        if (l.depth <= camera_depth) continue;
        // With the default camera a layer at 360 gets 360 / 720 = 0.5, so a half side of 24
        // reaches 12 pixels from the centre.
        const double s = f / (l.depth - camera_depth);
        for (int py = 0; py < kRegion.height(); ++py)
            for (int px = 0; px < kRegion.width(); ++px) {
                const Vector2 c = centre_of(kRegion, px, py);
                // The pan is subtracted before scaling, so 10 units east shift a layer at scale 1
                // by 10 pixels to the left but one at scale 0.5 by just 5.
                if (c.x < s * (-l.half - east) || c.x > s * (l.half - east) || c.y < s * (-l.half - north) ||
                    c.y > s * (l.half - north))
                    continue;
                // Adding 1000 keeps a painted square of colour 0 apart from the transparent
                // background.
                out[static_cast<size_t>(py * kRegion.width() + px)] = 1000 + l.colour;
            }
    }
    return out;
}

std::vector<int> pixels(const QORPixmap* p) {
    std::vector<int> out(static_cast<size_t>(kRegion.width() * kRegion.height()), 0);
    // A missing image counts as an empty frame, so a scene without layers may yield either.
    if (p == nullptr) return out;
    for (int py = 0; py < kRegion.height(); ++py)
        for (int px = 0; px < kRegion.width(); ++px) {
            const unsigned char* q = p->pixel_address(px, py);
            if (q[3] != 0) out[static_cast<size_t>(py * kRegion.width() + px)] = 1000 + q[0];
        }
    return out;
}

// Each scene runs under four setups: regions as large as the frame or narrowed to the square, and
// layers in buffers of their own or drawn onto the frame. The pixels must not depend on the setup.
TEST(Multiplane, LayersRenderFarthestFirstThroughTheCamera) {
    install();
    // The scene one unit behind the camera plane has scale 360 / 1 = 360, so a half side of 0.02
    // still reaches 7.2 pixels from the centre.
    struct Case {
        const char* what;
        double camera_depth, lens_degrees, east, north;
        std::vector<Layer> layers;  // in connection order
    } cases[] = {
        {"default camera, one layer at its own size", -360, 90, 0, 0, {{0, 8, 10}}},
        {"the far layer at half size under the near one", -360, 90, 0, 0, {{0, 4, 10}, {360, 24, 20}}},
        {"nearer than true size: twice as large", -360, 90, 0, 0, {{-180, 5, 30}}},
        {"equal depths: the later connection on top", -360, 90, 0, 0, {{0, 6, 10}, {0, 10, 20}, {0, 3, 30}}},
        {"connected out of depth order", -360, 90, 0, 0, {{-180, 2, 10}, {360, 30, 20}, {0, 8, 30}}},
        {"at the camera plane: not drawn; one unit behind: huge", -360, 90, 0, 0,
         {{-360, 20, 10}, {-359, 0.02, 20}}},
        {"east and north move nearer layers farther", -360, 90, 10, -6, {{0, 4, 10}, {360, 20, 20}}},
        {"a narrow lens enlarges", -200, 60, 0, 0, {{200, 8, 10}, {800, 12, 20}}},
        {"the far layer partly outside the frame, the near one wholly", -360, 90, 40, 0,
         {{360, 20, 20}, {0, 4, 10}}},
        {"no layers", -360, 90, 0, 0, {}},
    };
    // Layers filling the frame's region, then layers narrowed to their squares
    // (the farthest then starts a frame larger than itself).
    // Each with buffers of their own, and drawn straight onto the frame.
    for (const bool over_only : {false, true}) for (const bool tight : {false, true}) for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(tight ? "tight regions" : "frame-sized regions");
        SCOPED_TRACE(over_only ? "onto the frame" : "own buffers");
        CNodeGraph g;
        g.stop_type_checking();
        auto* camera = add_node<CNodeMPCamera>(g);
        set_value(camera->depth_track(), c.camera_depth);
        // The track stores the negated viewing angle, while reference() takes it positive.
        set_value(camera->lens_angle_track(), -c.lens_degrees);
        set_value(camera->east_track(), c.east);
        set_value(camera->north_track(), c.north);
        add_layers(g, camera, c.layers, tight, over_only);
        // Twice: the order set by the first frame's sort must not leak into the second.
        for (int pass = 0; pass < 2; ++pass) {
            std::unique_ptr<QORPixmap> out = render(camera);
            EXPECT_EQ(pixels(out.get()), reference(c.layers, c.camera_depth, c.lens_degrees, c.east, c.north))
                << "pass " << pass;
        }
    }
}

// Translucent pictures, scaled and placed off the pixel grid, give the same
// bytes drawn straight onto the frame as through buffers of their own.
TEST(Multiplane, LayersDrawnOntoTheFrameMatchOwnBuffers) {
    install();
    const struct {
        const char* what;
        double east, north;
        std::vector<Layer> layers;
    } cases[] = {
        {"one layer", 0, 0, {{0, 7.3, 10}}},
        {"overlapping, out of depth order", 1.7, -2.2, {{-90, 6.1, 10}, {360, 19.4, 20}, {45, 9.6, 30}}},
        {"equal depths", 0, 0, {{0, 6.5, 10}, {0, 11.2, 20}}},
        {"partly outside the frame", 20.5, 3.3, {{360, 30.2, 20}, {-120, 5.2, 10}}},
        {"one at the camera plane", 0, 0, {{-360, 4, 10}, {0, 8, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Indexed by over_only: 0 for layers with their own buffers, 1 for layers drawn onto the
        // frame.
        std::vector<unsigned char> bytes[2];
        for (const bool over_only : {false, true}) {
            CNodeGraph g;
            g.stop_type_checking();
            auto* camera = add_node<CNodeMPCamera>(g);
            set_value(camera->east_track(), c.east);
            set_value(camera->north_track(), c.north);
            // Narrowed regions give the layers different extents, so widening them to frame rows
            // is exercised too.
            add_layers(g, camera, c.layers, true, over_only, true);
            std::unique_ptr<QORPixmap> out = render(camera);
            ASSERT_NE(out, nullptr);
            // Compares the raw bytes and not the reduced values of pixels(), because the blended
            // alpha and colours are what could differ.
            bytes[over_only].assign(out->data(), out->data() + out->data_size());
        }
        EXPECT_EQ(bytes[0], bytes[1]);
        // Guards against two blank frames passing as equal.
        EXPECT_NE(bytes[0], std::vector<unsigned char>(bytes[0].size(), 0));
    }
}

// Follows the effect of a refused request up to the source, in one graph whose depth value changes
// between two renders.
TEST(Multiplane, ALayerAtOrInFrontOfTheCameraIsNotRequested) {
    install();
    CNodeGraph g;
    g.stop_type_checking();
    auto* camera = add_node<CNodeMPCamera>(g);
    auto* source = new SquareSource();
    source->create_channels();
    g.add_node(source);
    auto* depth = add_node<CNodeDepth>(g);
    // In front of the default camera plane at -360, so CNodeDepthOp leaves its input's request
    // empty.
    set_value(depth->depth_track(), -400);
    g.connect(source->output_channel(0), depth->input_channel(0), false);
    g.connect(depth->output_channel(0), camera->input_channel(0), false);
    render(camera);
    EXPECT_EQ(source->requests, 0);
    set_value(depth->depth_track(), 0);
    render(camera);
    // The count was 0 before, so 1 means that the second frame asked once.
    EXPECT_EQ(source->requests, 1);
}

TEST(Multiplane, CameraGeometry) {
    install();
    CNodeMPCamera camera;
    // 720 / (2 tan 45) = 360, and adding the default depth of -360 puts the true size depth at 0.
    EXPECT_NEAR(camera.focal_distance_at(1), 360.0, 1e-9);
    EXPECT_NEAR(camera.true_size_depth_at(1), 0.0, 1e-9);
    const struct {
        double stored_lens, f;
    } lenses[] = {{-1, 41251.9}, {-179, 3.1417}};
    // The ends of the lens range: 360 / tan(0.5 degrees) is about 41251.9 and 360 / tan(89.5
    // degrees) about 3.1417.
    for (const auto& l : lenses) {
        set_value(camera.lens_angle_track(), l.stored_lens);
        EXPECT_NEAR(camera.focal_distance_at(1), l.f, 0.05) << l.stored_lens;
    }
    // A quarter turn: a point east of the axis comes out north of it.
    set_value(camera.lens_angle_track(), -90);
    // With f + D = 0 a point at z = 0 has w = 1, so (10, 0) turns into (0, 10) without any scaling
    // to hide an error in the rotation.
    set_value(camera.angle_track(), 90);
    const Vector2 p = project_point(camera.camera_transform_at(1), Vector2(10, 0));
    EXPECT_NEAR(p.x, 0.0, 1e-9);
    EXPECT_NEAR(p.y, 10.0, 1e-9);
    CNodeDepth depth;
    set_value(depth.depth_track(), 42);
    EXPECT_DOUBLE_EQ(depth.layer_transform_at(1).at(2, 3), 42.0);
    EXPECT_DOUBLE_EQ(depth.depth(1), 42.0);
}

TEST(Multiplane, DescriptorsTracksAndData) {
    install();
    // The channel types mirror each other: the depth node turns type 100 into 103, and the camera
    // turns 103 back into 100.
    const struct {
        CNodeDescriptor* d;
        const char* name;
        const char* menu;
        int in, out;
    } nodes[] = {{CNodeDepth::node_descriptor(), "CNodeDepth", "Depth", 100, 103},
                 {CNodeMPCamera::node_descriptor(), "CNodeMPCamera", "Multiplane Camera", 103, 100}};
    for (const auto& n : nodes) {
        ASSERT_NE(n.d, nullptr) << n.name;
        // The lookup by name must yield the very descriptor the class holds, not an equal one.
        EXPECT_EQ(ClassManager::instance()->inq_descriptor(n.name), n.d);
        EXPECT_EQ(n.d->menu_name(), QORString(n.menu));
        EXPECT_EQ(n.d->base_name(), QORString("DWNode"));
        EXPECT_EQ(n.d->category(), 10);
        EXPECT_EQ(n.d->input_type(0), n.in);
        EXPECT_EQ(n.d->output_type(0), n.out);
    }
    CNodeMPCamera camera;
    const struct {
        int number;
        const char* name;
        double lo, hi, initial;
    } tracks[] = {{1, "Depth", -1e10, 1e10, -360}, {2, "Lens Angle", -179, -1, -90}, {4, "E/W", -1e10, 1e10, 0},
                  {5, "N/S", -1e10, 1e10, 0},      {6, "Angle", -1e10, 1e10, 0}};
    for (const auto& t : tracks) {
        auto* track = dynamic_cast<NumericSubColumn*>(camera.get_sub_column(t.number));
        ASSERT_NE(track, nullptr) << t.name;
        EXPECT_EQ(QORString(*track->name()), QORString(t.name));
        EXPECT_EQ(track->minimum().value(0), t.lo) << t.name;
        EXPECT_EQ(track->maximum().value(0), t.hi) << t.name;
        EXPECT_EQ(track->default_value(0), t.initial) << t.name;
    }
    // The number older scenes used must stay free on a new camera.
    EXPECT_EQ(camera.get_sub_column(3), nullptr);
    EXPECT_TRUE(camera.accepts_input_connection(0));
    EXPECT_TRUE(camera.is_camera());

    // Layers behind the camera plane only; the sort keeps equal depths in order.
    CDataMultiPlane data;
    // The camera depth has to be set before the layers are added, since add_layer tests against it
    // at that moment.
    data.set_camera_depth(-10);
    CDataImage a, b, c;
    // Exactly on the plane and refused, which leaves the depths 5, 7 and 5 for the sort.
    data.add_layer(&a, -10, nullptr);
    data.add_layer(&a, 5, nullptr);
    data.add_layer(&b, 7, nullptr);
    data.add_layer(&c, 5, nullptr);
    data.sort_layers();
    ASSERT_EQ(data.layers().size(), 3u);
    EXPECT_EQ(data.layers()[0].data, &b);
    // Of the two layers at depth 5, a was added before c and must stay ahead of it.
    EXPECT_EQ(data.layers()[1].data, &a);
    EXPECT_EQ(data.layers()[2].data, &c);
    // Goes through the type number, so it also proves that the plug-in's start-up made the record
    // of type 103.
    std::unique_ptr<CData> made(create_data(103));
    EXPECT_NE(dynamic_cast<CDataMultiPlane*>(made.get()), nullptr);
}

// One frame rendered by several workers at once, each with its own
// evaluation of the same graph, equals the frame rendered alone.
TEST(MultiplaneThreads, OneFrameOnSeveralWorkers) {
    install();
    // Two layers share depth 0, so a worker that lost the connection order would show it.
    const std::vector<Layer> layers = {{-180, 2, 10}, {360, 30, 20}, {0, 8, 30}, {0, 5, 40}};
    CNodeGraph g;
    g.stop_type_checking();
    auto* camera = add_node<CNodeMPCamera>(g);
    set_value(camera->east_track(), 3);
    add_layers(g, camera, layers);
    const std::vector<int> alone = pixels(render(camera).get());
    // The single render is checked first; a later mismatch then points at the concurrent
    // evaluations and not at the scene.
    ASSERT_EQ(alone, reference(layers, -360, 90, 3, 0));
    constexpr int kWorkers = 4;
    // Sized before the threads start, so a worker writes to an element of its own and the outer
    // vector does not move.
    std::vector<std::vector<int>> got(kWorkers);
    std::vector<std::thread> workers;
    // Starts at 1 because this thread does the work of worker 0 below, alongside the others.
    for (int w = 1; w < kWorkers; ++w)
        workers.emplace_back([&, w] { got[static_cast<size_t>(w)] = pixels(render(camera).get()); });
    got[0] = pixels(render(camera).get());
    // Joined before the results are read, and before the graph the workers use goes out of scope.
    for (std::thread& t : workers) t.join();
    for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(got[static_cast<size_t>(w)], alone) << "worker " << w;
}

}  // namespace
