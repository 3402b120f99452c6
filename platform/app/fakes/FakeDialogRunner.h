// A dialog runner for tests: a script acts on the realised dialog and gives
// the result in place of a person.
#pragma once
#include <functional>

#include "DialogTemplate.h"

class FakeDialogRunner : public DialogRunner {
public:
    std::function<int(RealisedDialog&)> script = [](RealisedDialog&) { return dialog_results::kCancel; };
    int runs = 0;
    int run_modal(RealisedDialog& d) override {
        ++runs;
        return script(d);
    }
};

class ScopedDialogRunner {
public:
    explicit ScopedDialogRunner(DialogRunner* r) { set_dialog_runner(r); }
    ~ScopedDialogRunner() { set_dialog_runner(nullptr); }
    ScopedDialogRunner(const ScopedDialogRunner&) = delete;
    ScopedDialogRunner& operator=(const ScopedDialogRunner&) = delete;
};
