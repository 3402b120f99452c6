/*
 * Registers the two node types and the multiplane data type, once for the process. A static
 * initialiser at the end fills the built-in slot with a callback that runs
 * multiplane_plugin_start_up. The node classes name the same start-up function in their
 * definitions, so either route leads to the one library object.
 */
#include "MultiplanePlugin.h"

#include "BuiltinPluginProvider.h"
#include "CDataMultiPlane.h"
#include "CNodeCategory.h"
#include "CNodeLibraryClass.h"
#include "MultiplaneNodes.h"

namespace {
constexpr int kPositionCategory = 10;
const int kImageChannel[] = {kDataImage};
const int kMultiPlaneChannel[] = {kDataMultiPlane};
}  // namespace

MultiplanePlugin::MultiplanePlugin() {
    // Makes the data type's record ahead of the descriptors whose channels refer to that type.
    CDataMultiPlane::info();
    CNodeDepth::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeDepth", "DWNode", &CNodeDepth::read_function,
                                                  CNodeDepth::kVersion, nullptr, "Depth", kPositionCategory, false, 1,
                                                  1, kImageChannel, kMultiPlaneChannel, &make_library_node<CNodeDepth>)));
    CNodeMPCamera::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeMPCamera", "DWNode", &CNodeMPCamera::read_function,
                                                  CNodeMPCamera::kVersion, nullptr, "Multiplane Camera",
                                                  kPositionCategory, false, 1, 1, kMultiPlaneChannel, kImageChannel,
                                                  &make_library_node<CNodeMPCamera>)));
    // Comes last, once both descriptors have been handed to this object.
    register_all();
}

MultiplanePlugin::~MultiplanePlugin() = default;

void multiplane_plugin_start_up() {
    static NodeLibraryOnce once;
    // A function-local static, so the library object lives until the process ends.
    once.run([] { static MultiplanePlugin plugin; });
}

bool register_multiplane_plugin() {
    return register_builtin_plugin(BuiltinPlugin::MultiplaneCameraLibrary, [] {
        multiplane_plugin_start_up();
        return true;
    });
}

namespace {
// The library joins the built-in plug-ins at program start.
[[maybe_unused]] const bool multiplane_slot_filled = register_multiplane_plugin();
}  // namespace
