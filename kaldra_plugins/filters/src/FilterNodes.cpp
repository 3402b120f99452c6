#include "FilterNodes.h"

#include <new>

#include "CNodeOp.h"
#include "FiltersLibrary.h"

#define FILTER_SHELL_NODE_DEFINE(X)                                                \
    CNODE_DEFINE_LIBRARY_CLASS(X, filters_plugin_start_up)                         \
    X::~X() = default;                                                             \
    CNodeOp* X::make_op(int) { return new (std::nothrow) CNodeOp(this); }

FILTER_SHELL_NODE_DEFINE(CNodeAlphaExtract)
FILTER_SHELL_NODE_DEFINE(CNodeAlphaThreshold)
FILTER_SHELL_NODE_DEFINE(CNodeMatteOver)
FILTER_SHELL_NODE_DEFINE(QORNodeDirBlur)
FILTER_SHELL_NODE_DEFINE(QORNodeUniDirBlur)
FILTER_SHELL_NODE_DEFINE(QORNodeChromaKey)
