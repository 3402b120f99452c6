#include "ImageNodeLibrary.h"

#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeCameraParts.h"
#include "CNodeImageAffineOps.h"
#include "CNodePremultiply.h"
#include "CNodeRostrum.h"
#include "ClassManager.h"

namespace {
constexpr int kOutputCategory = 1;
constexpr int kImageCategory = 20;
constexpr int kPositionCategory = 10;

template <class T>
void add_type(ClassRegistrar& registrar, const char* name, int version, const char* menu_name, int category,
              bool hidden, int inputs, int outputs, const char* base = "DWNode") {
    auto* d = new (std::nothrow) CNodeDescriptor(name, base, &T::read_function, version, nullptr, menu_name,
                                                 category, hidden, inputs, outputs, kDataImage,
                                                 &make_library_node<T>);
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}
}  // namespace

// The raster image node ("BG/OL"), its screen base class and the colour card
// are not built yet. They take their places below, in that order, when they
// are, and the raster image chooser is reset to none before the first row.
ImageNodeLibrary::ImageNodeLibrary() : registrar_(new (std::nothrow) ClassRegistrar) {
    if (registrar_ == nullptr) return;
    ClassRegistrar& r = *registrar_;
    CDataImage::info();
    add_type<CNodeRostrum>(r, "CNodeRostrum", 94, "Output", kOutputCategory, true, 1, 1);
    // Place of CNodeRasterImage and CNodeScreenBase.
    add_type<CNodePremultiply>(r, "CNodePremultiply", -1, "Premultiply Alpha", kImageCategory, false, 1, 1);
    // Place of CNodeScreen.
    add_type<CNodeCameraTranslate>(r, "CNodeCameraTranslate", -1, "Camera Move", kPositionCategory, true, 1, 1,
                                   "CNodeTranslate");
    add_type<CNodeCameraRotate>(r, "CNodeCameraRotate", 95, "Camera Rotate", kPositionCategory, true, 1, 1,
                                "CNodeAffineTransform");
    add_type<CNodeCameraSize>(r, "CNodeCameraSize", 95, "Camera Size", kPositionCategory, true, 1, 1,
                              "CNodeAffineTransform");
    register_image_affine_ops(r);
    r.register_all();
}

ImageNodeLibrary::~ImageNodeLibrary() { delete registrar_; }

void image_nodes_start_up() {
    static NodeLibraryOnce once;
    once.run([] {
        // The camera parts derive from the transform nodes, whose library comes first.
        AffineNodeLibrary::install();
        // Kept for the process: its descriptors are the registered ones.
        static ImageNodeLibrary library;
    });
}
