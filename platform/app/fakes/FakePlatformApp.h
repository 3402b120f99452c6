// A platform application for tests of the toolkit's portable parts: records
// quits and beeps, and runs handed-over work when the test says.
#pragma once
#include <vector>

#include "PlatformApp.h"

class FakePlatformApp : public PlatformApp {
public:
    PumpListener* listener = nullptr;
    std::vector<int> quits;
    int beeps = 0;
    std::vector<std::function<void()>> posted;

    void set_pump_listener(PumpListener* l) override { listener = l; }
    int run() override { return 0; }
    void post_quit(int code) override { quits.push_back(code); }
    void beep() override { ++beeps; }
    void post_to_ui(std::function<void()> fn) override { posted.push_back(std::move(fn)); }

    // Dispatches one event of the kind through the listener, as the loop would.
    void dispatch(PumpEventKind kind, const std::function<void()>& handler = {}) {
        if (listener) listener->before_dispatch(kind);
        if (handler) handler();
        if (listener) listener->after_dispatch(kind);
    }
};
