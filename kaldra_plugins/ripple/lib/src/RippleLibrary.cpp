/*
 * Puts the ripple node types into the class registry through one library object. A static
 * initialiser hands a start-up callback to the built-in plug-in table; when called, it builds the
 * library, whose constructor first adds the descriptors to itself and then registers them all
 * together.
 */
#include "RippleLibrary.h"

#include <new>

#include "BuiltinPluginProvider.h"
#include "CData.h"
#include "CDataImage.h"
#include "ClassDescriptor.h"
#include "CNodeDescriptor.h"
#include "CNodeLibraryClass.h"
#include "RippleNodes.h"

namespace {

// The node-menu category "Filters".
constexpr int kFiltersCategory = 20;

// T supplies both the stream reader and the factory, and keeps the descriptor that
// keep_library_descriptor returns.
template <class T>
void add_node(ClassRegistrar& registrar, const char* name, const char* base, const char* menu) {
    auto* d = new (std::nothrow) CNodeDescriptor(name, base, &T::read_function, -1, nullptr, menu, kFiltersCategory,
                                                 false, 1, 1, kDataImage, &make_library_node<T>);
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}

// Abstract: named in the registry, never read from a stream.
void add_abstract(ClassRegistrar& registrar, const char* name, const char* base) {
    // A name that is already registered is skipped, so it is not added twice.
    if (ClassManager::instance()->inq_descriptor(name) != nullptr) return;
    if (auto* d = new (std::nothrow) ClassDescriptor(name, base, nullptr, -1, nullptr)) registrar.add(d);
}

// Never read: the variable exists so that its initialiser runs during static initialisation.
[[maybe_unused]] const bool slot_filled = register_builtin_plugin(BuiltinPlugin::RippleLibrary, [] {
    ripple_plugin_start_up();
    return true;
});

}  // namespace

void ripple_register_node_types(ClassRegistrar& registrar) {
    CDataImage::info();
    add_node<CNodeRipple2D>(registrar, "CNodeRipple2D", "CNodeRipple", "Grid Ripple");
    add_node<CNodeRipple1D>(registrar, "CNodeRipple1D", "CNodeRipple", "Wave Ripple");
    add_node<CNodeRippleRadial>(registrar, "CNodeRippleRadial", "CNodeWarp", "Radial Ripple");
    add_abstract(registrar, "CNodeRipple", "CNodeWarp");
    add_abstract(registrar, "CNodeWarp", "DWNode");
}

RippleLibrary::RippleLibrary() {
    ripple_register_node_types(*this);
    // Has to follow the additions, since it works on what they collected.
    register_all();
}

RippleLibrary::~RippleLibrary() = default;

void ripple_plugin_start_up() {
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static RippleLibrary library; });
}
