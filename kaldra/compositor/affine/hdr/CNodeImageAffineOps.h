// The generic operations that declare that each transform-node class handles
// image data (type 100), with CNodeImageAffineOp as the worker. One class per
// node class; they differ only in their names.
#pragma once
#include "CNodeGenericOp.h"

class ClassRegistrar;

#define AFFINE_IMAGE_OP(X)                                                       \
    class X : public CNodeGenericOp {                                            \
    public:                                                                      \
        X() = default;                                                           \
        explicit X(QORIStream& in) : CNodeGenericOp(in) {}                       \
        ~X() override;                                                           \
        static ClassDescriptor* descriptor();                                    \
        static void set_descriptor(ClassDescriptor* d);                          \
        static QORObject* read_function(QORIStream& in);                         \
        const char* class_name() const override;                                 \
        ClassDescriptor* class_descriptor() const override { return X::descriptor(); } \
        void store_class_name(QOROStream& out) const override;                   \
    };

AFFINE_IMAGE_OP(CNodeImageShearTransformOp)
AFFINE_IMAGE_OP(CNodeImageTransformOp)
AFFINE_IMAGE_OP(CNodeImageCameraOp)
AFFINE_IMAGE_OP(CNodeImageTranslateOp)
AFFINE_IMAGE_OP(CNodeImageNSTranslateOp)
AFFINE_IMAGE_OP(CNodeImageEWTranslateOp)
AFFINE_IMAGE_OP(CNodeImageRotateOp)
AFFINE_IMAGE_OP(CNodeImageScaleOp)
AFFINE_IMAGE_OP(CNodeImageXScaleOp)
AFFINE_IMAGE_OP(CNodeImageYScaleOp)
AFFINE_IMAGE_OP(CNodeImageXYScaleOp)
AFFINE_IMAGE_OP(CNodeImageHorFlipOp)
AFFINE_IMAGE_OP(CNodeImageVerFlipOp)
#undef AFFINE_IMAGE_OP

// Builds the thirteen descriptors in order into the image node library's
// registrar (which merges them with the rest of its classes).
void register_image_affine_ops(ClassRegistrar& registrar);
