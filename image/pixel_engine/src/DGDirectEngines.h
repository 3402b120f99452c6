// Factories of the direct operation engines (solid colours, tint masks, bit
// masks, same-type copies, 8-bit RGB and RGBA sources), one per registered
// (destination, source, variant); dg_register_direct_engines enters them in
// their fixed order.
#pragma once

class DGImage;
class DGOpEngine;

namespace dg_direct {

// DG_SOLID into DG_RGBA8, DG_ABGR8_ALT, DG_BGRA8, DG_RGB8, DG_GREY8 and the
// dithered fills of the four 16-bit types.
DGOpEngine* make_solid_rgba8(DGImage& source);
DGOpEngine* make_solid_abgr8_alt(DGImage& source);
DGOpEngine* make_solid_bgra8(DGImage& source);
DGOpEngine* make_solid_rgb8(DGImage& source);
DGOpEngine* make_solid_grey8(DGImage& source);
DGOpEngine* make_solid_rgb16_masked(DGImage& source);
DGOpEngine* make_solid_rgb565_5(DGImage& source);
DGOpEngine* make_solid_rgb555(DGImage& source);
DGOpEngine* make_solid_rgb555_low(DGImage& source);

// DG_TINT_MASK8 into DG_RGBA8 and DG_BGRA8.
DGOpEngine* make_tint_rgba8(DGImage& source);
DGOpEngine* make_tint_bgra8(DGImage& source);

// DG_BITMASK1 into DG_BITMASK1, DG_GREY8 and DG_RGBA8.
DGOpEngine* make_bitmask_bitmask(DGImage& source);
DGOpEngine* make_bitmask_grey8(DGImage& source);
DGOpEngine* make_bitmask_rgba8(DGImage& source);

// Same-type copies.
DGOpEngine* make_copy_rgb565_5(DGImage& source);
DGOpEngine* make_copy_grey_alpha8(DGImage& source);

// DG_RGB8 sources.
DGOpEngine* make_rgb8_rgba8(DGImage& source);
DGOpEngine* make_rgb8_abgr8(DGImage& source);
DGOpEngine* make_rgb8_bgra8(DGImage& source);
DGOpEngine* make_rgb8_rgb8(DGImage& source);
DGOpEngine* make_rgb8_rgb8_filtered(DGImage& source);
DGOpEngine* make_rgb8_bgr8(DGImage& source);
DGOpEngine* make_rgb8_grey8(DGImage& source);

// DG_RGBA8 sources.
DGOpEngine* make_rgba8_bgra8(DGImage& source);
DGOpEngine* make_rgba8_abgr8(DGImage& source);
DGOpEngine* make_rgba8_rgb565_5(DGImage& source);

}  // namespace dg_direct
