/*
 * Defines the image and drawing worker operations through the shared macro.
 */
#include "CCorrectorGenericOps.h"

#include "QOROStream.h"

AFFINE_WORKER_OP_DEFINE(CNodeImageCCorrectorOp)
AFFINE_WORKER_OP_DEFINE(CNodeDrawingCCorrectorOp)
