#include "RenderInterrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t received = 0;

// Async-signal-safe: it only notes the signal. The handler resets itself, so
// a second signal takes the default action.
extern "C" void note_signal(int number) { received = number; }

}  // namespace

RenderInterrupt::RenderInterrupt() {
    received = 0;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGINT, &action, &saved_int_);
    ::sigaction(SIGTERM, &action, &saved_term_);
}

RenderInterrupt::~RenderInterrupt() {
    ::sigaction(SIGINT, &saved_int_, nullptr);
    ::sigaction(SIGTERM, &saved_term_, nullptr);
}

int RenderInterrupt::signal_number() { return received; }
