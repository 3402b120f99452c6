#include "DGRegistry.h"

void dg_register_span_engines() {}
