/*
 * Ties the nodes and wires of a graph to their glyphs on a canvas, and answers questions about
 * nodes from the graph's own data. The manager adds and removes wire glyphs, refreshes node glyphs
 * and passes on a pending status message. Without a canvas or graph it falls back to plain
 * answers. The free functions work without a manager; among them, upstream_nodes uses
 * is_collapsed_group to decide where its walk stops.
 */
#include "SceneGraphGlyphManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "CNode.h"
#include "CNodeCategory.h"
#include "CNodeGraph.h"
#include "ConnectionGlyph.h"
#include "GraphicCanvas.h"
#include "NodeGlyph.h"
#include "NodeQueries.h"
#include "SceneGraphColours.h"

SceneGraphColours& SceneGraphColours::instance() {
    // Allocated once and not deleted, so the colours can still be read while other static objects
    // are being destroyed at exit.
    static SceneGraphColours* c = new SceneGraphColours;
    return *c;
}

SceneGraphGlyphManager::~SceneGraphGlyphManager() = default;

int SceneGraphGlyphManager::view_level() const {
    const int n = canvas_ != nullptr ? canvas_->inq_view_level(0) : 0;
    // A level outside 1 to 3, like a missing canvas, counts as level 1.
    return n >= 1 && n <= 3 ? n : 1;
}

bool SceneGraphGlyphManager::graph_locked() const { return graph_ != nullptr && graph_->read_only(); }

const SceneGraphColours& SceneGraphGlyphManager::colours() const { return SceneGraphColours::instance(); }

BoundRect SceneGraphGlyphManager::graph_extent() const {
    BoundRect r;
    if (canvas_ == nullptr) return r;
    for (DisplayGraphic* g = canvas_->inq_display_list().first(); g != nullptr; g = g->next()) {
        if (auto* n = dynamic_cast<NodeGlyph*>(g)) r.unite(BoundRect(n->bounds()));
    }
    return r;
}

void SceneGraphGlyphManager::refresh_node(CNode* node) {
    auto* g = node != nullptr ? static_cast<NodeGlyph*>(node->graph_glyph()) : nullptr;
    if (g == nullptr) return;
    g->after_move();
    g->relayout();
    g->damage();
}

void SceneGraphGlyphManager::add_wire_glyph(CNodeConnection* c) {
    if (c == nullptr || c->graph_glyph() != nullptr || canvas_ == nullptr) return;
    canvas_->add_graphic(new ConnectionGlyph(c, this));
}

void SceneGraphGlyphManager::remove_wire_glyph(CNodeConnection* c) {
    auto* g = c != nullptr ? static_cast<ConnectionGlyph*>(c->graph_glyph()) : nullptr;
    if (g == nullptr) return;
    // Both links are cut before the glyph goes, so neither the connection nor the glyph is left
    // pointing at the other. A glyph that is on no canvas is deleted here.
    c->set_graph_glyph(nullptr);
    g->forget_connection();
    if (GraphicCanvas* canvas = g->inq_canvas()) {
        g->damage();
        canvas->deselect(g);
        canvas->remove_graphic(g);
    } else {
        delete g;
    }
}

void SceneGraphGlyphManager::refresh_status() {
    if (pending_.is_empty()) return;
    show_status(pending_);
    // Emptied after showing, so that the next refresh does not show the same message again.
    pending_ = QORMessage(nullptr);
}

namespace sgraph {

QORString class_menu_name(const CNode& n) {
    if (const CNodeDescriptor* d = n.node_class_descriptor()) return d->menu_name();
    return QORString(n.class_name());
}

const CNode* visible_representative(const CNode* n) {
    // A bounded walk: a group chain read from a file may loop.
    for (int i = 0; n != nullptr && is_hidden(*n) && i < 1000; ++i) {
        const CNode* g = n->get_group_node();
        if (g == nullptr) break;
        n = g;
    }
    return n;
}

// A node counts as a group when some other node of its graph names it as its group node. If A and
// B both name G, the answer is true for G; a node that names just itself does not count.
bool is_collapsed_group(const CNode& n) {
    const CNodeGraph* g = n.graph();
    if (g == nullptr) return false;
    // Every glyph asks this on each re-layout; scanning the graph each time
    // made pasting and loading quadratic. The groups of the last few graphs
    // asked about are kept until any membership changes.
    struct GroupsOfGraph {
        const CNodeGraph* graph = nullptr;
        unsigned generation = 0;
        std::unordered_set<const CNode*> groups;
    };
    // Four slots per thread, refilled in turn: a miss after slot 3 goes back to slot 0. An entry
    // from an older generation no longer matches, so it is simply passed over until its slot is
    // reused.
    thread_local std::array<GroupsOfGraph, 4> cache;
    thread_local std::size_t next_slot = 0;
    const unsigned generation = CNode::group_generation();
    GroupsOfGraph* entry = nullptr;
    for (GroupsOfGraph& e : cache)
        if (e.graph == g && e.generation == generation) entry = &e;
    if (entry == nullptr) {
        entry = &cache[next_slot];
        next_slot = (next_slot + 1) % cache.size();
        entry->graph = g;
        entry->generation = generation;
        entry->groups.clear();
        ListWalker w(g->nodes());
        while (w.next() != nullptr) {
            const auto* m = static_cast<const CNode*>(w.current());
            if (m->in_group() && m->get_group_node() != m) entry->groups.insert(m->get_group_node());
        }
    }
    return entry->groups.count(&n) != 0;
}

// Depth-first walk on an explicit stack, listing a node before those above it. If root has A then
// B directly upstream, and A has C, the result is A, C, B. The root starts in seen, so a loop does
// not list it.
std::vector<CNode*> upstream_nodes(const CNode& root, bool include_hidden, bool enter_groups) {
    std::vector<CNode*> out;
    std::unordered_set<const CNode*> seen{&root};
    auto direct = [](const CNode* n) {
        std::vector<CNode*> v;
        QORLinkedList* up = n->upstream_direct();
        ListWalker w(*up);
        while (w.next() != nullptr) v.push_back(static_cast<CNode*>(w.current()));
        delete up;
        // The walk takes nodes from the back, so the reversal restores the order of the direct
        // list.
        std::reverse(v.begin(), v.end());
        return v;
    };
    std::vector<std::vector<CNode*>> stack{direct(&root)};
    while (!stack.empty()) {
        // This reference may dangle once the stack grows at the end of the pass; u is therefore
        // copied out and the reference taken anew next time round.
        std::vector<CNode*>& pending = stack.back();
        if (pending.empty()) {
            stack.pop_back();
            continue;
        }
        CNode* u = pending.back();
        pending.pop_back();
        // A hidden node that is skipped also cuts off whatever is reachable through it alone.
        if ((!include_hidden && is_hidden(*u)) || !seen.insert(u).second) continue;
        out.push_back(u);
        if (enter_groups || !is_collapsed_group(*u)) stack.push_back(direct(u));
    }
    return out;
}

bool is_class(const CNode& n, const char* name) { return std::strcmp(n.class_name(), name) == 0; }

int category_colour_index(const CNode& n) {
    const CNodeDescriptor* d = n.node_class_descriptor();
    const CNodeCategory* c = find_category(d != nullptr ? d->category() : 0);
    return c != nullptr ? c->colour_index : 7;
}

QORRectangle channel_box_rect(const CNode& n) {
    QORRectangle r = n.box_rect();
    // Room for the channels: 8 units above when inputs are visible, 8 below when outputs are. A
    // box from y 10 to 30 with visible inputs alone becomes 2 to 30.
    if (visible_input_count(n) > 0) r.set_min_y(r.min_y() - 8.0);
    if (visible_output_count(n) > 0) r.set_max_y(r.max_y() + 8.0);
    return r;
}

}  // namespace sgraph
