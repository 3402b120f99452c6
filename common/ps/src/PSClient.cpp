/*
 * Runs a file or a program text through the single PSInterpreter instance on behalf of a client.
 * Making a client current points the current device and the file event hooks at it, and the hooks
 * find it through a shared pointer. A run makes its client current and leaves it so afterwards.
 */
#include "PSClient.h"

#include <new>

#include "PSInterpreter.h"
#include "PSStream.h"

namespace {

PSClient* g_current = nullptr;
bool g_running = false;

void told_opened(const char* path) {
    if (g_current) g_current->file_opened(path);
}
void told_closed(const char* path) {
    if (g_current) g_current->file_closed(path);
}
void told_progress(const char* path, int percent) {
    if (g_current) g_current->file_progress(path, percent);
}

// One run at a time: a run reached from inside another (a callback pumping
// events that start a second import) would corrupt the interpreter's state.
const char* run_as(PSClient* client, bool from_file, const std::string& what) {
    PSInterpreter& ps = PSInterpreter::instance();
    // The refusal leaves the outer run's error state alone.
    if (g_running) return "%%[ Error: invalidaccess; OffendingCommand: run ]%%\n";
    g_running = true;
    ps_make_current(client);
    const char* error = from_file ? ps.run_file(what.c_str(), false) : ps.run_text(what);
    g_running = false;
    return error;
}

}  // namespace

PSClient::PSClient() : device_(std::make_unique<PSDevice>()) { PSInterpreter::instance(); }

PSClient::~PSClient() {
    // The body runs before device_ is destroyed, so the device is detached while it still exists.
    if (g_current == this) ps_make_current(nullptr);
}

void PSClient::set_device(std::unique_ptr<PSDevice> device) {
    // A null argument installs a plain PSDevice, so that device_ is not left empty. The assignment
    // destroys the old device, hence the renewed pointer below.
    device_ = device ? std::move(device) : std::make_unique<PSDevice>();
    if (g_current == this) ps_set_current_device(device_.get());
}

PSClient* ps_client_create() {
    try {
        return new PSClient();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void ps_client_destroy(PSClient* client) { delete client; }

// A null path becomes an empty one, since a std::string cannot be built from null.
const char* ps_run(PSClient* client, const char* path) { return run_as(client, true, path ? path : ""); }
const char* ps_run_program(PSClient* client, const std::string& program) { return run_as(client, false, program); }

void ps_make_current(PSClient* client) {
    g_current = client;
    ps_set_current_device(client ? client->device() : nullptr);
    PSFileEvents& events = ps_file_events();
    events.file_opened = client ? told_opened : nullptr;
    events.file_closed = client ? told_closed : nullptr;
    events.file_progress = client ? told_progress : nullptr;
}

PSClient* ps_current_client() { return g_current; }
