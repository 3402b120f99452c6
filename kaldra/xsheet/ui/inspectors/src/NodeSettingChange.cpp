/*
 * Applies node settings and files them with the change history of each node's graph.
 * commit_node_settings() puts every new value in place first, hands the change to the graph, and
 * then commits each graph it touched once under the same message.
 */
#include "NodeSettingChange.h"

#include <map>

#include "CNode.h"
#include "CNodeGraph.h"
#include "QORMessage.h"
#include "SubColumn.h"

void NodeSettingChange::put(bool to_new) {
    set_(to_new);
    // Without a column there is nothing to invalidate or redraw, so setting the value is all that
    // happens.
    if (column_ == nullptr) return;
    if (invalidates_all_) column_->invalidate_all();
    else column_->changed_at(1);
    column_->refresh();
}

void commit_node_settings(std::vector<std::pair<CNode*, NodeSettingChange*>>& made, const char* message_key) {
    // The keys serve as a set: three changes in one graph still lead to a single commit.
    std::map<CNodeGraph*, bool> graphs;
    for (auto& [node, change] : made) {
        change->put(true);
        if (CNodeGraph* g = node->graph()) {
            g->add_change(change);
            graphs[g] = true;
        } else {
            // No graph will hold this change, so it is freed here although its value stays
            // applied. Callers must not use the pointers in made after the call.
            delete change;
        }
    }
    for (auto& [graph, _] : graphs) graph->commit_changes(QORMessage(message_key).text);
}
