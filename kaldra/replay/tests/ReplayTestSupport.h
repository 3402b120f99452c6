// A frame source for the replay's tests: flat frames (8 or 16 bits) whose red
// sample is the frame number, a set camera aspect, the frames rendered
// counted, the views taken recorded and the sheet reported unchanged over
// given runs of frames; and a drawing window's view for the "Current" view.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "ReplayDrawingView.h"

#include "QORPixmap.h"
#include "ReplayFrameSource.h"

class CountingFrameSource : public ReplayFrameSource {
public:
    struct Log {
        std::vector<int> rendered;
        int width = 0, height = 0, bits = 0;
        // The x translation of each view taken; -1 for the camera's.
        std::vector<double> views;
    };
    explicit CountingFrameSource(Log& log, double aspect = 4.0 / 3.0) : log_(log), aspect_(aspect) {}
    // Frames a and b count as unchanged when both lie in one held run.
    std::vector<std::pair<int, int>> held;
    std::set<int> failing;
    bool sixteen_bit = false;  // frames of 16-bit samples, each the 8-bit one widened

    void set_up(int w, int h, bool, bool, int bits) override {
        log_.width = w;
        log_.height = h;
        log_.bits = bits;
    }
    void use_camera_view() override { log_.views.push_back(-1); }
    void use_view(const Matrix44& m) override {
        log_.views.push_back(m.value(0, 3));
        view_matrix = m;
    }
    Matrix44 view() const override { return view_matrix; }
    Matrix44 view_matrix;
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
    bool frames_unchanged(int a, int b) const override {
        for (auto [first, last] : held)
            if (a >= first && a <= last && b >= first && b <= last) return true;
        return false;
    }

private:
    Log& log_;
    double aspect_;
};

class FakeDrawingView : public ReplayDrawingView {
public:
    QORRectangle area{Vector2(0, 0), Vector2(400, 300)};
    int bits = 8;
    std::vector<DrawingViewListener*> listeners;
    QORRectangle visible_area() const override { return area; }
    // A translation by the frame number along x.
    Matrix44 view_transform(int full_frame) const override {
        Matrix44 m;
        m.elem(0, 3) = full_frame;
        return m;
    }
    int bits_per_sample() const override { return bits; }
    void add_listener(DrawingViewListener* l) override { listeners.push_back(l); }
    void remove_listener(DrawingViewListener* l) override {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
    }
};
