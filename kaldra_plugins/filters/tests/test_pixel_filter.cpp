// The per-pixel filter base in a graph: an image is changed in place and the
// same pixmap handed on; a painted drawing keeps its own modifiers and gets
// the operation appended; an identity filter changes neither.
#include <gtest/gtest.h>

#include <memory>

#include "CDataDrawing.h"
#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CdataTDArray.h"
#include "CNodeGraph.h"
#include "FiltersLibrary.h"
#include "ImageLibTestSupport.h"
#include "PixModList.h"
#include "PixModPixOp.h"
#include "PixModTint.h"
#include "PixOpLookup.h"
#include "QORNodePixOp.h"

namespace {

// Gamma that remembers the pixmap it changed.
class RecordingGamma : public PixOpGamma {
public:
    // The op holds the address of the node's seen pointer, so the node must outlive each op that
    // may still run.
    RecordingGamma(double e, QORPixmap** seen) : PixOpGamma(e), seen_(seen) {}
    // Copies keep the recording type and the same seen_ address, so whichever copy runs reports to
    // the same node.
    PixOp* copy() const override { return new RecordingGamma(*this); }
    bool apply_in_place(QORPixmap* p) override {
        *seen_ = p;
        return PixOpGamma::apply_in_place(p);
    }

private:
    QORPixmap** seen_;
};

class TestGammaNode : public QORNodePixOp {
    CNODE_DECLARE_CLASS(TestGammaNode)
public:
    TestGammaNode() = default;
    explicit TestGammaNode(QORIStream& in) : QORNodePixOp(in) {}
    // An exponent of exactly 1.0 clears changes, which marks the filter as an identity. An op is
    // returned in either case.
    PixOp* make_pixel_op(int, bool& changes) override {
        changes = exponent != 1.0;
        return new RecordingGamma(exponent, &seen);
    }
    double exponent = 2.0;
    // Stays null until an op of this node runs on pixels, so the tests read null as proof that
    // nothing was applied.
    QORPixmap* seen = nullptr;
};

CNode* make_gamma(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new TestGammaNode;
}

// A painted drawing that already carries one tint.
class DrawingSource : public CNode {
    CNODE_DECLARE_CLASS(DrawingSource)
public:
    DrawingSource() = default;
    explicit DrawingSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "drawing"; }
    CNodeOp* make_op(int) override;
};

class DrawingSourceOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    // Leaves a drawing that already has one modifier, so the tests can tell appending from
    // replacing. The number 7 only has to come back unchanged.
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataDrawing*>(own_data());
        if (d == nullptr) return;
        d->set_drawing(7);
        PixModTint tint;
        tint.set_tint(QORColour(0.0, 1.0, 0.0, 1.0, false));
        tint.set_parameter(0.5f);
        d->append_pixmod(tint);
    }
};

CNodeOp* DrawingSource::make_op(int) { return new DrawingSourceOp(this); }

CNode* make_drawing_source(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new DrawingSource;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(TestGammaNode, "QORNodePixOp", -1, "Test Gamma", 20, false, 1, 1, 2, &make_gamma)
CNODE_DEFINE_CLASS_COMMON(DrawingSource, "CNode", -1, "Test Drawing", 30, false, 0, 1, 101, &make_drawing_source)

namespace {

// A source connected to a gamma node that is the graph's output. The tests declare the chain
// before the evaluation, so the evaluation is destroyed first, while the nodes still exist.
struct Chain {
    // The filter's wildcard type resolved to the source's.
    Chain(CNode* from, int type) : source(from) {
        g.stop_type_checking();
        unsigned char result = 1;
        node = static_cast<TestGammaNode*>(TestGammaNode::node_descriptor()->make_node(nullptr, &result));
        g.add_node(source);
        g.add_node(node);
        g.connect(source->output_channel(0), node->input_channel(0), false);
        g.set_output_node(node);
        // One entry for the filter's single wildcard. The type must match the one the evaluation
        // is created with: kDataImage in the first test, kDataDrawing in the second.
        auto* types = new cdata_tDArray(1);
        types->set(0, type);
        node->set_resolved_types(types);
    }
    CNodeGraph g;
    CNode* source;
    TestGammaNode* node;
};

// A single pixel whose three colour samples differ, so a mix-up of channels would show in the
// results.
PixmapSource* grey_source() {
    unsigned char result = 1;
    auto* s = static_cast<PixmapSource*>(PixmapSource::node_descriptor()->make_node(nullptr, &result));
    s->pixmap = pixel(QORPixmap::RGBA8, {64, 128, 192, 255});
    return s;
}

TEST(PixelFilter, ImageChangedInPlaceAndTheSamePixmapHandedOn) {
    filters_plugin_start_up();
    for (double exponent : {2.0, 1.0}) {
        Chain c(grey_source(), kDataImage);
        c.node->exponent = exponent;
        CNodeEvaluation e(kDataImage, c.node, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        ASSERT_NE(d, nullptr);
        // The area is one pixel, the size of the source pixmap, and is set before prepare and
        // generate run.
        d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(1, 0, 0, 1)));
        e.prepare();
        e.generate(nullptr);
        ASSERT_NE(d->image(), nullptr);
        // For the identity the untouched samples and the null seen together show that the op was
        // skipped, not merely harmless.
        if (exponent == 1.0) {
            EXPECT_EQ(c.node->seen, nullptr) << "an identity filter does not run";
            EXPECT_EQ(samples_of(*d->image()), (std::vector<int>{64, 128, 192, 255}));
            continue;
        }
        // Compares addresses, not contents: the pixmap the op changed must be the very object held
        // by the result, so a copy made on the way would fail here.
        EXPECT_EQ(c.node->seen, d->image());
        // The expected samples come from a plain PixOpGamma on an equal pixel, so the test checks
        // the graph's handling and not the gamma arithmetic itself.
        const std::unique_ptr<QORPixmap> want = pixel(QORPixmap::RGBA8, {64, 128, 192, 255});
        PixOpGamma(2.0).apply_in_place(want.get());
        EXPECT_EQ(samples_of(*d->image()), samples_of(*want));
    }
}

TEST(PixelFilter, DrawingKeepsItsModifiersAndGetsTheOperationAppended) {
    filters_plugin_start_up();
    for (double exponent : {2.0, 1.0}) {
        unsigned char result = 1;
        Chain c(DrawingSource::node_descriptor()->make_node(nullptr, &result), kDataDrawing);
        c.node->exponent = exponent;
        CNodeEvaluation e(kDataDrawing, c.node, 0);
        auto* d = dynamic_cast<CDataDrawing*>(e.result_data());
        ASSERT_NE(d, nullptr);
        d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(1, 0, 0, 1)));
        e.prepare();
        e.generate(nullptr);
        EXPECT_EQ(d->drawing(), 7);
        ASSERT_NE(d->modifier(), nullptr);
        // The source's tint alone for the identity, or the tint plus the gamma. It is an assertion
        // that stops the test because element(1) is read below.
        ASSERT_EQ(d->modifier()->count(), exponent == 1.0 ? 1 : 2) << exponent;
        // The source's own modifier must stay first, with the filter's operation after it.
        EXPECT_NE(dynamic_cast<PixModTint*>(d->modifier()->element(0)), nullptr);
        if (exponent == 1.0) continue;
        auto* wrapped = dynamic_cast<PixModPixOp*>(d->modifier()->element(1));
        ASSERT_NE(wrapped, nullptr);
        // A RecordingGamma also passes this cast, as it derives from PixOpGamma.
        EXPECT_NE(dynamic_cast<PixOpGamma*>(wrapped->operation()), nullptr);
        // Even with an exponent of 2.0 nothing has run yet: the operation is only stored in the
        // modifier list.
        EXPECT_EQ(c.node->seen, nullptr) << "the drawing's pixels wait for its renderer";
    }
}

}  // namespace
