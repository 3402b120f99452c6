// Reads arbitrary bytes as a depth, multiplane camera or perspective node: the
// first byte picks the class ('d', 'c', 'p', else the static perspective), the
// rest is an object stream. A node that reads must answer its matrices at a few
// frames, store and read back, and, fed by a source, evaluate a small frame
// without a crash or a request larger than the perspective op's cap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ByteReader.h"
#include "CDataImage.h"
#include "CNodeCategory.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeTiltOp.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "MultiplaneNodes.h"
#include "MultiplanePlugin.h"
#include "TiltNodes.h"
#include "TiltPlugin.h"
#include "ProcessEnv.h"
#include "QORPixmap.h"
#include "fuzz_graph_nodes.h"

namespace {

class Keep : public ByteSink {
public:
    std::string bytes;
    void put(char c) override { bytes.push_back(c); }
    int write(const char* p, int n) override {
        bytes.append(p, static_cast<std::size_t>(n));
        return n;
    }
};

std::unique_ptr<DWNode> read(const std::uint8_t* data, std::size_t size, ClassDescriptor* d) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(d);
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    if (in.error() != 0 || dynamic_cast<DWNode*>(owned.get()) == nullptr) return nullptr;
    return std::unique_ptr<DWNode>(static_cast<DWNode*>(owned.release()));
}

// A 16 x 16 frame of the node fed by a source that draws nothing.
void evaluate(DWNode* node) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* source = new FuzzSourceNode();
    source->create_channels();
    g.add_node(source);
    g.add_node(node);
    if (node->input_channel(0) == nullptr || source->output_channel(0) == nullptr) return;
    g.connect(source->output_channel(0), node->input_channel(0), false);
    CNodeEvaluation e(100, node, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return;
    Matrix44 placement;
    placement.set_scale(Vector2(100, 100));
    d->set_transform(1, false, false, 0, placement, BoundIntRect(IntRect(IntVector2(-8, -8), 16, 16)));
    e.prepare();
    e.generate(nullptr);
    std::unique_ptr<QORPixmap> image(d->take_image());
    if (!d->region().is_empty() && d->region().rect().width() > 16) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_multiplane_nodes", nullptr};
    set_cmdline_args(1, argv);
    register_categories(true);
    CDataImage::info();
    multiplane_plugin_start_up();
    perspective_plugin_start_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    ClassDescriptor* d = data[0] == 'd'   ? CNodeDepth::descriptor()
                         : data[0] == 'c' ? CNodeMPCamera::descriptor()
                         : data[0] == 'p' ? CNodePerspective::descriptor()
                                          : CNodeStaticPerspective::descriptor();
    std::unique_ptr<DWNode> node = read(data + 1, size - 1, d);
    if (!node) return 0;
    for (int frame : {-1, 0, 1, 7, 100000}) {
        (void)node->transform_at(frame);
        (void)node->depth(frame);
    }
    if (auto* camera = dynamic_cast<CNodeMPCamera*>(node.get())) (void)camera->focal_distance_at(1);
    Keep sink;
    {
        BinaryOStream out(&sink, false);
        out << static_cast<const QORObject*>(node.get());
        out.close();
    }
    if (!read(reinterpret_cast<const std::uint8_t*>(sink.bytes.data()), sink.bytes.size(), d)) __builtin_trap();
    // The perspective nodes draw through their op; the graph owns the node from here.
    if (dynamic_cast<CNodePerspective*>(node.get()) != nullptr) evaluate(node.release());
    return 0;
}
