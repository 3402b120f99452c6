// Reads arbitrary bytes as a scene graph ("Graph" section) through the header
// reader. Whatever the bytes, reading must end in a stream error and no graph,
// or in a graph whose nodes, channels and connections fit together: then it is
// type-checked, its queries walked, written again and destroyed.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ArithmeticLibrary.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CDataImage.h"
#include "CNodeChannel.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "FiltersLibrary.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "GradientLibrary.h"
#include "InkPaintPlugin.h"
#include "ProcessEnv.h"
#include "RippleLibrary.h"
#include "fuzz_graph_nodes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_node_graph", nullptr};
    set_cmdline_args(1, argv);
    // The plug-ins' node classes, so that graphs holding them are read.
    ink_paint_plugin_start_up();
    filters_plugin_start_up();
    arithmetic_plugin_start_up();
    gradient_plugin_start_up();
    ripple_plugin_start_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ByteReader reader(reinterpret_cast<const char*>(data), static_cast<int>(size));
    HeaderIStream in(&reader, false);
    std::unique_ptr<QORObject> ob(in.read_object(CNodeGraph::descriptor()));
    auto* graph = dynamic_cast<CNodeGraph*>(ob.get());
    if (graph == nullptr) return 0;
    // Walks that follow every wire: they must find nothing dangling.
    CNodeGraph::check_graph(*graph);
    std::unique_ptr<QORLinkedList> sources(graph->source_nodes());
    std::unique_ptr<QORLinkedList> feeding(graph->nodes_feeding_output());
    std::unique_ptr<QORLinkedList> wires(graph->connections_of(graph->nodes()));
    ByteWriter writer;
    {
        QOROFileStream out(&writer, false);
        out << static_cast<const QORObject*>(graph);
        out.close();
    }
    // Whatever settings the records carried, the output evaluates on a small
    // frame, at 8 and at 16 bits.
    for (int sixteen = 0; sixteen < 2 && graph->output_node() != nullptr; ++sixteen) {
        CNodeEvaluation e(kDataImage, graph->output_node(), 0);
        if (auto* d = dynamic_cast<CDataImage*>(e.result_data())) {
            d->set_transform(1, false, sixteen != 0, 0, Matrix44(), BoundIntRect(IntRect(8, 0, 0, 8)));
            e.prepare();
            e.generate(nullptr);
        }
    }
    return 0;
}
