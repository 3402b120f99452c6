/*
 * Defines the node's library class and makes its op, null when allocation fails.
 */
#include "QORNodeBLComposite.h"

#include <new>

#include "FiltersLibrary.h"

CNODE_DEFINE_LIBRARY_CLASS(QORNodeBLComposite, filters_plugin_start_up)

QORNodeBLComposite::~QORNodeBLComposite() = default;

CNodeOp* QORNodeBLComposite::make_op(int) { return new (std::nothrow) QORNodeBLCompositeOp(this); }
