// Shared pieces of the application tests: a private preferences folder, a
// recording alert answerer, and a registry object that counts its updates.
#pragma once
#include <cstdlib>

#include "AlertHandler.h"
#include "QORObject.h"
#include "RecordingAlerts.h"
#include "TempFolder.h"
#include "WindowRegistry.h"

class ScopedPrefsHome {
public:
    ScopedPrefsHome() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
    }
    ~ScopedPrefsHome() {
        if (had_)
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    TempFolder folder;

private:
    bool had_ = false;
    std::string old_;
};

struct CountingUpdatable : QORObject {
    int updates = 0;
    explicit CountingUpdatable(WindowRegistry::List list = WindowRegistry::kModel) {
        WindowRegistry::instance().insert(list, this);
    }
    ~CountingUpdatable() override { WindowRegistry::instance().remove(this); }
    void update() override { ++updates; }
};
