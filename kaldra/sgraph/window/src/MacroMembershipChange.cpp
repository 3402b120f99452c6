/*
 * Moves a set of nodes into or out of a macro node's member list and keeps the flags on their wire
 * ends in step. The macro of a node is found by searching the member lists of the macros in its
 * graph.
 */
#include "MacroMembershipChange.h"

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CNodeUniversalMacro.h"

namespace {

// Flags both ends of every wire of the node; a cleared end stays flagged
// while the node at its far end is still a member of some macro.
void flag_wires(CNode& n, bool on) {
    QORLinkedList list(false);
    n.input_connections(list);
    n.output_connections(list);
    ListWalker w(list);
    while (w.next() != nullptr) {
        auto* c = static_cast<CNodeConnection*>(w.current());
        for (CNodeChannel* end : {c->source(), c->target()}) {
            if (end == nullptr) continue;
            CNode* at = end->node();
            // When a node leaves, its own end is cleared, but the end at a neighbour still in a
            // macro stays flagged.
            end->set_flagged(on || (at != nullptr && at != &n && macro_owner(*at) != nullptr));
        }
    }
}

}  // namespace

// Null for a node without a graph. A macro is not counted as its own owner, and the first macro
// listing the node wins.
CNodeUniversalMacro* macro_owner(const CNode& node) {
    const CNodeGraph* g = node.graph();
    if (g == nullptr) return nullptr;
    ListWalker w(g->nodes());
    while (w.next() != nullptr) {
        auto* m = dynamic_cast<CNodeUniversalMacro*>(w.current());
        if (m != nullptr && m != &node && m->members().find_link(&node) != nullptr) return m;
    }
    return nullptr;
}

void leave_macro(CNode& node) {
    CNodeUniversalMacro* owner = macro_owner(node);
    if (owner == nullptr) return;
    owner->remove_member(&node);
    flag_wires(node, false);
}

MacroMembershipChange::MacroMembershipChange(CNodeUniversalMacro* macro, std::vector<CNode*> nodes, bool done)
    : Change(done), macro_(macro), nodes_(std::move(nodes)) {}

void MacroMembershipChange::join() {
    if (macro_ == nullptr) return;
    for (CNode* n : nodes_) macro_->add_member(n);
    for (CNode* n : nodes_) flag_wires(*n, true);
}

void MacroMembershipChange::leave() {
    if (macro_ == nullptr) return;
    for (CNode* n : nodes_) macro_->remove_member(n);
    for (CNode* n : nodes_) flag_wires(*n, false);
}
