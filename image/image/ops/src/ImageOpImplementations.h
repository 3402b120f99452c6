// The implementations of the named image operations, one class per operation
// and image kind, registered in a fixed order by image_register_operations.
#pragma once
#include "ImageOp.h"
#include "ImageOperations.h"

// Each class overrides the application forms it provides itself (APPLY: in
// place, COPY: a new image, BOTH); the other is the base's default.
#define KALDRA_IMAGE_IMP_BEGIN(CLASS, OP)                \
    class CLASS : public ImageOpImp, public virtual OP { \
    public:                                              \
        ImageKeyList keys() const override;
#define KALDRA_IMAGE_IMP_APPLY(CLASS, OP) \
    KALDRA_IMAGE_IMP_BEGIN(CLASS, OP) QORImage_VBC* apply(QORImage_VBC* image) override; };
#define KALDRA_IMAGE_IMP_COPY(CLASS, OP) \
    KALDRA_IMAGE_IMP_BEGIN(CLASS, OP) QORImage_VBC* apply_to_copy(const QORImage_VBC* image) override; };
#define KALDRA_IMAGE_IMP_BOTH(CLASS, OP)                         \
    KALDRA_IMAGE_IMP_BEGIN(CLASS, OP)                            \
    QORImage_VBC* apply(QORImage_VBC* image) override;           \
    QORImage_VBC* apply_to_copy(const QORImage_VBC* image) override; };

// Rows, regions and rotation.
KALDRA_IMAGE_IMP_APPLY(InsertLineOpBitmapImp, InsertLineOp)
KALDRA_IMAGE_IMP_APPLY(InsertLineOpRunLengthImp, InsertLineOp)
KALDRA_IMAGE_IMP_APPLY(InsertLineOpDiskImp, InsertLineOp)
KALDRA_IMAGE_IMP_COPY(ExtractOpBitmapImp, ExtractOp)
KALDRA_IMAGE_IMP_COPY(ExtractOpRunLengthImp, ExtractOp)
KALDRA_IMAGE_IMP_COPY(GrossRotateOpBitmapImp, GrossRotateOp)
KALDRA_IMAGE_IMP_BOTH(GrossRotateOpRunLengthImp, GrossRotateOp)
KALDRA_IMAGE_IMP_COPY(GrossRotateOpDiskImp, GrossRotateOp)
KALDRA_IMAGE_IMP_APPLY(CrossImageOpBitmapImp, CrossImageOp)
// Sub-sampling and reduction.
KALDRA_IMAGE_IMP_COPY(SubSampleOpBitmapImp, SubSampleOp)
KALDRA_IMAGE_IMP_COPY(SubSampleOpRunLengthImp, SubSampleOp)
KALDRA_IMAGE_IMP_COPY(SubSampleOpDiskImp, SubSampleOp)
KALDRA_IMAGE_IMP_COPY(ReduceOpBitmapImp, ReduceOp)
// Edges.
KALDRA_IMAGE_IMP_COPY(QORSobelOpBitmapImp, SobelOp)
// Pixel values.
KALDRA_IMAGE_IMP_APPLY(TintOpBitmapImp, TintOp)
KALDRA_IMAGE_IMP_APPLY(InvertOpBitmapImp, InvertOp)
KALDRA_IMAGE_IMP_APPLY(WhiteClampOpBitmapImp, WhiteClampOp)
KALDRA_IMAGE_IMP_APPLY(SmoothClampOpBitmapImp, SmoothClampOp)
KALDRA_IMAGE_IMP_APPLY(SmoothClampOpRunLengthImp, SmoothClampOp)
KALDRA_IMAGE_IMP_BOTH(SaveOpBitmapImp, SaveOp)
KALDRA_IMAGE_IMP_BOTH(DrawInOpBitmapImp, DrawInOp)

#undef KALDRA_IMAGE_IMP_BEGIN
#undef KALDRA_IMAGE_IMP_APPLY
#undef KALDRA_IMAGE_IMP_COPY
#undef KALDRA_IMAGE_IMP_BOTH

// Quarter turns brought into 0..3 (-1 acts as 3).
inline int quarter_turns_mod4(int t) { return ((t % 4) + 4) % 4; }
