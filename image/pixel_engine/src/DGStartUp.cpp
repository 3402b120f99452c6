#include "DGRegistry.h"
#include "DGTables.h"

// Each operation engine module registers its engines from one function, in
// its fixed order.
void dg_register_direct_engines();
void dg_register_run_length_engines();
void dg_register_format_engines();
void dg_register_span_engines();

// The order matters where two modules register the same key: the later entry
// replaces the earlier, so each key is registered once.
void dg_start_up() {
    dg_dither_table();
    dg_register_pixel_engines();
    dg_register_direct_engines();
    dg_register_run_length_engines();
    dg_register_format_engines();
    dg_register_span_engines();
}
