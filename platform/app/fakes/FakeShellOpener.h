// A shell opener for tests: records what it was asked to open.
#pragma once
#include <vector>

#include "ShellOpener.h"

class FakeShellOpener : public ShellOpener {
public:
    std::vector<std::string> opened;
    bool succeed = true;
    bool open(const std::string& target) override {
        opened.push_back(target);
        return succeed;
    }
};

class ScopedShellOpener {
public:
    explicit ScopedShellOpener(ShellOpener* o) { set_shell_opener(o); }
    ~ScopedShellOpener() { set_shell_opener(nullptr); }
    ScopedShellOpener(const ScopedShellOpener&) = delete;
    ScopedShellOpener& operator=(const ScopedShellOpener&) = delete;
};
