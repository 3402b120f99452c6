#include "DGRegistry.h"
#include "DGTables.h"

// The order matters where two modules register the same key: the later entry
// replaces the earlier, so each key is registered once.
void dg_start_up() {
    dg_dither_table();
    dg_register_pixel_engines();
    // Operation engine modules, in their fixed order.
}
