/*
 * Arranges the nodes feeding a root in layers: nodes without feeders in the set go to layer 0,
 * their consumers to higher ones, and lower layers lie toward smaller y. run() needs its order of
 * steps: layers first, then y, then one parent per node, then slot breadths and x. AutoLayout owns
 * its LayoutNode and LayoutLayer objects, which refer to each other by plain pointers. Results
 * stay in new_position until apply() turns them into changes on the real nodes. The free functions
 * choose the roots, share the nodes out among them and return the area to redraw.
 */
#include "AutoLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "ConnectionGlyph.h"
#include "DisplayGrid.h"
#include "GraphicCanvas.h"
#include "NodeGlyph.h"
#include "NodeQueries.h"
#include "SceneGraphChanges.h"
#include "Settings.h"

namespace {

// Added on both sides of a node: a get_height() of 100 gives a slot of 116. Slots run along x and
// use the height, while a layer's thickness runs along y and uses the width.
constexpr double kSlotMargin = 8.0;
constexpr double kLayerGap = 16.0;
constexpr double kMoveThreshold = 1e-6;
constexpr double kFarAway = 1e20;
constexpr int kNoConsumerLayer = 10000000;
constexpr int kNoConsumerMigrate = 1000000000;
constexpr double kDamageInflation = 2.0;

template <class F>
void for_each_node(const CNodeGraph& g, F f) {
    ListWalker w(g.nodes());
    while (w.next() != nullptr) f(static_cast<CNode*>(w.current()));
}

template <class F>
void for_each_connection(const CNodeChannelSet* set, F f) {
    // A null channel set counts as empty, so the null test must stand before count().
    for (int i = 0; set != nullptr && i < set->count(); ++i) {
        ListWalker w(set->channel(i)->connections());
        while (w.next() != nullptr) f(static_cast<CNodeConnection*>(w.current()));
    }
}

ConnectionGlyph* wire_of(const CNodeConnection* c) {
    return static_cast<ConnectionGlyph*>(static_cast<DisplayGraphic*>(c->graph_glyph()));
}

bool wire_hidden(const CNodeConnection* c) {
    const ConnectionGlyph* g = wire_of(c);
    return g != nullptr && g->is_hidden();
}

// Hidden wires count here, while feeders() and consumers() skip them.
bool has_output_connection(const CNode& n) {
    bool any = false;
    for_each_connection(n.outputs(), [&](CNodeConnection*) { any = true; });
    return any;
}

// Walks outputs only, which reaches a wire from its source end and not again from its target.
void update_wires(const CNodeGraph& graph) {
    for_each_node(graph, [](CNode* n) {
        for_each_connection(n->outputs(), [](CNodeConnection* c) {
            if (ConnectionGlyph* g = wire_of(c)) g->update_end_points();
        });
    });
}

std::optional<bool>& setting_cache() {
    static std::optional<bool> cached;
    return cached;
}

}  // namespace

// LayoutNode and LayoutLayer

LayoutNode::LayoutNode(CNode* n)
    : node(n),
      glyph(static_cast<NodeGlyph*>(n->graph_glyph())),
      slot(n->get_height() + 2 * kSlotMargin),
      new_position(n->position()),
      old_position(n->position()) {}

// A node not yet layered gives -1, below layer 0, so propagate() places it on first contact.
int LayoutNode::layer_index() const { return layer != nullptr ? layer->index : -1; }

// An empty layer has thickness 0, yet place_vertically() still leaves a gap for it.
double LayoutLayer::thickness() const {
    double t = 0.0;
    for (const LayoutNode* n : nodes) t = std::max(t, n->node->get_width() + 2 * n->node->stub_length());
    return t;
}

// AutoLayout

AutoLayout::AutoLayout(const std::vector<CNode*>& set) {
    // Null, hidden and repeated nodes are dropped. The first node left becomes the root, so
    // callers put the intended root in front.
    for (CNode* n : set) {
        if (n == nullptr || sgraph::is_hidden(*n) || lookup_.count(n) != 0) continue;
        nodes_.push_back(std::make_unique<LayoutNode>(n));
        lookup_[n] = nodes_.back().get();
    }
    if (!nodes_.empty()) root_ = nodes_.front().get();
}

LayoutNode* AutoLayout::find(const CNode* node) const {
    auto it = lookup_.find(node);
    return it != lookup_.end() ? it->second : nullptr;
}

std::vector<LayoutNode*> AutoLayout::feeders(const LayoutNode& n) const {
    std::vector<LayoutNode*> out;
    for_each_connection(n.node->inputs(), [&](CNodeConnection* c) {
        // Hidden wires and neighbours outside the set are ignored, so a node with only such inputs
        // counts as a source. A neighbour wired twice is listed twice.
        if (wire_hidden(c) || c->source() == nullptr) return;
        if (LayoutNode* f = find(c->source()->node())) out.push_back(f);
    });
    return out;
}

std::vector<LayoutNode*> AutoLayout::consumers(const LayoutNode& n) const {
    std::vector<LayoutNode*> out;
    for_each_connection(n.node->outputs(), [&](CNodeConnection* c) {
        if (wire_hidden(c) || c->target() == nullptr) return;
        if (LayoutNode* f = find(c->target()->node())) out.push_back(f);
    });
    return out;
}

void AutoLayout::find_sources() {
    // Each node is walked once: a node reached over several paths was walked
    // with all its feeders the first time, so the sources come out the same.
    std::unordered_set<const LayoutNode*> visited;
    std::vector<LayoutNode*> stack{root_};
    while (!stack.empty()) {
        LayoutNode* n = stack.back();
        stack.pop_back();
        if (!visited.insert(n).second) continue;
        const std::vector<LayoutNode*> f = feeders(*n);
        if (f.empty()) {
            // Walked once, so listed once.
            sources_.push_back(n);
            move_to_layer(*n, 0);
            continue;
        }
        // Pushed in reverse so that the first feeder is walked first.
        for (auto it = f.rbegin(); it != f.rend(); ++it)
            if (visited.count(*it) == 0) stack.push_back(*it);
    }
}

void AutoLayout::move_to_layer(LayoutNode& n, int index) {
    // Taken out by swapping with the layer's last node: the order within a
    // layer places nothing, and a wide layer would make every move slow.
    if (n.layer != nullptr) {
        std::vector<LayoutNode*>& from = n.layer->nodes;
        LayoutNode* last = from.back();
        from[n.place] = last;
        last->place = n.place;
        from.pop_back();
    }
    // Layers are created up to the index, so a layer's index equals its position in layers_. They
    // are held by pointer, so growing the vector leaves the nodes' layer pointers valid.
    while (static_cast<int>(layers_.size()) <= index)
        layers_.push_back(std::make_unique<LayoutLayer>(static_cast<int>(layers_.size())));
    n.layer = layers_[index].get();
    // Read before the push, so that it is the node's position in the list; the next removal
    // depends on it.
    n.place = n.layer->nodes.size();
    n.layer->nodes.push_back(&n);
}

// The longest path decides the layer: if A feeds B and C, and B feeds C, C may get layer 1 first
// and is raised to 2 once B sits in 1. Only raised nodes are walked again. This relies on the
// wires forming no loop, which would keep raising its nodes.
void AutoLayout::propagate(LayoutNode& n) {
    if (n.layer == nullptr) return;
    const int a = n.layer->index;
    for (LayoutNode* c : consumers(n)) {
        if (c->layer_index() < a + 1) {
            move_to_layer(*c, a + 1);
            propagate(*c);
        }
    }
}

// Moves nodes next to their nearest consumer: from layer 0, with the nearest one in layer 3, a
// node goes to layer 2. It stays below its consumers and only gets further from its feeders, so
// the order set by propagate() holds.
void AutoLayout::migrate() {
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        // The layer's list changes while it is visited: nodes leave it and
        // come into it; a snapshot is walked, then the newcomers.
        std::unordered_set<const LayoutNode*> seen;
        for (std::size_t i = 0; i < layers_[l]->nodes.size();) {
            LayoutNode* n = layers_[l]->nodes[i];
            if (!seen.insert(n).second) {
                ++i;
                continue;
            }
            int lowest = kNoConsumerMigrate;
            const std::vector<LayoutNode*> cs = consumers(*n);
            for (LayoutNode* c : cs) lowest = std::min(lowest, c->layer_index());
            // Without consumers, lowest is still the huge start value, and move_to_layer() would
            // try to create that many layers; the empty test prevents it.
            if (!cs.empty() && lowest != n->layer_index() + 1 && lowest - 1 > n->layer_index()) {
                move_to_layer(*n, lowest - 1);
                continue;  // the next node now sits at i
            }
            ++i;
        }
    }
}

// Keeps the root's y and stacks the layers before the last one toward smaller y. c sums the
// thicknesses up to the far edge of a layer, and e / 2 steps back to its middle. With 40 for the
// root's layer, then 20 and 30, the distances are 16 + 40 - 10 = 46 and 32 + 70 - 15 = 87.
void AutoLayout::place_vertically() {
    if (root_->layer == nullptr || layers_.empty()) return;
    const double root_y = root_->new_position.y;
    double c = root_->layer->thickness() / 2;
    int b = 1;
    for (int l = static_cast<int>(layers_.size()) - 2; l >= 0; --l, ++b) {
        const double e = layers_[l]->thickness();
        c += e;
        for (LayoutNode* n : layers_[l]->nodes)
            set_new_position(*n, Vector2(n->new_position.x, root_y - (kLayerGap * b + c - e / 2)));
    }
}

// Reduces the graph to a tree: a node joins one consumer, taken from the lowest layer among them
// and nearest in x. The x values are still those from before the layout, so the existing
// arrangement decides. On equal distances the last consumer wins, as the list is walked backwards
// with a strict comparison.
void AutoLayout::choose_parents() {
    for (const auto& n : nodes_) {
        const std::vector<LayoutNode*> cs = consumers(*n);
        if (cs.empty()) continue;
        int lowest = kNoConsumerLayer;
        for (LayoutNode* c : cs) lowest = std::min(lowest, c->layer_index());
        LayoutNode* parent = nullptr;
        double best = kFarAway;
        for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
            if ((*it)->layer_index() != lowest) continue;
            const double d = std::fabs((*it)->new_position.x - n->new_position.x);
            if (d < best) {
                best = d;
                parent = *it;
            }
        }
        if (parent != nullptr) parent->children.push_back(n.get());
    }
    // The children came in the order of nodes_. They are put in the order of the input wires,
    // which place_children() then follows along x.
    for (const auto& n : nodes_) {
        if (n->children.empty()) continue;
        std::vector<LayoutNode*> ordered;
        for (LayoutNode* f : feeders(*n)) {
            const bool child = std::find(n->children.begin(), n->children.end(), f) != n->children.end();
            // A node fed twice by one node places it once.
            if (child && std::find(ordered.begin(), ordered.end(), f) == ordered.end()) ordered.push_back(f);
        }
        n->children = std::move(ordered);
    }
}

// The children come first, because settle_slot() compares the parent's slot with the sum of
// theirs.
void AutoLayout::compute_slot(LayoutNode& n) {
    for (LayoutNode* c : n.children) compute_slot(*c);
    settle_slot(n);
}

// Makes a slot exactly as broad as its children's together. Broader children widen the parent;
// otherwise the rest is split evenly: 116 over children of 40 and 36 leaves 40, so they become 60
// and 56.
void AutoLayout::settle_slot(LayoutNode& n) {
    if (n.children.empty()) return;
    double s = 0.0;
    for (const LayoutNode* c : n.children) s += c->slot;
    if (s >= n.slot) {
        n.slot = s;
        return;
    }
    // The children's own slots are settled already: only the extra breadth
    // goes down, so a wide node over a deep tree costs no repeated walks.
    const double share = (n.slot - s) / static_cast<double>(n.children.size());
    for (LayoutNode* c : n.children) {
        c->slot += share;
        settle_slot(*c);
    }
}

// Lays the children's slots side by side, centred on the node. At x 0 with a slot of 116, children
// of 60 and 56 land at -28 and 30. A child is placed before the recursion, which reads its x.
void AutoLayout::place_children(LayoutNode& n) {
    const double x0 = n.new_position.x - n.slot / 2;
    double a = 0.0;
    for (LayoutNode* c : n.children) {
        set_new_position(*c, Vector2(x0 + a + c->slot / 2, c->new_position.y));
        place_children(*c);
        a += c->slot;
    }
}

// Sets the moved flag that apply() and area() go by; tiny shifts are dropped so that rounding does
// not mark a node.
void AutoLayout::set_new_position(LayoutNode& n, const Vector2& p) {
    if ((p - n.new_position).length() <= kMoveThreshold) return;
    n.new_position = p;
    n.moved = true;
}

void AutoLayout::apply(GraphicCanvas& canvas, bool record) {
    // Snapped at scale 1.0 so that the grid's spacing is the world spacing.
    const double scale = canvas.inq_scale();
    canvas.set_scale(1.0);
    DisplayGrid* grid = canvas.inq_grid();
    if (grid != nullptr) grid->update_spacing();
    for (const auto& n : nodes_)
        if (n->moved && grid != nullptr) set_new_position(*n, grid->snap(n->new_position));
    canvas.set_scale(scale);
    // The grid must return to the spacing of the restored scale.
    if (grid != nullptr) grid->update_spacing();
    for (const auto& n : nodes_) {
        if (!n->moved || n->glyph == nullptr) continue;
        // Snapping can bring a node back to where it stands, and then no change is made.
        if ((n->new_position - n->node->position()).length() <= kMoveThreshold) continue;
        auto* change = new NodeMoveChange(n->glyph, n->new_position);
        // toggle() carries out the move at once; the change object is then kept by the graph or
        // deleted here.
        change->toggle();
        CNodeGraph* g = n->node->graph();
        if (record && g != nullptr)
            g->add_change(change);
        else
            delete change;
    }
}

BoundRect AutoLayout::area(bool at_new) const {
    BoundRect r;
    for (const auto& n : nodes_) {
        if (!n->moved) continue;
        QORRectangle box = sgraph::channel_box_rect(*n->node);
        box.translate(at_new ? n->new_position : n->old_position);
        r.unite(BoundRect(box));
        auto add_wire = [&](CNodeConnection* c) {
            if (const ConnectionGlyph* g = wire_of(c)) r.unite(BoundRect(const_cast<ConnectionGlyph*>(g)->bounds()));
        };
        for_each_connection(n->node->inputs(), add_wire);
        for_each_connection(n->node->outputs(), add_wire);
    }
    return r;
}

void AutoLayout::run(bool migrate_up, GraphicCanvas* canvas, bool record, BoundRect& old_area, BoundRect& new_area) {
    if (root_ == nullptr) return;
    find_sources();
    for (std::size_t i = 0; i < sources_.size(); ++i) propagate(*sources_[i]);
    if (migrate_up) migrate();
    place_vertically();
    choose_parents();
    compute_slot(*root_);
    place_children(*root_);
    // Taken before apply(), because wire bounds come from the glyphs as they stand. Without a
    // canvas the positions are only computed and no node is moved.
    old_area = area(false);
    if (canvas != nullptr) apply(*canvas, record);
    new_area = area(true);
}

// Roots and sets

std::vector<CNode*> layout_roots(const CNodeGraph& graph) {
    std::vector<CNode*> roots;
    for_each_node(graph, [&](CNode* n) {
        if (n->outputs() == nullptr || n->outputs()->count() == 0 || !has_output_connection(*n)) roots.push_back(n);
    });
    CNode* output = graph.output_node();
    if (output != nullptr && sgraph::is_hidden(*output)) {
        // The list is the caller's to delete, so its head is read first.
        QORLinkedList* up = output->upstream_direct();
        output = up->count() > 0 ? static_cast<CNode*>(up->head()->object()) : nullptr;
        delete up;
    }
    // The output node goes to the front because auto_layout_graph() gives a shared node to the
    // first root that reaches it.
    if (auto it = std::find(roots.begin(), roots.end(), output); output != nullptr && it != roots.end()) {
        roots.erase(it);
        roots.insert(roots.begin(), output);
    }
    // A transmitter with no output wires is listed twice; the second time its upstream nodes are
    // already claimed, so it is laid out alone and stays put.
    for_each_node(graph, [&](CNode* n) {
        if (sgraph::is_class(*n, "CNodeUniversalTransmitter")) roots.push_back(n);
    });
    return roots;
}

std::vector<CNode*> layout_set(CNode* root) {
    std::vector<CNode*> set{root};
    for (CNode* n : sgraph::upstream_nodes(*root, false, true)) set.push_back(n);
    return set;
}

namespace {

BoundRect layout_one(const std::vector<CNode*>& set, bool migrate_up, GraphicCanvas* canvas, bool record) {
    AutoLayout layout(set);
    BoundRect before, after;
    layout.run(migrate_up, canvas, record, before, after);
    before.unite(after);
    return before;
}

BoundRect inflated(BoundRect r) {
    // An empty area stays empty instead of growing into a small box.
    if (r.is_empty()) return r;
    QORRectangle q = r.rect();
    q.inflate(kDamageInflation);
    return BoundRect(q);
}

}  // namespace

BoundRect auto_layout_graph(CNodeGraph* graph, bool migrate_up, GraphicCanvas* canvas, bool record) {
    BoundRect result;
    if (graph == nullptr) return result;
    std::unordered_set<const CNode*> unclaimed;
    for_each_node(*graph, [&](CNode* n) { unclaimed.insert(n); });
    for (CNode* root : layout_roots(*graph)) {
        std::vector<CNode*> set;
        // erase() tests and claims in one step: 0 means that an earlier root took the node. The
        // root is left out here and inserted in front, where AutoLayout expects it.
        for (CNode* n : layout_set(root))
            if (n != root && unclaimed.erase(n) != 0) set.push_back(n);
        unclaimed.erase(root);
        set.insert(set.begin(), root);
        result.unite(layout_one(set, migrate_up, canvas, record));
    }
    // Wires can join nodes of different roots, so their ends are updated after the last layout.
    update_wires(*graph);
    return inflated(result);
}

BoundRect auto_layout_node(CNode* node, bool migrate_up, GraphicCanvas* canvas, bool record) {
    if (node == nullptr) return BoundRect();
    BoundRect result = layout_one(layout_set(node), migrate_up, canvas, record);
    if (node->graph() != nullptr) update_wires(*node->graph());
    return inflated(result);
}

BoundRect auto_layout_nodes(const std::vector<CNode*>& nodes, bool migrate_up, GraphicCanvas* canvas) {
    BoundRect result;
    // Where the upstream sets overlap, a later layout starts from the positions the earlier one
    // left.
    for (CNode* n : nodes) result.unite(auto_layout_node(n, migrate_up, canvas, true));
    return result;
}

bool auto_layout_setting() {
    // The setting is read once and kept until reset_auto_layout_setting() clears it.
    std::optional<bool>& cached = setting_cache();
    if (!cached) cached = defaults_bool(QORString("AutoLayout"), false);
    return *cached;
}

void reset_auto_layout_setting() { setting_cache().reset(); }
