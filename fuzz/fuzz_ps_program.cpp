// Runs arbitrary bytes as a PostScript program under a step budget and a VM
// limit, with file access restricted: every input must end (no hang), with
// its output and report inside their bounds, and leave the interpreter's
// stacks and VM level as they were.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_ps_setup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ps_fuzz_initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ps_fuzz_run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
