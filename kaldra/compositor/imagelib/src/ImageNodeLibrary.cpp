#include "ImageNodeLibrary.h"

#include "CDataImage.h"
#include "CNodePremultiply.h"
#include "ClassManager.h"

namespace {
template <class T>
void add_type(ClassRegistrar& registrar, const char* name, int version, const char* menu_name, int category,
              bool hidden, int inputs, int outputs, const char* base = "DWNode") {
    auto* d = new (std::nothrow) CNodeDescriptor(name, base, &T::read_function, version, nullptr, menu_name,
                                                 category, hidden, inputs, outputs, kDataImage,
                                                 &make_library_node<T>);
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}
}  // namespace

ImageNodeLibrary::ImageNodeLibrary() : registrar_(new (std::nothrow) ClassRegistrar) {
    if (registrar_ == nullptr) return;
    CDataImage::info();
    add_type<CNodePremultiply>(*registrar_, "CNodePremultiply", -1, "Premultiply Alpha", 20, false, 1, 1);
    registrar_->register_all();
}

ImageNodeLibrary::~ImageNodeLibrary() { delete registrar_; }

void image_nodes_start_up() {
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static ImageNodeLibrary library; });
}
