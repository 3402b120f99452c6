// The surface failure report: exact text for a described code, the
// "(no description)" and default rows, and silence for success.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "DirectDrawErrors.h"

namespace {

// Each row goes through both entry points, the one that returns the text and the one that writes
// it to a stream, so they must agree down to the tabs and the blank line at the end. A null and an
// empty operation or canvas count the same: either drops its part of the line, as the row with two
// empty strings shows.
TEST(DirectDrawErrors, ReportTexts) {
    const struct {
        int32_t code;
        const char* operation;
        const char* canvas;
        const char* text;
    } cases[] = {
        {-2005532222, "Lock", "GraphicCanvas",
         "ERROR: DirectDraw returned -2005532222 (DDERR_SURFACELOST) canvas: GraphicCanvas from Lock\n"
         "\tSurface has been lost (should call Restore)\n\n"},
        {-2005532132, "GetDC", nullptr,
         "ERROR: DirectDraw returned -2005532132 (DDERR_WASSTILLDRAWING) from GetDC\n"
         "\tPrevious blit operation on this surface is incomplete\n\n"},
        // Rows without a description, the odd spelling kept, codes shared with system results.
        {-2005532242, nullptr, "c", "ERROR: DirectDraw returned -2005532242 (DERR_SURFACEBUSY) canvas: c\n\t(no description)\n\n"},
        {-2147467259, "", "", "ERROR: DirectDraw returned -2147467259 (DDERR_GENERIC)\n\t(no description)\n\n"},
        {12345, "Blt", nullptr,
         "ERROR: DirectDraw returned 12345 ((Not documented)) from Blt\n\tThere is no documentation for this error.\n\n"},
        {0, "Lock", "GraphicCanvas", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(directdraw_error_text(c.code, c.operation, c.canvas), c.text);
        // The stream is new for each row, so code 0 shows that success writes nothing.
        std::ostringstream out;
        report_directdraw_error(c.code, c.operation, c.canvas, &out);
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST(DirectDrawErrors, EveryNamedCodeFindsItsOwnRow) {
    // Names and codes pair up by index; a new pair also needs the loop's 5 raised.
    const char* names[] = {"DD_OK", "DDERR_ALREADY_INITIALIZED", "DDERR_XALIGN", "DDERR_NOTINITIALIZED", "DDERR_INVALIDPARAMS"};
    const int32_t codes[] = {0, -2005532667, -2005532112, -2147221008, -2147024809};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(directdraw_error_row(codes[i]).name, names[i]);
    // A code without its own row gets one whose code field is 1, not the code asked for.
    EXPECT_EQ(directdraw_error_row(7).code, 1);
}

}  // namespace
