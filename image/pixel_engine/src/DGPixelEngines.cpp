/*
 * Binds pixel types to their engines: a compile-time list of types expands into one registration
 * per type, each with a factory that creates the engine for an image, and
 * dg_register_pixel_engines hands them to the registry. It also defines the solid-colour engine's
 * reads, which ignore the position and fill the output with one colour.
 */
#include <new>

#include "DGPixelEngine.h"
#include "DGRegistry.h"

DGPixelEngine<DG_RGBA8>::DGPixelEngine(DGImage& image) : DGFourByteKernels(image) { dg_dither_table(); }

DGPixelEngine<DG_SOLID>::DGPixelEngine(DGImage& image)
    : DGPixelPositions(image), colour_(image.bitmap().fill_colour()) {}

void DGPixelEngine<DG_SOLID>::read_n(DGPixel* values, int n) {
    const DGPixel c = colour_i();
    for (int i = 0; i < n; ++i) values[i] = c;
}

void DGPixelEngine<DG_SOLID>::get_f_n(const int*, const int*, int n, DGPixelF* values) {
    const DGPixelF c = colour_f();
    for (int i = 0; i < n; ++i) values[i] = c;
}

namespace {

template <int Type>
DGOpEngine* make_engine(DGImage& image) {
    return new (std::nothrow) DGPixelEngine<Type>(image);
}

template <int... Types>
struct EngineList {
    static const DGPixelEngineRegistration* registrations() {
        // Static because register_pixel_engine stores the address of each entry; an array local to
        // the call would leave the registry with dangling pointers.
        static const DGPixelEngineRegistration list[] = {DGPixelEngineRegistration(&make_engine<Types>, Types)...};
        return list;
    }
    static constexpr int count = sizeof...(Types);
};

using AllEngines =
    EngineList<DG_RGBA8, DG_RGBA8_DIVIDED, DG_ABGR8, DG_RGB8, DG_GREY8, DG_BGRA8, DG_GREY16, DG_RGB16, DG_RGBA16,
               DG_RGBA16_DIVIDED, DG_ABGR16, DG_GREY_ALPHA8, DG_GREY_ALPHA16, DG_GREY8_PAIR, DG_RUNS_LINE,
               DG_RUNS_FILL, DG_TINT_MASK8, DG_SOLID, DG_BITMASK1, DG_BGR8, DG_RGB555_LOW, DG_RGB555, DG_RGB565_5,
               DG_RGB16_MASKED, DG_RUNS_OTHER, DG_ABGR8_ALT>;
// Compares counts only, so a type listed twice in place of another still passes.
static_assert(AllEngines::count == DG_DEFINED_TYPES);

}  // namespace

void dg_register_pixel_engines() {
    const DGPixelEngineRegistration* list = AllEngines::registrations();
    for (int i = 0; i < AllEngines::count; ++i) register_pixel_engine(list[i]);
}
