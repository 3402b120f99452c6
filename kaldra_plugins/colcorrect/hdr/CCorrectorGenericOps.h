// The generic operations that bind the "Col Corr" node to its operation for
// image data and for painted-drawing data.
#pragma once
#include "AffineWorkerOps.h"

AFFINE_WORKER_OP(CNodeImageCCorrectorOp)
AFFINE_WORKER_OP(CNodeDrawingCCorrectorOp)
