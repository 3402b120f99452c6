// Test driver: runs a PostScript file, or the program given with -e, in a
// stopped context and prints what it wrote followed by its error report.
//   psrun [--trusted] [--steps N] [--vm BYTES] (-e PROGRAM | FILE)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PSExec.h"
#include "PSInterpreter.h"
#include "PSStream.h"
#include "PSVM.h"

int main(int argc, char** argv) {
    std::string program;
    bool is_file = false, have = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--trusted")) {
            ps_file_policy().trusted = true;
        } else if (!std::strcmp(argv[i], "--steps") && i + 1 < argc) {
            ps_set_step_budget(std::atoll(argv[++i]));
        } else if (!std::strcmp(argv[i], "--vm") && i + 1 < argc) {
            ps_vm().set_limit(std::strtoull(argv[++i], nullptr, 10));
        } else if (!std::strcmp(argv[i], "-e") && i + 1 < argc) {
            program = argv[++i];
            have = true;
        } else if (argv[i][0] != '-' && !have) {
            program = argv[i];
            is_file = have = true;
        } else {
            std::fprintf(stderr, "usage: psrun [--trusted] [--steps N] [--vm BYTES] (-e PROGRAM | FILE)\n");
            return 2;
        }
    }
    if (!have) {
        std::fprintf(stderr, "usage: psrun [--trusted] [--steps N] [--vm BYTES] (-e PROGRAM | FILE)\n");
        return 2;
    }
    PSInterpreter::instance();
    const std::string out = ps_run_captured(program, is_file);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return ps_error_code() ? 1 : 0;
}
