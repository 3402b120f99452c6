// A graph holding every filter node type, its settings away from their
// defaults, chained into a Blur, reads back whole in text and binary; with
// KALDRA_FUZZ_SEEDS set to the corpus folder it is also written as seeds of
// the filter-node fuzz target. Nodes read from records of older forms, which
// carry none of the parameter tracks, render on a small frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CNodeBlur.h"
#include "CNodeChannel.h"
#include "ImageLibTestSupport.h"
#include "filter_graph.h"
#include "CNodeGraph.h"
#include "FilterSettingNodes.h"
#include "FiltersLibrary.h"
#include "QORLinkedList.h"
#include "StreamRoundTrip.h"

namespace {

// The order matters: filter_graph picks the gamut and exposure nodes by their positions 6 and 15,
// the last entry becomes the output node, and the test compares the names read back in this order.
// A name inserted earlier shifts those positions, and the settings below would then be skipped
// without a message.
const char* const kClasses[] = {"CNodeMatte",        "CNodePositiveMatte", "CNodeNegativeMatte",  "QORNodeContrast",
                                "QORNodeGamma",      "CNodeOpacity",       "QORNodeTVGamut",      "CNodeTint",
                                "CNodeAlphaExtract", "CNodeAlphaThreshold", "CNodeMatteOver",     "QORNodeDirBlur",
                                "QORNodeUniDirBlur", "QORNodeToMono",      "QORNodeChromaKey",    "QORNodeExposure",
                                "QORNodeBacklight",  "QORNodeBLComposite", "QORNodeMotionBlur",   "CNodeBlur"};

// Builds the graph and returns it as bytes, so nothing in the result refers to the local graph.
// Classes are looked up by name, so the plugin must have been started first.
std::string filter_graph(bool binary) {
    CNodeGraph graph;
    graph.stop_type_checking();
    std::vector<CNode*> nodes;
    for (const char* name : kClasses) {
        auto* d = dynamic_cast<CNodeDescriptor*>(ClassManager::instance()->inq_descriptor(name));
        unsigned char result = 1;
        CNode* n = d != nullptr ? d->make_node(nullptr, &result) : nullptr;
        // A class that cannot be made is left out, and then shows as a missing name when the test
        // compares the lists.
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
        // A node passed over leaves previous as it was, so the next one that qualifies connects
        // across the gap. Only input 0 is examined and wired; further inputs stay open.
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
    const std::string dir = root != nullptr ? std::string(root) + "/node_graph" : std::string();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string bytes = filter_graph(binary);
        // Reading must end with no error and an object before anything is dereferenced, hence the
        // assertions that stop the test.
        roundtrip::ReadBack<CNodeGraph> back = roundtrip::read_object<CNodeGraph>(bytes);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        std::vector<std::string> classes;
        ListWalker w(back.object->nodes());
        while (w.next() != nullptr) classes.push_back(static_cast<CNode*>(w.current())->class_name());
        // Compares names and order together, so a node lost, doubled or moved on the way is
        // caught.
        EXPECT_EQ(classes, std::vector<std::string>(std::begin(kClasses), std::end(kClasses)));
        ASSERT_NE(back.object->output_node(), nullptr);
        EXPECT_STREQ(back.object->output_node()->class_name(), "CNodeBlur");
        // Seeds are written only once the same bytes have been read back with an output node. The
        // files are filter_graph_text and filter_graph_binary, and earlier ones are overwritten.
        // Binary mode keeps the bytes from being altered by line-end translation.
        if (root == nullptr) continue;
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/filter_graph" + (binary ? "_binary" : "_text"), std::ios::binary) << bytes;
    }
}

TEST(FilterGraphSeeds, OlderRecordsWithoutTracksRenderOnASmallFrame) {
    filters_plugin_start_up();
    // The function in a row writes the values that follow in that class's record, and is null
    // where there are none. CNodeMatte appears twice because its record has one such value at
    // version 90 and three at version 100.
    const struct {
        const char* name;
        int version;
        int extra;
        std::function<void(QOROStream&)> more;
    } cases[] = {
        {"CNodeTint", 90, 2, nullptr},          {"CNodeOpacity", 90, 1, nullptr},
        {"QORNodeContrast", 90, 0, nullptr},    {"QORNodeGamma", 90, 0, nullptr},
        {"QORNodeToMono", 90, 0, nullptr},      {"QORNodeChromaKey", 90, 0, nullptr},
        {"CNodeAlphaThreshold", 90, 0, nullptr}, {"CNodeAlphaExtract", 90, 0, nullptr},
        {"QORNodeDirBlur", 90, 0, nullptr},     {"QORNodeUniDirBlur", 90, 0, nullptr},
        {"CNodeMatte", 90, 0, [](QOROStream& s) { s << 1; }},
        {"CNodeMatte", 100, 0, [](QOROStream& s) { s << 2 << 1 << 0; }},
        {"QORNodeTVGamut", 100, 0,
         [](QOROStream& s) {
             const QORColour flag(0.0, 1.0, 0.0, 1.0, false);
             // 7 and -3 lie outside the settings used elsewhere in these tests, so the node must
             // read and render with numbers that name no known choice.
             s << 7 << -3 << &flag;
         }},
        {"QORNodeMotionBlur", 100, 0, [](QOROStream& s) { s << 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version));
        // A known value follows the record. If the reader took too much or too little, the next
        // value read would not be the sentinel, even where the node itself looks right.
        auto [node, next] = read_then_sentinel(old_record(c.name, c.version, c.extra, c.more), c.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(next, kSentinel);
        // The chain takes over the node, which is why it was checked for null first.
        OneInputChain chain(node.release());
        testing::internal::CaptureStdout();
        const std::unique_ptr<QORPixmap> got = chain.render(*pixel(QORPixmap::RGBA8, {64, 128, 32, 255}));
        (void)testing::internal::GetCapturedStdout();
        // Whatever the node made of the pixel, it is the one pixel or nothing.
        if (got != nullptr) {
            // The blurs are among these nodes, so this also checks that none enlarges the frame it
            // was asked for.
            EXPECT_EQ(got->width(), 1);
            EXPECT_EQ(got->height(), 1);
        }
    }
}

}  // namespace
