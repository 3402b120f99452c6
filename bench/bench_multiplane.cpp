// Depth and perspective frames beside pixman. Ten 1920x1080 layers at
// scattered depths rendered through the multiplane camera (sort, per-layer
// request and bilinear draw, OVER farthest first) beside the same ten layers
// scaled by pixman with bilinear affine OVERs; and a 2048x2048 image tilted
// strongly by a perspective node, the node's whole frame and its resample
// alone, beside pixman's bilinear projective transform on the same homography.
// Ratios relative to pixman are printed (below 1 is faster).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CDataImage.h"
#include "CNodeRasterImage.h"
#include "CNodeCategory.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeTiltOp.h"
#include "MultiplaneNodes.h"
#include "MultiplanePlugin.h"
#include "NumericSubColumn.h"
#include "TiltNodes.h"
#include "TiltPlugin.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "ObjectProvider.h"
#include "RenderCommand.h"
#include "Settings.h"
#include "SceneBuilder.h"
#include "TempFolder.h"
#include "XSheet.h"
#include "bench_support.h"

namespace {

constexpr int kLayerW = 1920, kLayerH = 1080, kLayers = 10;
constexpr int kTiltSide = 2048;
// The depths are deliberately out of order, so the layers arrive unsorted and a sort has work to
// do. Entry i belongs to the layer made with seed i * 17 in each scene, and the pixman peer reads
// the same table for its scales and its drawing order. The list needs exactly kLayers entries; a
// shorter one would fill up with zeros.
constexpr double kLayerDepths[kLayers] = {0, 840, 120, 600, 40, 360, 960, 240, 720, 480};

// Each field holds seconds per iteration, and 0 means that the benchmark did not run. The ratios
// are printed from the destructor of the one global object, so they come out at program exit,
// after the benchmarks have stored their times. A pair is left out when a filter excluded one of
// its sides. With 0.030 s for the camera and 0.060 s for pixman the first line ends in 0.50x.
struct Times {
    double multiplane = 0, raster_levels = 0, pixman_layers = 0, perspective = 0, resample = 0, pixman_tilt = 0;
    ~Times() {
        if (multiplane > 0 && pixman_layers > 0)
            std::printf("\nMultiplane 10 layers 1920x1080 relative to pixman bilinear OVERs: %.2fx\n",
                        multiplane / pixman_layers);
        if (raster_levels > 0 && pixman_layers > 0)
            std::printf("Multiplane 10 raster levels 1920x1080 relative to pixman bilinear OVERs: %.2fx\n",
                        raster_levels / pixman_layers);
        if (perspective > 0 && resample > 0 && pixman_tilt > 0)
            std::printf("Perspective 2048x2048 tilt relative to pixman projective bilinear: frame %.2fx, "
                        "resample %.2fx\n",
                        perspective / pixman_tilt, resample / pixman_tilt);
        std::fflush(stdout);
    }
};
Times times;

// Runs the body once per iteration and stores the mean thread_seconds() cost in *slot. The library
// may call a benchmark function several times with growing iteration counts, and each call
// overwrites the slot, so the last run is the one the ratios use.
template <class Body>
void timed(benchmark::State& state, double* slot, Body body) {
    const double start = thread_seconds();
    for (auto _ : state) {
        body();
        // Makes the compiler treat memory as read and changed here, so the pixels a body writes
        // cannot be dropped as unused.
        benchmark::ClobberMemory();
    }
    // The guard avoids a division by zero when no iteration ran; the slot then keeps its earlier
    // value.
    if (state.iterations() > 0) *slot = (thread_seconds() - start) / double(state.iterations());
}

// Premultiplied RGBA with transparent and opaque bands; `seed` varies the layers.
QORPixmap* pattern(int w, int h, int seed) {
    // The caller owns the returned pixmap; both callers of this function put it into a unique_ptr.
    auto* p = new QORPixmap(w, h, QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* q = p->pixel_address(x, y);
            // Cells of 97 by 61 pixels cycle through four bands: 0 is transparent, 1 opaque, 2 and
            // 3 have varying alpha. With seed 0 the pixel (100, 0) gives 1 + 0 + 0 = 1, an opaque
            // one. Layer seeds step by 17, which is 1 modulo 4, so each layer shifts the bands by
            // one and OVER meets every mixture.
            const int band = (x / 97 + y / 61 + seed) % 4;
            const int a = band == 0 ? 0 : band == 1 ? 255 : (x * 3 + y * 5 + seed) & 255;
            // Multiplying by alpha before dividing by 255 keeps each colour at or below its alpha,
            // as premultiplied data must be: alpha 128 with full colour 255 gives 128, and alpha 0
            // gives 0.
            q[0] = static_cast<unsigned char>(a * ((x * 7 + seed) & 255) / 255);
            q[1] = static_cast<unsigned char>(a * ((y * 3) & 255) / 255);
            q[2] = static_cast<unsigned char>(a * ((x + y) & 255) / 255);
            q[3] = static_cast<unsigned char>(a);
        }
    return p;
}

// An image centred on the scene's origin, one unit a pixel, drawn through the
// request's placement by the pixel engine's affine draw.
class BenchImageSource : public CNode {
    CNODE_DECLARE_CLASS(BenchImageSource)
public:
    BenchImageSource() = default;
    explicit BenchImageSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "image"; }
    CNodeOp* make_op(int) override;
    // Has to be set before the node is rendered, because the op reads its size and pixels
    // directly.
    std::unique_ptr<QORPixmap> image;
    // When false, the image's lower-left corner lies on the origin instead of its centre.
    bool centred = true;
};

// Works in two steps: init_data cuts the requested region down to where the image lands, then
// generate_data draws into that region. Both project the corners afresh from the data's transform,
// so neither depends on what the other left in corner_.
class BenchImageSourceOp : public CNodeOp {
public:
    explicit BenchImageSourceOp(BenchImageSource* n) : CNodeOp(n), node_(n) {}
    void init_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        corners(*d);
        QORRectangle r(corner_[0], corner_[1], corner_[2], corner_[3]);
        // The bilinear filter reaches a pixel past the corners.
        const IntRect extent(
            IntVector2(static_cast<int>(std::floor(r.min_x())) - 1, static_cast<int>(std::floor(r.min_y())) - 1),
            IntVector2(static_cast<int>(std::ceil(r.max_x())) + 1, static_cast<int>(std::ceil(r.max_y())) + 1), 0);
        d->set_region(d->region().intersection(BoundIntRect(extent)));
        // Only composited over its target, inside the region.
        d->set_composites_over_target(true);
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        corners(*d);
        // The region may have been narrowed by init_data, so the corners are made relative to its
        // lower-left pixel, where the target begins. A corner at x = 10.5 in a region starting at
        // 4 becomes 6.5.
        const IntRect& r = d->region().rect();
        Vector2 local[4];
        for (int i = 0; i < 4; ++i) local[i] = corner_[i] - Vector2(r.min_x(), r.min_y());
        PixmapDGImage source(node_->image.get());
        d->draw_image_affine(source, local, d->target_for_region(QORPixmap::RGBA8));
    }

private:
    // Top-left, top-right, bottom-right, bottom-left in output pixels, y up.
    void corners(const CDataImage& d) {
        const double w = node_->image->width(), h = node_->image->height();
        const double x0 = node_->centred ? -w / 2 : 0, y0 = node_->centred ? -h / 2 : 0;
        // For a centred 1920x1080 image these are (-960, 540), (960, 540), (960, -540) and (-960,
        // -540). The order has to stay as it is, since the affine draw matches the corners to the
        // image by index.
        const Vector2 scene[4] = {{x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}, {x0, y0}};
        for (int i = 0; i < 4; ++i) corner_[i] = project_point(d.transform(), scene[i]);
    }
    BenchImageSource* node_;
    Vector2 corner_[4];
};

CNodeOp* BenchImageSource::make_op(int) { return new BenchImageSourceOp(this); }

// Factory handed to the class descriptor. It ignores the graph, so whoever asks for the node has
// to add it to one, as add_node does.
template <class T>
CNode* make_bench_node(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(BenchImageSource, "CNode", -1, "Bench Image", 30, false, 0, 1, 100,
                          &make_bench_node<BenchImageSource>)

namespace {

// The static initialiser makes the registration run once per process, however many scenes are
// built. Each scene's constructor calls this before it makes a node, since the node classes of the
// plug-ins are looked up through their descriptors.
void install() {
    static const bool done = [] {
        register_categories(true);
        CDataImage::info();
        multiplane_plugin_start_up();
        perspective_plugin_start_up();
        return true;
    }();
    (void)done;
}

// Makes the node through its class descriptor and adds it to the graph itself, having passed no
// graph to the factory. The static_cast relies on the descriptor of T producing a T.
template <class T>
T* add_node(CNodeGraph& g) {
    unsigned char result = 1;
    auto* n = static_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
    g.add_node(n);
    return n;
}

// Sets a one-component default instead of a key, so the value does not depend on a frame. A null
// track is skipped.
void set_value(NumericSubColumn* track, double v) {
    if (track != nullptr) track->set_defaults(Vector(1, v));
}

// One full evaluation of a node. The placement and region are put on the result data first,
// because prepare() and generate() work from that request. The image is then taken out of the data
// so that it outlives the evaluation. The result is null when the node does not produce image
// data.
std::unique_ptr<QORPixmap> render(CNode* node, const Matrix44& placement, const IntRect& region) {
    CNodeEvaluation e(100, node, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return nullptr;
    d->set_transform(1, false, false, 0, placement, BoundIntRect(region));
    e.prepare();
    e.generate(nullptr);
    return std::unique_ptr<QORPixmap>(d->take_image());
}

// Lower-left corner at (-960, -540), which puts the frame's centre on the origin, where the layer
// images are centred too.
const IntRect kFrame(IntVector2(-kLayerW / 2, -kLayerH / 2), kLayerW, kLayerH);

struct LayerScene {
    CNodeGraph g;
    CNodeMPCamera* camera = nullptr;
    std::vector<QORPixmap*> images;
    LayerScene() {
        install();
        g.stop_type_checking();
        camera = add_node<CNodeMPCamera>(g);
        for (int i = 0; i < kLayers; ++i) {
            // This node is made with plain new and not through its descriptor, so its channels
            // have to be created by hand before output_channel(0) is used below.
            auto* source = new BenchImageSource();
            source->create_channels();
            source->image.reset(pattern(kLayerW, kLayerH, i * 17));
            // Borrowed pointers: the sources own the pixmaps, and the pixman peer reads them
            // through this list.
            images.push_back(source->image.get());
            g.add_node(source);
            auto* depth = add_node<CNodeDepth>(g);
            set_value(depth->depth_track(), kLayerDepths[i]);
            g.connect(source->output_channel(0), depth->input_channel(0), false);
            // Every layer goes into the same camera input, in the order of kLayerDepths, which is
            // not the order of depth.
            g.connect(depth->output_channel(0), camera->input_channel(0), false);
        }
    }
};

// The same ten pictures as raster levels read from files (each level drawn
// from its mipmap, as a scene's levels are), under depth nodes into the camera.
struct RasterLevelScene {
    // Declared before the scene so that it is destroyed after it: the files stay in place for as
    // long as the scene may read them.
    TempFolder dir;
    QORScene scene;
    CNodeMPCamera* camera = nullptr;
    RasterLevelScene() {
        install();
        render_command_start_up();
        // A cache that holds the ten levels and their mipmaps, as a scene of this
        // size is set up to run; the default 32 MB re-reads every file each frame.
        defaults_set_entry("*.SystemCacheSize", "1024");
        // Has to follow the setting above, which it picks up, and to come before the levels are
        // made.
        ObjectProvider::reread_budget();
        scene.graph()->stop_type_checking();
        scene.xsheet()->adopt_frame_count(1);
        SceneBuilder build(scene);
        camera = build.node<CNodeMPCamera>();
        for (int i = 0; i < kLayers && camera != nullptr; ++i) {
            const std::string file = dir.file("layer" + std::to_string(i) + ".tif");
            std::unique_ptr<QORPixmap> picture(pattern(kLayerW, kLayerH, i * 17));
            // The level below reads its pixels from this file, so a failed write ends the
            // construction.
            if (!picture->write_file(file.c_str(), 0, 0.0, 0)) return;
            CNode* level = build.raster_level({file});
            auto* depth = build.node<CNodeDepth>();
            if (level == nullptr || depth == nullptr) return;
            set_value(depth->depth_track(), kLayerDepths[i]);
            build.connect(level, depth);
            build.connect(depth, camera);
        }
    }
};

void BM_MultiplaneTenRasterLevels(benchmark::State& state) {
    // A static scene is built on the first call only and kept for later calls, so writing the
    // files stays out of the timing. Being static, it can also be used by the lambda without a
    // capture.
    static RasterLevelScene scene;
    if (scene.camera == nullptr) {
        state.SkipWithError("scene not made");
        return;
    }
    timed(state, &times.raster_levels, [] { benchmark::DoNotOptimize(render(scene.camera, Matrix44(), kFrame)); });
    // Counts layer pixels, 20,736,000 per iteration. The cast comes first so that the whole
    // product is 64 bits wide; an int would overflow from the 104th iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayers * kLayerW * kLayerH);
}
BENCHMARK(BM_MultiplaneTenRasterLevels)->Unit(benchmark::kMillisecond);

void BM_MultiplaneTenLayers(benchmark::State& state) {
    static LayerScene scene;
    timed(state, &times.multiplane, [] { benchmark::DoNotOptimize(render(scene.camera, Matrix44(), kFrame)); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayers * kLayerW * kLayerH);
}
BENCHMARK(BM_MultiplaneTenLayers)->Unit(benchmark::kMillisecond);

void BM_PixmanTenLayers(benchmark::State& state) {
    // Supplies the pixels and the camera's values only; this graph is not rendered here.
    static LayerScene scene;
    std::vector<pixman_image_t*> src;
    std::vector<int> order(kLayers);
    for (int i = 0; i < kLayers; ++i) {
        order[size_t(i)] = i;
        // The format names a 32-bit word from its high end, which on a little-endian machine is
        // the byte order R, G, B, A that pattern() writes. Pixman borrows the pixels without
        // copying, so the scene has to outlive these images.
        src.push_back(pixman_image_create_bits(PIXMAN_a8b8g8r8, kLayerW, kLayerH,
                                               reinterpret_cast<uint32_t*>(scene.images[size_t(i)]->data()),
                                               kLayerW * 4));
        // Destination to source: the camera's scale f / (z - D) about the frame's centre.
        const double s = scene.camera->focal_distance_at(1) / (kLayerDepths[i] - scene.camera->depth_at(1));
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        // Each call adds its step after the ones before: move the centre to the origin, scale by 1
        // / s, move back. With s = 0.5 the destination x = 0 goes to -960, then -1920, then -960,
        // which lies outside the source and reads as transparent, while x = 960 stays where it is.
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-kLayerW / 2.0),
                                   pixman_double_to_fixed(-kLayerH / 2.0));
        pixman_transform_scale(&t, nullptr, pixman_double_to_fixed(1 / s), pixman_double_to_fixed(1 / s));
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(kLayerW / 2.0),
                                   pixman_double_to_fixed(kLayerH / 2.0));
        pixman_image_set_transform(src.back(), &t);
        pixman_image_set_filter(src.back(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    // Descending depth: layer 6 at 960 is drawn first, then layer 1 at 840, and layer 0 at depth 0
    // last. OVER depends on order, so another order would give another picture than the camera's.
    std::stable_sort(order.begin(), order.end(), [](int a, int b) { return kLayerDepths[a] > kLayerDepths[b]; });
    // A new transparent destination each frame, as the camera hands back a new frame.
    timed(state, &times.pixman_layers, [&] {
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, kLayerW, kLayerH, nullptr, kLayerW * 4);
        for (int i : order)
            pixman_image_composite32(PIXMAN_OP_OVER, src[size_t(i)], nullptr, dst, 0, 0, 0, 0, 0, 0, kLayerW, kLayerH);
        benchmark::DoNotOptimize(pixman_image_get_data(dst));
        // Releasing the frame is part of the timing, as it is for the camera, whose returned image
        // is destroyed at the end of each body.
        pixman_image_unref(dst);
    });
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayers * kLayerW * kLayerH);
    // Frees the image headers alone; the pixels belong to the scene.
    for (pixman_image_t* p : src) pixman_image_unref(p);
}
BENCHMARK(BM_PixmanTenLayers)->Unit(benchmark::kMillisecond);

// The image's pixels are 1/2048 of a unit (so the unit projection distance
// tilts it strongly) and the output shows 2048 pixels a unit.
struct TiltScene {
    CNodeGraph g;
    BenchImageSource* source = nullptr;
    CNodePerspective* node = nullptr;
    Matrix44 placement;
    IntRect frame{IntVector2(-kTiltSide / 2, -kTiltSide / 2), kTiltSide, kTiltSide};
    TiltScene() {
        install();
        g.stop_type_checking();
        source = new BenchImageSource();
        source->create_channels();
        source->image.reset(pattern(kTiltSide, kTiltSide, 5));
        g.add_node(source);
        node = add_node<CNodePerspective>(g);
        g.connect(source->output_channel(0), node->input_channel(0), false);
        // The node's scale of 1/2048 and the placement's scale of 2048 cancel, so without the
        // angles the image would fill the frame pixel for pixel.
        const double unit = 1.0 / kTiltSide;
        set_value(node->x_scale_track(), unit);
        set_value(node->y_scale_track(), unit);
        set_value(node->x_angle_track(), 40);
        set_value(node->y_angle_track(), -25);
        set_value(node->angle_track(), 10);
        placement.set_scale(Vector2(kTiltSide, kTiltSide));
    }
    // Input pixel (centres at integers, y up) to output pixel of the frame.
    Matrix33 pixel_map() const {
        const Matrix33 h = plane_homography(multiply(placement, node->transform_at(1)));
        // Moves pixel indices to positions about the centre: 0 becomes -1023.5 and 2047 becomes
        // 1023.5. The matrix named out does the reverse, so an untilted image maps each pixel to
        // itself.
        const Matrix33 in(1, 0, -kTiltSide / 2.0 + 0.5, 0, 1, -kTiltSide / 2.0 + 0.5, 0, 0, 1);
        const Matrix33 out(1, 0, kTiltSide / 2.0 - 0.5, 0, 1, kTiltSide / 2.0 - 0.5, 0, 0, 1);
        // Applied from right to left: in, then the homography, then out.
        return multiply(multiply(out, h), in);
    }
};

void BM_PerspectiveFrame(benchmark::State& state) {
    static TiltScene scene;
    timed(state, &times.perspective,
          [] { benchmark::DoNotOptimize(render(scene.node, scene.placement, scene.frame)); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiltSide * kTiltSide);
}
BENCHMARK(BM_PerspectiveFrame)->Unit(benchmark::kMillisecond);

void BM_PerspectiveResample(benchmark::State& state) {
    static TiltScene scene;
    QORPixmap out(kTiltSide, kTiltSide, QORPixmap::RGBA8);
    // Worked out once before the timing, so only the resample is measured and not the graph that
    // yields the map.
    const Matrix33 r = scene.pixel_map();
    timed(state, &times.resample, [&] {
        // The buffer is reused, so the last frame has to be cleared wherever the tilted image does
        // not reach. The clearing counts towards the time.
        std::memset(out.data(), 0, out.data_size());
        PixmapDGImage source(scene.source->image.get());
        PixmapDGImage destination(&out);
        destination.set_flag(true);
        source.drawTransformed(r, destination.bitmap());
    });
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiltSide * kTiltSide);
}
BENCHMARK(BM_PerspectiveResample)->Unit(benchmark::kMillisecond);

void BM_PixmanProjective(benchmark::State& state) {
    static TiltScene scene;
    std::vector<uint32_t> out(size_t(kTiltSide) * kTiltSide);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, kTiltSide, kTiltSide, out.data(), kTiltSide * 4);
    pixman_image_t* src = pixman_image_create_bits(
        PIXMAN_a8b8g8r8, kTiltSide, kTiltSide, reinterpret_cast<uint32_t*>(scene.source->image->data()), kTiltSide * 4);
    // The same map between rows counted from the top: flip, invert, flip.
    Matrix33 back = scene.pixel_map();
    // Pixman asks for the map from destination to source, while pixel_map() goes from source to
    // destination.
    back.invert();
    // Its own inverse, since 2048 - (2048 - y) = y, which is why the same matrix serves on both
    // sides of the product below.
    const Matrix33 flip(1, 0, 0, 0, -1, kTiltSide, 0, 0, 1);
    const Matrix33 m = multiply(multiply(flip, back), flip);
    pixman_transform_t t;
    // Dividing by the last element changes nothing in the map, as a homography is defined up to a
    // factor, but makes that element exactly 1 and so suits the entries to pixman's 16.16 fixed
    // point.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.matrix[i][j] = pixman_double_to_fixed(m.at(i, j) / m.at(2, 2));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    timed(state, &times.pixman_tilt, [&] {
        // SRC replaces every destination pixel, with transparent ones outside the source, so no
        // clearing is needed between frames.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kTiltSide, kTiltSide);
    });
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiltSide * kTiltSide);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanProjective)->Unit(benchmark::kMillisecond);

}  // namespace
