// The matte, matte over and opacity nodes in graphs of flat sources that
// cover only their own rectangles: which parts of the image are kept, the
// areas asked for and given, alpha added to RGB, and opacity fading every
// sample of a premultiplied image.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "FilterNodes.h"
#include "FilterSettingNodes.h"
#include "FiltersLibrary.h"
#include "QORPixmap.h"
#include "filter_graph.h"

namespace {

// A flat colour over its own rectangle of the requested raster.
class FlatSource : public CNode {
    CNODE_DECLARE_CLASS(FlatSource)
public:
    FlatSource() = default;
    explicit FlatSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "flat"; }
    CNodeOp* make_op(int) override;
    // The size of this vector picks the pixmap format: 3 samples give RGB8, and any other size is
    // written as RGBA8.
    std::vector<unsigned char> samples;  // 3 or 4, 8 bits
    IntRect rect;
};

// Built only by FlatSource::make_op, which is why node() can be cast to FlatSource without a
// check. init_data settles the area first, and generate_data then fills exactly that area.
class FlatSourceOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void init_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        auto* n = static_cast<FlatSource*>(node());
        // Narrows the requested area to the part this source covers. With kFull requested and a
        // rect of kCorner, the 4 by 4 region becomes 2 by 2, so the node under test sees an input
        // smaller than the request.
        if (d != nullptr) d->set_region(d->region().intersection(BoundIntRect(n->rect)));
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        auto* n = static_cast<FlatSource*>(node());
        // When the rectangle misses the request altogether, no pixmap is made and the data keeps
        // no image.
        if (d == nullptr || d->region().is_empty()) return;
        const IntRect& r = d->region().rect();
        auto* p = new QORPixmap(r.width(), r.height(), n->samples.size() == 3 ? QORPixmap::RGB8 : QORPixmap::RGBA8);
        // Samples are interleaved bytes, so with 3 samples per pixel the pixel at x = 2 starts at
        // byte 6 of its row.
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                for (size_t c = 0; c < n->samples.size(); ++c) p->row(y)[x * n->samples.size() + c] = n->samples[c];
        d->set_image(p);
    }
};

CNodeOp* FlatSource::make_op(int) { return new FlatSourceOp(this); }

// The factory given to the class definition below. It reports through result by writing 0; callers
// here start that variable at 1.
CNode* make_flat(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new FlatSource;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(FlatSource, "CNode", -1, "Flat", 30, false, 0, 1, 100, &make_flat)

namespace {

// The arguments run top, bottom, left, right with y pointing up, so kFull is 4 by 4 pixels and
// kCorner is 2 by 2 from the origin.
const IntRect kFull(4, 0, 0, 4);
const IntRect kCorner(2, 0, 0, 2);  // the lower left quarter

struct Flat {
    std::vector<unsigned char> samples;
    IntRect rect = kFull;
};

// A null image means the node gave no output. The region is the area the data reports after
// evaluation, which can be smaller than the one requested.
struct Result {
    std::unique_ptr<QORPixmap> image;
    BoundIntRect region;
};

// Sources into the inputs (none where unset), rendered over kFull.
Result render(CNode* node, const std::vector<std::optional<Flat>>& inputs) {
    CNodeGraph g;
    g.stop_type_checking();
    g.add_node(node);
    for (size_t i = 0; i < inputs.size(); ++i) {
        // A skipped input leaves its channel unconnected without shifting the later ones: in
        // {upper, unset, lower} the lower image still reaches channel 2.
        if (!inputs[i]) continue;
        unsigned char result = 1;
        auto* s = static_cast<FlatSource*>(FlatSource::node_descriptor()->make_node(nullptr, &result));
        s->samples = inputs[i]->samples;
        s->rect = inputs[i]->rect;
        g.add_node(s);
        g.connect(s->output_channel(0), node->input_channel(static_cast<int>(i)), false);
    }
    g.set_output_node(node);
    CNodeEvaluation e(kDataImage, node, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return {};
    // The request has to be in place before prepare and generate, because the sources intersect
    // their rectangles with this region.
    d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(kFull));
    e.prepare();
    e.generate(nullptr);
    // Braced initialisers are evaluated left to right, so the image is taken before the region is
    // read. Both are held by value in Result, since the evaluation and the graph end with this
    // function.
    return {std::unique_ptr<QORPixmap>(d->take_image()), d->region()};
}

// Reads one pixel of an 8-bit pixmap, with y counted from the top row. With 4 samples and x = 3 it
// copies bytes 12 to 15, widened to int so that failures print as numbers.
std::vector<int> at(const QORPixmap& p, int x, int y) {
    const int n = static_cast<int>(p.samples_per_pixel());
    return std::vector<int>(p.row(y) + x * n, p.row(y) + (x + 1) * n);
}

CNode* matte_node(int kind) {
    unsigned char result = 1;
    switch (kind) {
        case 1:
            return CNodePositiveMatte::node_descriptor()->make_node(nullptr, &result);
        case 2:
            return CNodeNegativeMatte::node_descriptor()->make_node(nullptr, &result);
        // The inverted alpha matte is not a class of its own but a CNodeMatte with its invert flag
        // set. The braces are needed because the jump to default may not pass the initialisation
        // of m.
        case 3: {
            auto* m = static_cast<CNodeMatte*>(CNodeMatte::node_descriptor()->make_node(nullptr, &result));
            m->invert = true;
            return m;
        }
        default:
            return CNodeMatte::node_descriptor()->make_node(nullptr, &result);
    }
}

const std::vector<unsigned char> kImage{100, 50, 25, 255};
const std::vector<int> kImageOut{100, 50, 25, 255};
const std::vector<int> kClear{0, 0, 0, 0};

TEST(MatteNodes, KeptAndRemovedPartsAndAreas) {
    filters_plugin_start_up();
    // Opaque and black hold the same samples. The names tell which part a case relies on: the
    // alpha of 255 for the alpha modes, the zero RGB for the gray ones.
    const Flat opaque{{0, 0, 0, 255}};
    const Flat white{{255, 255, 255, 255}};
    const Flat black{{0, 0, 0, 255}};
    const Flat corner{{0, 0, 0, 255}, kCorner};
    const struct {
        const char* name;
        int kind;  // 0 Alpha, 1 Gray, 2 Inv Gray, 3 Inv Alpha
        std::vector<unsigned char> image;
        std::optional<Flat> matte;
        bool output;
        IntRect region;
        // An empty outside list skips that check, as when the output shrinks to kCorner and has no
        // pixel there.
        std::vector<int> inside, outside;  // lower left and upper right pixels
    } cases[] = {
        {"Alpha, opaque matte", 0, kImage, opaque, true, kFull, kImageOut, kImageOut},
        {"Alpha, no matte", 0, kImage, std::nullopt, false, kFull, {}, {}},
        {"Inv Alpha, no matte", 3, kImage, std::nullopt, true, kFull, kImageOut, kImageOut},
        {"Inv Alpha, opaque matte", 3, kImage, opaque, true, kFull, kClear, kClear},
        {"Gray, white matte", 1, kImage, white, true, kFull, kClear, kClear},
        {"Gray, black matte", 1, kImage, black, true, kFull, kImageOut, kImageOut},
        {"Inv Gray, white matte", 2, kImage, white, true, kFull, kImageOut, kImageOut},
        {"Alpha, smaller matte", 0, kImage, corner, true, kCorner, kImageOut, {}},
        {"Inv Alpha, smaller matte", 3, kImage, corner, true, kFull, kClear, kImageOut},
        {"Alpha, RGB image", 0, {100, 50, 25}, opaque, true, kFull, kImageOut, kImageOut},
    };
    // A gray matte removes the image where it is white and keeps it where it is black; Inv Gray
    // keeps it under white. Beyond a smaller matte the alpha counts as zero, so Alpha shrinks the
    // result to the corner, while Inv Alpha keeps the full area and clears only the corner. A
    // missing matte acts as zero alpha everywhere.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Channel 0 takes the image and channel 1 the matte.
        Result r = render(matte_node(c.kind), {Flat{c.image}, c.matte});
        if (!c.output) {
            EXPECT_EQ(r.image, nullptr);
            continue;
        }
        ASSERT_NE(r.image, nullptr);
        EXPECT_EQ(r.region, BoundIntRect(c.region));
        ASSERT_EQ(r.image->samples_per_pixel(), 4u) << "alpha added";
        // Rows run top-down, so the lower left pixel is in the last row: row 3 of a full result,
        // row 1 of a corner one.
        EXPECT_EQ(at(*r.image, 0, r.image->height() - 1), c.inside);
        if (!c.outside.empty()) {
            EXPECT_EQ(at(*r.image, r.image->width() - 1, 0), c.outside);
        }
    }
}

TEST(MatteNodes, ModesAsTheirTexts) {
    filters_plugin_start_up();
    const char* texts[] = {"Alpha", "Gray", "Inv Gray", "Inv Alpha"};
    for (int kind = 0; kind < 4; ++kind) {
        // This node never enters a graph, so the test owns and frees it itself.
        std::unique_ptr<CNode> n(matte_node(kind));
        EXPECT_EQ(n->description(), QORString(texts[kind]));
    }
}

TEST(MatteOver, LowerInFrontOnlyInsideTheMatte) {
    filters_plugin_start_up();
    const Flat upper{{200, 0, 0, 255}};
    const Flat lower{{0, 0, 200, 255}};
    const struct {
        const char* name;
        std::optional<Flat> matte;
        std::vector<int> inside, outside;
    } cases[] = {
        {"no matte", std::nullopt, {200, 0, 0, 255}, {200, 0, 0, 255}},
        {"full matte", Flat{{0, 0, 0, 255}}, {0, 0, 200, 255}, {0, 0, 200, 255}},
        {"corner matte", Flat{{0, 0, 0, 255}, kCorner}, {0, 0, 200, 255}, {200, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char result = 1;
        // The inputs are upper, matte, lower in channel order. With the corner matte the lower
        // blue shows at the lower left, and the upper red stays at the upper right.
        Result r = render(CNodeMatteOver::node_descriptor()->make_node(nullptr, &result), {upper, c.matte, lower});
        ASSERT_NE(r.image, nullptr);
        EXPECT_EQ(r.region, BoundIntRect(kFull));
        EXPECT_EQ(at(*r.image, 0, 3), c.inside);
        EXPECT_EQ(at(*r.image, 3, 0), c.outside);
    }
    // One image missing: the other passes.
    unsigned char result = 1;
    // With no matte connected either, the lower image still passes whole, unlike the first case
    // above, where the upper one hides it.
    Result r = render(CNodeMatteOver::node_descriptor()->make_node(nullptr, &result), {std::nullopt, std::nullopt, lower});
    ASSERT_NE(r.image, nullptr);
    EXPECT_EQ(at(*r.image, 0, 0), (std::vector<int>{0, 0, 200, 255}));
}

TEST(Opacity, EverySampleFadesAndFullOpacityPassesUntouched) {
    filters_plugin_start_up();
    const struct {
        double opacity;
        bool output;
        // At 0.5 the RGB input gains an alpha that fades too: 255 * 0.5 = 127.5 comes out as 127,
        // and 26 becomes 13. Full opacity must return three samples, which shows that the image
        // was not converted.
        std::vector<int> want;
    } cases[] = {
        {1.0, true, {100, 50, 26}},  // no alpha added
        {0.5, true, {50, 25, 13, 127}},
        {0.0, false, {}},
        {-0.5, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        unsigned char result = 1;
        auto* n = static_cast<CNodeOpacity*>(CNodeOpacity::node_descriptor()->make_node(nullptr, &result));
        // Down to the track's minimum, and below it as a damaged record could hold.
        static_cast<NumericSubColumn*>(n->get_sub_column(1))->set_limits(Vector(1, -1.0), Vector(1, 1.0));
        set_track(*n, 1, c.opacity);
        Result r = render(n, {Flat{{100, 50, 26}}});
        // Zero and negative opacity both give no image at all rather than a transparent one.
        EXPECT_EQ(r.image != nullptr, c.output);
        if (r.image) {
            EXPECT_EQ(at(*r.image, 1, 1), c.want);
        }
    }
}

}  // namespace
