// The generic operations that bind the per-pixel filter nodes to their one
// operation for image data and for painted-drawing data.
#pragma once
#include "AffineWorkerOps.h"

AFFINE_WORKER_OP(CNodeImageTintOp)
AFFINE_WORKER_OP(CNodeDrawingTintOp)
AFFINE_WORKER_OP(QORNodeImageContrastOp)
AFFINE_WORKER_OP(QORNodeDrawingContrastOp)
AFFINE_WORKER_OP(QORNodeImageToMonoOp)
AFFINE_WORKER_OP(QORNodeDrawingToMonoOp)
AFFINE_WORKER_OP(QORNodeImageGammaOp)
AFFINE_WORKER_OP(QORNodeDrawingGammaOp)
