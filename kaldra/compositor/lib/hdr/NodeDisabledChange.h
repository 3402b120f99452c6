// The undoable change of the disabled flag of some nodes (Enable or Disable
// Selected in the scene-graph window).
#pragma once
#include <utility>
#include <vector>

#include "Change.h"

class CNode;

// Made not done: the first toggle gives every node the flag. Both directions
// exchange each node's flag with the stored one and mark what lies downstream
// of the node stale.
class NodeDisabledChange : public Change {
public:
    NodeDisabledChange(const std::vector<CNode*>& nodes, bool disabled);
    void apply() override { exchange(); }
    void revert() override { exchange(); }

private:
    void exchange();
    std::vector<std::pair<CNode*, bool>> flags_;  // each node and the flag it gets next
};
