// File > Import Vector File: an EPS Import level made from files the user
// chooses, placed in the current scene's graph as one undo step.
#pragma once
#include "QORApp_PBC.h"

class VectorImportCommand : public QORAppCommand {
public:
    static constexpr int kCode = 741;
    void execute(QORApp_PBC& app) override;
};

void register_vector_import_command(QORApp_PBC& app);
