// The inspector back-ends that drawing columns and their keys answer: one of
// each per program. Their pages come with the drawing-column inspector.
#pragma once
#include "KeyCellInspector.h"
#include "SubColumnInspector.h"

class DopingColumnInspector : public SubColumnInspector {
public:
    static DopingColumnInspector& instance();
    InspectorPage* inspector_page() override { return nullptr; }
    ControlResizer* page_resizer() override { return nullptr; }
};

class DopingKeyCellInspector : public KeyCellInspector {
public:
    static DopingKeyCellInspector& instance();
};
