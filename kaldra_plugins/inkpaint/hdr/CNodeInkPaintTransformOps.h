// The generic operations that let each transform-node class act on drawing
// data (type 101) with the same affine worker as on images: the transform is
// multiplied into the request that reaches the level, and the drawing is
// rendered once, through the product, where it becomes pixels.
#pragma once
#include "AffineWorkerOps.h"

AFFINE_WORKER_OP(CNodeInkPaintShearTransformOp)
AFFINE_WORKER_OP(CNodeInkPaintTransformOp)
AFFINE_WORKER_OP(CNodeInkPaintCameraOp)
AFFINE_WORKER_OP(CNodeInkPaintTranslateOp)
AFFINE_WORKER_OP(CNodeInkPaintNSTranslateOp)
AFFINE_WORKER_OP(CNodeInkPaintEWTranslateOp)
AFFINE_WORKER_OP(CNodeInkPaintRotateOp)
AFFINE_WORKER_OP(CNodeInkPaintScaleOp)
AFFINE_WORKER_OP(CNodeInkPaintXScaleOp)
AFFINE_WORKER_OP(CNodeInkPaintYScaleOp)
AFFINE_WORKER_OP(CNodeInkPaintXYScaleOp)
AFFINE_WORKER_OP(CNodeInkPaintHorFlipOp)
AFFINE_WORKER_OP(CNodeInkPaintVerFlipOp)

// Builds the thirteen descriptors, in order, into the plug-in's registrar.
void register_ink_paint_transform_ops(ClassRegistrar& registrar);
