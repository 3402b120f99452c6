// A window host for tests: one active window, and the main status bar
// whose text the test reads.
#pragma once
#include "FakeMdiHost.h"
#include "QORWindow.h"
#include "WindowHost.h"

struct StatusWindowHost : WindowHost {
    QORWindow* active = nullptr;
    FakeStatusPanes status;
    void set_current_window(QORWindow*) override {}
    QORWindow* current_window() const override { return nullptr; }
    void set_active_window(QORWindow* w) override { active = w; }
    QORWindow* active_window() const override { return active; }
    void add_window(QORWindow*) override {}
    void remove_window(QORWindow* w) override {
        if (active == w) active = nullptr;
    }
    bool in_drag() const override { return false; }
    StatusPanes* main_status() const override { return const_cast<FakeStatusPanes*>(&status); }
};
