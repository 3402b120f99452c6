// The graphics state: the record the painting operators use (line, colour,
// matrix, paths) and the fixed stack of 31 records gsave and save move along.
#pragma once
#include <vector>

#include "PSMatrix.h"
#include "PSObject.h"
#include "PSPath.h"

enum PSColourSpace : int { PS_RGB = 0, PS_HSB = 1, PS_CMYK = 2, PS_GRAY = 3 };

class PSFont;

struct PSColour {
    int space = PS_RGB;
    double c[4] = {0, 0, 0, 0};
};

struct PSGState {
    float line_width = 1;
    int line_cap = 0;
    int line_join = 0;
    float miter_limit = 10;
    PSColour colour;
    int flatness = 0;
    bool has_dash = false;
    float dash_offset = 0;
    std::vector<float> dash;
    PSPath path;
    PSPath clip;
    // Set by clip and eoclip, cleared by initclip: whether the clip is the program's.
    bool clip_set = false;
    PSMatrix ctm;
    float screen_frequency = 0;
    float screen_angle = 0;
    PSObject screen_proc;
    PSObject transfer_proc;
    int gsave_count = 0;
    PSFont* font = nullptr;  // the current font, or none
};

constexpr int kPSGStateRecords = 31;

PSGState& ps_current_gstate();
int ps_gstate_index();
// The record at an index from 0 to ps_gstate_index().
PSGState& ps_gstate_record(int index);
// The new current index, or -1 after a limitcheck.
int ps_gsave();
void ps_grestore_to(int level);
void ps_initgraphics();
void ps_initclip();
// The colour in RGB.
void ps_gstate_colour_rgb(const PSColour& colour, double rgb[3]);
// Device units per user unit of line width (the CTM's scale factor).
double ps_gstate_line_width();
