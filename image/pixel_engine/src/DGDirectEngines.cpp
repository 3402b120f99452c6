#include "DGRegistry.h"

void dg_register_direct_engines() {}
