// DGImageRecord: the description of one raster's memory, copied whole from one
// bitmap to another and handed to every engine slot. Addresses are pointer-sized;
// the byte size is 64-bit so that large rasters cannot overflow it.
#pragma once
#include <cstdint>

struct DGImageRecord {
    uint8_t* data = nullptr;    // memory row 0 (the top row); for data-block types the block
    uint8_t* cursor = nullptr;  // first pixel of the area an operation works on
    int32_t owns_data = 0;      // allocated by the image, freed with it
    int32_t type = 0;
    int32_t layout = 0;
    int32_t x_start = 0;        // lower-left corner of the last clip_to area (y up)
    int32_t y_start = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits_per_channel = 0;
    int32_t channels = 0;
    int32_t bytes_per_pixel = 0;
    int32_t bytes_per_row = 0;
    int32_t row_pixels = 0;
    int64_t size_bytes = 0;
    uint32_t flags = 0;
    // DG_RGB16_MASKED only: channel = (word & mask) >> shift; its 8-bit form is
    // that value << expand.
    uint32_t red_mask = 0;
    uint32_t green_mask = 0;
    uint32_t blue_mask = 0;
    int32_t red_shift = 0;
    int32_t green_shift = 0;
    int32_t blue_shift = 0;
    int32_t red_expand = 0;
    int32_t green_expand = 0;
    int32_t blue_expand = 0;
};
