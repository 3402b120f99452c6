/*
 * Evaluates a group node as a pass-through operation built on the node.
 */
#include "CNodeGroup.h"

#include "CNodePassOp.h"
#include "StructuralNodeLibrary.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeGroup, structural_nodes_start_up)

CNodeOp* CNodeGroup::make_op(int) { return new (std::nothrow) CNodePassOp(this); }
