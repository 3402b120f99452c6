/*
 * Describes four registration node classes to the node library and offers the library as a
 * built-in plug-in. Static initialization hands register_builtin_plugin a callback; that callback,
 * or a direct call of reg_plugin_start_up, builds the one RegPlugin. Its constructor makes a
 * descriptor for each node class, passes it through keep_library_descriptor and stores the result
 * on the class. The closing register_all comes after these steps, so a new node class belongs
 * ahead of it.
 */
#include "RegPlugin.h"

#include "BuiltinPluginProvider.h"
#include "CDataDrawing.h"
#include "CNodeLibraryClass.h"
#include "CNodeReg.h"
#include "CNodeReg2.h"
#include "CNodeRegBlur.h"
#include "CNodeRegMatte.h"

namespace {
// The node-menu category "Ink&Paint" of the registration nodes.
constexpr int kRegCategory = 41;
}  // namespace

RegPlugin::RegPlugin() {
    CDataDrawing::info();
    // Static, so the type arrays handed to the descriptors stay valid after the constructor
    // returns.
    static const int reg_inputs[] = {kDataDrawing, kDataImage};
    static const int reg2_inputs[] = {kDataDrawing, kDataDrawing, kDataImage};
    static const int image_output[] = {kDataImage};
    static const int drawing_output[] = {kDataDrawing};
    // With nothrow, a failed allocation reaches keep_library_descriptor as a null pointer instead
    // of throwing.
    CNodeReg::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeReg", "CNodeRegBase", &CNodeReg::read_function, -1, nullptr,
                                                  "Reg", kRegCategory, true, 2, 1, reg_inputs, image_output,
                                                  &make_library_node<CNodeReg>)));
    // The 3 and 1 match the lengths of reg2_inputs and image_output, so change count and array
    // together.
    CNodeReg2::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeReg2", "CNodeRegBase", &CNodeReg2::read_function,
                                                  CNodeReg2::kVersion, nullptr, "Register To", kRegCategory, false, 3,
                                                  1, reg2_inputs, image_output, &make_library_node<CNodeReg2>)));
    CNodeRegMatte::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeRegMatte", "DWNode", &CNodeRegMatte::read_function, -1,
                                                  nullptr, "Reg Matte", kRegCategory, false, 2, 1, reg_inputs,
                                                  drawing_output, &make_library_node<CNodeRegMatte>)));
    CNodeRegBase::descriptor();
    static const int drawing_input[] = {kDataDrawing};
    CNodeRegBlur::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeRegBlur", "DWNode", &CNodeRegBlur::read_function,
                                                  CNodeRegBlur::kVersion, nullptr, "Reg Blur", kRegCategory, false, 1,
                                                  1, drawing_input, drawing_output, &make_library_node<CNodeRegBlur>)));
    register_all();
}

RegPlugin::~RegPlugin() = default;

void reg_plugin_start_up() {
    static NodeLibraryOnce once;
    // The plug-in is constructed when the lambda first runs and, being a local static, lives until
    // program exit.
    once.run([] { static RegPlugin plugin; });
}

bool register_reg_plugin() {
    return register_builtin_plugin(BuiltinPlugin::RegistrationLibrary, [] {
        reg_plugin_start_up();
        return true;
    });
}

namespace {
// The library joins the built-in plug-ins at program start.
[[maybe_unused]] const bool reg_slot_filled = register_reg_plugin();
}  // namespace
