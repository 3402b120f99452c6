// A screen for tests.
#pragma once
#include "ScreenInfo.h"

// Reports the screen's size and depth from fields that a test can change.
class FakeScreenInfo : public ScreenInfo {
public:
    int w = 1280, h = 1024, bits = 32;
    int width() const override { return w; }
    int height() const override { return h; }
    int depth() const override { return bits; }
};
