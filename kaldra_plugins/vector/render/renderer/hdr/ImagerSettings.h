// The settings of the image an imager makes (size, anti-aliasing, pixel aspect,
// sample depth) and the monitor a render polls for stop requests.
#pragma once

// Polled by a render: should_stop before each row, row_done once per row.
class RenderMonitor {
public:
    virtual ~RenderMonitor() = default;
    virtual bool should_stop() = 0;
    virtual void row_done() {}
};

struct ImagerSettings {
    int width = 0;
    int height = 0;
    int anti_alias = 1;
    double pixel_aspect = 1.0;
    // Output rows are 16-bit RGBA when set, 8-bit RGBA otherwise.
    int sixteen_bit = 0;
    RenderMonitor* monitor = nullptr;

    ImagerSettings() = default;
    ImagerSettings(int w, int h, int aa, double aspect, int sixteen)
        : width(w), height(h), anti_alias(aa), pixel_aspect(aspect), sixteen_bit(sixteen) {}
};
