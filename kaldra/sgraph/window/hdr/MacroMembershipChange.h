// The undoable joining of nodes to a macro node and their leaving it: a
// member's wires carry the macro-channel flag while it belongs.
#pragma once
#include <vector>

#include "Change.h"

class CNode;
class CNodeUniversalMacro;

// The macro node whose members include the node, or null.
CNodeUniversalMacro* macro_owner(const CNode& node);
// Takes the node out of its macro and clears the flag on its wires.
void leave_macro(CNode& node);

class MacroMembershipChange : public Change {
public:
    // Made done, the first toggle joins; made not done, it leaves.
    MacroMembershipChange(CNodeUniversalMacro* macro, std::vector<CNode*> nodes, bool done);
    void apply() override { leave(); }
    void revert() override { join(); }
    const std::vector<CNode*>& nodes() const { return nodes_; }

private:
    void join();
    void leave();
    CNodeUniversalMacro* macro_;
    std::vector<CNode*> nodes_;
};
