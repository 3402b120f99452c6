// The generic operations that let each transform-node class act on drawing
// data (type 101) with the same affine worker as on images: the transform is
// multiplied into the request that reaches the level, and the drawing is
// rendered once, through the product, where it becomes pixels.
#pragma once
#include "CNodeGenericOp.h"

class ClassRegistrar;

#define INK_PAINT_TRANSFORM_OP(X)                                                \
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

INK_PAINT_TRANSFORM_OP(CNodeInkPaintShearTransformOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintTransformOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintCameraOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintTranslateOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintNSTranslateOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintEWTranslateOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintRotateOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintScaleOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintXScaleOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintYScaleOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintXYScaleOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintHorFlipOp)
INK_PAINT_TRANSFORM_OP(CNodeInkPaintVerFlipOp)
#undef INK_PAINT_TRANSFORM_OP

// Builds the thirteen descriptors, in order, into the plug-in's registrar.
void register_ink_paint_transform_ops(ClassRegistrar& registrar);
