// A frame source for the replay's tests: flat frames (8 or 16 bits) whose red
// sample is the frame number, a set camera aspect, the frames rendered counted and the sheet
// reported unchanged over given runs of frames.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "QORPixmap.h"
#include "ReplayFrameSource.h"

class CountingFrameSource : public ReplayFrameSource {
public:
    struct Log {
        std::vector<int> rendered;
        int width = 0, height = 0;
    };
    explicit CountingFrameSource(Log& log, double aspect = 4.0 / 3.0) : log_(log), aspect_(aspect) {}
    // Frames a and b count as unchanged when both lie in one held run.
    std::vector<std::pair<int, int>> held;
    std::set<int> failing;
    bool sixteen_bit = false;  // frames of 16-bit samples, each the 8-bit one widened

    void set_up(int w, int h, bool, bool, int) override {
        log_.width = w;
        log_.height = h;
    }
    QORPixmap* render(int f, const std::function<void()>& wait) override {
        if (wait) wait();
        log_.rendered.push_back(f);
        if (failing.count(f) != 0) return nullptr;
        auto* p = new QORPixmap(log_.width, log_.height, sixteen_bit ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
        const unsigned samples[4] = {static_cast<unsigned char>(f), 200, 100, 255};
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x)
                for (int c = 0; c < 4; ++c) {
                    if (sixteen_bit)
                        reinterpret_cast<uint16_t*>(p->pixel_address(x, y))[c] = static_cast<uint16_t>(samples[c] * 257);
                    else
                        p->pixel_address(x, y)[c] = static_cast<unsigned char>(samples[c]);
                }
        return p;
    }
    double aspect() const override { return aspect_; }
    bool unchanged(int a, int b) const override {
        for (auto [first, last] : held)
            if (a >= first && a <= last && b >= first && b <= last) return true;
        return false;
    }

private:
    Log& log_;
    double aspect_;
};
