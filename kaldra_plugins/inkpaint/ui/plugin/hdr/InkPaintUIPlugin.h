// The library object of the ink-and-paint plug-in's interface half, built at
// each start-up right after the core half: installs the level dialog hooks,
// the level check on load, the column services, the level inspector and the
// "&Palette" commands, and registers the level node's editor once a process.
#pragma once
#include "ClassManager.h"

class QORApp_PBC;

class InkPaintUIPlugin : public ClassRegistrar {
public:
    // The commands go to the application given.
    explicit InkPaintUIPlugin(QORApp_PBC& app);
    InkPaintUIPlugin(const InkPaintUIPlugin&) = delete;
    InkPaintUIPlugin& operator=(const InkPaintUIPlugin&) = delete;
    ~InkPaintUIPlugin() override;
};
