// Reads arbitrary bytes as a scene graph holding the filter and arithmetic
// nodes, and evaluates its output node on a small frame. Whatever the bytes,
// reading must end in a stream error or in a graph that evaluates without a
// fault, whatever settings its node records carried.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ArithmeticLibrary.h"
#include "ByteReader.h"
#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "FiltersLibrary.h"
#include "HeaderIStream.h"
#include "InkPaintPlugin.h"
#include "ProcessEnv.h"
#include "fuzz_graph_nodes.h"

FUZZ_GRAPH_NODES_DEFINE

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_filter_nodes", nullptr};
    set_cmdline_args(1, argv);
    ink_paint_plugin_start_up();
    filters_plugin_start_up();
    arithmetic_plugin_start_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ByteReader reader(reinterpret_cast<const char*>(data), static_cast<int>(size));
    HeaderIStream in(&reader, false);
    std::unique_ptr<QORObject> ob(in.read_object(CNodeGraph::descriptor()));
    auto* graph = dynamic_cast<CNodeGraph*>(ob.get());
    if (graph == nullptr || graph->output_node() == nullptr) return 0;
    CNodeGraph::check_graph(*graph);
    for (int sixteen = 0; sixteen < 2; ++sixteen) {
        CNodeEvaluation e(kDataImage, graph->output_node(), 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return 0;
        d->set_transform(1, false, sixteen != 0, 0, Matrix44(), BoundIntRect(IntRect(8, 0, 0, 8)));
        e.prepare();
        e.generate(nullptr);
    }
    return 0;
}
