// What the PostScript fuzz targets share: the interpreter made once with file
// access restricted, the VM and name table bounded and questions declined, and one run of a
// program under a step budget that must end in a bounded report and leave the
// stacks and VM level as they were.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

#include "AlertHandler.h"
#include "PSExec.h"
#include "PSInterpreter.h"
#include "PSName.h"
#include "PSStream.h"
#include "PSVM.h"

// Questions (a missing font's) are declined, never read from the console.
struct PSFuzzAlerts : AlertHandler {
    int show(const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*) override {
        return 0;
    }
};

inline void ps_fuzz_initialise() {
    static PSFuzzAlerts alerts;
    current_alert_handler() = &alerts;
    ps_file_policy().trusted = false;
    ps_vm().set_limit(size_t(64) << 20);
    PSName::set_limit(200000);
    PSInterpreter::instance();
}

inline void ps_fuzz_run(const std::string& program) {
    auto check = [](bool ok) {
        if (!ok) std::abort();
    };
    // Each object the execution loop takes is one step: `{} loop` ends here.
    ps_set_step_budget(200000);
    std::string out;
    ps_log_redirect(&out);
    const char* error = PSInterpreter::instance().run_text(program);
    ps_log_redirect(nullptr);
    check(!error || std::strlen(error) <= 255);
    check(ps_vm().level() == 0);
    check(ps_ostack.count == 0 && ps_dstack.count == 2 && ps_estack.count == 0);
}
