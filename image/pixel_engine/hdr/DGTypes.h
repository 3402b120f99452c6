// Pixel types of the pixel engine ("DG"): the type codes 1000 to 1025, layout
// codes, record flags, the per-type table every raster description starts from,
// and the four-channel values that pixel engines read and write.
#pragma once
#include <cstdint>

enum : int {
    DG_RGBA8 = 1000,
    DG_RGBA8_DIVIDED = 1001,
    DG_ABGR8 = 1002,
    DG_RGB8 = 1003,
    DG_GREY8 = 1004,
    DG_BGRA8 = 1005,
    DG_GREY16 = 1006,
    DG_RGB16 = 1007,
    DG_RGBA16 = 1008,
    DG_RGBA16_DIVIDED = 1009,
    DG_ABGR16 = 1010,
    DG_GREY_ALPHA8 = 1011,
    DG_GREY_ALPHA16 = 1012,
    DG_GREY8_PAIR = 1013,
    DG_RUNS_LINE = 1014,
    DG_RUNS_FILL = 1015,
    DG_TINT_MASK8 = 1016,
    DG_SOLID = 1017,
    DG_BITMASK1 = 1018,
    DG_BGR8 = 1019,
    DG_RGB555_LOW = 1020,
    DG_RGB555 = 1021,
    DG_RGB565_5 = 1022,
    DG_RGB16_MASKED = 1023,
    DG_RUNS_OTHER = 1024,
    DG_ABGR8_ALT = 1025,
};

// Codes with a row in the type table, and the room the engine registries keep
// (codes 1000 to 1033).
constexpr int DG_FIRST_TYPE = 1000;
constexpr int DG_DEFINED_TYPES = 26;
constexpr int DG_REGISTRY_TYPES = 34;

inline bool dg_type_defined(int code) { return code >= DG_FIRST_TYPE && code < DG_FIRST_TYPE + DG_DEFINED_TYPES; }
inline bool dg_type_in_registry(int code) { return code >= DG_FIRST_TYPE && code < DG_FIRST_TYPE + DG_REGISTRY_TYPES; }

enum : int {
    DG_LAYOUT_RGB = 0,
    DG_LAYOUT_RGBA = 1,
    DG_LAYOUT_BGR = 2,
    DG_LAYOUT_BGRA = 3,
    DG_LAYOUT_ABGR = 4,
    DG_LAYOUT_GREY = 5,
    DG_LAYOUT_GREY_ALPHA = 6,
};

inline bool dg_layout_has_alpha(int layout) {
    return layout == DG_LAYOUT_RGBA || layout == DG_LAYOUT_BGRA || layout == DG_LAYOUT_ABGR ||
           layout == DG_LAYOUT_GREY_ALPHA;
}

// Record flags.
enum : uint32_t {
    DG_NO_DIRECT_ACCESS = 1,  // pixels not addressable; only operation engines read them
    DG_BIT_PACKED = 2,        // rows packed by bits (no type of the table sets it)
    DG_FILTERED = 4,          // destination: bilinear sampling, filtered engines
    DG_COLOUR_DIVIDED = 8,    // colour held as colour / (1 - alpha / full scale)
    DG_RASTERISE_FIRST = 0x20 // scaled into a DG_RGBA8 temporary before affine drawing
};

// One row of the type table.
struct DGTypeInfo {
    int code;
    const char* name;
    int layout;
    int bits_per_channel;
    int channels;
    int bytes_per_pixel;
    uint32_t flags;
};

// The row of a code, or null for a code outside 1000 to 1025.
const DGTypeInfo* dg_type_info(int code);

// Pixel values in the channel scale of their type (0-255 for 8-bit types,
// 0-65535 for 16-bit ones, 0-31 for the colour of 5-bit types); colour is
// premultiplied by alpha.
struct DGPixel {
    int32_t r = 0, g = 0, b = 0, a = 0;
};

struct DGPixelF {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

inline bool operator==(const DGPixel& p, const DGPixel& q) {
    return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}
inline bool operator==(const DGPixelF& p, const DGPixelF& q) {
    return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}
