// Perspective nodes: their matrix against the shear transform's, and their
// frames against a nearest-sample resample of a patterned source written here.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeCategory.h"
#include "CNodeDescriptor.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeTiltOp.h"
#include "ClassManager.h"
#include "AffineTestSupport.h"
#include "NumericSubColumn.h"
#include "TiltNodes.h"
#include "TiltPlugin.h"
#include "QORPixmap.h"

namespace {

// A W x H image at the scene's origin, pixel (i, j) counted from the bottom
// left; its outer ring is transparent. It renders through the request's
// placement (a scale) by nearest sample and records what it was asked for.
class PatternSource : public CNode {
    CNODE_DECLARE_CLASS(PatternSource)
public:
    PatternSource() = default;
    explicit PatternSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "pattern"; }
    CNodeOp* make_op(int) override;

    static constexpr int W = 40, H = 30;
    // Drawn pixels have i from 1 to 38 and j from 1 to 28, so a sample that strays over the edge
    // shows up as transparent.
    static bool inside(int i, int j) { return i > 0 && j > 0 && i < W - 1 && j < H - 1; }
    // Stays within 1 to 250: pixel (1, 1) gives 21. It is never 0, so a drawn pixel cannot be
    // taken for a cleared one.
    static unsigned char red(int i, int j) { return static_cast<unsigned char>((i * 7 + j * 13) % 250 + 1); }

    // These records live in the node, not in its operator, so that a test can read them after the
    // evaluation that made the operator has ended.
    int requests = 0;
    Matrix44 asked_matrix;
    BoundIntRect asked_region;
    BoundIntRect first_region;
};

class PatternSourceOp : public CNodeOp {
public:
    explicit PatternSourceOp(PatternSource* n) : CNodeOp(n), node_(n) {}
    void init_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        // An empty request is not counted, so a count of 0 means that no pixels were wanted.
        if (d == nullptr || d->region().is_empty()) return;
        // Kept apart from asked_region, which a second request for a reduced input overwrites.
        if (++node_->requests == 1) node_->first_region = d->region();
        node_->asked_matrix = d->transform();
        node_->asked_region = d->region();
        // One factor serves both axes, as the perspective operator asks for uniform scales only.
        scale_ = d->transform().at(0, 0);
        const IntRect extent(IntVector2(0, 0),
                             IntVector2(static_cast<int>(std::ceil(PatternSource::W * scale_)),
                                        static_cast<int>(std::ceil(PatternSource::H * scale_))),
                             0);
        // Trims the request to the image at this scale, 20 x 15 at a scale of 0.5. The perspective
        // operator then measures the shrink against pixels that exist, not against all it asked
        // for.
        d->set_region(d->region().intersection(BoundIntRect(extent)));
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        QORPixmap* t = d->target_for_region(QORPixmap::RGBA8);
        if (t == nullptr) return;
        const IntRect& r = d->region().rect();
        for (int py = 0; py < r.height(); ++py)
            for (int px = 0; px < r.width(); ++px) {
                // Samples at the pixel's centre: at scale 0.5, with a region starting at 0, column
                // 3 reads 3.5 / 0.5 = source column 7.
                const int i = static_cast<int>(std::floor((r.min_x() + px + 0.5) / scale_));
                // Pixmap rows run downwards and j upwards, so row 0 of a region from 0 to 30 reads
                // j = 29 at full size.
                const int j = static_cast<int>(std::floor((r.max_y() - py - 0.5) / scale_));
                if (!PatternSource::inside(i, j)) continue;
                unsigned char* q = t->pixel_address(px, py);
                q[0] = PatternSource::red(i, j);
                // Green and blue carry i and j themselves, so a wrong pixel in a result tells
                // which source pixel was read.
                q[1] = static_cast<unsigned char>(i);
                q[2] = static_cast<unsigned char>(j);
                q[3] = 255;
            }
    }

private:
    PatternSource* node_;
    double scale_ = 1.0;
};

CNodeOp* PatternSource::make_op(int) { return new PatternSourceOp(this); }

}  // namespace

CNODE_DEFINE_CLASS_COMMON(PatternSource, "CNode", -1, "Pattern", 30, false, 0, 1, 100, &make_test_node<PatternSource>)

namespace {

void install() {
    // A local static is initialised once, so the set-up runs a single time however many tests call
    // it.
    static const bool done = [] {
        register_categories(true);
        CDataImage::info();
        AffineNodeLibrary::install();
        perspective_plugin_start_up();
        return true;
    }();
    (void)done;
}

// The cases fill this by position, so the field order matters: {0, 0, 0, 30, 0, 1, 1, 0} is an X
// tilt of 30 degrees with unit scales.
struct Params {
    double ew, ns, z, x_tilt, y_tilt, sx, sy, shear;
};

void apply(CNodePerspective& n, const Params& p) {
    set_value(n.ew_track(), p.ew);
    set_value(n.ns_track(), p.ns);
    set_value(n.angle_track(), p.z);
    set_value(n.x_angle_track(), p.x_tilt);
    set_value(n.y_angle_track(), p.y_tilt);
    set_value(n.x_scale_track(), p.sx);
    set_value(n.y_scale_track(), p.sy);
    set_value(n.shear_track(), p.shear);
}

// The graph pattern -> perspective, rendered over `region` with the output
// placed by `placement` (scene to raster) and the given quality word.
struct Scene {
    CNodeGraph g;
    PatternSource* source = nullptr;
    CNodePerspective* node = nullptr;

    explicit Scene(bool static_variant = false) {
        install();
        g.stop_type_checking();
        source = new PatternSource();
        // This node is made with new, not through a descriptor, so its channels are created by
        // hand before the connection below asks for one.
        source->create_channels();
        g.add_node(source);
        unsigned char result = 1;
        // Going through the descriptor also exercises the factory that the library registered.
        CNodeDescriptor* d = static_variant ? CNodeStaticPerspective::node_descriptor()
                                            : CNodePerspective::node_descriptor();
        node = static_cast<CNodePerspective*>(d->make_node(nullptr, &result));
        g.add_node(node);
        g.connect(source->output_channel(0), node->input_channel(0), false);
    }

    // The result as the region's pixels, row 0 at the bottom; -1 transparent.
    std::vector<long> render(const IntRect& region, const Matrix44& placement, int quality) {
        CNodeEvaluation e(100, node, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return {};
        // Placement, region and quality have to be set before prepare, which works out the
        // requests from them.
        d->set_transform(1, false, false, quality, placement, BoundIntRect(region));
        e.prepare();
        e.generate(nullptr);
        // Starts fully transparent, so whatever the operator trims from its output still counts as
        // transparent in the comparison.
        std::vector<long> out(static_cast<size_t>(region.width() * region.height()), -1);
        std::unique_ptr<QORPixmap> p(d->take_image());
        if (p == nullptr || d->region().is_empty()) return out;
        // The result's region can be smaller than the one asked for, so its pixels are shifted to
        // their place in the requested region.
        const IntRect got = d->region().rect();
        for (int py = 0; py < got.height(); ++py)
            for (int px = 0; px < got.width(); ++px) {
                const unsigned char* q = p->pixel_address(px, py);
                // Turns the pixmap's top-down rows into rows counted from the bottom: with
                // got.max_y() = 20 and region.min_y() = -10, row 0 becomes y = 29.
                const int x = got.min_x() + px - region.min_x(), y = got.max_y() - py - 1 - region.min_y();
                if (x < 0 || y < 0 || x >= region.width() || y >= region.height()) continue;
                // Packs the three colours into one number: source pixel (3, 2) has red 48 and
                // becomes 48 x 65536 + 3 x 256 + 2 = 3146498.
                if (q[3] != 0) out[static_cast<size_t>(y * region.width() + x)] = q[0] * 65536L + q[1] * 256L + q[2];
            }
        return out;
    }
};

Matrix44 scale44(double s) {
    Matrix44 m;
    m.set_scale(Vector2(s, s));
    return m;
}

// Each output pixel centre carried back through (placement x node matrix) to
// the source pixel that holds it.
std::vector<long> reference(const Matrix44& placement, const Matrix44& node, const IntRect& region) {
    // The expected frame uses the same matrix as the operator but none of its requests, reductions
    // or drawing, so mistakes in those show as differences.
    const Matrix44 m = multiply(placement, node);
    Matrix33 inverse = plane_homography(m);
    std::vector<long> out(static_cast<size_t>(region.width() * region.height()), -1);
    if (!inverse.invert()) return out;
    for (int y = 0; y < region.height(); ++y)
        for (int x = 0; x < region.width(); ++x) {
            const Vector3 c = inverse * Vector3(region.min_x() + x + 0.5, region.min_y() + y + 0.5, 1.0);
            // A centre carried back to w <= 0 lies beyond the horizon and has no source pixel.
            if (!(c.value(2) > 0)) continue;
            const int i = static_cast<int>(std::floor(c.value(0) / c.value(2)));
            const int j = static_cast<int>(std::floor(c.value(1) / c.value(2)));
            if (!PatternSource::inside(i, j)) continue;
            out[static_cast<size_t>(y * region.width() + x)] = PatternSource::red(i, j) * 65536L + i * 256L + j;
        }
    return out;
}

int differences(const std::vector<long>& a, const std::vector<long>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
}

// Pixels whose source is not the wanted one or its neighbour; a transparent
// pixel passes beside a wanted pixel of the image's outermost drawn ring.
int far_differences(const std::vector<long>& got, const std::vector<long>& want) {
    if (got.size() != want.size()) return -1;
    // Unpacks i and j and tests for the outermost drawn pixels, which are columns 1 and 38 and
    // rows 1 and 28.
    const auto at_rim = [](long v) {
        const long i = (v >> 8) & 255, j = v & 255;
        return i <= 1 || j <= 1 || i >= PatternSource::W - 2 || j >= PatternSource::H - 2;
    };
    int n = 0;
    for (size_t k = 0; k < got.size(); ++k) {
        const long g = got[k], w = want[k];
        bool near = g == w;
        // Nearness is judged by source position, diagonal neighbours included. Colour would not
        // do, since pixels side by side differ by 7 or 13 in red.
        if (!near && g >= 0 && w >= 0)
            near = std::abs(((g >> 8) & 255) - ((w >> 8) & 255)) <= 1 && std::abs((g & 255) - (w & 255)) <= 1;
        // When just one of the two is transparent, the drawn one decides, and it must lie on the
        // rim. A hole inside the image therefore counts as far off.
        if (!near && (g < 0) != (w < 0)) near = at_rim(g < 0 ? w : g);
        n += near ? 0 : 1;
    }
    return n;
}

// Input pixels become 1/100 of a unit, so the unit projection distance tilts
// them visibly; the output shows 100 pixels a unit.
constexpr double kTiny = 0.01;
// Together with kTiny this makes a factor of 1, so without tilt a source pixel covers one output
// pixel, and the 40 x 30 image spans 0.4 x 0.3 units.
const Matrix44 kPlacement = scale44(100.0);

TEST(PerspectiveNodes, MatrixWithoutTiltsIsTheShearTransforms) {
    install();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> any(-50, 50), angle(-80, 80), scale(-3, 3);
    for (int trial = 0; trial < 50; ++trial) {
        // With both tilts at zero every point keeps depth 0, so the projection adds nothing to w
        // and the matrix must equal the parent class's.
        const Params p{any(random), any(random), angle(random), 0, 0, scale(random), scale(random), angle(random)};
        CNodePerspective n;
        apply(n, p);
        CNodeShearTransform s;
        set_value(s.ew_track(), p.ew);
        set_value(s.ns_track(), p.ns);
        set_value(s.angle_track(), p.z);
        set_value(s.x_scale_track(), p.sx);
        set_value(s.y_scale_track(), p.sy);
        set_value(s.shear_track(), p.shear);
        const Matrix44 a = n.transform_at(1), b = s.transform_at(1);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.at(i, j), b.at(i, j), 1e-9) << trial << " " << i << j;
    }
}

TEST(PerspectiveNodes, TiltsProjectThroughTheUnitDistance) {
    install();
    CNodePerspective n;
    // Y tilt 90 with the plane part the identity: w = 1 + x.
    apply(n, Params{0, 0, 0, 0, 90, 1, 1, 0});
    // The tilt takes x to depth -x, and w is 1 minus the depth: x = -0.5 gives 0.5 and x = 2 gives
    // 3.
    const Matrix44 m = n.transform_at(1);
    for (double x : {-0.5, 0.0, 2.0}) {
        const Vector4 v = m * Vector4(x, 0.25, 0, 1);
        EXPECT_NEAR(v.value(3), 1.0 + x, 1e-12) << x;
    }
    IntRect out;
    // The corners at x = -2 have w = -1, behind the projection, so the rectangle is refused
    // although its other corners map well.
    EXPECT_FALSE(map_rect_through(m, IntRect(IntVector2(-2, 0), IntVector2(1, 1), 0), IntRect(IntVector2(-9, -9), IntVector2(9, 9), 0), out));
    ASSERT_TRUE(map_rect_through(m, IntRect(IntVector2(0, 0), IntVector2(1, 1), 0), IntRect(IntVector2(-9, -9), IntVector2(9, 9), 0), out));
    EXPECT_EQ(out, IntRect(IntVector2(0, 0), IntVector2(1, 1), 0));  // x / (1 + x) and y / (1 + x), rounded outwards

    // An X tilt: (u, v) -> (u, v cos a) / (1 - v sin a).
    apply(n, Params{3, -2, 0, 30, 0, 1, 1, 0});
    // Here w = 1 - 0.5 x 0.5 = 0.75, so the point lands near (3.667, -1.423). The offset (3, -2)
    // is added after the division and stays undivided.
    const Vector2 p = project_point(n.transform_at(1), Vector2(0.5, 0.5));
    const double s = std::sin(3.141592653589793 / 6), c = std::cos(3.141592653589793 / 6);
    EXPECT_NEAR(p.x, 3 + 0.5 / (1 - 0.5 * s), 1e-12);
    EXPECT_NEAR(p.y, -2 + 0.5 * c / (1 - 0.5 * s), 1e-12);
}

TEST(PerspectiveNodes, DescriptorsTracksAndHeldKeys) {
    install();
    const struct {
        CNodeDescriptor* d;
        const char* name;
        const char* base;
        const char* menu;
        bool flag;
    } nodes[] = {{CNodePerspective::node_descriptor(), "CNodePerspective", "CNodeShearTransform", "Perspective", true},
                 {CNodeStaticPerspective::node_descriptor(), "CNodeStaticPerspective", "CNodePerspective",
                  "Static Perspective", false}};
    for (const auto& n : nodes) {
        ASSERT_NE(n.d, nullptr) << n.name;
        // The registry must return the very descriptor the class holds, not an equal one.
        EXPECT_EQ(ClassManager::instance()->inq_descriptor(n.name), n.d);
        EXPECT_EQ(n.d->base_name(), QORString(n.base));
        EXPECT_EQ(n.d->menu_name(), QORString(n.menu));
        EXPECT_EQ(n.d->category(), 10);
        EXPECT_EQ(n.d->hidden(), n.flag);
        EXPECT_EQ(n.d->input_type(0), 100);
        EXPECT_EQ(n.d->output_type(0), 100);
    }
    CNodePerspective moving;
    CNodeStaticPerspective held;
    // Copies through the virtual copy(), as the static variant's copy constructor has to hold the
    // keys again.
    std::unique_ptr<QORObject> copied(held.copy());
    auto* held_copy = dynamic_cast<CNodeStaticPerspective*>(copied.get());
    ASSERT_NE(held_copy, nullptr);
    const struct {
        int number;
        const char* name;
        double lo, hi;  // NaN: the kind's own limit
    } tracks[] = {{1, "E/W", NAN, NAN},       {2, "N/S", NAN, NAN},        {3, "Z Angle", NAN, NAN},
                  {8, "Y Angle", NAN, NAN},   {7, "X Angle", NAN, NAN},    {4, "X Scale", -1e14, NAN},
                  {5, "Y Scale", -1e14, NAN}, {6, "Shear", -89.99, 89.99}};
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.name);
        auto* a = dynamic_cast<NumericSubColumn*>(moving.get_sub_column(t.number));
        auto* b = dynamic_cast<NumericSubColumn*>(held.get_sub_column(t.number));
        auto* c = dynamic_cast<NumericSubColumn*>(held_copy->get_sub_column(t.number));
        ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
        EXPECT_EQ(QORString(*a->name()), QORString(t.name));
        // NaN equals nothing, itself included, so isnan is what marks a limit to skip.
        if (!std::isnan(t.lo)) {
            EXPECT_EQ(a->minimum().value(0), t.lo);
        }
        if (!std::isnan(t.hi)) {
            EXPECT_EQ(a->maximum().value(0), t.hi);
        }
        // The same tracks interpolate in the moving node but hold in the static one and in its
        // copy.
        EXPECT_TRUE(a->keys_interpolate());
        EXPECT_FALSE(b->keys_interpolate());
        EXPECT_FALSE(c->keys_interpolate());
    }
}

TEST(PerspectiveOp, FrameEqualsNearestResample) {
    const struct Case {
        const char* what;
        Params p;
        IntRect region;
    } cases[] = {
        {"no tilt: a plain placement", {0.1, 0.05, 0, 0, 0, kTiny, kTiny, 0}, IntRect(IntVector2(-10, -10), 70, 60)},
        {"mirrored", {0.3, 0.2, 0, 0, 0, -kTiny, kTiny, 0}, IntRect(IntVector2(-40, -40), 90, 90)},
        {"tilted about x", {0.0, 0.0, 0, 35, 0, kTiny, kTiny, 0}, IntRect(IntVector2(-10, -10), 70, 60)},
        {"tilted about y, away", {0.0, 0.0, 0, 0, -50, kTiny, kTiny, 0}, IntRect(IntVector2(-10, -10), 70, 60)},
        {"both tilts, turned", {0.1, -0.1, 15, 20, 30, kTiny, kTiny, 10}, IntRect(IntVector2(-30, -40), 90, 90)},
        {"a crop of the output", {0.0, 0.0, 0, 25, 25, kTiny, kTiny, 0}, IntRect(IntVector2(10, 5), 12, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        apply(*s.node, c.p);
        // Quality 1 switches smoothing off. Blended samples would mix neighbouring colours and
        // could match no single source pixel.
        const std::vector<long> got = s.render(c.region, kPlacement, 1);
        const std::vector<long> want = reference(kPlacement, s.node->transform_at(1), c.region);
        int drawn = 0;
        for (long v : want) drawn += v >= 0 ? 1 : 0;
        // Makes sure the expected frame shows enough of the image; two almost empty frames would
        // agree without proving anything. The smallest region, the crop, has 108 pixels.
        EXPECT_GT(drawn, 50);
        // A pixel centre a rounding away from a source pixel's edge may pick its neighbour.
        EXPECT_LE(differences(got, want), 2);
    }
}

// Without tilts the engine's affine draw steps through the source in fixed
// point by its own rule: each pixel is the wanted source pixel or its neighbour.
TEST(PerspectiveOp, UntiltedFrameFollowsTheAffineMap) {
    const struct Case {
        const char* what;
        Params p;
    } cases[] = {
        {"turned, sheared and mirrored", {0.3, 0.2, 25, 0, 0, -kTiny, kTiny, 20}},
        {"turned and enlarged", {0.0, 0.0, -60, 0, 0, 1.5 * kTiny, 1.2 * kTiny, 0}},
    };
    const IntRect region(IntVector2(-60, -60), 120, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        apply(*s.node, c.p);
        const std::vector<long> got = s.render(region, kPlacement, 1);
        const std::vector<long> want = reference(kPlacement, s.node->transform_at(1), region);
        // Two measures work together: no pixel may be further off than a neighbour, and fewer than
        // 1800 of the 14400 may differ at all. The first alone would accept a frame shifted by a
        // whole pixel.
        EXPECT_EQ(far_differences(got, want), 0);
        EXPECT_LT(differences(got, want), static_cast<int>(got.size()) / 8);
    }
}

TEST(PerspectiveOp, RequestsOnlyTheSourceAreaNeeded) {
    Scene s;
    apply(*s.node, Params{0, 0, 0, 30, 0, kTiny, kTiny, 0});
    const IntRect region(IntVector2(5, 5), 10, 10);
    s.render(region, kPlacement, 1);
    // A single request shows that a map near full size does not trigger the reduced second one.
    ASSERT_EQ(s.source->requests, 1);
    ASSERT_FALSE(s.source->asked_region.is_empty());
    EXPECT_EQ(s.source->asked_matrix.at(0, 0), 1.0);
    // The preimage of the output's corners, grown by one pixel.
    const Matrix44 m = multiply(kPlacement, s.node->transform_at(1));
    Matrix33 inverse = plane_homography(m);
    ASSERT_TRUE(inverse.invert());
    const IntRect& asked = s.source->asked_region.rect();
    for (int corner = 0; corner < 4; ++corner) {
        const Vector3 v = inverse * Vector3(corner & 1 ? 15 : 5, corner & 2 ? 15 : 5, 1);
        const double x = v.value(0) / v.value(2), y = v.value(1) / v.value(2);
        // The operator rounds the mapped corners outwards and then adds a pixel, so each exact
        // corner lies at least one pixel inside the area asked for.
        EXPECT_GE(x, asked.min_x() + 1);
        EXPECT_LE(x, asked.max_x() - 1);
        EXPECT_GE(y, asked.min_y() + 1);
        EXPECT_LE(y, asked.max_y() - 1);
    }
    // The checks above would also hold if the whole image were asked for; this bound, 15 pixels
    // for an output 10 wide, keeps the request tight.
    EXPECT_LE(asked.width(), 10 * 1.2 / 1.0 + 3);
}

TEST(PerspectiveOp, StrongShrinkAsksForAReducedInput) {
    const struct Case {
        int quality;
        double limit;
    } cases[] = {{0, 3.0}, {1, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        Scene s;
        // The 40 x 30 image at a tenth: about 4 x 3 output pixels.
        apply(*s.node, Params{0, 0, 0, 0, 0, 0.1 * kTiny, 0.1 * kTiny, 0});
        const std::vector<long> got = s.render(IntRect(IntVector2(-5, -5), 20, 20), kPlacement, c.quality);
        // The first request is at full size, the second at the reduced one.
        EXPECT_EQ(s.source->requests, 2);
        const double k = s.source->asked_matrix.at(0, 0);
        EXPECT_LT(k, 1.0);
        EXPECT_GT(k, 0.0);
        // About `limit` source pixels per output pixel after the reduction.
        EXPECT_NEAR(k / 0.1, c.limit, c.limit * 0.35);
        int drawn = 0;
        for (long v : got) drawn += v >= 0 ? 1 : 0;
        EXPECT_GT(drawn, 2);
    }
}

// Both maps lack a usable preimage, for different reasons. A zero scale leaves no inverse, so the
// input gets an empty region. At a tilt of 89 degrees the horizon falls at cot(89) x 100, about
// 1.75 output pixels, which is inside the region from -20 to 20, so the operator falls back to its
// capped square.
TEST(PerspectiveOp, DegenerateMapsAreRefusedNotDrawn) {
    const struct Case {
        const char* what;
        Params p;
        int side;  // the side of the square the source is asked for; 0: not asked at all
    } cases[] = {
        {"zero scale folds the plane", {0, 0, 0, 0, 0, 0, kTiny, 0}, 0},
        {"the horizon inside the output", {0, 0, 0, 0, 89, 1, 1, 0}, 2 * CNodePerspectiveOp::kRequestCap + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        apply(*s.node, c.p);
        const std::vector<long> got = s.render(IntRect(IntVector2(-20, -20), 40, 40), kPlacement, 1);
        if (c.side == 0) {
            EXPECT_EQ(s.source->requests, 0);
            for (long v : got) EXPECT_EQ(v, -1);
        } else {
            ASSERT_GE(s.source->requests, 1);
            // The first request is the one to check, since a later one for a reduced input may be
            // smaller. The side is 2 x 4096 plus a spare pixel at each end, 8194.
            EXPECT_EQ(s.source->first_region.rect().width(), c.side);
            EXPECT_EQ(s.source->first_region.rect().height(), c.side);
        }
    }
}

}  // namespace
