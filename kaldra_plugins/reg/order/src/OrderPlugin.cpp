/*
 * Makes the order node, its inspector and its cell view available to the program. A static
 * initializer hands two built-in slots their start-up callbacks. The library callback builds one
 * plugin object, whose constructor publishes the node descriptor; the interface callback resets
 * the inspector, registers the cell view and installs the redraw hook.
 */
#include "OrderPlugin.h"

#include "BuiltinPluginProvider.h"
#include "CNodeLibraryClass.h"
#include "CNodeOrder.h"
#include "OrderColumn.h"
#include "OrderInspector.h"
#include "OrderKeyCellView.h"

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
    // A function-local static keeps the plugin alive after this call returns.
    once.run([] { static OrderPlugin plugin; });
}

bool register_order_plugin() {
    const bool library = register_builtin_plugin(BuiltinPlugin::OrderLibrary, [] {
        order_plugin_start_up();
        return true;
    });
    const bool ui = register_builtin_plugin(BuiltinPlugin::OrderUiRegistrar, [] {
        register_order_interface();
        return true;
    });
    // Both slots are tried before this test, so a refused library does not hold back the
    // interface.
    return library && ui;
}

namespace {

// Redraws the cell's view and asks the inspector to refresh.
class OrderRedrawHook : public OrderChangeHook {
public:
    void ordering_changed(OrderCellData&) override { OrderInspector::instance().set_needs_refresh(true); }
};

}  // namespace

void register_order_interface() {
    OrderInspector::reset_instance();
    static bool views_registered = false;
    // A repeated call resets the inspector and reinstalls the hook, but adds the view factory just
    // once.
    if (!views_registered) {
        register_key_cell_view(new KeyCellViewFunction([](BaseCell* cell, SubColumnView*, int) -> KeyCellView* {
            return new OrderKeyCellView(static_cast<KeyCell*>(cell));
        }), "OrderKeyCell");
        views_registered = true;
    }
    static OrderRedrawHook hook;
    OrderChangeHook::install(&hook);
}

namespace {
// The library and its interface half join the built-in plug-ins at program start.
[[maybe_unused]] const bool order_slots_filled = register_order_plugin();
}  // namespace
