// The level inspector's menu command (118) and the release of the inspector
// the program made; the plug-in's interface half registers them.
#pragma once
#include "QORAppCommand.h"

// Makes the inspector when needed, shows it and refreshes it.
class LevelInspectorCommand : public QORAppCommand {
public:
    static constexpr int kCode = 118;
    void execute(QORApp_PBC& app) override;
};

// The inspector made goes; the program's end, and tests between programs.
void release_levels_ui();
