#include "InkPaintPlugin.h"

#include "CDataDrawing.h"
#include "CNodeInkPaint.h"
#include "InkPaintDrawingAccess.h"
#include "LevelDialogHooks.h"
#include "PaletteRepoSceneWatcher.h"
#include "QORScene.h"

namespace {
// The node-menu category "Ink&Paint".
constexpr int kInkPaintCategory = 40;
}  // namespace

InkPaintPlugin::InkPaintPlugin() {
    CDataDrawing::info();
    auto* d = new (std::nothrow) CNodeDescriptor("CNodeInkPaint", "DWNode", &CNodeInkPaint::read_function,
                                                 CNodeInkPaint::kVersion, nullptr, "Ink&Paint", kInkPaintCategory,
                                                 false, 0, 1, kDataDrawing, &CNodeInkPaint::make_from_dialog);
    CNodeInkPaint::set_node_descriptor(keep_library_descriptor(*this, d));
    static InkPaintDrawingAccess drawings;
    set_doping_drawing_access(&drawings);
    // Kept for the process, like the scene's other watchers.
    if (auto* watcher = new (std::nothrow) PaletteRepoSceneWatcher) QORScene::add_watcher(watcher);
    register_all();
    LevelDialogHooks::install(nullptr);
}

InkPaintPlugin::~InkPaintPlugin() = default;

void ink_paint_plugin_start_up() {
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static InkPaintPlugin plugin; });
}
