// The inspector's interface of a node column, the registry of those
// interfaces by node class name, and the node columns the inspector shows
// (installed by the window) with their nodes' common disabled flag.
#pragma once
#include <vector>

#include "XSheetViewRegistry.h"

class ControlResizer;
class InspectorPage;
class SubColumn;

class XSNodeColumnUI {
public:
    virtual ~XSNodeColumnUI() = default;
    // The page the inspector shows; the plain node column's page is the window's own.
    virtual InspectorPage* inspector_page() { return nullptr; }
    virtual ControlResizer* page_resizer() { return nullptr; }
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
