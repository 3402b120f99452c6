// Imports arbitrary bytes as an EPS file through the PostScript interpreter,
// under a step budget and a VM limit, with file access restricted: every
// input must finish with no crash, hang or leak, leave the interpreter's
// stacks as they were, and touch no file outside the scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "EpsImporter.h"
#include "FrameSet.h"
#include "PSName.h"
#include "PSStack.h"
#include "PSVM.h"
#include "PaintList.h"
#include "PaintTable.h"
#include "PostScriptEngine.h"
#include "fuzz_scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::streambuf* const quiet_err = std::cerr.rdbuf(nullptr);
    static std::streambuf* const quiet_out = std::cout.rdbuf(nullptr);
    (void)quiet_err;
    (void)quiet_out;
    static const bool budget = [] {
        PostScriptEngine::instance().set_budget(200000, size_t(64) << 20);
        PSName::set_limit(200000);
        return true;
    }();
    (void)budget;
    static const fuzz_scratch::Folder dir("eps");
    const std::string path = dir.path + "/in.eps";
    fuzz_scratch::put(path, data, size);
    PaintTable table;
    FrameSet curves;
    PaintFrame paint(&table);
    (void)eps_import_message(path.c_str(), curves, paint);
    if (ps_vm().level() != 0 || ps_ostack.count != 0 || ps_dstack.count != 2 || ps_estack.count != 0) std::abort();
    return 0;
}
