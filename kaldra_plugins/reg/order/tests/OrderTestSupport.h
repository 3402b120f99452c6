// Test helpers: an order node whose column sits in a sheet with an undo history,
// fed by named test sources.
#pragma once
#include <string>
#include <vector>

#include "CNodeOrder.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CompositorTestSupport.h"
#include "OrderColumn.h"
#include "XSheet.h"

namespace ordertest {

inline std::vector<int> entries(const QOROrdering& o) {
    std::vector<int> v;
    for (int i = 0; i < o.count(); ++i) v.push_back(o.at(i));
    return v;
}

// The input has to list each of 0 to size - 1 once. For {2, 0, 1}, entry 2 moves from position 2
// to 0, which already gives 2, 0, 1; the later moves then change nothing.
inline QOROrdering ordering_of(const std::vector<int>& order) {
    QOROrdering o(static_cast<int>(order.size()));
    // Built by moves from the identity, so that it stays a permutation.
    for (int p = 0; p < static_cast<int>(order.size()); ++p) o.move(o.position_of(order[static_cast<size_t>(p)]), p);
    return o;
}

inline std::vector<std::string> names_of(const QORStringDArray& names) {
    std::vector<std::string> v;
    for (int i = 0; i < names.size; ++i) v.emplace_back(names.elements[i].c_str());
    return v;
}

struct OrderScene {
    // The recorder is built on the manager, so the manager must stay declared before it.
    OrderScene() : recorder(manager) {
        testsupport::register_test_data_types();
        graph.stop_type_checking();
        sheet.set_recorder(&recorder);
        unsigned char result = 1;
        node = static_cast<CNodeOrder*>(CNodeOrder::node_descriptor()->make_node(nullptr, &result));
        // The column joins the sheet before any source is wired, so the track can already find the
        // recorder through its sheet.
        sheet.add_column(node->column(), nullptr);
        graph.add_node(node);
    }
    // Detached before the members go, so tearing down the graph and the sheet files nothing in the
    // recorder.
    ~OrderScene() { sheet.set_recorder(nullptr); }
    testsupport::TestSource* source(const char* label) {
        auto* s = new testsupport::TestSource();
        s->label = QORString(label);
        s->create_channels();
        graph.add_node(s);
        return s;
    }
    // Every source goes to the same input channel; the order of the calls is the input order that
    // orderings index.
    CNodeConnection* wire(CNode* from) { return graph.connect(from->output_channel(0), node->input_channel(0), true); }
    OrderSubColumn* track() { return node->order_track(); }
    OrderKeyCell* key_at(int frame) { return dynamic_cast<OrderKeyCell*>(track()->make_key_at(frame)); }

    ChangeManager manager{20};
    ChangeRecorder recorder;
    XSheet sheet;
    CNodeGraph graph;
    CNodeOrder* node;
};

}  // namespace ordertest
