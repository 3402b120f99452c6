// Sets a line of text from a TrueType (or other FreeType) font file as
// drawing curves: each glyph's contours become closed curves under one
// non-zero fill of the text's colour.
#pragma once
#include <string>

#include "ShadeValue.h"

class FrameSet;
class PaintList;

struct TrueTypeTextRequest {
    std::string text;       // UTF-8
    std::string font_file;
    ColourValue colour{0, 0, 0};
    double size = 48;       // drawing units per em
    double x = 0, y = 0;    // the baseline's anchor
    int mode = 0;           // 0 centred on x, 1 starting at x, 2 ending at x
};

// False, with the reason in error, when the font cannot be loaded.
bool set_truetype_text(const TrueTypeTextRequest& r, FrameSet& curves, PaintList& paint, std::string& error);
