/*
 * Pairs each transform node class with its own image operation and registers the pairs. The
 * operation classes are defined first, then a table ties each to a node class by name, and
 * register_affine_worker_ops turns the rows into descriptors in table order. The rows get the same
 * worker factory there, so they differ in names and class hooks, not in behaviour.
 */
#include "CNodeImageAffineOps.h"

#include <iterator>
#include <new>

#include "CData.h"
#include "QOROStream.h"

AFFINE_WORKER_OP_DEFINE(CNodeImageShearTransformOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageTransformOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageCameraOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageTranslateOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageNSTranslateOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageEWTranslateOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageRotateOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageXScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageYScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageXYScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageHorFlipOp)
AFFINE_WORKER_OP_DEFINE(CNodeImageVerFlipOp)

void register_image_affine_ops(ClassRegistrar& registrar) {
    // The node class is given as a string, so the compiler will not notice a misspelt one. The
    // operation appears twice in a row, as type and as name, and the two must agree.
    static const AffineWorkerOpRow rows[] = {
        affine_worker_op_row<CNodeImageShearTransformOp>("CNodeImageShearTransformOp", "CNodeShearTransform"),
        affine_worker_op_row<CNodeImageTransformOp>("CNodeImageTransformOp", "CNodeTransform"),
        affine_worker_op_row<CNodeImageCameraOp>("CNodeImageCameraOp", "CNodeCamera"),
        affine_worker_op_row<CNodeImageTranslateOp>("CNodeImageTranslateOp", "CNodeTranslate"),
        affine_worker_op_row<CNodeImageNSTranslateOp>("CNodeImageNSTranslateOp", "CNodeNSTranslate"),
        affine_worker_op_row<CNodeImageEWTranslateOp>("CNodeImageEWTranslateOp", "CNodeEWTranslate"),
        affine_worker_op_row<CNodeImageRotateOp>("CNodeImageRotateOp", "CNodeRotate"),
        affine_worker_op_row<CNodeImageScaleOp>("CNodeImageScaleOp", "CNodeScale"),
        affine_worker_op_row<CNodeImageXScaleOp>("CNodeImageXScaleOp", "CNodeXScale"),
        affine_worker_op_row<CNodeImageYScaleOp>("CNodeImageYScaleOp", "CNodeYScale"),
        affine_worker_op_row<CNodeImageXYScaleOp>("CNodeImageXYScaleOp", "CNodeXYScale"),
        affine_worker_op_row<CNodeImageHorFlipOp>("CNodeImageHorFlipOp", "CNodeHorFlip"),
        affine_worker_op_row<CNodeImageVerFlipOp>("CNodeImageVerFlipOp", "CNodeVerFlip"),
    };
    // The count follows the table, so a new row needs no other change here beyond its definition
    // above.
    register_affine_worker_ops(registrar, rows, std::size(rows), kDataImage);
}
