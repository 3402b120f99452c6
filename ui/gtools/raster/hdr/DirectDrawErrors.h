// The text table of surface result codes and the failure report the raster
// delegate and the display probe write with it.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

struct DirectDrawErrorRow {
    int32_t code;
    const char* name;
    const char* description;  // null: none written
};

// The row of a code; unknown codes get the default row (code 1).
const DirectDrawErrorRow& directdraw_error_row(int32_t code);
// The report text; empty for code 0. Null or empty names are left out.
std::string directdraw_error_text(int32_t code, const char* operation, const char* canvas);
// Writes the report to the stream (standard error when null).
void report_directdraw_error(int32_t code, const char* operation, const char* canvas, std::ostream* out = nullptr);
