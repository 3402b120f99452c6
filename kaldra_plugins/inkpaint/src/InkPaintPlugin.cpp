/*
 * Sets up the ink and paint node library: descriptors for its level, palette, tone and split
 * nodes, the conversion from drawing to image data, the transform operators, a scene watcher, and
 * the drawing access and history objects. All of this happens in the plug-in's constructor, which
 * ink_paint_plugin_start_up reaches through a once guard.
 */
#include "InkPaintPlugin.h"

#include "CDataDrawing.h"
#include "CDataDrawingToImageConvertor.h"
#include "CNodeAddTone.h"
#include "CNodeIPSplit.h"
#include "CNodeInkPaint.h"
#include "CNodePalette.h"
#include "CNodeGenericOp.h"
#include "CNodeInkPaintTransformOps.h"
#include "CNodeLevelKinds.h"
#include "ChangeManager.h"
#include "DrawingObjectProvider.h"
#include "InkPaintDrawingAccess.h"
#include "OneBitDrawingImage.h"
#include "LevelDialogHooks.h"
#include "PaletteRepoSceneWatcher.h"
#include "QORScene.h"

namespace {
// The node-menu category "Ink&Paint".
constexpr int kInkPaintCategory = 40;

// Drawing data stands in where image data is asked for, through the converter.
class DrawingToImageCompat : public CDataTypeCompat {
public:
    DrawingToImageCompat() : CDataTypeCompat(kDataDrawing, kDataImage) {}
    CDataConvertor* make_converter(CNodeOp& op) override {
        return new (std::nothrow) CDataDrawingToImageConvertor(&op);
    }
};

// T supplies the read function and the dialog maker, while the parent class is fixed as
// CNodeInkPaint. The 0 and 1 before the data kind are the input and output counts: a level takes
// nothing in and gives out one drawing.
template <class T>
CNodeDescriptor* level_descriptor(ClassRegistrar& registrar, const char* name, int version, const char* menu) {
    auto* d = new (std::nothrow) CNodeDescriptor(name, "CNodeInkPaint", &T::read_function, version, nullptr, menu,
                                                 kInkPaintCategory, false, 0, 1, kDataDrawing, &T::make_from_dialog);
    return keep_library_descriptor(registrar, d);
}
}  // namespace

InkPaintPlugin::InkPaintPlugin() {
    CDataDrawing::info();
    // Kept for the process: the registry holds the pair.
    (void)new (std::nothrow) DrawingToImageCompat;
    auto* d = new (std::nothrow) CNodeDescriptor("CNodeInkPaint", "DWNode", &CNodeInkPaint::read_function,
                                                 CNodeInkPaint::kVersion, nullptr, "Ink&Paint", kInkPaintCategory,
                                                 false, 0, 1, kDataDrawing, &CNodeInkPaint::make_from_dialog);
    CNodeInkPaint::set_node_descriptor(keep_library_descriptor(*this, d));
    // Only the address is handed over, so the object has to outlive this constructor, hence the
    // static storage.
    static InkPaintDrawingAccess drawings;
    set_doping_drawing_access(&drawings);
    CNodeNewLevel::set_node_descriptor(level_descriptor<CNodeNewLevel>(*this, "CNodeNewLevel", -1, "Unscanned Level"));
    CNodeUnDopedLevel::set_node_descriptor(
        level_descriptor<CNodeUnDopedLevel>(*this, "CNodeUnDopedLevel", -1, "Undoped Level"));
    CNodePalette::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodePalette", "DWNode", &CNodePalette::read_function, 95, nullptr,
                                                  "Palette", kInkPaintCategory, false, 1, 1, kDataDrawing,
                                                  &make_library_node<CNodePalette>)));
    // The descriptor gets these arrays as bare pointers, so the counts 3 and 1 passed with them
    // must match their lengths; a fourth input would need a 4 there. Being static, they stay valid
    // after the constructor returns.
    static const int tone_inputs[] = {kDataDrawing, kDataImage, kDataDrawing};
    static const int tone_outputs[] = {kDataDrawing};
    CNodeAddTone::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeAddTone", "DWNode", &CNodeAddTone::read_function, CNodeAddTone::kVersion, nullptr,
                                                  "Add Tone", kInkPaintCategory, false, 3, 1, tone_inputs,
                                                  tone_outputs, &make_library_node<CNodeAddTone>)));
    // The same rule holds here with counts 1 and 2: one drawing in, two images out.
    static const int split_inputs[] = {kDataDrawing};
    static const int split_outputs[] = {kDataImage, kDataImage};
    CNodeIPSplit::set_node_descriptor(keep_library_descriptor(
        *this, new (std::nothrow) CNodeDescriptor("CNodeIPSplit", "DWNode", &CNodeIPSplit::read_function, -1, nullptr,
                                                  "Ink/Paint Split", kInkPaintCategory, false, 1, 2, split_inputs,
                                                  split_outputs, &make_library_node<CNodeIPSplit>)));
    // Kept for the process, like the scene's other watchers.
    if (auto* watcher = new (std::nothrow) PaletteRepoSceneWatcher) QORScene::add_watcher(watcher);
    // The history bound to the drawings the provider loads, one step deep.
    static ChangeManager drawing_history(1);
    // The history is also passed by address and must stay alive as long as the provider may use
    // it.
    set_drawing_change_manager(&drawing_history);
    register_ink_paint_transform_ops(*this);
    register_drawing_image_converters();
    register_all();
    LevelDialogHooks::install(nullptr);
}

InkPaintPlugin::~InkPaintPlugin() = default;

void ink_paint_plugin_start_up() {
    // Several node classes name this function as their start-up, so it can be called repeatedly.
    // The guard lets the plug-in be built once, which keeps the descriptors, the converter pair
    // and the watcher from being registered twice.
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static InkPaintPlugin plugin; });
}
