// The worker of the nodes that shape a graph without touching its data: every
// default of CNodeOp (the request goes to the inputs, input 0's description and
// result are handed on), and it keeps acting while an evaluation isolates a node.
#pragma once
#include "CNodeOp.h"

class CNodePassOp : public CNodeOp {
public:
    explicit CNodePassOp(CNode* node) : CNodeOp(node) {}
    bool transparent_when_isolating() const override { return true; }
    bool always_evaluate() const override { return true; }
};
