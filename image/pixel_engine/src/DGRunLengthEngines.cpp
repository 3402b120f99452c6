#include "DGRegistry.h"

void dg_register_run_length_engines() {}
