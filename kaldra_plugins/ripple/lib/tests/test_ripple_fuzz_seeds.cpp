// A graph of a gradient feeding the three ripple nodes, one with an extreme
// intensity, written and read back: the copy renders as the original does.
// With KALDRA_FUZZ_SEEDS set to the corpus folder the graphs are also written
// as seeds of the node-graph fuzz target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "GradientLibrary.h"
#include "GradientNodes.h"
#include "NumericSubColumn.h"
#include "QORPixmap.h"
#include "RippleLibrary.h"
#include "RippleNodes.h"
#include "StreamRoundTrip.h"

namespace {

// Each node's output 0 feeds the next node's input 0, which makes three links, and the last node
// becomes the graph's output, so rendering that one node draws on all four. The nodes are handed
// over as raw pointers and nothing here deletes them.
std::unique_ptr<CNodeGraph> ripple_graph() {
    auto graph = std::make_unique<CNodeGraph>();
    CNode* chain[] = {new QORNodeGradient4(), new CNodeRipple2D(), new CNodeRipple1D(), new CNodeRippleRadial()};
    for (CNode* n : chain) {
        n->create_channels();
        graph->add_node(n);
    }
    for (int i = 0; i + 1 < 4; ++i) graph->connect(chain[i]->output_channel(0), chain[i + 1]->input_channel(0), true);
    graph->set_output_node(chain[3]);
    auto* intensity = dynamic_cast<NumericSubColumn*>(dynamic_cast<DWNode*>(chain[2])->get_sub_column(3));
    if (intensity != nullptr) intensity->set_defaults(Vector(1, 1e10));
    return graph;
}

// Gives back the image's bytes, or an empty vector when the output is not a CDataImage or no image
// comes out. A caller must rule out the empty result first, or two failed renders would compare
// equal. The transform and area are set before prepare and generate run.
std::vector<unsigned char> render(CNodeGraph& g) {
    CNodeEvaluation e(kDataImage, g.output_node(), 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return {};
    Matrix44 m;
    m.set_scale(Vector2(0.05, 0.05));
    d->set_transform(1, false, false, 0, m, BoundIntRect(IntRect(16, -16, -16, 16)));
    e.prepare();
    e.generate(nullptr);
    // The image arrives as a raw pointer owned from here on, and is freed once its bytes are
    // copied.
    std::unique_ptr<QORPixmap> p(d->take_image());
    return p != nullptr ? std::vector<unsigned char>(p->data(), p->data() + p->data_size())
                        : std::vector<unsigned char>();
}

TEST(RippleFuzzSeeds, GradientThroughRipplesReadsBackAndRendersAlike) {
    gradient_plugin_start_up();
    ripple_plugin_start_up();
    std::unique_ptr<CNodeGraph> graph = ripple_graph();
    const std::vector<unsigned char> want = render(*graph);
    ASSERT_FALSE(want.empty());
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string bytes = roundtrip::write_object(binary, graph.get());
        roundtrip::ReadBack<CNodeGraph> back = roundtrip::read_object<CNodeGraph>(bytes);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        ASSERT_NE(back.object->output_node(), nullptr);
        EXPECT_STREQ(back.object->output_node()->class_name(), "CNodeRippleRadial");
        EXPECT_EQ(render(*back.object), want);
        // A failed ASSERT above leaves the test, so a graph that did not read back is never
        // written as a seed. Each pass writes its own file, ending in _text or _binary.
        if (root != nullptr)
            std::ofstream(std::string(root) + "/node_graph/ripple_gradient" + (binary ? "_binary" : "_text"),
                          std::ios::binary)
                << bytes;
    }
}

}  // namespace
