// Small helpers shared by the codec sources: locale-independent character
// classes and number texts, and the task name that starts decoder messages.
#pragma once
#include <string>

namespace codec {

// isspace of the "C" locale, whatever the process locale.
inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The task name, kept for the life of the process.
std::string task_name();

// Writes to standard error in one piece.
void write_stderr(const std::string& text);

}  // namespace codec
