// The inspector's interface of a node column, the registry of those
// interfaces by node class name, and the node columns the inspector shows
// (installed by the window) with their nodes' common disabled flag.
#pragma once
#include <vector>

#include "SubColumnInspector.h"
#include "XSheetViewRegistry.h"

class ControlResizer;
class InspectorPage;
class SubColumn;

// What every node-column UI factory returns: a sub-column back-end shown
// under the manager's "Node" tab.
class NodeColumnUI : public SubColumnInspector {};

// The base the node types' column UIs derive from; the registry answers it.
class XSNodeColumnUI : public NodeColumnUI {
public:
    // The page the inspector shows; none here.
    InspectorPage* inspector_page() override { return nullptr; }
    ControlResizer* page_resizer() override { return nullptr; }
    // The page reads the inspected node columns, whatever list it is given.
    void refresh_page(const std::vector<SubColumn*>& /*items*/) override { refresh_page(); }
    // The inspected columns changed: the page reads them again.
    virtual void refresh_page() {}
};


// The columns the node-column inspectors show; none until the window installs its list.
using InspectedColumns = std::vector<SubColumn*> (*)();
void install_inspected_columns(InspectedColumns list);
std::vector<SubColumn*> inspected_columns();
// The common disabled flag of the inspected columns' nodes: -2 when no
// column has a node, -1 when they differ, else 0 or 1; 0 with no list installed.
int inq_inspected_columns_flag();
// Sets the disabled flag of every inspected column's node; each such column
// is invalidated and refreshed so that its views and the next render see it.
void set_inspected_columns_flag(bool disabled);
