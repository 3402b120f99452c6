// The screen the program runs on: its size in pixels and its colour depth.
#pragma once

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int depth() const = 0;  // bits per pixel; 0 when unknown
};

// The primary screen through QScreen (all 0 without a screen).
ScreenInfo& qt_screen_info();
