#include "CNodeInkPaintTransformOps.h"

#include <new>

#include "CData.h"
#include "CNodeAffineTransform.h"
#include "ClassManager.h"
#include "QOROStream.h"

#define INK_PAINT_TRANSFORM_OP_DEFINE(X)                                                \
    namespace {                                                                  \
    ClassDescriptor*& descriptor_slot_##X() {                                    \
        static ClassDescriptor* d = nullptr;                                     \
        return d;                                                                \
    }                                                                            \
    }                                                                            \
    X::~X() = default;                                                           \
    ClassDescriptor* X::descriptor() { return descriptor_slot_##X(); }           \
    void X::set_descriptor(ClassDescriptor* d) { descriptor_slot_##X() = d; }    \
    QORObject* X::read_function(QORIStream& in) { return new (std::nothrow) X(in); } \
    const char* X::class_name() const { return #X; }                             \
    void X::store_class_name(QOROStream& out) const { qor_write_plain(out, #X); }

INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintShearTransformOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintTransformOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintCameraOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintTranslateOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintNSTranslateOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintEWTranslateOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintRotateOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintScaleOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintXScaleOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintYScaleOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintXYScaleOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintHorFlipOp)
INK_PAINT_TRANSFORM_OP_DEFINE(CNodeInkPaintVerFlipOp)

namespace {

CNodeOp* make_worker(CNode* node) {
    auto* dw = dynamic_cast<DWNode*>(node);
    return dw != nullptr ? new (std::nothrow) CNodeImageAffineOp(dw) : nullptr;
}

struct Row {
    const char* name;
    const char* node_class;
    QORReadFunction read;
    void (*set_descriptor)(ClassDescriptor*);
};

template <class T>
constexpr Row row(const char* name, const char* node_class) {
    return Row{name, node_class, &T::read_function, &T::set_descriptor};
}

}  // namespace

void register_ink_paint_transform_ops(ClassRegistrar& registrar) {
    static const Row rows[] = {
        row<CNodeInkPaintShearTransformOp>("CNodeInkPaintShearTransformOp", "CNodeShearTransform"),
        row<CNodeInkPaintTransformOp>("CNodeInkPaintTransformOp", "CNodeTransform"),
        row<CNodeInkPaintCameraOp>("CNodeInkPaintCameraOp", "CNodeCamera"),
        row<CNodeInkPaintTranslateOp>("CNodeInkPaintTranslateOp", "CNodeTranslate"),
        row<CNodeInkPaintNSTranslateOp>("CNodeInkPaintNSTranslateOp", "CNodeNSTranslate"),
        row<CNodeInkPaintEWTranslateOp>("CNodeInkPaintEWTranslateOp", "CNodeEWTranslate"),
        row<CNodeInkPaintRotateOp>("CNodeInkPaintRotateOp", "CNodeRotate"),
        row<CNodeInkPaintScaleOp>("CNodeInkPaintScaleOp", "CNodeScale"),
        row<CNodeInkPaintXScaleOp>("CNodeInkPaintXScaleOp", "CNodeXScale"),
        row<CNodeInkPaintYScaleOp>("CNodeInkPaintYScaleOp", "CNodeYScale"),
        row<CNodeInkPaintXYScaleOp>("CNodeInkPaintXYScaleOp", "CNodeXYScale"),
        row<CNodeInkPaintHorFlipOp>("CNodeInkPaintHorFlipOp", "CNodeHorFlip"),
        row<CNodeInkPaintVerFlipOp>("CNodeInkPaintVerFlipOp", "CNodeVerFlip"),
    };
    for (const Row& r : rows) {
        auto* d = new (std::nothrow)
            CNodeGenericOpDescriptor(r.name, "CNodeGenericOp", r.read, -1, nullptr, r.node_class, kDataDrawing, &make_worker);
        if (d == nullptr) continue;
        registrar.add(d);
        ClassDescriptor* global = ClassManager::instance()->inq_descriptor(r.name);
        r.set_descriptor(global != nullptr ? global : d);
    }
}
