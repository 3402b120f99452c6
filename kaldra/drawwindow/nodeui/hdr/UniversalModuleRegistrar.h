// Start-up registration of the universal module: the receiver's column page
// under "CNodeUniversalReceiver", the null joint's glyph and look in the
// scene-graph window, and the on/off key-cell view. Constructed last by the
// program's initialisation; the registration happens once however many are made.
#pragma once
#include "ClassManager.h"

class UniversalModuleRegistrar : public ClassRegistrar {
public:
    UniversalModuleRegistrar();
};
