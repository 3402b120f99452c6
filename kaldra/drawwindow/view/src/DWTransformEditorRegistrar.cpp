#include "DWTransformEditorRegistrar.h"

#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "DWHandleNodeEditors.h"
#include "DWNodeEditorRegistry.h"
#include "DWPathNodeEditors.h"
#include "DWShearEditor.h"

namespace {
// The editor of a node of class N, made by E with the node (and the kind).
template <class N, class E, int... Kind>
DWNodeEditor* make_editor(DWEditorHost* scene, CNode* node) {
    auto* n = dynamic_cast<N*>(node);
    return n != nullptr ? new E(scene, n, Kind...) : nullptr;
}
}  // namespace

DWTransformEditorRegistrar::DWTransformEditorRegistrar() {
    // The factories are made and registered once per process.
    static const bool registered = [] {
        register_dw_node_editor(&make_editor<CNodeTransform, DWTransformEditor>, "CNodeTransform");
        register_dw_node_editor(&make_editor<CNodeShearTransform, DWShearEditor>, "CNodeShearTransform");
        register_dw_node_editor(&make_editor<CNodeAffineTransform, DWScaleNodeEditor, DWScaleEditor::kUniform>, "CNodeScale");
        register_dw_node_editor(&make_editor<CNodeAffineTransform, DWScaleNodeEditor, DWScaleEditor::kXScale>, "CNodeXScale");
        register_dw_node_editor(&make_editor<CNodeAffineTransform, DWScaleNodeEditor, DWScaleEditor::kYScale>, "CNodeYScale");
        register_dw_node_editor(&make_editor<CNodeAffineTransform, DWScaleNodeEditor, DWScaleEditor::kXYScale>,
                                "CNodeXYScale");
        register_dw_node_editor(
            &make_editor<CNodeAffineTransform, DWAxisTranslateNodeEditor, DWAxisTranslateEditor::kEastWest>,
            "CNodeEWTranslate");
        register_dw_node_editor(
            &make_editor<CNodeAffineTransform, DWAxisTranslateNodeEditor, DWAxisTranslateEditor::kNorthSouth>,
            "CNodeNSTranslate");
        register_dw_node_editor(&make_editor<CNodeRotate, DWRotateNodeEditor>, "CNodeRotate");
        register_dw_node_editor(&make_editor<CNodeCamera, DWCameraEditor>, "CNodeCamera");
        register_dw_node_editor(&make_editor<CNodeTranslate, DWTranslateEditor>, "CNodeTranslate");
        return true;
    }();
    (void)registered;
    register_all();
}
