/*
 * Gives two further kinds of ink and paint level their creation from a dialog. Both pass
 * make_chosen_level a factory for their own class, and otherwise differ only in the number before
 * it, 1 or 0.
 */
#include "CNodeLevelKinds.h"

#include "InkPaintPlugin.h"
#include "QOROStream.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeNewLevel, ink_paint_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeUnDopedLevel, ink_paint_plugin_start_up)

CNodeNewLevel::~CNodeNewLevel() = default;
CNodeUnDopedLevel::~CNodeUnDopedLevel() = default;

// The factory allocates without throwing, so it can return null.
CNode* CNodeNewLevel::make_from_dialog(CNodeGraph* graph, unsigned char* more) {
    return make_chosen_level(graph, more, 1, [](QORFileReference* folder, BaseSceneAsset* asset) -> CNodeInkPaint* {
        return new (std::nothrow) CNodeNewLevel(folder, asset);
    });
}

CNode* CNodeUnDopedLevel::make_from_dialog(CNodeGraph* graph, unsigned char* more) {
    return make_chosen_level(graph, more, 0, [](QORFileReference* folder, BaseSceneAsset* asset) -> CNodeInkPaint* {
        return new (std::nothrow) CNodeUnDopedLevel(folder, asset);
    });
}
