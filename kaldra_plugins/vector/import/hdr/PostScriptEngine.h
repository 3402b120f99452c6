// The PostScript interpreter behind the import seam: runs a program's bytes
// through the language interpreter with the client's device receiving the
// paths, graphics states and image samples it paints.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "PsInterpreter.h"

class PostScriptEngine : public PsInterpreter {
public:
    // The most program bytes one run reads: a longer program is an error.
    static constexpr size_t kMaxProgramBytes = size_t(256) << 20;

    void run(PsClient& client, PsInput& program, const PsRunOptions& options) override;
    std::string error_code() const override { return error_; }
    PsClient* current_client() const override { return current_; }

    // The run's step budget (-1 none) and VM limit in bytes (0 keeps the default).
    void set_budget(int64_t steps, size_t vm_bytes) {
        steps_ = steps;
        vm_bytes_ = vm_bytes;
    }
    // What the last run printed.
    const std::string& output() const { return output_; }

    // The one the import uses unless another is installed.
    static PostScriptEngine& instance();

private:
    std::string error_;
    std::string output_;
    PsClient* current_ = nullptr;
    int64_t steps_ = -1;
    size_t vm_bytes_ = 0;
};
