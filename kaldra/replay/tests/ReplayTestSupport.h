// A frame source for the replay's tests: flat frames whose red sample is the
// frame number, a set camera aspect, the frames rendered counted and the sheet
// reported unchanged over given runs of frames.
#pragma once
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

    void set_up(int w, int h, bool, bool, int) override {
        log_.width = w;
        log_.height = h;
    }
    QORPixmap* render(int f, const std::function<void()>& wait) override {
        if (wait) wait();
        log_.rendered.push_back(f);
        if (failing.count(f) != 0) return nullptr;
        auto* p = new QORPixmap(log_.width, log_.height, QORPixmap::RGBA8);
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x) {
                unsigned char* q = p->pixel_address(x, y);
                q[0] = static_cast<unsigned char>(f), q[1] = 200, q[2] = 100, q[3] = 255;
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
