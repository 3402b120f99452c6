/*
 * Writes a "path(line): " prefix to std::cerr and returns that stream.
 */
#include "ProgramError.h"

#include <iostream>

std::ostream& program_error_stream(const char* source_path, int line) {
    std::cerr << (source_path ? source_path : "") << '(' << line << "): ";
    return std::cerr;
}
