// Times as the cover sheet shows and reads them, in its unit: 0 frames,
// 1 seconds (six decimals), 2 feet and frames at 16 frames per foot
// (written 1' 4). A frame rate of 0 or less counts as 24 frames per second.
#pragma once
#include "QORString.h"

// Typed times are read from their first characters only.
constexpr int kCoverTimeTextLength = 8;
constexpr int kCoverFramesPerFoot = 16;

// Feet and frames are read as 3'4, 3 4 or 3.25 (feet); a negative frame part
// counts as 0. Text that is no number gives 0; values beyond int are clamped.
int parse_cover_time(const char* text, int unit, int frames_per_second);
QORString format_cover_time(int frames, int unit, int frames_per_second);
