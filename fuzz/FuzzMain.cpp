// The entry points of the one fuzz program: it runs the target whose name it
// was started under (bin/fuzz_wav runs fuzz_wav.cpp's target).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define KALDRA_FUZZ_TARGET(name)                                      \
    extern "C" int name##_one_input(const std::uint8_t*, std::size_t); \
    extern "C" __attribute__((weak)) int name##_initialize(int*, char***);
#include "FuzzTargets.inc"
#undef KALDRA_FUZZ_TARGET

namespace {

struct Target {
    const char* name;
    int (*one_input)(const std::uint8_t*, std::size_t);
    int (*initialize)(int*, char***);  // null where the target has none
};

#define KALDRA_FUZZ_TARGET(name) {#name, name##_one_input, name##_initialize},
const Target kTargets[] = {
#include "FuzzTargets.inc"
};
#undef KALDRA_FUZZ_TARGET

const Target* chosen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const char* self = (*argv)[0];
    const char* slash = std::strrchr(self, '/');
    const char* name = slash != nullptr ? slash + 1 : self;
    for (const Target& t : kTargets)
        if (std::strcmp(t.name, name) == 0) chosen = &t;
    if (chosen == nullptr) {
        std::fprintf(stderr, "%s is no fuzz target; start the program as one of:\n", name);
        for (const Target& t : kTargets) std::fprintf(stderr, "  %s\n", t.name);
        std::exit(2);
    }
    return chosen->initialize != nullptr ? chosen->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return chosen->one_input(data, size);
}
