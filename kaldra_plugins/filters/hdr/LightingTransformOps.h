// The generic operations that let the transform and camera nodes move,
// scale, rotate, flip and shear lighting data like images (the lighting's
// mode and exposure travel with it).
#pragma once
#include "AffineWorkerOps.h"

class ClassRegistrar;

AFFINE_WORKER_OP(CNodeBacklightShearTransformOp)
AFFINE_WORKER_OP(CNodeBacklightTransformOp)
AFFINE_WORKER_OP(CNodeBacklightCameraOp)
AFFINE_WORKER_OP(CNodeBacklightTranslateOp)
AFFINE_WORKER_OP(CNodeBacklightNSTranslateOp)
AFFINE_WORKER_OP(CNodeBacklightEWTranslateOp)
AFFINE_WORKER_OP(CNodeBacklightRotateOp)
AFFINE_WORKER_OP(CNodeBacklightScaleOp)
AFFINE_WORKER_OP(CNodeBacklightXScaleOp)
AFFINE_WORKER_OP(CNodeBacklightYScaleOp)
AFFINE_WORKER_OP(CNodeBacklightXYScaleOp)
AFFINE_WORKER_OP(CNodeBacklightHorFlipOp)
AFFINE_WORKER_OP(CNodeBacklightVerFlipOp)

// The thirteen, for lighting data, into the filters' registrar.
void register_lighting_transform_ops(ClassRegistrar& registrar);
