/*
 * Swaps each listed node's disabled flag with the stored one, keeping the old value for the next
 * exchange(), and invalidates what lies downstream in its graph.
 */
#include "NodeDisabledChange.h"

#include "CNode.h"
#include "CNodeGraph.h"

NodeDisabledChange::NodeDisabledChange(const std::vector<CNode*>& nodes, bool disabled) : Change(false) {
    for (CNode* n : nodes)
        if (n != nullptr) flags_.emplace_back(n, disabled);
}

void NodeDisabledChange::exchange() {
    for (auto& [node, flag] : flags_) {
        const bool was = node->disabled();
        node->set_disabled(flag);
        flag = was;
        if (node->graph() != nullptr) node->graph()->invalidate_downstream(node);
    }
}
