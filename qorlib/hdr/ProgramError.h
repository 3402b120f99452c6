// Program-error stream: internal inconsistencies for developers, prefixed with
// the reporting source file's path and line, e.g. "\qorlib\system\src\ClassManager(213): ".
#pragma once
#include <ostream>

std::ostream& program_error_stream(const char* source_path, int line);
