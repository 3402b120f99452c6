/*
 * Evaluates null nodes and joints through the same pass-through operation.
 */
#include "CNodeNullTransform.h"

#include "CNodePassOp.h"
#include "Column.h"
#include "StructuralNodeLibrary.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeNullTransform, structural_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeNullJoint, structural_nodes_start_up)

CNodeOp* CNodeNullTransform::make_op(int) { return new (std::nothrow) CNodePassOp(this); }

CNodeNullJoint::CNodeNullJoint() {
    Column* c = column();
    // Copying and stream reading use other constructors, so they skip this column set-up.
    if (c == nullptr) return;
    c->set_name(".");
    c->make_narrow();
    c->hide();
}
