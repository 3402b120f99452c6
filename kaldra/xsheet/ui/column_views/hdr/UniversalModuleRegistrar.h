// Start-up registration of the exposure-sheet views of the universal module:
// the on/off key-cell view. Constructed by the program's initialisation; the
// registration happens once however many are made.
#pragma once

class UniversalModuleRegistrar {
public:
    UniversalModuleRegistrar();
};
