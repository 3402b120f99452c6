// A graph holding every filter node type, its settings away from their
// defaults, chained into a Blur, reads back whole in text and binary; with
// KALDRA_FUZZ_SEEDS set to the corpus folder it is also written as seeds of
// the filter-node fuzz target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CNodeBlur.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "FilterSettingNodes.h"
#include "FiltersLibrary.h"
#include "QORLinkedList.h"
#include "StreamRoundTrip.h"

namespace {

const char* const kClasses[] = {"CNodeMatte",        "CNodePositiveMatte", "CNodeNegativeMatte",  "QORNodeContrast",
                                "QORNodeGamma",      "CNodeOpacity",       "QORNodeTVGamut",      "CNodeTint",
                                "CNodeAlphaExtract", "CNodeAlphaThreshold", "CNodeMatteOver",     "QORNodeDirBlur",
                                "QORNodeUniDirBlur", "QORNodeToMono",      "QORNodeChromaKey",    "QORNodeExposure",
                                "QORNodeBacklight",  "QORNodeBLComposite", "QORNodeMotionBlur",   "CNodeBlur"};

std::string filter_graph(bool binary) {
    CNodeGraph graph;
    graph.stop_type_checking();
    std::vector<CNode*> nodes;
    for (const char* name : kClasses) {
        auto* d = dynamic_cast<CNodeDescriptor*>(ClassManager::instance()->inq_descriptor(name));
        unsigned char result = 1;
        CNode* n = d != nullptr ? d->make_node(nullptr, &result) : nullptr;
        if (n == nullptr) continue;
        graph.add_node(n);
        nodes.push_back(n);
    }
    if (auto* gamut = dynamic_cast<QORNodeTVGamut*>(nodes[6])) gamut->system = 3;
    if (auto* exposure = dynamic_cast<QORNodeExposure*>(nodes[15])) exposure->lighting_mode = 1;
    // Each single-input image node into the next, the last into the Blur.
    CNode* previous = nullptr;
    for (CNode* n : nodes) {
        const CNodeDescriptor* d = n->node_class_descriptor();
        if (d == nullptr || d->input_type(0) == 104 || d->output_type(0) == 104) continue;
        if (previous != nullptr) graph.connect(previous->output_channel(0), n->input_channel(0), false);
        previous = n;
    }
    graph.set_output_node(nodes.back());
    return roundtrip::write_object(binary, &graph);
}

TEST(FilterGraphSeeds, EveryFilterNodeReadsBackInAGraph) {
    filters_plugin_start_up();
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    const std::string dir = root != nullptr ? std::string(root) + "/filter_nodes" : std::string();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string bytes = filter_graph(binary);
        roundtrip::ReadBack<CNodeGraph> back = roundtrip::read_object<CNodeGraph>(bytes);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        std::vector<std::string> classes;
        ListWalker w(back.object->nodes());
        while (w.next() != nullptr) classes.push_back(static_cast<CNode*>(w.current())->class_name());
        EXPECT_EQ(classes, std::vector<std::string>(std::begin(kClasses), std::end(kClasses)));
        ASSERT_NE(back.object->output_node(), nullptr);
        EXPECT_STREQ(back.object->output_node()->class_name(), "CNodeBlur");
        if (root == nullptr) continue;
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/filter_graph" + (binary ? "_binary" : "_text"), std::ios::binary) << bytes;
    }
}

}  // namespace
