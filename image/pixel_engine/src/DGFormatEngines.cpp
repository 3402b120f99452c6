#include "DGRegistry.h"

void dg_register_format_engines() {}
