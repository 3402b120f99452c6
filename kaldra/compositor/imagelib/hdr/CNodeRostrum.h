// The output node: the terminal node of a scene graph, into which the final
// image flows and which passes it on unchanged. Older scenes used it as their
// camera; the tracks they left in its column are dropped when it is bound.
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"

class CNodeRostrum : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeRostrum)
public:
    CNodeRostrum() = default;
    CNodeRostrum(const CNodeRostrum& other) = default;
    // Streams older than version 94 carry the old camera's ints, which are dropped.
    explicit CNodeRostrum(QORIStream& in);
    ~CNodeRostrum() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeRostrum(*this); }

    // Empties a column left by an old camera, with a warning on the console.
    bool bind_to_owner() override;
    // Its output is never shown or connected.
    int output_count() const override { return 0; }
    CNodeOp* make_op(int output_index) override;
    bool is_fully_connected() const override { return true; }
    bool is_terminal() const override { return true; }
};
