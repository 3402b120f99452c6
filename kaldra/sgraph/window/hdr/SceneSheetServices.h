// The exposure sheet's side of a scene's scene-graph window: column nodes
// placed or removed there put their columns in or out of the scene's sheet
// and its window, in the undo step of the node edit.
#pragma once
#include "SceneGraphHost.h"

class XSheet;

class SceneSheetServices : public XSheetServices {
public:
    // The set is not owned; it gives the scene's sheet (for a graph that
    // names none) and the sheet's window.
    explicit SceneSheetServices(SceneWindowSet* set) : set_(set) {}

    void add_column(CNodeGraph& graph, XSNode& node) override;
    void remove_column(XSNode& node) override;
    void select_column(XSNode& node, bool on) override;
    void damage_window() override;

private:
    // The graph's own sheet, else the scene's.
    XSheet* sheet(const CNodeGraph* graph) const;

    SceneWindowSet* set_;
};
