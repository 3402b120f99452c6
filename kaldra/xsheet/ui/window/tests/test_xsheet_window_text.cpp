// The length text of the exposure-sheet window in the cover sheet's three units.
#include <gtest/gtest.h>

#include <string>

#include "XSheetWindow.h"

TEST(XSheetWindow, LengthTextInTheCoverSheetsUnit) {
    struct Case {
        int frames, unit, fps;
        const char* text;
    };
    const Case cases[] = {
        {120, 1, 24, "5.00s"},
        {120, 2, 24, "7' 8"},
        {120, 0, 24, "120"},
        {105, 1, 24, "4.38s"},
        {16, 2, 24, "1' 0"},
        {7, 2, 24, "0' 7"},
        {120, 1, 0, "5.00s"},    // a rate of 0 from a scene file counts as 24
        {120, 1, -3, "5.00s"},
        {0, 1, 25, "0.00s"},
        {120, 7, 24, "120"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(length_text(c.frames, c.unit, c.fps).c_str()), c.text)
            << c.frames << " " << c.unit << " " << c.fps;
}
