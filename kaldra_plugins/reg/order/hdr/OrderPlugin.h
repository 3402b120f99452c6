// The order node's library object: registers the "Order" node type. Built once,
// at start-up, from its slot of the built-in plug-ins, like its interface half.
#pragma once
#include "ClassManager.h"

class OrderPlugin : public ClassRegistrar {
public:
    OrderPlugin();
    OrderPlugin(const OrderPlugin&) = delete;
    OrderPlugin& operator=(const OrderPlugin&) = delete;
    ~OrderPlugin() override;
};

// Builds the library once, for the process; later calls return at once.
void order_plugin_start_up();
// The interface half, run with the other interface registrars: the cell view
// by key-cell class, a fresh inspector, and the hook that tells the window and
// the inspector of changed orderings.
void register_order_interface();
// Fills the order library's and its interface's slots of the built-in plug-ins.
bool register_order_plugin();
