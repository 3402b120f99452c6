// Stops a render on SIGINT or SIGTERM. While one lives, the first of these
// signals is only noted, and the render asks for it between frames and,
// through this progress monitor, between the nodes of a frame; a second
// signal ends the process at once.
#pragma once
#include <signal.h>

#include "ProgressMonitor.h"

class RenderInterrupt : public ProgressMonitor {
public:
    RenderInterrupt();
    // Puts the handlers found at construction back.
    ~RenderInterrupt() override;
    RenderInterrupt(const RenderInterrupt&) = delete;
    RenderInterrupt& operator=(const RenderInterrupt&) = delete;

    bool poll(int) override { return signal_number() != 0; }
    // The signal received, 0 while none has been.
    static int signal_number();

private:
    struct sigaction saved_int_ {};
    struct sigaction saved_term_ {};
};
