// The order node's library object: registers the "Order" node type. Built once,
// at start-up, from its slot of the built-in plug-ins.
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
// Fills the order library's slot of the built-in plug-ins.
bool register_order_plugin();
