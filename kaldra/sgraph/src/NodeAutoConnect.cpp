// The wiring a new node gives itself: spliced into the wire it was dropped
// on, or joined to its nearest neighbours below and above, or, for a
// universal receiver, fed by the latest universal transmitter.
#include <cmath>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "ConnectionGlyph.h"
#include "NodeGlyph.h"
#include "NodeQueries.h"
#include "SceneGraphChanges.h"
#include "SceneGraphGlyphManager.h"

namespace {

constexpr double kNeighbourRadiusSquared = 5184.0;  // 72 world units
constexpr double kFarAway = 1e20;

// The input channel of the node whose middle lies nearest to the point.
CNodeChannel* input_channel_near(const CNode& n, const Vector2& p) {
    // Stays null for a node without inputs, which may_feed and make_auto_connection accept as
    // nothing to connect.
    CNodeChannel* best = nullptr;
    double d = kFarAway;
    const CNodeChannelSet* set = n.inputs();
    for (int i = 0; set != nullptr && i < set->count(); ++i) {
        CNodeChannel* c = set->channel(i);
        // Channel rectangles are relative to their node, so the node's position is added before
        // comparing with the point.
        const double e = (c->rect().centre() + n.position() - p).length_squared();
        if (e < d) {
            d = e;
            best = c;
        }
    }
    return best;
}

// The wire may run from the output to the input: the graph allows it and
// the output's port lies below the input's.
bool may_feed(CNodeGraph& g, CNodeChannel* out, const CNode& from, CNodeChannel* in, const CNode& to) {
    if (out == nullptr || in == nullptr) return false;
    if (CNodeGraph::check_connect(g, out, in, nullptr) != 0) return false;
    // Compares upper edges in world coordinates: an output edge at -8 on a node at y 0 may feed an
    // input edge at 10 on a node at y 50, since -8 < 60. Equal heights are refused.
    return out->rect().max_y() + from.position().y < in->rect().max_y() + to.position().y;
}

}  // namespace

// A node with visible inputs tries the wire beneath it first and turns to its neighbours when
// there is none. Declining to split a macro leaves it unconnected. The changes are filed but not
// committed here, so that is left to the caller.
BoundRect NodeGlyph::connect_new_node() {
    if (sgraph::visible_input_count(*node_) > 0) {
        if (CNodeConnection* w = connection_under(position_)) {
            if (w->target() != nullptr && sgraph::is_macro_channel(*w->target()) && !confirm_split_macro(w->target()))
                return BoundRect();
            return insert_into_connection(w);
        }
        return connect_to_neighbours();
    }
    if (sgraph::is_class(*node_, "CNodeUniversalReceiver")) return connect_to_latest_transmitter();
    return connect_to_neighbours();
}

BoundRect NodeGlyph::make_auto_connection(CNodeChannel* out, CNodeChannel* in) {
    BoundRect r;
    CNodeGraph* g = node_->graph();
    if (g == nullptr || out == nullptr || in == nullptr) return r;
    auto* change = new ConnectionChange(manager(), out, -1, in, -1, true, true);
    // The toggle makes the wire before its channel's extent is measured and before auto layout
    // looks at the graph.
    change->toggle();
    g->add_change(change);
    r.unite(ConnectionGlyph::channel_wires_extent(in));
    if (auto_layout_enabled()) manager()->auto_layout();
    return r;
}

// Files up to two wires, output first. The first is already in place when the upstream source is
// sought, so the graph's check takes it into account.
BoundRect NodeGlyph::connect_to_neighbours() {
    BoundRect r;
    CNodeGraph* g = node_->graph();
    if (g == nullptr || g->output_node() == nullptr) return r;
    // Recording the name now keeps update from treating it as a rename.
    shown_name_ = node_->name();
    if (node_->outputs() == nullptr) return r;
    // A universal receiver is left out because connect_to_latest_transmitter supplies its wire.
    if (CNode* d = find_downstream_target(); d != nullptr && !sgraph::is_class(*d, "CNodeUniversalReceiver"))
        r.unite(make_auto_connection(node_->output_channel(0), input_channel_near(*d, position_)));
    if (CNode* u = find_upstream_source())
        r.unite(make_auto_connection(u->output_channel(0), input_channel_near(*node_, u->position())));
    return r;
}

BoundRect NodeGlyph::connect_to_latest_transmitter() {
    CNodeGraph* g = node_->graph();
    if (g == nullptr || g->output_node() == nullptr) return BoundRect();
    CNode* t = latest_transmitter();
    if (t == nullptr) return BoundRect();
    return make_auto_connection(t->output_channel(0), node_->input_channel(0));
}

// Needs a node with a graph; both callers check that. Nodes at exactly the same height count as
// neither above nor below.
CNode* NodeGlyph::nearest_neighbour(bool above) const {
    CNodeGraph* g = node_->graph();
    CNode* best = nullptr;
    double d = kFarAway;
    ListWalker w(g->nodes());
    while (w.next() != nullptr) {
        auto* n = static_cast<CNode*>(w.current());
        if (n == node_ || n->graph_glyph() == nullptr || sgraph::is_hidden(*n)) continue;
        const bool side = above ? n->position().y > position_.y : n->position().y < position_.y;
        const int offered = above ? sgraph::visible_input_count(*n) : sgraph::visible_output_count(*n);
        if (!side || offered <= 0) continue;
        const double e = (n->position() - position_).length_squared();
        if (e < d) {
            d = e;
            best = n;
        }
    }
    // The radius applies to the nearest candidate after the search. An offset of (30, 60) gives
    // 4500 and passes, (40, 60) gives 5200 and fails.
    return d < kNeighbourRadiusSquared ? best : nullptr;
}

CNode* NodeGlyph::find_downstream_target() {
    CNodeGraph* g = node_->graph();
    CNodeChannel* out = node_->output_channel(0);
    if (g == nullptr || out == nullptr) return nullptr;
    CNode* best = nearest_neighbour(true);
    if (best == nullptr) return nullptr;
    // Just the nearest node is tried; if the graph refuses it, no farther one is considered.
    return may_feed(*g, out, *node_, input_channel_near(*best, position_), *best) ? best : nullptr;
}

CNode* NodeGlyph::find_upstream_source() {
    CNodeGraph* g = node_->graph();
    if (g == nullptr || node_->input_channel(0) == nullptr) return nullptr;
    CNode* best = nearest_neighbour(false);
    if (best == nullptr) return nullptr;
    return may_feed(*g, best->output_channel(0), *best, input_channel_near(*node_, best->position()), *node_)
               ? best
               : nullptr;
}

CNode* NodeGlyph::latest_transmitter() const {
    CNodeGraph* g = node_->graph();
    if (g == nullptr) return nullptr;
    CNode* latest = nullptr;
    // Starting at 0 leaves out transmitters without a positive serial, and the strict comparison
    // keeps the first of two equal ones.
    int serial = 0;
    ListWalker w(g->nodes());
    while (w.next() != nullptr) {
        auto* n = static_cast<CNode*>(w.current());
        if (sgraph::is_class(*n, "CNodeUniversalTransmitter") && n->serial() > serial) {
            serial = n->serial();
            latest = n;
        }
    }
    return latest;
}
