#include "DWTransformEditorRegistrar.h"

#include <new>

#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "DWHandleNodeEditors.h"
#include "DWNodeEditorRegistry.h"
#include "DWPathNodeEditors.h"
#include "DWShearEditor.h"

namespace {
// The factory of the editors of nodes of class N, made by E with the node (and
// the kind); one object per class for the process's life.
template <class N, class E, int... Kind>
class EditorFactory : public DWNodeEditorFactory {
public:
    DWNodeEditor* create(DWEditorHost* scene, CNode* node) override {
        auto* n = dynamic_cast<N*>(node);
        return n != nullptr ? new (std::nothrow) E(scene, n, Kind...) : nullptr;
    }
    static DWNodeEditorFactory* instance() {
        static EditorFactory factory;
        return &factory;
    }
};
}  // namespace

// The same factory objects every time: a second registrar leaves the registry as it is.
DWTransformEditorRegistrar::DWTransformEditorRegistrar() {
    register_dw_node_editor(EditorFactory<CNodeTransform, DWTransformEditor>::instance(), "CNodeTransform");
    register_dw_node_editor(EditorFactory<CNodeShearTransform, DWShearEditor>::instance(), "CNodeShearTransform");
    register_dw_node_editor(EditorFactory<CNodeScale, DWScaleNodeEditor, DWScaleEditor::kUniform>::instance(), "CNodeScale");
    register_dw_node_editor(EditorFactory<CNodeXScale, DWScaleNodeEditor, DWScaleEditor::kXScale>::instance(), "CNodeXScale");
    register_dw_node_editor(EditorFactory<CNodeYScale, DWScaleNodeEditor, DWScaleEditor::kYScale>::instance(), "CNodeYScale");
    register_dw_node_editor(EditorFactory<CNodeXYScale, DWScaleNodeEditor, DWScaleEditor::kXYScale>::instance(),
                            "CNodeXYScale");
    register_dw_node_editor(
        EditorFactory<CNodeEWTranslate, DWAxisTranslateNodeEditor, DWAxisTranslateEditor::kEastWest>::instance(),
        "CNodeEWTranslate");
    register_dw_node_editor(
        EditorFactory<CNodeNSTranslate, DWAxisTranslateNodeEditor, DWAxisTranslateEditor::kNorthSouth>::instance(),
        "CNodeNSTranslate");
    register_dw_node_editor(EditorFactory<CNodeRotate, DWRotateNodeEditor>::instance(), "CNodeRotate");
    register_dw_node_editor(EditorFactory<CNodeCamera, DWCameraEditor>::instance(), "CNodeCamera");
    register_dw_node_editor(EditorFactory<CNodeTranslate, DWTranslateEditor>::instance(), "CNodeTranslate");
    register_all();
}
