/*
 * Keeps a macro's member list, which is stored after the base node's data and read back in that
 * order.
 */
#include "CNodeUniversalMacro.h"

#include "CNodePassOp.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "StructuralNodeLibrary.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeUniversalMacro, structural_nodes_start_up)

CNodeUniversalMacro::CNodeUniversalMacro() : members_(new QORLinkedList(false)) { set_in_group(true); }

// Each copy gets a list of its own over the same nodes, so either macro can delete its list.
CNodeUniversalMacro::CNodeUniversalMacro(const CNodeUniversalMacro& other)
    : DWNode(other), members_(new QORLinkedList(*other.members_)) {}

CNodeUniversalMacro::CNodeUniversalMacro(QORIStream& in) : DWNode(in), members_(nullptr) {
    // After a stream error an empty list is made, as members() dereferences the pointer.
    members_ = in.error() == 0 ? read_list_of<CNode>(in) : new QORLinkedList(false);
}

CNodeUniversalMacro::~CNodeUniversalMacro() { delete members_; }

void CNodeUniversalMacro::storer(QOROStream& out) const {
    DWNode::storer(out);
    out << static_cast<const QORObject*>(members_);
}

CNodeOp* CNodeUniversalMacro::make_op(int) { return new (std::nothrow) CNodePassOp(this); }

void CNodeUniversalMacro::add_member(CNode* node) {
    if (node == nullptr || members_->find_link(node) != nullptr) return;
    members_->append(node);
}

void CNodeUniversalMacro::remove_member(CNode* node) { members_->remove(node); }
