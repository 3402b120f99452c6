// Transform nodes acting on image data: a chain multiplies its matrices into
// the request, nearest the source first, and the one source draws once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "AffineNodeLibrary.h"
#include "AffineTestSupport.h"
#include "CDataImage.h"
#include "CNodeAffineNodes.h"
#include "CNodeCategory.h"
#include "CNodeDescriptor.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeImageAffineOps.h"
#include "ClassManager.h"
#include "IntRect.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "PixmapMipmap.h"
#include "QORPixmap.h"

namespace {

void install() { install_affine_for_tests(); }

// A source of a 4 x 2 image centred nowhere in particular: its scene corners
// (0, 0) to (4, 2), drawn through the request's matrix into the region it covers.
class QuadSource : public CNode {
    CNODE_DECLARE_CLASS(QuadSource)
public:
    QuadSource() = default;
    explicit QuadSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "quad"; }
    CNodeOp* make_op(int) override;

    // Borrowed from the test; while it is null the source records its matrix but draws nothing.
    PixmapMipmap* mipmap = nullptr;
    // The matrix of the latest request to reach the source, copied out because the request data
    // belongs to the evaluation, which ends inside render.
    Matrix44 seen;
    // Counts calls of render_mipmap, so 1 after a chain of nodes means that the matrices were
    // merged and no node drew the picture again.
    int drawings = 0;
};

// Works in two steps: init_data projects the scene corners through the finished request matrix,
// and generate_data later draws through those stored corners. Drawing therefore relies on
// init_data having run for the same request.
class QuadSourceOp : public CNodeOp {
public:
    explicit QuadSourceOp(QuadSource* n) : CNodeOp(n), node_(n) {}
    void init_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr) return;
        node_->seen = d->transform();
        // The order is top-left, top-right, bottom-right, bottom-left with y up, as render_mipmap
        // expects; (0, 2) is thus the top-left corner of the 4 x 2 image.
        corners_[0] = project_point(d->transform(), Vector2(0, 2));
        corners_[1] = project_point(d->transform(), Vector2(4, 2));
        corners_[2] = project_point(d->transform(), Vector2(4, 0));
        corners_[3] = project_point(d->transform(), Vector2(0, 0));
        // The region stays as requested; the layer is declared not opaque, since a covering opaque
        // layer would prune the requests below it.
        d->set_region_and_opacity(d->region(), false);
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || node_->mipmap == nullptr || d->region().is_empty()) return;
        // Image data further downstream is preferred as the target, which saves a pixmap in
        // between; without any, the source draws into its own.
        auto* target_data = dynamic_cast<CDataImage*>(find_data_downstream(100));
        if (target_data == nullptr) target_data = d;
        QORPixmap* t = target_data->target_for_region(QORPixmap::RGBA8);
        if (t == nullptr) return;
        // The corners are in output raster units, while the drawing counts pixels from the
        // region's bottom-left corner. With a region starting at (3, 1), a corner at (4, 2)
        // becomes (1, 1).
        const Vector2 base(d->region().rect().min_x(), d->region().rect().min_y());
        const Vector2 local[4] = {corners_[0] - base, corners_[1] - base, corners_[2] - base, corners_[3] - base};
        d->render_mipmap(*node_->mipmap, local, t);
        ++node_->drawings;
    }

private:
    QuadSource* node_;
    Vector2 corners_[4];
};

CNodeOp* QuadSource::make_op(int) { return new QuadSourceOp(this); }

template <class T>
CNode* make_node(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(QuadSource, "CNode", -1, "Quad", 30, false, 0, 1, 100, &make_node<QuadSource>)

namespace {

void wire(CNodeGraph& g, CNode* a, CNode* b) { g.connect(a->output_channel(0), b->input_channel(0), false); }

// Evaluates the node's output for frame 1 over the region; the result image.
std::unique_ptr<QORPixmap> render(CNode* node, const BoundIntRect& region) {
    CNodeEvaluation e(100, node, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return nullptr;
    // The request has to be complete before prepare carries it upstream. It starts from the
    // identity, which the transform nodes then multiply.
    d->set_transform(1, false, false, 0, Matrix44(), region);
    e.prepare();
    e.generate(nullptr);
    // take_image gives the pixmap away, so it outlives the evaluation; the pointer is null when
    // the data holds no image.
    return std::unique_ptr<QORPixmap>(d->take_image());
}

class AffineImageOps : public testing::Test {
protected:
    void SetUp() override {
        install();
        g.stop_type_checking();
        source = add_node<QuadSource>(g);
    }
    CNodeGraph g;
    QuadSource* source = nullptr;
};

// The point (1, 0) tells the two orders apart: scaled then moved it goes to 2 and then 12, moved
// then scaled it goes to 11 and then 22.
TEST_F(AffineImageOps, AChainMultipliesNearestTheSourceFirst) {
    struct Case {
        const char* what;
        bool scale_first;
        double ex;
    } cases[] = {{"scale, then move", true, 12}, {"move, then scale", false, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNodeGraph graph;
        graph.stop_type_checking();
        auto* src = add_node<QuadSource>(graph);
        auto* scale = add_node<CNodeScale>(graph);
        auto* move = add_node<CNodeTranslate>(graph);
        key(scale->scale_track(), 1, 2);
        key(move->move_track(), 1, 10, 0);
        CNode* first = c.scale_first ? static_cast<CNode*>(scale) : move;
        CNode* second = c.scale_first ? static_cast<CNode*>(move) : scale;
        wire(graph, src, first);
        wire(graph, first, second);
        // The source has no mipmap here, so the returned image is ignored and just the recorded
        // matrix counts.
        render(second, BoundIntRect(IntRect(IntVector2(0, 0), 4, 4)));
        const Vector2 p = project_point(src->seen, Vector2(1, 0));
        EXPECT_NEAR(p.x, c.ex, 1e-9);
        EXPECT_NEAR(p.y, 0, 1e-9);
    }
}

TEST_F(AffineImageOps, TwoScalesGiveTheSourceOneRequestFourTimesAsLarge) {
    auto* a = add_node<CNodeScale>(g);
    auto* b = add_node<CNodeScale>(g);
    key(a->scale_track(), 1, 2);
    key(b->scale_track(), 1, 2);
    wire(g, source, a);
    wire(g, a, b);
    auto* level0 = new QORPixmap(4, 2, QORPixmap::RGBA8);
    std::memset(level0->data(), 255, level0->data_size());
    PixmapMipmap m(level0, true);
    source->mipmap = &m;
    // Scales of 2 and 2 make 4, so the 4 x 2 image fills this 16 x 8 region exactly.
    std::unique_ptr<QORPixmap> out = render(b, BoundIntRect(IntRect(IntVector2(0, 0), 16, 8)));
    EXPECT_NEAR(source->seen.at(0, 0), 4.0, 1e-12);
    EXPECT_EQ(source->drawings, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 16);
    // A pixel in the middle of the image, away from edges that filtering could soften; the fourth
    // byte is its alpha.
    EXPECT_EQ(out->pixel_address(8, 4)[3], 255);
}

// The flip takes columns 0..4 to -4..0 and the move brings them back to 0..4, so output column x
// shows source column 3 - x.
TEST_F(AffineImageOps, AFlipDrawsTheSourceMirroredOnce) {
    auto* flip = add_node<CNodeHorFlip>(g);
    auto* move = add_node<CNodeTranslate>(g);
    key(move->move_track(), 1, 4, 0);  // back into the region after the flip
    wire(g, source, flip);
    wire(g, flip, move);
    auto* level0 = new QORPixmap(4, 2, QORPixmap::RGBA8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            unsigned char* q = level0->pixel_address(x, y);
            // Red differs in each column (0, 60, 120, 180), so the mirrored row must read 180,
            // 120, 60, 0.
            q[0] = static_cast<unsigned char>(60 * x);
            q[1] = 0;
            q[2] = 0;
            q[3] = 255;
        }
    PixmapMipmap m(level0, true);
    source->mipmap = &m;
    std::unique_ptr<QORPixmap> out = render(move, BoundIntRect(IntRect(IntVector2(0, 0), 4, 2)));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(source->drawings, 1);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out->pixel_address(x, 0)[0], 60 * (3 - x)) << x;
}

}  // namespace
