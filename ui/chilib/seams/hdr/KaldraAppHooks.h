// What the program's application class adds to the application base (the
// application shell implements it): its command chain in front of the base's,
// the question to every open scene before quitting, and the hold flag that
// stops some windows from rebuilding.
#pragma once

class KaldraAppHooks {
public:
    virtual ~KaldraAppHooks() = default;
    // True when the program handled the code; the base handles the rest.
    virtual bool do_command(int code) = 0;
    // False keeps the program running.
    virtual bool scenes_may_quit() = 0;
    virtual bool hold() const { return false; }
};

// Hooks for tests: record codes, answer the quit question as told.
#include <vector>
class FakeKaldraAppHooks : public KaldraAppHooks {
public:
    std::vector<int> codes;
    bool handles = true, may_quit = true;
    bool do_command(int code) override {
        codes.push_back(code);
        return handles;
    }
    bool scenes_may_quit() override { return may_quit; }
};
