// The library object of the ink-and-paint plug-in: registers the drawing data
// type and its conversion to image data, the plug-in's node types, the scene
// watcher of the palette repositories, the history of loaded drawings and the
// transform ops for drawing data, then clears the level dialog hooks, which
// the interface half installs after it. Built once, at start-up.
#pragma once
#include "ClassManager.h"

class InkPaintPlugin : public ClassRegistrar {
public:
    InkPaintPlugin();
    InkPaintPlugin(const InkPaintPlugin&) = delete;
    InkPaintPlugin& operator=(const InkPaintPlugin&) = delete;
    ~InkPaintPlugin() override;
};

// Builds the library once, for the process; later calls return at once.
void ink_paint_plugin_start_up();
