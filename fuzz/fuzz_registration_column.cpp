// Reads arbitrary bytes as the records of the registration and order columns:
// the first byte picks the class (the registration track, its link arrays,
// taken as a frame's links, and links, the registration, reg blur and order
// nodes, the order track), the rest is a header stream. Whatever the bytes,
// reading must fail cleanly or give an object that is then bound to a small
// set of inputs, remapped to another and queried: no link, ordering or count
// read may reach past the inputs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CNodeOrder.h"
#include "CNodeReg.h"
#include "CNodeReg2.h"
#include "CNodeRegBlur.h"
#include "CNodeRegMatte.h"
#include "HeaderIStream.h"
#include "OrderColumn.h"
#include "OrderPlugin.h"
#include "ProcessEnv.h"
#include "RegColumn.h"
#include "RegPlugin.h"
#include "ReggingLinks.h"
#include "fuzz_graph_nodes.h"

namespace {

QORStringDArray names(std::initializer_list<const char*> list) {
    QORStringDArray a(static_cast<int>(list.size()));
    int i = 0;
    for (const char* n : list) a.elements[i++] = QORString(n);
    return a;
}

const QORStringDArray& before() {
    static const QORStringDArray n = names({"A", "B", "C"});
    return n;
}

const QORStringDArray& after() {
    static const QORStringDArray n = names({"B", "D", "A", "A"});
    return n;
}

void exercise_links(ReggingLinks& links) {
    links.drop_out_of_range(before().size);
    for (int i = 0; i < links.count(); ++i) {
        const RegDescriptor& d = links.link_at(i);
        (void)links.target_rank(d.to, d.from);
        (void)d.text(before());
    }
    links.remap(before(), after());
}

void exercise_reg_track(RegSubColumn& track) {
    track.set_names(&before());
    track.drop_bad_links(before().size);
    for (int f = 0; f < 8; ++f) (void)track.links_at(f).count();
    track.rename(before(), after(), 2);
    track.set_names(&after());
    track.change_input_type(1, kRegEffect);
    track.change_composite(0, true);
}

void exercise_order_track(OrderSubColumn& track) {
    track.set_names(&before());
    track.repair_keys();
    for (int f = 0; f < 8; ++f) (void)track.ordering_at(f).indexes_in_order();
    track.remap_keys(before(), after());
    track.set_names(&after());
    for (int f = 0; f < 8; ++f) (void)track.ordering_at(f).count();
}

// The node in a graph with two named sources on its first channel.
void exercise_node(CNode* node) {
    CNodeGraph graph;
    graph.stop_type_checking();
    if (node->inputs() == nullptr) node->create_channels();
    graph.add_node(node);
    node->bind_to_owner();
    for (int i = 0; i < 2 && node->input_channel(0) != nullptr; ++i) {
        auto* source = new FuzzSourceNode();
        source->create_channels();
        graph.add_node(source);
        graph.connect(source->output_channel(0), node->input_channel(0), true);
    }
    if (auto* reg = dynamic_cast<CNodeRegBase*>(node)) {
        for (int f = 0; f < 4; ++f) {
            ReggingLinks links = reg->links_at(f);
            exercise_links(links);
            (void)reg->ordering_at(f).count();
        }
        (void)reg->input_types();
        (void)reg->composite_flags();
    }
    if (auto* order = dynamic_cast<CNodeOrder*>(node)) order->update_names(true);
    if (auto* blur = dynamic_cast<CNodeRegBlur*>(node)) {
        for (int f = -1; f < 4; ++f) {
            double h = 0.0, v = 0.0;
            Matrix44 m;
            m.set_scale(Vector2(1.0 + f, 2.0));
            CNodeRegBlurOp::radii_for(blur->radius_at(f), m, h, v);
        }
    }
    node->refresh();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_registration_column", nullptr};
    set_cmdline_args(1, argv);
    order_plugin_start_up();
    reg_plugin_start_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    ByteReader reader(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    HeaderIStream in(&reader, false);
    // The top eight values of the first byte read a reg blur node.
    const int pick = data[0] >= 0xf8 ? 8 : data[0] % 8;
    switch (pick) {
        case 0: {
            std::unique_ptr<QORObject> ob(in.read_object(RegSubColumn::descriptor()));
            if (auto* t = dynamic_cast<RegSubColumn*>(ob.get())) exercise_reg_track(*t);
            break;
        }
        case 1: {
            std::unique_ptr<QORObject> ob(in.read_object(ReggingLinks::descriptor()));
            if (auto* l = dynamic_cast<ReggingLinks*>(ob.get())) exercise_links(*l);
            break;
        }
        case 2: {
            std::unique_ptr<QORObject> ob(in.read_object(RegDescriptorDArray::descriptor()));
            if (auto* a = dynamic_cast<RegDescriptorDArray*>(ob.get())) {
                // The stored pairs as the links of a frame, ends unchecked until dropped.
                ReggingLinks links;
                for (const RegDescriptor& d : a->items) links.add_link(d.to, d.from);
                exercise_links(links);
            }
            break;
        }
        case 3: {
            std::unique_ptr<QORObject> ob(in.read_object(OrderSubColumn::descriptor()));
            if (auto* t = dynamic_cast<OrderSubColumn*>(ob.get())) exercise_order_track(*t);
            break;
        }
        default: {
            ClassDescriptor* d = pick == 4   ? CNodeReg::descriptor()
                                 : pick == 5 ? CNodeReg2::descriptor()
                                 : pick == 6 ? CNodeRegMatte::descriptor()
                                 : pick == 8 ? CNodeRegBlur::descriptor()
                                             : CNodeOrder::descriptor();
            QORObject* ob = in.read_object(d);
            if (auto* node = dynamic_cast<CNode*>(ob)) {
                if (in.error() == 0) {
                    exercise_node(node);  // the graph deletes it
                } else {
                    delete node;
                }
            } else {
                delete ob;
            }
            break;
        }
    }
    return 0;
}
