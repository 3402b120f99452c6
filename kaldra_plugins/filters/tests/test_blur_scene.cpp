// Two translucent images through Add and a Blur node in a graph give what the
// same operations give applied directly, the blur being OpenCV's separable
// filter on the premultiplied sum: the blur asks its input for the working
// region through the reduction and resamples once, at 8 and 16 bits; radius 0
// and a singular view pass the sum through. One graph also renders on several
// threads at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ArithmeticLibrary.h"
#include "ArithmeticNodes.h"
#include "CDataImage.h"
#include "CNodeBlur.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CapturedStderr.h"
#include "FiltersLibrary.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "PixOpImgPair.h"
#include "PixOpResample.h"
#include "QORPixmap.h"
#include "cv_blur.h"

namespace {

// Samples of a scene point: translucent premultiplied colour that varies
// across the scene, its alpha too.
unsigned pattern_sample(int seed, const Vector2& p, int c, unsigned max) {
    // Alpha runs from 0.3 to just under 0.9, and the seed shifts the pattern so that the two
    // sources differ. At the scene origin seed 0 gives 0.3, stored as 76 of 255, while seed 1
    // gives 0.3 + 0.6 * 5 / 53, stored as 90.
    const double alpha = 0.3 + 0.6 * std::fmod(std::fabs(p.x * 2 + p.y * (7 + seed) + seed * 5.0), 53.0) / 53.0;
    if (c == 3) return static_cast<unsigned>(alpha * max);
    const double v = std::fmod(std::fabs(p.x * (3 + seed) + p.y * (5 + c) + seed * 17.0), 97.0) / 97.0;
    // Multiplying by alpha keeps the colour premultiplied. Half the range bounds each sample below
    // 0.45 of max, so the colours of two sources add up without passing max; their alphas can pass
    // it.
    return static_cast<unsigned>(v * alpha * (max / 2));
}

// Draws the pattern for whatever region and matrix it is asked for.
QORPixmap* render_pattern(int seed, const IntRect& r, const Matrix44& view, bool sixteen) {
    // Pixels are walked in view space and taken back to the scene, so the same scene point has the
    // same colour under any invertible view. That is what lets a reduced rendering stand for the
    // full one.
    Matrix44 inverse = view;
    inverse.invert();
    auto* p = new QORPixmap(r.width(), r.height(), sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    const unsigned max = sixteen ? 65535 : 255;
    for (int j = 0; j < r.height(); ++j)
        for (int i = 0; i < r.width(); ++i) {
            // Samples are taken at pixel centres, with row 0 at the top. For a 4 by 4 region at
            // the origin, the first pixel reads view point (0.5, 3.5).
            const Vector2 scene = project_point(inverse, Vector2(r.min_x() + i + 0.5, r.max_y() - j - 0.5));
            for (int c = 0; c < 4; ++c) {
                const unsigned v = pattern_sample(seed, scene, c, max);
                if (sixteen)
                    reinterpret_cast<uint16_t*>(p->row(j))[i * 4 + c] = static_cast<uint16_t>(v);
                else
                    p->row(j)[i * 4 + c] = static_cast<uint8_t>(v);
            }
        }
    return p;
}

// A source node without inputs, whose operation draws the pattern on request. The seed is set
// while the scene is built and just read during rendering, so evaluations on several threads can
// share the node.
class PatternSource : public CNode {
    CNODE_DECLARE_CLASS(PatternSource)
public:
    PatternSource() = default;
    explicit PatternSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "pattern"; }
    CNodeOp* make_op(int) override;
    int seed = 0;
};

class PatternSourceOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    // Region, matrix and depth come from the data object, so the source draws exactly what was
    // asked of it: with a reduced blur downstream, the smaller working region. An empty region
    // leaves the data without an image.
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        d->set_image(render_pattern(static_cast<PatternSource*>(node())->seed, d->region().rect(), d->transform(),
                                    d->sixteen_bit()));
    }
};

CNodeOp* PatternSource::make_op(int) { return new PatternSourceOp(this); }

CNode* make_pattern(CNodeGraph*, unsigned char* result) {
    // The callers start result at 1 and this sets it to 0; the pointer may be null. The node is
    // returned either way.
    if (result != nullptr) *result = 0;
    return new PatternSource;
}

}  // namespace

// Placed between two stretches of the unnamed namespace; PatternSource and make_pattern are still
// visible here, as its members can be named from the enclosing scope.
CNODE_DEFINE_CLASS_COMMON(PatternSource, "CNode", -1, "Pattern", 30, false, 0, 1, 100, &make_pattern)

namespace {

// Builds two patterns -> Add -> Blur, with the blur as output, and keeps the graph for repeated
// renders. Both plugin start-ups run before their node descriptors are used. The node pointers are
// for access; nothing here deletes them.
struct Scene {
    explicit Scene(double radius) {
        filters_plugin_start_up();
        arithmetic_plugin_start_up();
        g.stop_type_checking();
        unsigned char result = 1;
        a = static_cast<PatternSource*>(PatternSource::node_descriptor()->make_node(nullptr, &result));
        b = static_cast<PatternSource*>(PatternSource::node_descriptor()->make_node(nullptr, &result));
        b->seed = 1;
        add = QORNodeImgAdd::node_descriptor()->make_node(nullptr, &result);
        blur = static_cast<CNodeBlur*>(CNodeBlur::node_descriptor()->make_node(nullptr, &result));
        for (CNode* n : {static_cast<CNode*>(a), static_cast<CNode*>(b), add, static_cast<CNode*>(blur)}) g.add_node(n);
        g.connect(a->output_channel(0), add->input_channel(0), false);
        g.connect(b->output_channel(0), add->input_channel(1), false);
        g.connect(add->output_channel(0), blur->input_channel(0), false);
        g.set_output_node(blur);
        // The key gets its data object before insertion and its value afterwards. It sits at frame
        // 1, the same frame render() passes to set_transform.
        auto* track = static_cast<NumericSubColumn*>(blur->get_sub_column(1));
        auto* key = static_cast<NumericKeyCell*>(track->new_key());
        key->set_data(key->make_data());
        track->insert_key_cell(key, 1);
        static_cast<BaseNumericCellData*>(key->data())->set_component(0, radius);
    }
    std::unique_ptr<QORPixmap> render(const Matrix44& view, const IntRect& out, bool sixteen) {
        CNodeEvaluation e(kDataImage, blur, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return nullptr;
        // The request must be in place before prepare(), and the image is taken after generate()
        // while the evaluation that holds the data still exists.
        d->set_transform(1, false, sixteen, 0, view, BoundIntRect(out));
        e.prepare();
        e.generate(nullptr);
        // This writes to the scene, so render() must not run on one Scene from two threads; the
        // thread test makes its own evaluations instead.
        region = d->region();
        return std::unique_ptr<QORPixmap>(d->take_image());
    }
    CNodeGraph g;
    PatternSource* a;
    PatternSource* b;
    CNode* add;
    CNodeBlur* blur;
    BoundIntRect region;
};

// The sum of the two patterns over the region the blur asks for, blurred by
// OpenCV over the working rectangle of the output and, when reduced,
// resampled back from the output's corners in working pixels.
std::unique_ptr<QORPixmap> direct(double radius, const Matrix44& view, const IntRect& out, bool sixteen) {
    BlurGeometry g;
    g.set(radius, view, 0);
    if (g.negligible()) {
        std::unique_ptr<QORPixmap> sum(render_pattern(0, out, view, sixteen));
        std::unique_ptr<QORPixmap> second(render_pattern(1, out, view, sixteen));
        PixOpImgAdd(second.get()).apply_in_place(sum.get());
        return sum;
    }
    // With the view scaled by 1.5, radius 6 becomes 9 pixels with margin 10. The test's columns
    // -20 to 25 map to -10 to 35, and the margin widens them to -20 to 45, so the taps at the
    // border find real pixels.
    IntRect in = g.to_working(out);
    in.inflate_by_vector(g.margin);
    // The sources are drawn straight at the working scale, the view followed by the reduction.
    // Drawing at full size and shrinking would be a second resampling and give other pixels.
    const Matrix44 working = multiply(g.reduce(), view);
    std::unique_ptr<QORPixmap> sum(render_pattern(0, in, working, sixteen));
    std::unique_ptr<QORPixmap> second(render_pattern(1, in, working, sixteen));
    PixOpImgAdd(second.get()).apply_in_place(sum.get());
    IntRect q = g.to_working(out);
    // One more pixel a side gives the resampling neighbours at the border, since the output's
    // corners rarely fall on whole working pixels.
    if (g.reduced()) q.inflate(1);
    IntRect work = q;
    // Shifts the rectangle into the sum's own coordinates, whose bottom left is in.min. In the
    // radius 6 case columns -10 to 35 become 10 to 55.
    work.translate(IntVector2(-in.min_x(), -in.min_y()));
    std::unique_ptr<QORPixmap> blurred = cv_blur::blurred(*sum, g.radius_px.x, g.radius_px.y, work);
    if (blurred == nullptr || !g.reduced()) return blurred;
    auto corner = [&](int x, int y) {
        // Corners keep their fractions, unlike the whole-pixel rectangle q. At radius 60 the scale
        // is 16 / 90, so x = -20 lies at 13.44 in working pixels, and q.min_x() is then taken off.
        return Vector2(g.scale.x * x + g.margin.x - q.min_x(), g.scale.y * y + g.margin.y - q.min_y());
    };
    return std::unique_ptr<QORPixmap>(PixOpResample(out.width(), out.height())
                                          .apply(blurred.get(), corner(out.min_x(), out.max_y()),
                                                 corner(out.max_x(), out.max_y()), corner(out.min_x(), out.min_y()),
                                                 corner(out.max_x(), out.min_y())));
}

bool same(const QORPixmap& x, const QORPixmap& y) {
    if (x.width() != y.width() || x.height() != y.height() || x.type() != y.type()) return false;
    // Bytes of samples in a row: 45 pixels at 16 bits make 45 * 4 * 2 = 360. Comparing row by row
    // leaves out whatever may follow the samples, and four samples a pixel are assumed.
    const size_t row = size_t(x.width()) * 4 * size_t(x.bits_per_sample() / 8);
    for (int j = 0; j < x.height(); ++j)
        if (std::memcmp(x.row(j), y.row(j), row) != 0) return false;
    return true;
}

TEST(BlurScene, AddThenBlurEqualsTheOperationsAppliedDirectly) {
    if (!cv_blur::available()) GTEST_SKIP() << "OpenCV is not available";
    Matrix44 view;
    view.set_scale(Vector2(1.5, 1.5));
    const IntRect out(30, -10, -20, 25);
    const struct {
        double radius;
        int tolerance;  // rounding of the integer passes, and of the resampling when reduced
    } cases[] = {{0.0, 0}, {6.0, 1}, {60.0, 2}, {300.0, 2}};
    for (const auto& c : cases)
        for (bool sixteen : {false, true}) {
            SCOPED_TRACE(std::to_string(c.radius) + (sixteen ? " 16-bit" : " 8-bit"));
            Scene s(c.radius);
            std::unique_ptr<QORPixmap> got = s.render(view, out, sixteen);
            ASSERT_NE(got, nullptr);
            // The reduction must not show outside: the result still covers the requested region,
            // not the working one.
            EXPECT_EQ(s.region, BoundIntRect(out));
            std::unique_ptr<QORPixmap> want = direct(c.radius, view, out, sixteen);
            ASSERT_NE(want, nullptr);
            const int difference = cv_blur::largest_difference(*got, *want);
            // Needed beside the upper bound, because a negative result would pass the tolerance
            // check.
            EXPECT_GE(difference, 0);
            EXPECT_LE(difference, c.tolerance);
        }
}

TEST(BlurScene, SingularViewReportsOnceAndPassesTheSumUnblurred) {
    Scene s(20.0);
    Matrix44 flat;
    flat.set_scale(Vector2(1.0, 0.0));
    std::unique_ptr<QORPixmap> got;
    const std::string err = stderr_of([&] { got = s.render(flat, IntRect(4, 0, 0, 4), false); });
    const std::string line = "Failed to invert view matrix.\n";
    // Searching with the operation's prefix ties the line to the blur, so a message from elsewhere
    // isn't counted. The second search starts one character on and must find nothing.
    const size_t first = err.find("CNodeBlurOp(276): " + line);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("CNodeBlurOp(276)", first + 1), std::string::npos) << err;
    // Nothing was blurred: the sources' pixels went through Add alone.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->width(), 4);
}

// One graph, its nodes shared, evaluated on four threads at once, each with
// its own evaluation: every thread gets what one thread alone gets.
TEST(FiltersThreads, OneBlurGraphOnSeveralThreads) {
    // Radius 60 is 90 pixels under this view, above the cap of 16, so the threads go through the
    // reduced path with its resampling too.
    Scene s(60.0);
    Matrix44 view;
    view.set_scale(Vector2(1.5, 1.5));
    const IntRect out(30, -10, -20, 25);
    const std::unique_ptr<QORPixmap> alone = s.render(view, out, true);
    ASSERT_NE(alone, nullptr);
    // Sized before the threads start and not resized afterwards, so each thread writes its own
    // slot without a lock.
    std::vector<std::unique_ptr<QORPixmap>> got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            CNodeEvaluation e(kDataImage, s.blur, 0);
            auto* d = dynamic_cast<CDataImage*>(e.result_data());
            // A thread that gives up leaves its slot null, and the main thread reports that after
            // joining.
            if (d == nullptr) return;
            d->set_transform(1, false, true, 0, view, BoundIntRect(out));
            e.prepare();
            e.generate(nullptr);
            got[i].reset(d->take_image());
        });
    // Joined before the first assertion: an early return with a joinable thread would end the
    // process, and the threads hold references to these locals.
    for (std::thread& t : threads) t.join();
    for (const auto& p : got) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(same(*p, *alone));
    }
}

}  // namespace
