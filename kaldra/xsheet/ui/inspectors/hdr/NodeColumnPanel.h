// The base of the toolkit panels a PanelColumnUI shows as a node-column
// page: a panel back-end whose refresh fills its controls from the inspected
// columns (nothing here).
#pragma once
#include "PanelClient.h"

class NodeColumnPanel : public PanelClient {
public:
    virtual void refresh() {}
};
