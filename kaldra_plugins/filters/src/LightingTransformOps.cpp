/*
 * Defines thirteen worker ops through one macro and ties each to the node it serves. The register
 * function holds a table pairing op classes with node names and hands it to the registrar in one
 * call, under the backlight data type. An op therefore needs both a define line and a table row.
 */
#include "LightingTransformOps.h"

#include <iterator>

#include "QORDataBacklight.h"
#include "QOROStream.h"

AFFINE_WORKER_OP_DEFINE(CNodeBacklightShearTransformOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightTransformOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightCameraOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightTranslateOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightNSTranslateOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightEWTranslateOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightRotateOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightXScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightYScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightXYScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightHorFlipOp)
AFFINE_WORKER_OP_DEFINE(CNodeBacklightVerFlipOp)

void register_lighting_transform_ops(ClassRegistrar& registrar) {
    // The first string repeats the template argument's class name. The second is that name without
    // "Backlight" and the final "Op", so CNodeBacklightRotateOp serves CNodeRotate. Static storage
    // keeps the rows valid after the function returns.
    static const AffineWorkerOpRow rows[] = {
        affine_worker_op_row<CNodeBacklightShearTransformOp>("CNodeBacklightShearTransformOp", "CNodeShearTransform"),
        affine_worker_op_row<CNodeBacklightTransformOp>("CNodeBacklightTransformOp", "CNodeTransform"),
        affine_worker_op_row<CNodeBacklightCameraOp>("CNodeBacklightCameraOp", "CNodeCamera"),
        affine_worker_op_row<CNodeBacklightTranslateOp>("CNodeBacklightTranslateOp", "CNodeTranslate"),
        affine_worker_op_row<CNodeBacklightNSTranslateOp>("CNodeBacklightNSTranslateOp", "CNodeNSTranslate"),
        affine_worker_op_row<CNodeBacklightEWTranslateOp>("CNodeBacklightEWTranslateOp", "CNodeEWTranslate"),
        affine_worker_op_row<CNodeBacklightRotateOp>("CNodeBacklightRotateOp", "CNodeRotate"),
        affine_worker_op_row<CNodeBacklightScaleOp>("CNodeBacklightScaleOp", "CNodeScale"),
        affine_worker_op_row<CNodeBacklightXScaleOp>("CNodeBacklightXScaleOp", "CNodeXScale"),
        affine_worker_op_row<CNodeBacklightYScaleOp>("CNodeBacklightYScaleOp", "CNodeYScale"),
        affine_worker_op_row<CNodeBacklightXYScaleOp>("CNodeBacklightXYScaleOp", "CNodeXYScale"),
        affine_worker_op_row<CNodeBacklightHorFlipOp>("CNodeBacklightHorFlipOp", "CNodeHorFlip"),
        affine_worker_op_row<CNodeBacklightVerFlipOp>("CNodeBacklightVerFlipOp", "CNodeVerFlip"),
    };
    // The row count comes from the array itself, so an added row is registered without changing
    // this call.
    register_affine_worker_ops(registrar, rows, std::size(rows), QORDataBacklight::kType);
}
