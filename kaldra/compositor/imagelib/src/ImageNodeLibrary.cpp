/*
 * Describes the image node classes and registers them in one batch. image_nodes_start_up installs
 * the affine library and then builds one static ImageNodeLibrary. Its constructor gathers a
 * descriptor per class through add_type, adds the affine image operations, and calls register_all
 * last, once the registrar holds everything.
 */
#include "ImageNodeLibrary.h"

#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeCameraParts.h"
#include "CNodeImageAffineOps.h"
#include "CNodePremultiply.h"
#include "CNodeRasterImage.h"
#include "CNodeRostrum.h"
#include "CNodeScreen.h"
#include "ClassManager.h"
#include "RasterImageChooser.h"

namespace {
constexpr int kOutputCategory = 1;
constexpr int kImageCategory = 20;
constexpr int kPositionCategory = 10;
constexpr int kSourceCategory = 30;

// The descriptor that was kept is also stored on T, so a lookup by class name and
// T::node_descriptor() lead to the same object.
template <class T>
void add_type(ClassRegistrar& registrar, const char* name, int version, const char* menu_name, int category,
              bool hidden, int inputs, int outputs, const char* base = "DWNode",
              CNodeFactory factory = &make_library_node<T>) {
    auto* d = new (std::nothrow) CNodeDescriptor(name, base, &T::read_function, version, nullptr, menu_name,
                                                 category, hidden, inputs, outputs, kDataImage, factory);
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}
}  // namespace

ImageNodeLibrary::ImageNodeLibrary() : registrar_(new (std::nothrow) ClassRegistrar) {
    if (registrar_ == nullptr) return;
    ClassRegistrar& r = *registrar_;
    CDataImage::info();
    RasterImageChooser::install(nullptr);
    install_raster_image_provider_hooks();
    // 94 matches the reader in CNodeRostrum, which drops no ints from that version on; raise the
    // two together if the layout changes.
    add_type<CNodeRostrum>(r, "CNodeRostrum", 94, "Output", kOutputCategory, true, 1, 1);
    add_type<CNodeRasterImage>(r, "CNodeRasterImage", 156, "BG/OL", kSourceCategory, false, 0, 1, "DWNode",
                               &CNodeRasterImage::make_from_chooser);
    // The abstract base registers itself; it is touched here to keep the order.
    CNodeScreenBase::descriptor();
    add_type<CNodePremultiply>(r, "CNodePremultiply", -1, "Premultiply Alpha", kImageCategory, false, 1, 1);
    // Needs its own factory because the colour track is added there, not in the constructor call.
    add_type<CNodeScreen>(r, "CNodeScreen", -1, "Color Card", kSourceCategory, false, 0, 1, "CNodeScreenBase",
                          &CNodeScreen::make_with_track);
    add_type<CNodeCameraTranslate>(r, "CNodeCameraTranslate", -1, "Camera Move", kPositionCategory, true, 1, 1,
                                   "CNodeTranslate");
    add_type<CNodeCameraRotate>(r, "CNodeCameraRotate", 95, "Camera Rotate", kPositionCategory, true, 1, 1,
                                "CNodeAffineTransform");
    add_type<CNodeCameraSize>(r, "CNodeCameraSize", 95, "Camera Size", kPositionCategory, true, 1, 1,
                              "CNodeAffineTransform");
    register_image_affine_ops(r);
    r.register_all();
}

// Deleting null does nothing, which covers a registrar that could not be allocated.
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
