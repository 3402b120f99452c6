/*
 * Runs one program for one client: reads it whole into memory, wraps the client in a SeamClient
 * whose bridge passes painting on to the client's device, and calls ps_run_program. Policy, VM
 * limit, step budget and log target are set just before the run and put back after it. The error
 * and the printed text stay in the engine until the next run clears them.
 */
#include "PostScriptEngine.h"

#include <cstring>
#include <new>
#include <vector>

#include "PSClient.h"
#include "PSExec.h"
#include "PSInterpreter.h"
#include "VectorDeviceBridge.h"
#include "PSStream.h"
#include "PSVM.h"

namespace {

// The interpreter's client for one run through the import seam.
class SeamClient : public PSClient {
public:
    explicit SeamClient(PsClient& client) : client_(client) {
        set_device(std::make_unique<VectorDeviceBridge>(client.device()));
    }
    const char* image_file_path() override { return client_.image_path(); }

private:
    PsClient& client_;
};

void report(std::string& error, const char* text) { error = text; }

}  // namespace

PostScriptEngine& PostScriptEngine::instance() {
    static PostScriptEngine engine;
    return engine;
}

void PostScriptEngine::run(PsClient& client, PsInput& program, const PsRunOptions& options) {
    error_.clear();
    output_.clear();
    std::string text;
    char buf[65536];
    try {
        for (size_t n; (n = program.read(buf, sizeof buf)) > 0;) {
            // Tested before appending, so a program of exactly 256 MiB passes and one byte more is
            // refused.
            if (text.size() + n > kMaxProgramBytes) {
                report(error_, "%%[ Error: limitcheck; OffendingCommand: run ]%%\n");
                return;
            }
            text.append(buf, n);
        }
    } catch (const std::bad_alloc&) {
        report(error_, "%%[ Error: VMerror; OffendingCommand: run ]%%\n");
        return;
    }
    SeamClient bridge(client);
    PSFilePolicy& policy = ps_file_policy();
    const bool trusted = policy.trusted;
    policy.trusted = !options.restricted;
    const size_t vm = ps_vm().limit();
    if (vm_bytes_ > 0) ps_vm().set_limit(vm_bytes_);
    ps_set_step_budget(steps_);
    std::string* log = ps_log_target();
    ps_log_redirect(&output_);
    // EpsImportDevice::begin_image finds the client's image path through current_client(), so this
    // must be set before the program runs.
    current_ = &client;
    const char* error = ps_run_program(&bridge, text);
    current_ = nullptr;
    ps_log_redirect(log);
    ps_set_step_budget(-1);
    ps_vm().set_limit(vm);
    policy.trusted = trusted;
    // Null means no error, and error_ then stays empty from the clear at the start.
    if (error != nullptr) report(error_, error);
}
