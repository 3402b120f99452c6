// The macro node: the nodes gathered into one macro by the scene-graph window.
// It lists its members without owning them (the graph does).
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"
#include "QORLinkedList.h"

class CNodeUniversalMacro : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeUniversalMacro)
public:
    CNodeUniversalMacro();
    CNodeUniversalMacro(const CNodeUniversalMacro& other);
    // Anything but nodes in the stored list is dropped; the list never owns.
    explicit CNodeUniversalMacro(QORIStream& in);
    ~CNodeUniversalMacro() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) CNodeUniversalMacro(*this); }

    CNodeOp* make_op(int output_index) override;
    bool is_structural() const override { return true; }

    // Appends the node unless it is a member already.
    void add_member(CNode* node);
    // Takes the node's link out; the node stays.
    void remove_member(CNode* node);
    const QORLinkedList& members() const { return *members_; }

private:
    QORLinkedList* members_;  // owned; never owns the nodes
};
