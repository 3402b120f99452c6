/*
 * Defines thirteen transform operator classes and registers them as workers on drawing data. Each
 * class needs two things here: a macro line, and a table row that ties its name to that of a node
 * class such as CNodeRotate. The ink and paint plug-in calls the registering function from its
 * constructor.
 */
#include "CNodeInkPaintTransformOps.h"

#include <iterator>
#include <new>

#include "CData.h"
#include "QOROStream.h"

AFFINE_WORKER_OP_DEFINE(CNodeInkPaintShearTransformOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintTransformOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintCameraOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintTranslateOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintNSTranslateOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintEWTranslateOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintRotateOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintXScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintYScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintXYScaleOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintHorFlipOp)
AFFINE_WORKER_OP_DEFINE(CNodeInkPaintVerFlipOp)

void register_ink_paint_transform_ops(ClassRegistrar& registrar) {
    // The names are plain strings, so a misspelt one still compiles; the template argument and the
    // first string of a row have to agree by hand. Static storage keeps the rows valid after the
    // function returns, whatever the registrar holds on to.
    static const AffineWorkerOpRow rows[] = {
        affine_worker_op_row<CNodeInkPaintShearTransformOp>("CNodeInkPaintShearTransformOp", "CNodeShearTransform"),
        affine_worker_op_row<CNodeInkPaintTransformOp>("CNodeInkPaintTransformOp", "CNodeTransform"),
        affine_worker_op_row<CNodeInkPaintCameraOp>("CNodeInkPaintCameraOp", "CNodeCamera"),
        affine_worker_op_row<CNodeInkPaintTranslateOp>("CNodeInkPaintTranslateOp", "CNodeTranslate"),
        affine_worker_op_row<CNodeInkPaintNSTranslateOp>("CNodeInkPaintNSTranslateOp", "CNodeNSTranslate"),
        affine_worker_op_row<CNodeInkPaintEWTranslateOp>("CNodeInkPaintEWTranslateOp", "CNodeEWTranslate"),
        affine_worker_op_row<CNodeInkPaintRotateOp>("CNodeInkPaintRotateOp", "CNodeRotate"),
        affine_worker_op_row<CNodeInkPaintScaleOp>("CNodeInkPaintScaleOp", "CNodeScale"),
        affine_worker_op_row<CNodeInkPaintXScaleOp>("CNodeInkPaintXScaleOp", "CNodeXScale"),
        affine_worker_op_row<CNodeInkPaintYScaleOp>("CNodeInkPaintYScaleOp", "CNodeYScale"),
        affine_worker_op_row<CNodeInkPaintXYScaleOp>("CNodeInkPaintXYScaleOp", "CNodeXYScale"),
        affine_worker_op_row<CNodeInkPaintHorFlipOp>("CNodeInkPaintHorFlipOp", "CNodeHorFlip"),
        affine_worker_op_row<CNodeInkPaintVerFlipOp>("CNodeInkPaintVerFlipOp", "CNodeVerFlip"),
    };
    // The row count comes from the array itself, so a new row needs no change here. The data kind
    // applies to the whole table.
    register_affine_worker_ops(registrar, rows, std::size(rows), kDataDrawing);
}
