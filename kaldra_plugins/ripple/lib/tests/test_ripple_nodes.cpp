// The ripple nodes in a graph: registration and default tracks, the input
// request at the oversampled scale with its margin (capped for extreme
// tracks), the output area, a disabled node passing its input through, and
// each node's output against its map rendered directly on the same input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeWarpOp.h"
#include "IntRect.h"
#include "NumericSubColumn.h"
#include "QORPixmap.h"
#include "Rectangle.h"
#include "RippleLibrary.h"
#include "RippleMap.h"
#include "RippleNodes.h"
#include "WarpRenderer.h"

namespace {

// The pattern's pixel at raster (x, y): every pixel differs from its neighbours.
void pattern_at(int x, int y, unsigned char* q) {
    // The casts wrap modulo 256, so negative coordinates work too: (-1, 2) gives -7 + 6 = -1,
    // stored as 255, then 2 and 255. The alpha of 255 lets a test tell a pattern pixel from one
    // left empty by its alpha alone.
    q[0] = static_cast<unsigned char>(x * 7 + y * 3);
    q[1] = static_cast<unsigned char>(y);
    q[2] = static_cast<unsigned char>(x);
    q[3] = 255;
}

// A pattern over the raster rectangle r (rows from the top).
QORPixmap* pattern(const IntRect& r) {
    // The caller owns the returned pixmap.
    auto* p = new QORPixmap(r.width(), r.height(), QORPixmap::RGBA8);
    for (int row = 0; row < r.height(); ++row) {
        // Row 0 is the top row while y grows upwards, hence the flip: with max_y 20 and 40 rows,
        // row 0 holds y = 19 and row 39 holds y = -20.
        for (int col = 0; col < r.width(); ++col) pattern_at(r.min_x() + col, r.max_y() - 1 - row, p->row(row) + 4 * col);
    }
    return p;
}

// Draws the pattern over what it is asked for, within its extent when it has one.
class PatternSource : public CNode {
    CNODE_DECLARE_CLASS(PatternSource)
public:
    PatternSource() = default;
    explicit PatternSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "pattern"; }
    CNodeOp* make_op(int) override;
    bool limited = false;
    IntRect extent;
    Matrix44 asked_matrix;
    IntRect asked_region;
};

// Stands in for the node upstream of the warp: it notes on the node what it was asked for, then
// supplies pattern pixels whose values depend only on their raster position. A test can therefore
// predict each pixel, whatever rectangle the warp requests.
class PatternSourceOp : public CNodeOp {
public:
    explicit PatternSourceOp(PatternSource* node) : CNodeOp(node), source_(node) {}
    void init_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr) return;
        // The matrix and region are noted before the extent narrows the region, so the tests see
        // the warp's request and not what the source could supply.
        source_->asked_matrix = d->transform();
        source_->asked_region = d->region().rect();
        if (source_->limited) d->set_region_and_opacity(d->region().intersection(BoundIntRect(source_->extent)), true);
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        // With an empty region, as when the request misses the extent, no image is set.
        if (d != nullptr && !d->region().is_empty()) d->set_image(pattern(d->region().rect()));
    }

private:
    PatternSource* source_;
};

CNodeOp* PatternSource::make_op(int) { return new PatternSourceOp(this); }

CNode* make_pattern(CNodeGraph*, unsigned char* result) {
    // Chain passes a null result, so the pointer is tested before it is written.
    if (result != nullptr) *result = 0;
    return new PatternSource;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(PatternSource, "CNode", -1, "Pattern", 30, false, 0, 1, 100, &make_pattern)

namespace {

// Makes a node from its descriptor; the cast yields null when the type is not a warp. The caller
// takes the pointer, either into a unique_ptr or into a Chain's graph.
CNodeWarp* new_node(CNodeDescriptor* type) {
    unsigned char result = 1;
    return dynamic_cast<CNodeWarp*>(type->make_node(nullptr, &result));
}

// Sets the value a track has without keys. The ASSERT leaves only this helper when the column is
// not numeric, and the calling test carries on.
void set_track_default(CNode* node, int id, double v) {
    auto* t = dynamic_cast<NumericSubColumn*>(dynamic_cast<DWNode*>(node)->get_sub_column(id));
    ASSERT_NE(t, nullptr);
    t->set_defaults(Vector(1, v));
}

// What one evaluation leaves behind. If the result is not image data, the fields keep their
// defaults: no image and has_region false.
struct Outcome {
    std::unique_ptr<QORPixmap> image;
    IntRect region;
    bool has_region = false;
};

// source -> warp node, the node asked for the region with the render mode.
struct Chain {
    explicit Chain(CNodeWarp* warp) : node(warp) {
        source = static_cast<PatternSource*>(PatternSource::node_descriptor()->make_node(nullptr, nullptr));
        g.add_node(source);
        g.add_node(node);
        g.connect(source->output_channel(0), node->input_channel(0), false);
        g.set_output_node(node);
    }
    // Evaluates the node once; mode 0 filters and mode 1 takes the nearest pixel. The transform
    // and region must be on the result data before prepare() and generate() work from them. Taking
    // the image out at the end lets it outlive the evaluation, which is destroyed on return.
    Outcome run(int mode, const IntRect& asked, const Matrix44& m = Matrix44()) {
        CNodeEvaluation e(kDataImage, node, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        Outcome r;
        if (d == nullptr) return r;
        d->set_transform(1, false, false, mode, m, BoundIntRect(asked));
        e.prepare();
        e.generate(nullptr);
        r.has_region = !d->region().is_empty();
        r.region = d->region().rect();
        r.image.reset(d->take_image());
        return r;
    }
    CNodeGraph g;
    PatternSource* source;
    CNodeWarp* node;
};

TEST(RippleNodes, RegisteredTypesAndTheirTracks) {
    ripple_plugin_start_up();
    const struct {
        CNodeDescriptor* type;
        const char* name;
        const char* menu;
        const char* base;
        // The radial node is a warp but not a CNodeRipple, so the cast to CNodeRipple must fail
        // for it.
        bool is_ripple;
        const char* second;
    } cases[] = {
        {CNodeRipple1D::node_descriptor(), "CNodeRipple1D", "Wave Ripple", "CNodeRipple", true, "Angle"},
        {CNodeRipple2D::node_descriptor(), "CNodeRipple2D", "Grid Ripple", "CNodeRipple", true, "Angle"},
        {CNodeRippleRadial::node_descriptor(), "CNodeRippleRadial", "Radial Ripple", "CNodeWarp", false, "Phase"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.type, nullptr) << c.name;
        EXPECT_STREQ(c.type->menu_name().c_str(), c.menu);
        EXPECT_EQ(c.type->category(), 20) << c.name;
        std::unique_ptr<CNodeWarp> n(new_node(c.type));
        ASSERT_NE(n, nullptr) << c.name;
        EXPECT_STREQ(n->class_name(), c.name);
        EXPECT_EQ(dynamic_cast<CNodeRipple*>(n.get()) != nullptr, c.is_ripple) << c.name;
        // Column 2 is the one whose name differs: "Phase" on the radial node, "Angle" on the other
        // two. The map still reports its default through angle().
        const QORString* second = n->get_sub_column(2)->name();
        ASSERT_NE(second, nullptr) << c.name;
        EXPECT_STREQ(second->c_str(), c.second) << c.name;
        // The defaults of a new node.
        auto* r = dynamic_cast<RippleMap*>(n->make_warp_map(1));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->spacing(), 60.0);
        EXPECT_EQ(r->angle(), 0.0);
        EXPECT_EQ(r->intensity(), 1.0);
        EXPECT_EQ(r->centre().x, 0.0);
        EXPECT_EQ(r->centre().y, 0.0);
        // make_warp_map() hands its map to the caller, who has to delete it.
        delete r;
    }
    // These two base classes must be findable by name in the class manager as well.
    for (const char* abstract : {"CNodeRipple", "CNodeWarp"}) {
        ClassDescriptor* d = ClassManager::instance()->inq_descriptor(abstract);
        ASSERT_NE(d, nullptr) << abstract;
    }
}

TEST(RippleNodes, TrackValuesAreHeldToTheirLimits) {
    ripple_plugin_start_up();
    std::unique_ptr<CNodeRipple> n(dynamic_cast<CNodeRipple*>(new_node(CNodeRipple1D::node_descriptor())));
    ASSERT_NE(n, nullptr);
    // Finite values are clamped to the nearest limit: a spacing of -5 reads back as 0.06 and an
    // intensity of 1e300 as 1e10. NaN has no nearest limit, so the spacing falls back to its
    // default of 60.
    const struct {
        int track;
        double set, want;
    } cases[] = {{1, 0.01, 0.06}, {1, -5.0, 0.06}, {1, std::nan(""), 60.0}, {3, 0.0, 1e-9}, {3, 1e300, 1e10}};
    for (const auto& c : cases) {
        set_track_default(n.get(), c.track, c.set);
        EXPECT_EQ(c.track == 1 ? n->spacing_at(1) : n->intensity_at(1), c.want) << c.track << " " << c.set;
    }
}

TEST(CNodeWarpOp, InputAskedAtTheOversampledScaleWithTheMargin) {
    ripple_plugin_start_up();
    const IntRect asked(20, -20, -20, 20);
    // A margin of 0 means that no literal is expected; the margin computed from the map is used
    // for the request either way. Nearest mode keeps scale 1 whatever the intensity, while
    // filtering asks for a larger input.
    const struct {
        int mode;
        double intensity;
        double scale;
        int margin;
    } cases[] = {
        {0, 2.0, 2.0, 0},  // the folding wave asks for 1000, held to 2; its margin is checked below
        {0, 1.0, 1.0 / 0.567, 0},
        {1, 2.0, 1.0, 0},
        {1, 1.0, 1.0, 9},
    };
    for (const auto& c : cases) {
        Chain ch(new_node(CNodeRipple1D::node_descriptor()));
        set_track_default(ch.node, 3, c.intensity);
        Outcome r = ch.run(c.mode, asked);
        const double sx = ch.source->asked_matrix.at(0, 0);
        EXPECT_NEAR(sx, c.scale, 0.01) << c.mode << " " << c.intensity;
        EXPECT_NEAR(ch.source->asked_matrix.at(1, 1), sx, 1e-12);
        // The request: the scaled output rectangle grown by the map's bound.
        RippleMap1D map(60.0, 0.0, c.intensity, Vector2(0, 0));
        Matrix44 s;
        // The map gets the scale the source was asked at before its bound is read, so the margin
        // is in pixels of the request and not of the output.
        s.set_scale(Vector2(sx, sx));
        map.set_transform(s);
        const int margin = static_cast<int>(std::ceil(map.max_displacement()));
        if (c.margin != 0) {
            EXPECT_EQ(margin, c.margin);
        }
        // For intensity 1 filtered, sx is about 1.764, so the edges at 20 * 1.764 = 35.3 round out
        // to 36 before the margin is added. For intensity 1 nearest, the 40-pixel square grows by
        // 9 on each side to 58.
        IntRect want = IntRect::enclosing(QORRectangle(Vector2(-20 * sx, -20 * sx), Vector2(20 * sx, 20 * sx)));
        want.inflate(margin);
        EXPECT_EQ(ch.source->asked_region, want) << c.mode << " " << c.intensity;
        ASSERT_TRUE(r.has_region);
        // The input request grows by the margin but the result does not, and its image stays 40
        // wide even when the input was oversampled.
        EXPECT_EQ(r.region, asked) << "never more than asked";
        ASSERT_NE(r.image, nullptr);
        EXPECT_EQ(r.image->width(), 40);
    }
}

TEST(CNodeWarpOp, ExtremeTracksKeepTheRequestBounded) {
    ripple_plugin_start_up();
    const struct {
        int track;
        double value;
    } cases[] = {{3, 1e10}, {1, 1e10}};
    // A huge intensity and a huge spacing would each push the displacement bound far out. In
    // nearest mode the scale is 1, so the 4-pixel output plus kMaxMargin on both sides is the most
    // that may be requested, and an image must still come back.
    for (const auto& c : cases) {
        Chain ch(new_node(CNodeRipple2D::node_descriptor()));
        set_track_default(ch.node, c.track, c.value);
        Outcome r = ch.run(1, IntRect(2, -2, -2, 2));
        const IntRect& a = ch.source->asked_region;
        EXPECT_LE(a.width(), 4 + 2 * CNodeWarpOp::kMaxMargin) << c.track;
        EXPECT_LE(a.height(), 4 + 2 * CNodeWarpOp::kMaxMargin) << c.track;
        ASSERT_NE(r.image, nullptr) << c.track;
        EXPECT_EQ(r.image->width(), 4);
    }
}

TEST(CNodeWarpOp, OutputAreaIsTheInputsGrownByTheMargin) {
    ripple_plugin_start_up();
    Chain ch(new_node(CNodeRipple1D::node_descriptor()));
    // The source covers only 10 by 10 pixels of the 80 by 80 asked for. Default tracks in nearest
    // mode give a margin of 9, so the output reaches 5 + 9 = 14 from the centre on each side.
    ch.source->limited = true;
    ch.source->extent = IntRect(5, -5, -5, 5);
    Outcome r = ch.run(1, IntRect(40, -40, -40, 40));
    ASSERT_TRUE(r.has_region);
    EXPECT_EQ(r.region, IntRect(14, -14, -14, 14)) << "margin 9 about the input's area";
}

TEST(CNodeWarpOp, DisabledNodePassesItsInputThrough) {
    ripple_plugin_start_up();
    for (int mode : {0, 1}) {
        Chain ch(new_node(CNodeRippleRadial::node_descriptor()));
        // Disabled, the node must request exactly the asked rectangle at scale 1, in filtered mode
        // too, with neither margin nor oversampling. The output then equals the pattern byte for
        // byte.
        ch.node->set_disabled(true);
        const IntRect asked(6, -6, -6, 6);
        Outcome r = ch.run(mode, asked);
        EXPECT_EQ(ch.source->asked_region, asked) << mode;
        EXPECT_EQ(ch.source->asked_matrix.at(0, 0), 1.0) << mode;
        ASSERT_NE(r.image, nullptr);
        std::unique_ptr<QORPixmap> want(pattern(asked));
        EXPECT_EQ(std::memcmp(r.image->data(), want->data(), want->data_size()), 0) << mode;
    }
}

TEST(CNodeWarpOp, EachNodeRendersItsMapOnItsInput) {
    ripple_plugin_start_up();
    // The rectangle is 32 by 48, so exchanging width and height would show.
    const IntRect asked(16, -16, -24, 24);
    Matrix33 turn;
    turn.set_rotation_about(0.3, Vector2(0, 0));
    // The view turns by 0.3 radians and halves the size. The scale is uniform, so the order of the
    // two factors makes no difference.
    const Matrix44 view = multiply(Matrix44(turn), [] {
        Matrix44 s;
        s.set_scale(Vector2(0.5, 0.5));
        return s;
    }());
    for (CNodeDescriptor* type :
         {CNodeRipple1D::node_descriptor(), CNodeRipple2D::node_descriptor(), CNodeRippleRadial::node_descriptor()}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(type->menu_name().c_str()) + (mode == 0 ? " filtered" : " nearest"));
            Chain ch(new_node(type));
            set_track_default(ch.node, 1, 20.0);  // a few waves across the frame
            Outcome r = ch.run(mode, asked, view);
            ASSERT_NE(r.image, nullptr);
            ASSERT_EQ(r.region, asked);
            // The same input rendered directly through the node's own map.
            std::unique_ptr<WarpMap> map(ch.node->make_warp_map(1));
            const IntRect& in = ch.source->asked_region;
            // Recovers the oversampling from the request: the view's first element is 0.5 *
            // cos(0.3), and dividing it out leaves the factor, 1 for nearest.
            const double ovs = ch.source->asked_matrix.at(0, 0) / 0.5 / std::cos(0.3);
            // The pixmap's own coordinates start at zero, so the map's transform is shifted by the
            // corner of the requested input.
            Matrix33 t;
            t.set_translation(Vector2(-in.min_x(), -in.min_y()));
            map->set_transform(multiply(Matrix44(t), ch.source->asked_matrix));
            std::unique_ptr<QORPixmap> source(pattern(in));
            // The output rectangle in the same shifted coordinates: with an oversampling of 2 and
            // an input starting at -60, an edge at 24 falls at 48 + 60 = 108.
            const QORRectangle area(Vector2(asked.min_x() * ovs - in.min_x(), asked.min_y() * ovs - in.min_y()),
                                    Vector2(asked.max_x() * ovs - in.min_x(), asked.max_y() * ovs - in.min_y()));
            std::unique_ptr<QORPixmap> want(
                WarpRenderer(*map, area, asked.width(), asked.height(), mode == 0, ovs).render(*source, nullptr));
            ASSERT_NE(want, nullptr);
            EXPECT_EQ(std::memcmp(r.image->data(), want->data(), want->data_size()), 0);
            // A filtered pixel blends several input pixels, so only nearest mode can be checked
            // against single pattern pixels.
            if (mode != 1) continue;
            // Nearest: each pixel is the input's pixel under its mapped centre.
            map->set_transform(view);
            int moved = 0;
            for (int row = 0; row < asked.height(); ++row) {
                for (int col = 0; col < asked.width(); ++col) {
                    Vector2 p;
                    // Samples at pixel centres: with max_y 16, row 0 is sampled at y = 15.5, which
                    // lies in the pattern's pixel 15.
                    map->map_point(p, Vector2(asked.min_x() + col + 0.5, asked.max_y() - row - 0.5), nullptr);
                    unsigned char expect[4];
                    pattern_at(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), expect);
                    // The upper bounds are exclusive because a point exactly on max_x or max_y
                    // floors to a pixel beyond the input. Points outside must come out with alpha
                    // 0.
                    const bool inside = p.x >= in.min_x() && p.x < in.max_x() && p.y >= in.min_y() && p.y < in.max_y();
                    const unsigned char* got = r.image->row(row) + 4 * col;
                    if (inside) {
                        ASSERT_EQ(std::memcmp(got, expect, 4), 0) << col << "," << row;
                    } else {
                        ASSERT_EQ(got[3], 0) << col << "," << row;
                    }
                    // Counts the pixels read from somewhere other than their own position. Without
                    // this, a map that moved nothing would pass the comparisons above.
                    moved += std::floor(p.x) != asked.min_x() + col || std::floor(p.y) != asked.max_y() - row - 1;
                }
            }
            EXPECT_GT(moved, 0) << "the ripple displaces pixels";
        }
    }
}

}  // namespace

namespace {

// Each render builds its own map and tables: renders on several threads at
// once give what one render alone gives.
TEST(RippleNodeThreads, ConcurrentRendersMatchOneRender) {
    // Start-up and the descriptor lookups are done on this thread, before the others start.
    ripple_plugin_start_up();
    CNodeDescriptor* types[] = {CNodeRipple1D::node_descriptor(), CNodeRipple2D::node_descriptor(),
                                CNodeRippleRadial::node_descriptor()};
    const IntRect asked(12, -12, -12, 12);
    // Each call builds its own graph, and k alone decides the setup: k = 4 gives the grid ripple,
    // filtered, with track 1 at 16 and track 3 at 0.75.
    auto render = [&](int k) {
        Chain ch(new_node(types[k % 3]));
        set_track_default(ch.node, 1, 15.0 + k % 3);
        set_track_default(ch.node, 3, 0.5 + 0.25 * (k % 3));
        Outcome r = ch.run(k % 2, asked);
        std::vector<unsigned char> bytes;
        if (r.image != nullptr) bytes.assign(r.image->data(), r.image->data() + r.image->data_size());
        return bytes;
    };
    // Six renders pair each of the three types with both modes exactly once.
    constexpr int kRenders = 6;
    // Both vectors have their full size before the threads start, so each thread writes its own
    // element and nothing is reallocated meanwhile.
    std::vector<std::vector<unsigned char>> want(kRenders), got(kRenders);
    for (int k = 0; k < kRenders; ++k) want[static_cast<size_t>(k)] = render(k);
    std::vector<std::thread> threads;
    // k is captured by value because the loop goes on changing it; got and render are shared by
    // reference until the joins below.
    for (int k = 0; k < kRenders; ++k) threads.emplace_back([&, k] { got[static_cast<size_t>(k)] = render(k); });
    for (auto& t : threads) t.join();
    for (int k = 0; k < kRenders; ++k) {
        // A failed render yields an empty vector, and two empty ones would compare equal, so
        // emptiness is checked separately.
        EXPECT_FALSE(want[static_cast<size_t>(k)].empty()) << k;
        EXPECT_EQ(got[static_cast<size_t>(k)], want[static_cast<size_t>(k)]) << k;
    }
}

}  // namespace
