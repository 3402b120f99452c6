#include "CNodeImageAffineOps.h"

#include <new>

#include "CData.h"
#include "CNodeAffineTransform.h"
#include "ClassManager.h"
#include "QOROStream.h"

#define AFFINE_IMAGE_OP_DEFINE(X)                                                \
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

AFFINE_IMAGE_OP_DEFINE(CNodeImageShearTransformOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageTransformOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageCameraOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageTranslateOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageNSTranslateOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageEWTranslateOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageRotateOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageScaleOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageXScaleOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageYScaleOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageXYScaleOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageHorFlipOp)
AFFINE_IMAGE_OP_DEFINE(CNodeImageVerFlipOp)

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

void register_image_affine_ops(ClassRegistrar& registrar) {
    static const Row rows[] = {
        row<CNodeImageShearTransformOp>("CNodeImageShearTransformOp", "CNodeShearTransform"),
        row<CNodeImageTransformOp>("CNodeImageTransformOp", "CNodeTransform"),
        row<CNodeImageCameraOp>("CNodeImageCameraOp", "CNodeCamera"),
        row<CNodeImageTranslateOp>("CNodeImageTranslateOp", "CNodeTranslate"),
        row<CNodeImageNSTranslateOp>("CNodeImageNSTranslateOp", "CNodeNSTranslate"),
        row<CNodeImageEWTranslateOp>("CNodeImageEWTranslateOp", "CNodeEWTranslate"),
        row<CNodeImageRotateOp>("CNodeImageRotateOp", "CNodeRotate"),
        row<CNodeImageScaleOp>("CNodeImageScaleOp", "CNodeScale"),
        row<CNodeImageXScaleOp>("CNodeImageXScaleOp", "CNodeXScale"),
        row<CNodeImageYScaleOp>("CNodeImageYScaleOp", "CNodeYScale"),
        row<CNodeImageXYScaleOp>("CNodeImageXYScaleOp", "CNodeXYScale"),
        row<CNodeImageHorFlipOp>("CNodeImageHorFlipOp", "CNodeHorFlip"),
        row<CNodeImageVerFlipOp>("CNodeImageVerFlipOp", "CNodeVerFlip"),
    };
    for (const Row& r : rows) {
        auto* d = new (std::nothrow)
            CNodeGenericOpDescriptor(r.name, "CNodeGenericOp", r.read, -1, nullptr, r.node_class, kDataImage, &make_worker);
        if (d == nullptr) continue;
        registrar.add(d);
        ClassDescriptor* global = ClassManager::instance()->inq_descriptor(r.name);
        r.set_descriptor(global != nullptr ? global : d);
    }
}
