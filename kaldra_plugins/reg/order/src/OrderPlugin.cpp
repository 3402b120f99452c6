#include "OrderPlugin.h"

#include "BuiltinPluginProvider.h"
#include "CNodeLibraryClass.h"
#include "CNodeOrder.h"

OrderPlugin::OrderPlugin() {
    CNodeOrder::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeOrder", "DWNode", &CNodeOrder::read_function,
                                                  CNodeOrder::kVersion, nullptr, "Order", 0, false, 1, 1,
                                                  kDataVariableA, &make_library_node<CNodeOrder>)));
    register_all();
}

OrderPlugin::~OrderPlugin() = default;

void order_plugin_start_up() {
    static NodeLibraryOnce once;
    once.run([] { static OrderPlugin plugin; });
}

bool register_order_plugin() {
    return register_builtin_plugin(BuiltinPlugin::OrderLibrary, [] {
        order_plugin_start_up();
        return true;
    });
}
