#include "GradientLibrary.h"

#include <new>

#include "BuiltinPluginProvider.h"
#include "CData.h"
#include "CDataImage.h"
#include "ClassDescriptor.h"
#include "CNodeDescriptor.h"
#include "CNodeLibraryClass.h"
#include "GradientNodes.h"

namespace {

// The node-menu category "Image".
constexpr int kImageCategory = 30;

template <class T>
void add_node(ClassRegistrar& registrar, const char* name, const char* menu) {
    auto* d = new (std::nothrow) CNodeDescriptor(name, "QORNodeGradientBase", &T::read_function, -1, nullptr, menu,
                                                 kImageCategory, false, 0, 1, kDataImage, &make_library_node<T>);
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}

[[maybe_unused]] const bool slot_filled = register_builtin_plugin(BuiltinPlugin::GradientLibrary, [] {
    gradient_plugin_start_up();
    return true;
});

}  // namespace

void gradient_register_node_types(ClassRegistrar& registrar) {
    CDataImage::info();
    add_node<QORNodeGradient2>(registrar, "QORNodeGradient2", "2-way Gradient");
    add_node<QORNodeGradient4>(registrar, "QORNodeGradient4", "4-way Gradient");
    // Abstract: named in the registry, never read from a stream.
    if (ClassManager::instance()->inq_descriptor("QORNodeGradientBase") == nullptr) {
        if (auto* d = new (std::nothrow) ClassDescriptor("QORNodeGradientBase", "DWNode", nullptr, -1, nullptr))
            registrar.add(d);
    }
}

GradientLibrary::GradientLibrary() {
    gradient_register_node_types(*this);
    register_all();
}

GradientLibrary::~GradientLibrary() = default;

void gradient_plugin_start_up() {
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static GradientLibrary library; });
}
