// The language interpreter's bring-up and its runs: registers the operator
// families in their fixed order once per process, runs files and program
// texts inside a save and a stopped context, and keeps the error report text
// and the redirection of the diagnostic output.
#pragma once
#include <cstdarg>
#include <string>

class PSInterpreter {
public:
    static constexpr const char* kVersion = "4.40";
    // Built on first use and kept for the process.
    static PSInterpreter& instance();
    bool all_registered() const { return all_registered_; }

    // The error text when the run ended in an error, else null.
    const char* run_file(const char* path, bool prologue);
    const char* run_text(const std::string& program);

private:
    PSInterpreter();
    const char* run(bool from_file, const std::string& what, bool prologue);
    // Runs the prologue from the preferences folder, else the data folder.
    void load_prologue();
    bool all_registered_ = true;
};

int ps_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ps_log_bytes(const char* bytes, size_t length);
// Output then goes to the end of `target`; null ends the redirection.
void ps_log_redirect(std::string* target);
std::string* ps_log_target();

void ps_set_error_text(const char* text);
// The last error text when an error is pending, else null.
const char* ps_error_code();
void ps_clear_error_text();

// Runs a program text (or a file when `is_file`) and gives its output followed
// by its error report, the way the test driver prints them.
std::string ps_run_captured(const std::string& program, bool is_file);
