// Runs arbitrary bytes as a PostScript program under a step budget and a VM
// limit, with file access restricted: every input must end (no hang), with
// its output and report inside their bounds, and leave the interpreter's
// stacks and VM level as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PSExec.h"
#include "PSInterpreter.h"
#include "PSName.h"
#include "PSStream.h"
#include "PSVM.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ps_file_policy().trusted = false;
    ps_vm().set_limit(size_t(64) << 20);
    PSName::set_limit(200000);
    PSInterpreter::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each object the execution loop takes is one step: `{} loop` ends here.
    ps_set_step_budget(200000);
    const std::string program(reinterpret_cast<const char*>(data), size);
    std::string out;
    ps_log_redirect(&out);
    const char* error = PSInterpreter::instance().run_text(program);
    ps_log_redirect(nullptr);
    check(!error || std::strlen(error) <= 255);
    check(ps_vm().level() == 0);
    check(ps_ostack.count == 0 && ps_dstack.count == 2 && ps_estack.count == 0);
    return 0;
}
