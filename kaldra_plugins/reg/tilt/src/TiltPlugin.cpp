/*
 * Describes both perspective node classes to the class registry and offers their library as a
 * built-in plug-in. The static at the end fills the plug-in slot while the program starts; the
 * function placed there builds the single library object, whose constructor creates the
 * descriptors and then registers them together.
 */
#include "TiltPlugin.h"

#include <new>

#include "BuiltinPluginProvider.h"
#include "CDataImage.h"
#include "CNodeDescriptor.h"
#include "CNodeLibraryClass.h"
#include "TiltNodes.h"

namespace {
constexpr int kPositionCategory = 10;
}  // namespace

PerspectivePlugin::PerspectivePlugin() {
    // Both descriptors name the image type for input and output, so its class information is
    // fetched first.
    CDataImage::info();
    CNodePerspective::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodePerspective", "CNodeShearTransform",
                                                  &CNodePerspective::read_function, -1, nullptr, "Perspective",
                                                  kPositionCategory, true, 1, 1, kDataImage,
                                                  &make_library_node<CNodePerspective>)));
    CNodeStaticPerspective::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeStaticPerspective", "CNodePerspective",
                                                  &CNodeStaticPerspective::read_function, -1, nullptr,
                                                  "Static Perspective", kPositionCategory, false, 1, 1, kDataImage,
                                                  &make_library_node<CNodeStaticPerspective>)));
    register_all();
}

PerspectivePlugin::~PerspectivePlugin() = default;

void perspective_plugin_start_up() {
    static NodeLibraryOnce once;
    // The function's static keeps the library object, and with it the descriptors' registrar,
    // until the process ends.
    once.run([] { static PerspectivePlugin plugin; });
}

bool register_perspective_plugin() {
    return register_builtin_plugin(BuiltinPlugin::PerspectiveLibrary, [] {
        perspective_plugin_start_up();
        return true;
    });
}

namespace {
// The library joins the built-in plug-ins at program start.
[[maybe_unused]] const bool perspective_slot_filled = register_perspective_plugin();
}  // namespace
