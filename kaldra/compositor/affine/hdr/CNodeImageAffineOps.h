// The generic operations that declare that each transform-node class handles
// image data (type 100), with CNodeImageAffineOp as the worker. One class per
// node class; they differ only in their names.
#pragma once
#include "AffineWorkerOps.h"

AFFINE_WORKER_OP(CNodeImageShearTransformOp)
AFFINE_WORKER_OP(CNodeImageTransformOp)
AFFINE_WORKER_OP(CNodeImageCameraOp)
AFFINE_WORKER_OP(CNodeImageTranslateOp)
AFFINE_WORKER_OP(CNodeImageNSTranslateOp)
AFFINE_WORKER_OP(CNodeImageEWTranslateOp)
AFFINE_WORKER_OP(CNodeImageRotateOp)
AFFINE_WORKER_OP(CNodeImageScaleOp)
AFFINE_WORKER_OP(CNodeImageXScaleOp)
AFFINE_WORKER_OP(CNodeImageYScaleOp)
AFFINE_WORKER_OP(CNodeImageXYScaleOp)
AFFINE_WORKER_OP(CNodeImageHorFlipOp)
AFFINE_WORKER_OP(CNodeImageVerFlipOp)

// Builds the thirteen descriptors in order into the image node library's
// registrar (which merges them with the rest of its classes).
void register_image_affine_ops(ClassRegistrar& registrar);
