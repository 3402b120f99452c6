// Makes the drawing window know the on-canvas editors of the eleven transform
// and camera node classes, by class name; a second construction adds nothing.
#pragma once
#include "ClassManager.h"

class DWTransformEditorRegistrar : public ClassRegistrar {
public:
    DWTransformEditorRegistrar();
};
