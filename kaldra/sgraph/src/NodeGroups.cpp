// Collapsing a node's upstream tree into it and expanding it again: the
// members' glyphs leave the window and come back, each as an undo change.
#include <algorithm>
#include <unordered_set>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "ConnectionGlyph.h"
#include "NodeGlyph.h"
#include "NodeQueries.h"
#include "QORMessage.h"
#include "SceneGraphChanges.h"
#include "SceneGraphGlyphManager.h"

namespace {

// A node without an input set counts as having no marked input.
bool has_marked_input(const CNode& n) {
    const CNodeChannelSet* set = n.inputs();
    for (int i = 0; set != nullptr && i < set->count(); ++i)
        if (set->channel(i)->marked()) return true;
    return false;
}

// A member whose marked input draws the picture: the frames change.
void notify_marked(CNode& m) {
    CNodeGraph* g = m.graph();
    if (g != nullptr && has_marked_input(m) && g->is_upstream_of_output(&m)) g->frames_changed(true);
}

// A wire out of the node into a node outside the set, shown on the canvas.
bool feeds_outside(const CNode& n, const std::unordered_set<const CNode*>& inside) {
    QORLinkedList list(false);
    n.output_connections(list);
    ListWalker w(list);
    while (w.next() != nullptr) {
        auto* c = static_cast<CNodeConnection*>(w.current());
        const CNode* t = c->target() != nullptr ? c->target()->node() : nullptr;
        auto* wire = static_cast<ConnectionGlyph*>(static_cast<DisplayGraphic*>(c->graph_glyph()));
        // The test goes by what is shown: a connection whose wire is hidden or has no glyph does
        // not hold the node back from being collapsed.
        if (t != nullptr && inside.count(t) == 0 && wire != nullptr && !wire->is_hidden()) return true;
    }
    return false;
}

}  // namespace

BoundRect NodeGlyph::toggle_group() { return set_group_expanded(false); }

// Differs from toggle_group when the group is collapsed; collapsing takes no notice of the nested
// flag.
BoundRect NodeGlyph::toggle_group_nested() { return set_group_expanded(true); }

// The direction comes from the group's present state, not from the argument, which tells whether
// groups inside are opened too. An empty rectangle comes back when there is no graph, the glyph is
// not editable or nothing can be collapsed, and then no undo step is committed.
BoundRect NodeGlyph::set_group_expanded(bool nested) {
    CNodeGraph* g = node_->graph();
    if (g == nullptr || !editable()) return BoundRect();
    BoundRect r;
    const char* step = nullptr;
    if (sgraph::is_collapsed_group(*node_)) {
        r = expand(nested);
        recompute_bounds();
        step = "scenegraph/UndoExpandGroup";
    } else {
        if (collapsible_nodes().empty()) {
            if (manager() != nullptr) manager()->show_status(QORMessage("scenegraph/NothingToCollapse"));
            return BoundRect();
        }
        r = collapse();
        recompute_bounds();
        step = "scenegraph/UndoCollapseGroup";
    }
    if (auto_layout_enabled()) manager()->auto_layout();
    r.unite(BoundRect(inq_bounds_rect()));
    // Committed last, so that the changes added while collapsing or expanding are closed under one
    // step name.
    g->commit_changes(QORMessage(step).text);
    return r;
}

// Finds the upstream nodes that can be hidden without cutting a visible wire. If D feeds E, E
// feeds this node and D also feeds a shown node elsewhere, D stays visible and E alone is
// collapsible.
std::vector<CNode*> NodeGlyph::collapsible_nodes() const {
    const std::vector<CNode*> up = sgraph::upstream_nodes(*node_, true, false);
    std::unordered_set<const CNode*> group(up.begin(), up.end());
    // The node itself counts as inside, or a member feeding it directly would seem to feed
    // outside.
    group.insert(node_);
    std::unordered_set<const CNode*> dropped;
    for (const CNode* n : up) {
        if (dropped.count(n) != 0 || !feeds_outside(*n, group)) continue;
        // It stays visible, and so does everything that feeds it.
        dropped.insert(n);
        // The group set is not reduced as nodes drop out, so a feeder of a dropped node would
        // still pass as wired to the inside; it has to be dropped here.
        for (const CNode* u : sgraph::upstream_nodes(*n, true, true)) dropped.insert(u);
    }
    std::vector<CNode*> result;
    for (CNode* n : up)
        if (dropped.count(n) == 0) result.push_back(n);
    return result;
}

BoundRect NodeGlyph::collapse() {
    CNodeGraph* g = node_->graph();
    BoundRect r;
    if (g == nullptr) return r;
    // The list is taken before anything changes, since the test for outside wires depends on what
    // is shown, and hiding members alters that.
    const std::vector<CNode*> members = collapsible_nodes();
    auto* start = new GroupCollapseChange(node_, true);
    start->toggle();
    g->add_change(start);
    for (CNode* m : members) {
        notify_marked(*m);
        r.unite(hide_member(m));
    }
    return r;
}

BoundRect NodeGlyph::expand(bool nested) {
    CNodeGraph* g = node_->graph();
    BoundRect r;
    if (g == nullptr) return r;
    const std::vector<CNode*> up = sgraph::upstream_nodes(*node_, true, false);
    auto* end = new GroupCollapseChange(node_, false);
    end->toggle();
    g->add_change(end);
    for (CNode* m : up) {
        notify_marked(*m);
        // A member hidden by an inner group names that group's node instead and is left alone;
        // show_member opens inner groups when nested is set.
        if (sgraph::is_hidden(*m) && m->get_group_node() == node_) r.unite(show_member(m, nested));
    }
    return r;
}

// Hides one member in this node's group and returns the area it covered, which must be read before
// the toggle removes its glyph.
BoundRect NodeGlyph::hide_member(CNode* m) {
    BoundRect r;
    if (NodeGlyph* g = NodeGlyph::of(m)) {
        g->set_selected(false);
        r.unite(BoundRect(g->bounds()));
    }
    auto* change = new NodeVisibilityChange(manager(), inq_canvas(), m, node_, true);
    change->toggle();
    if (CNodeGraph* g = m->graph())
        g->add_change(change);
    else
        delete change;
    return r;
}

BoundRect NodeGlyph::show_member(CNode* m, bool nested) {
    BoundRect r;
    auto* change = new NodeVisibilityChange(manager(), inq_canvas(), m, node_, false);
    change->toggle();
    if (CNodeGraph* g = m->graph())
        g->add_change(change);
    else
        delete change;
    // The glyph exists again after the toggle at the earliest, so its area is read here and not
    // before as in hide_member.
    if (NodeGlyph* g = NodeGlyph::of(m)) {
        r.unite(BoundRect(g->bounds()));
        g->after_move();
        // A member that is itself a collapsed group is expanded in turn, which carries on down
        // through groups within groups.
        if (nested && sgraph::is_collapsed_group(*m)) r.unite(g->expand(true));
    }
    return r;
}
