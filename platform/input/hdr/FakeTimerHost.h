// Test stand-in for the timer host: records what was started and killed and
// lets a test fire a timer by id.
#pragma once
#include "TimerHost.h"

#include <map>
#include <utility>
#include <vector>

class FakeTimerHost : public TimerHost {
public:
    bool has_main_frame() const override { return frame; }
    int start_timer(int id, int ms, TimerProc proc) override {
        started.emplace_back(id, ms);
        running[id] = proc;
        return id;
    }
    void kill_timer(int id) override {
        killed.push_back(id);
        running.erase(id);
    }
    // Expiry of a running timer, as the platform would deliver it.
    bool fire(int id) {
        auto it = running.find(id);
        if (it == running.end()) return false;
        it->second(id);
        return true;
    }

    bool frame = true;
    std::vector<std::pair<int, int>> started;  // (id, ms)
    std::vector<int> killed;
    std::map<int, TimerProc> running;
};

// Installs a fake for the life of a scope, restoring the previous host after.
class ScopedTimerHost {
public:
    explicit ScopedTimerHost(TimerHost* host) : previous_(set_timer_host(host)) {}
    ~ScopedTimerHost() { set_timer_host(previous_); }
    ScopedTimerHost(const ScopedTimerHost&) = delete;
    ScopedTimerHost& operator=(const ScopedTimerHost&) = delete;

private:
    TimerHost* previous_;
};
