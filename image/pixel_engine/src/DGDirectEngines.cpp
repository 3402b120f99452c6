// Registration of the direct operation engines, in their fixed order.
#include "DGDirectEngines.h"

#include "DGRegistry.h"
#include "DGTypes.h"

// Pairs the direct engine factories with the conversions they serve and passes them to the
// registry. A row names the destination type before the source type, the reverse of the factory
// names: make_rgb8_rgba8 sits under DG_RGBA8, DG_RGB8. The last field is the variant, which alone
// separates the two DG_RGB8 into DG_RGB8 rows, 0 for the plain engine and 2 for the filtered one.
// No engine is built here, as the rows carry just the function pointers.
void dg_register_direct_engines() {
    using namespace dg_direct;
    // The run-length sources and DG_RGBA8 into DG_RGB555_LOW are registered by
    // their own modules.
    static const DGOpRegistration registrations[] = {
        {make_solid_rgba8, DG_RGBA8, DG_SOLID, 0},
        {make_solid_abgr8_alt, DG_ABGR8_ALT, DG_SOLID, 0},
        {make_solid_bgra8, DG_BGRA8, DG_SOLID, 0},
        {make_solid_rgb8, DG_RGB8, DG_SOLID, 0},
        {make_solid_grey8, DG_GREY8, DG_SOLID, 0},
        {make_solid_rgb16_masked, DG_RGB16_MASKED, DG_SOLID, 0},
        {make_solid_rgb565_5, DG_RGB565_5, DG_SOLID, 0},
        {make_solid_rgb555, DG_RGB555, DG_SOLID, 0},
        {make_solid_rgb555_low, DG_RGB555_LOW, DG_SOLID, 0},
        {make_tint_rgba8, DG_RGBA8, DG_TINT_MASK8, 0},
        {make_tint_bgra8, DG_BGRA8, DG_TINT_MASK8, 0},
        {make_bitmask_bitmask, DG_BITMASK1, DG_BITMASK1, 0},
        {make_bitmask_grey8, DG_GREY8, DG_BITMASK1, 0},
        {make_bitmask_rgba8, DG_RGBA8, DG_BITMASK1, 0},
        {make_copy_rgb565_5, DG_RGB565_5, DG_RGB565_5, 0},
        {make_copy_grey_alpha8, DG_GREY_ALPHA8, DG_GREY_ALPHA8, 0},
        {make_rgb8_rgba8, DG_RGBA8, DG_RGB8, 0},
        {make_rgb8_abgr8, DG_ABGR8, DG_RGB8, 0},
        {make_rgb8_bgra8, DG_BGRA8, DG_RGB8, 0},
        {make_rgb8_rgb8, DG_RGB8, DG_RGB8, 0},
        {make_rgb8_rgb8_filtered, DG_RGB8, DG_RGB8, 2},
        {make_rgb8_bgr8, DG_BGR8, DG_RGB8, 0},
        {make_rgb8_grey8, DG_GREY8, DG_RGB8, 0},
        {make_rgba8_bgra8, DG_BGRA8, DG_RGBA8, 0},
        {make_rgba8_abgr8, DG_ABGR8, DG_RGBA8, 0},
        {make_rgba8_rgb565_5, DG_RGB565_5, DG_RGBA8, 0},
    };
    // Rows go in from top to bottom, so moving a row in the table changes the registration order.
    for (const DGOpRegistration& r : registrations) register_op_engine(r);
}
