/*
 * Gives the node its settings track and creates the operation that evaluates it. track() finds the
 * track again as the first sub-column and checks its class by a cast.
 */
#include "CNodeCCorrector.h"

#include <new>

#include "CCorrectorSubColumn.h"
#include "CNodeCCorrectorOp.h"
#include "ColCorrectLibrary.h"
#include "QORString.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeCCorrector, colcorrect_plugin_start_up)

CNodeCCorrector::CNodeCCorrector() { add_sub_column(1, new CCorrectorSubColumn(), QORString("Graph")); }

CNodeCCorrector::~CNodeCCorrector() = default;

CNodeOp* CNodeCCorrector::make_op(int) { return new (std::nothrow) CNodeCCorrectorOp(this); }

CCorrectorSubColumn* CNodeCCorrector::track() const { return dynamic_cast<CCorrectorSubColumn*>(first_sub_column()); }
