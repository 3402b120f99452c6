// The start-up of the level windows in the program: the level inspector's
// maker and its menu command (118), the naming dialog as the naming service's
// window, and the pencil-test import behind command 732.
#pragma once
#include "QORAppCommand.h"

class QORApp_PBC;

// Makes the inspector when needed, shows it and refreshes it.
class LevelInspectorCommand : public QORAppCommand {
public:
    static constexpr int kCode = 118;
    void execute(QORApp_PBC& app) override;
};

void register_levels_ui(QORApp_PBC& app);
// The inspector made goes; the program's end, and tests between programs.
void release_levels_ui();
